// The engine against tables and indexes written by a Clipper-compatible engine: every index
// walks in that engine's order, every recorded seek gives its result, an index we build on the
// same key walks alike, and replaying the appends and key changes that grew grown.ntx gives the
// same order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/tables/table_engine.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;

std::string FixtureFolder() { return std::string(ZEL_SOURCE_DIR) + "/tests/fixtures/clipper"; }

// Reads a text file as its non-empty lines and drops a trailing carriage return, so files with
// either line end split alike; a missing file adds a failure and yields an empty list, which then
// fails whatever comparison it feeds.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "reference file missing: " << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Each line of <index>.order.txt is one record number in the other engine's walk order; fewer than
// 2000 numbers counts as a failure, so a cut or emptied reference file cannot pass by matching a
// short walk.
std::vector<long> Order(const std::string& index) {
  std::vector<long> order;
  for (const std::string& l : Lines(FixtureFolder() + "/" + index + ".order.txt")) order.push_back(std::stol(l));
  EXPECT_GE(order.size(), 2000u) << index;
  return order;
}

// "M\x9aLLER" -> the bytes; the quotes around are removed.
std::string Unquote(const std::string& quoted) {
  std::string out;
  // Starting at 1 and stopping before the last character drops the surrounding quotes; a text
  // shorter than two characters gives an empty result.
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    // A backslash, x and two hex digits become one byte, e.g. \x41 gives 0x41; i + 3 < size keeps
    // both digits before the closing quote, and i += 3 plus the loop's step moves past all four
    // characters.
    if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(quoted[i]);
    }
  }
  return out;
}

// Consecutive tabs give an empty part, while a trailing tab adds none because getline stops at the
// end of the text.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream ss(line);
  std::string p;
  while (std::getline(ss, p, '\t')) parts.push_back(p);
  return parts;
}

class ClipperFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reference files belong to the tree: a run without them fails rather than leaving
    // the one check against another engine's files out.
    ASSERT_TRUE(std::filesystem::exists(FixtureFolder() + "/items.dbf"))
        << "reference tables missing: " << FixtureFolder();
    // Every reference file is copied into the test's own folder, so appends and index builds
    // change copies while Order and CheckSeeks keep reading the untouched originals.
    for (const auto& entry : std::filesystem::directory_iterator(FixtureFolder())) {
      std::filesystem::copy_file(entry.path(), folder_.Native() + "/" + entry.path().filename().string());
    }
    // Each error is recorded and answered with Default so the run goes on; TearDown then fails the
    // test naming the first one.
    SetRuntimeErrorHandler([this](const RuntimeError& e) {
      errors_.push_back(e.description + " " + e.filename + " " + e.operation);
      return ErrorChoice::kDefault;
    });
  }
  void TearDown() override {
    // Areas are closed before the handler is removed, so errors raised while closing are still
    // recorded.
    DbCloseAll();
    SetRuntimeErrorHandler({});
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }
  std::string Path(const std::string& name) const { return folder_.System() + "\\" + name; }

  std::vector<long> Walk() {
    std::vector<long> order;
    DbGoTop();
    // The cap ends a walk over looping index links instead of hanging; the capped list then
    // differs from the reference order.
    while (!Eof() && order.size() < 100000) {
      order.push_back(RecNo());
      DbSkip();
    }
    return order;
  }

  // Runs every case of <index>.seeks.txt; returns the failures as text.
  std::string CheckSeeks(const std::string& index) {
    std::string failures;
    for (const std::string& line : Lines(FixtureFolder() + "/" + index + ".seeks.txt")) {
      const std::vector<std::string> parts = SplitTabs(line);
      // Lines that are not exactly value, T or F, and a record number or EOF are skipped.
      if (parts.size() != 3) continue;
      const std::string& value = parts[0];
      bool found;
      // The value's form picks the seek's type: a quoted text, "0d" plus eight digits as a date
      // (all zeros for the empty date), otherwise a decimal number.
      if (value[0] == '"') {
        found = DbSeek(std::string_view(Unquote(value)));
      } else if (value.rfind("0d", 0) == 0) {
        const std::string ymd = value.substr(2);
        found = DbSeek(ymd == "00000000" ? Date() : Date::FromStoredText(ymd));
      } else {
        found = DbSeek(*Decimal::Parse(value));
      }
      const std::string where = Eof() ? "EOF" : std::to_string(RecNo());
      if ((found ? "T" : "F") != parts[1] || where != parts[2]) {
        failures += index + ": " + value + " gave " + (found ? "T " : "F ") + where + ", expected " + parts[1] +
                    " " + parts[2] + "\n";
      }
    }
    return failures;
  }

  testing_support::TempFolder folder_;
  std::vector<std::string> errors_;
};

