// The generated data root: deterministic by seed, and its indexes fit the keys the export seeks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors/runtime_error.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/text/text.h"
#include "tests/support/temp_folder.h"
#include "tools/merchandise_data.h"

namespace {

using namespace platform;

class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    // All errors are gathered into one text that TearDown requires to be empty.
    SetRuntimeErrorHandler([this](const RuntimeError& e) {
      errors_ += e.description + " " + e.filename + "\n";
      return ErrorChoice::kDefault;
    });
  }
  void TearDown() override {
    DbCloseAll();
    SetRuntimeErrorHandler({});
    EXPECT_EQ(errors_, "");
  }
  // Builds a data root under the given subfolder with fixed counts of 60 documents and 500
  // positions and a fixed last day, so only the seed differs between calls; any error text fails
  // the test.
  bool Write(const std::string& sub, std::uint64_t seed) {
    zeltools::MerchandiseDataOptions o;
    o.root = folder_.Native() + "/" + sub;
    o.seed = seed;
    o.documents = 60;
    o.positions = 500;
    o.lastDay = *Date::FromYmd(2024, 3, 15);
    std::string error;
    const bool ok = zeltools::WriteMerchandiseData(o, &error);
    EXPECT_EQ(error, "");
    return ok;
  }
  testing_support::TempFolder folder_;
  std::string errors_;
};

TEST_F(DemoData, TheSameSeedGivesTheSameFiles) {
  ASSERT_TRUE(Write("a", 5));
  ASSERT_TRUE(Write("b", 5));
  ASSERT_TRUE(Write("c", 6));
  int compared = 0;
  // Two roots from seed 5 must match byte for byte in these eight tables and indexes, and seed 6
  // must change ap1000.dbf, showing the seed reaches the data.
  for (const char* f : {"DATEN/as1000.dbf", "DATEN/ap1000.dbf", "DATEN/ll1000.dbf", "DATEN/la1000.dbf",
                        "INDEX/ap1001.ntx", "INDEX/ll1001.ntx", "INDEX/la1004.ntx", "INDEX/la1001.ntx"}) {
    EXPECT_EQ(folder_.Read(std::string("a/") + f), folder_.Read(std::string("b/") + f)) << f;
    ++compared;
  }
  EXPECT_EQ(compared, 8);
  EXPECT_NE(folder_.Read("a/DATEN/ap1000.dbf"), folder_.Read("c/DATEN/ap1000.dbf"));
}

TEST_F(DemoData, TheIndexesFindWhatTheExportSeeks) {
  ASSERT_TRUE(Write("r", 9));
  const std::string root = folder_.System() + "\\r";
  ASSERT_TRUE(DbUseArea(root + "\\DATEN\\AS1000.DBF"));
  EXPECT_EQ(RecCount(), 60);
  long inPeriod = 0;
  for (DbGoTop(); !Eof(); DbSkip()) {
    const Date d = FieldGetDate("AS13");
    if (d >= *Date::FromYmd(2024, 2, 1) && d <= *Date::FromYmd(2024, 3, 31)) ++inPeriod;
  }
  // Every one of the 60 documents must carry an AS13 date inside the period.
  EXPECT_EQ(inPeriod, 60);
  ASSERT_TRUE(DbUseArea(root + "\\DATEN\\AP1000.DBF"));
  ASSERT_TRUE(DbSetIndex(root + "\\INDEX\\AP1001.NTX"));
  EXPECT_EQ(RecCount(), 500);
  ASSERT_TRUE(DbSeek(std::string_view("0001007-00")));
  long positions = 0;
  // The positions of one document come together in AP1001 order, and AP05 must count 1, 2, 3 along
  // them.
  for (; !Eof() && FieldGetText("AP04") == "0001007-00"; DbSkip()) {
    ++positions;
    EXPECT_EQ(FieldGetNumber("AP05"), Decimal(positions));
  }
  EXPECT_GT(positions, 0);
  // Record 3's AP07 and lower-cased, trimmed AP08 drive a round trip through LA1001 by text and
  // LA1004 by number, which must lead back to the same LA05.
  DbGoto(3);
  const Decimal article = FieldGetNumber("AP07");
  const std::string number = Lower(Trim(FieldGetText("AP08")));
  ASSERT_TRUE(DbUseArea(root + "\\DATEN\\LA1000.DBF"));
  ASSERT_TRUE(DbSetIndex(root + "\\INDEX\\LA1001.NTX"));
  ASSERT_TRUE(DbSeek(std::string_view(number)));
  const Decimal byNumber = FieldGetNumber("LA04");
  ASSERT_TRUE(DbSetIndex(root + "\\INDEX\\LA1004.NTX"));
  ASSERT_TRUE(DbSeek(byNumber));
  EXPECT_EQ(Lower(Trim(FieldGetText("LA05"))), number);
  // A zero AP07 leaves the article number unchecked; any other value must equal the LA04 found by
  // text.
  if (!article.IsZero()) {
    EXPECT_EQ(article, byNumber);
  }
  ASSERT_TRUE(DbUseArea(root + "\\DATEN\\LL1000.DBF"));
  ASSERT_TRUE(DbSetIndex(root + "\\INDEX\\LL1001.NTX"));
  EXPECT_EQ(DbSeek(Decimal(10001)), true);
}

}  // namespace