const char* const kItemIndexes[] = {"name", "lnummer", "amount", "qty", "combo", "when"};

TEST_F(ClipperFixtures, EveryIndexWalksInTheEnginesOrderAndSeeksAlike) {
  ASSERT_TRUE(DbUseArea(Path("items.dbf")));
  EXPECT_EQ(RecCount(), 3100);
  for (const char* index : kItemIndexes) {
    // Each index is attached in turn and becomes the controlling one for the walk and seeks that
    // follow.
    ASSERT_TRUE(DbSetIndex(Path(std::string(index) + ".ntx"))) << index;
    EXPECT_EQ(Walk(), Order(index)) << index;
    EXPECT_EQ(CheckSeeks(index), "");
  }
}

TEST_F(ClipperFixtures, AnIndexWeBuildOnTheSameKeyWalksAlike) {
  ASSERT_TRUE(DbUseArea(Path("items.dbf")));
  for (const char* index : kItemIndexes) {
    ASSERT_TRUE(DbSetIndex(Path(std::string(index) + ".ntx")));
    // The rebuilt index takes the key expression read from the reference index, and the following
    // walk and seeks are expected to run on the new file.
    const std::string key = IndexKeyText();
    ASSERT_TRUE(DbCreateIndex(Path(std::string("ours_") + index + ".ntx"), key)) << key;
    EXPECT_EQ(Walk(), Order(index)) << key;
    EXPECT_EQ(CheckSeeks(index), "") << "our build of " << key;
  }
}

TEST_F(ClipperFixtures, DeletedRecordsAreReadFoundAndCounted) {
  ASSERT_TRUE(DbUseArea(Path("items.dbf")));
  ASSERT_TRUE(DbSetIndex(Path("name.ntx")));
  // The seek lands on record 1 although it is deleted, so deleted records stay in the index and
  // are found.
  ASSERT_TRUE(DbSeek(std::string_view("ALPHA")));
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(Deleted());
  DbGoto(37);
  EXPECT_TRUE(Deleted());
  DbGoto(38);
  EXPECT_FALSE(Deleted());
}

TEST_F(ClipperFixtures, GrownIndexReadsRight) {
  ASSERT_TRUE(DbUseArea(Path("grown.dbf")));
  EXPECT_EQ(RecCount(), 2000);
  ASSERT_TRUE(DbSetIndex(Path("grown.ntx")));
  EXPECT_EQ(Walk(), Order("grown"));
  EXPECT_EQ(CheckSeeks("grown"), "");
}

TEST_F(ClipperFixtures, ReplayingTheGrowthGivesTheSameOrder) {
  // The index is created on an empty table, so the final order comes only from keeping it up
  // through 2200 single changes, not from one build.
  ASSERT_TRUE(DbCreate(Path("replay.dbf"), {{"NUMMER", 'C', 20, 0}, {"MENGE", 'N', 10, 0}}));
  ASSERT_TRUE(DbUseArea(Path("replay.dbf")));
  ASSERT_TRUE(DbCreateIndex(Path("replay.ntx"), "LOWER(NUMMER)"));
  const std::vector<std::string> ops = Lines(FixtureFolder() + "/grown.ops.txt");
  ASSERT_EQ(ops.size(), 2200u);
  for (const std::string& line : ops) {
    const std::vector<std::string> parts = SplitTabs(line);
    ASSERT_EQ(parts.size(), 3u);
    if (parts[0] == "append") {
      ASSERT_TRUE(DbAppend());
      // An append line gives the record number the append must produce, which keeps the replay in
      // step with the record numbers of grown.dbf.
      ASSERT_EQ(RecNo(), std::stol(parts[1]));
    } else {
      DbGoto(std::stol(parts[1]));
      ASSERT_TRUE(DbRLock());
    }
    // Each operation writes NUMMER and unlocks before the next, so the index moves one key at a
    // time as in the recorded growth.
    FieldPut("NUMMER", std::string_view(Unquote(parts[2])));
    DbUnlock();
  }
  EXPECT_EQ(Walk(), Order("grown"));
  EXPECT_EQ(CheckSeeks("grown"), "");
  // The table itself holds what the other engine's grown.dbf holds.
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(Path("grown.dbf")));
  std::vector<std::string> theirs;
  // Both loops run with no index attached, comparing NUMMER record by record between the other
  // engine's table and the replayed one.
  for (DbGoTop(); !Eof(); DbSkip()) theirs.push_back(FieldGetText("NUMMER"));
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(Path("replay.dbf")));
  std::vector<std::string> ours;
  for (DbGoTop(); !Eof(); DbSkip()) ours.push_back(FieldGetText("NUMMER"));
  EXPECT_EQ(ours, theirs);
}

}  // namespace
