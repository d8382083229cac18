/*
 * Checks the fixed-width pieces the export writes: the number columns of a ZEL_UM line, the
 * numeric sort key of a product group, whole ZEL_UM, ZEL_WG and ZEL_INFO texts, and the archive's
 * name. Parameterised suites pair input texts with the exact expected bytes, and the plain tests
 * append or build whole texts.
 */
#include "export/export_files.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace zel {
namespace {

using platform::Decimal;

// Dereferences the parse result without a check, so every text passed here has to be a valid
// decimal.
Decimal D(const char* text) { return *Decimal::Parse(text); }

// One row of inputs and the three ten-wide columns expected from them.
struct PriceCase {
  const char* menge;
  const char* gpreis;
  const char* mengeColumn;
  const char* gpreisColumn;
  const char* unitColumn;
};

class NumberColumns : public ::testing::TestWithParam<PriceCase> {};

TEST_P(NumberColumns, MengeGpreisAndUnitPrice) {
  const PriceCase& c = GetParam();
  EXPECT_EQ(NumberColumn(D(c.menge), 0), c.mengeColumn);
  EXPECT_EQ(NumberColumn(D(c.gpreis), 2), c.gpreisColumn);
  EXPECT_EQ(UnitPriceColumn(D(c.gpreis), D(c.menge)), c.unitColumn);
}

// These cases fix the rules. A zero menge gives a unit price of 0.00. A result wider than ten
// characters becomes ten stars, as with -9999999.99. The unit price is gpreis / menge rounded half
// away from zero: 1 / 8 = 0.125 gives 0.13, 1 / -8 gives -0.13, and 10.05 / 2 = 5.025 gives 5.03.
// -0.01 / 3 shows as 0.00 with no sign.
INSTANTIATE_TEST_SUITE_P(
    ZelUm, NumberColumns,
    ::testing::Values(
        PriceCase{"0", "12.34", "         0", "     12.34", "      0.00"},
        PriceCase{"3", "-0.01", "         3", "     -0.01", "      0.00"},
        PriceCase{"2", "10.05", "         2", "     10.05", "      5.03"},
        PriceCase{"-1", "9999999.99", "        -1", "9999999.99", "**********"},
        PriceCase{"-5", "-12.50", "        -5", "    -12.50", "      2.50"},
        PriceCase{"8", "1", "         8", "      1.00", "      0.13"},     // 0.125
        PriceCase{"-8", "1", "        -8", "      1.00", "     -0.13"},    // -0.125
        PriceCase{"3", "0.5", "         3", "      0.50", "      0.17"},
        PriceCase{"1", "-999999.99", "         1", "-999999.99", "-999999.99"},
        PriceCase{"-9999999", "0", "  -9999999", "      0.00", "      0.00"}));

struct GroupCase {
  const char* group;
  const char* key;
};

class GroupKeys : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupKeys, NumberTheFirstThreeCharactersBeginWith) {
  EXPECT_EQ(GroupSortKey(GetParam().group), D(GetParam().key)) << GetParam().group;
}

// Only the first three characters count. A leading blank is skipped, and the number stops at the
// first character that cannot continue it: "1234" gives 123, "07A" gives 7, "+5X" gives 5 and
// "1.." gives 1. No digits at all, as in "-", "ABC" or "", gives 0.
INSTANTIATE_TEST_SUITE_P(
    ZelWg, GroupKeys,
    ::testing::Values(GroupCase{"101 SCHUHE", "101"}, GroupCase{"07A", "7"},
                      GroupCase{"ABC", "0"}, GroupCase{"   ", "0"}, GroupCase{"-12", "-12"},
                      GroupCase{" 12", "12"}, GroupCase{"+5X", "5"}, GroupCase{"1.5", "1.5"},
                      GroupCase{"1..", "1"}, GroupCase{"-", "0"}, GroupCase{"1234", "123"},
                      GroupCase{"", "0"}));

// "ABC" sorts at key 0, between -5 and 101. Each group keeps its trailing blanks and ends in CR
// LF, and an empty list yields an empty text.
TEST(ZelWg, SortedByNumericKeyEachInFullWidth) {
  std::vector<std::string> groups = {"102 HOSEN  ", "101 HEMDEN ", "ABC        ", "-5 REST    "};
  SortProductGroups(groups);
  EXPECT_EQ(ZelWgText(groups), "-5 REST    \r\nABC        \r\n101 HEMDEN \r\n102 HOSEN  \r\n");
  std::vector<std::string> none;
  EXPECT_EQ(ZelWgText(none), "");
}

// 4 + 2 + 3 (year, month, group) = 9, then 20 + 20 + 60 + 4 × 10 + CR LF, giving 151. The code
// page bytes 0x8E and 0x99 pass through unchanged. -12.5 over -5 gives the unit price 2.50.
TEST(ZelUm, OneLineOf149CharactersAndCrLf) {
  WorkRow row{"2004", "08", "10\x8e", "Abc-1               ", "4711                ",
              platform::PadRight("HEMD \x99KO", 30), std::string(30, ' '),
              D("-5"), D("3"), D("-12.5")};
  const std::string line = ZelUmLine(row);
  ASSERT_EQ(line.size(), 151u);
  EXPECT_EQ(line.substr(0, 9), "20040810\x8e");
  EXPECT_EQ(line.substr(9, 20), "Abc-1               ");
  EXPECT_EQ(line.substr(29, 20), "4711                ");
  EXPECT_EQ(line.substr(49, 60), platform::PadRight("HEMD \x99KO", 60));
  EXPECT_EQ(line.substr(109), "        -5         3    -12.50      2.50\r\n");
}

// Texts of other widths than the stored ones and numbers that do not fit their column, each line
// appended after what the block already holds.
TEST(ZelUm, LinesAppendedToTheBlockInTheirFixedWidths) {
  struct LineCase {
    WorkRow row;
    const char* line;
  };
  // The first row pads every short field. The second cuts over-long texts ("200455" to "2004",
  // "081" to "08", "1234" to "123") and stars 12345678901 and -1234567.89, both eleven characters.
  // The third rounds 2.5 to 3 in a column without decimals and 0.005 to 0.01; its unit price 0.005
  // / 3 gives 0.00.
  const LineCase cases[] = {
      {{"04", "8", "", "A", "", "kurz", "", D("0"), D("0"), D("0")},
       "04  8    A                                       kurz                          "
       "                                       0         0      0.00      0.00\r\n"},
      {{"200455", "081", "1234", std::string(25, 'N'), std::string(21, 'K'), std::string(31, 'x'),
        std::string(31, 'y'), D("12345678901"), D("-999999999"), D("-1234567.891")},
       "200408123NNNNNNNNNNNNNNNNNNNNKKKKKKKKKKKKKKKKKKKKxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy**********-999999999**********      0.00\r\n"},
      {{"2004", "08", "1", "X", "", "", "", D("3"), D("2.5"), D("0.005")},
       "2004081  X                                                                     "
       "                                       3         3      0.01      0.00\r\n"},
  };
  // The block starts with other text, so the test shows AppendZelUmLine adds after it rather than
  // replacing it.
  std::string block = "vorher\r\n";
  std::string expected = block;
  for (const LineCase& c : cases) {
    AppendZelUmLine(c.row, &block);
    expected += c.line;
    EXPECT_EQ(ZelUmLine(c.row), c.line);
  }
  EXPECT_EQ(block, expected);
}

// Labels are padded to 15 characters and dates are written as dd.mm.yy. An empty Date keeps only
// the dots, with blanks around them. The last line has no CR LF.
TEST(ZelInfo, FiveLinesTheLastWithoutLineEnd) {
  EXPECT_EQ(ZelInfoText("MUSTER GMBH", *platform::Date::FromYmd(2004, 8, 1),
                        *platform::Date::FromYmd(2004, 8, 31), 2, 3, 17),
            "FIRMA          MUSTER GMBH\r\n"
            "ZEITRAUM       01.08.04 - 31.08.04\r\n"
            "LIEFERANTEN    2\r\n"
            "WARENGRUPPEN   3\r\n"
            "ARTIKEL        17");
  EXPECT_EQ(ZelInfoText("", platform::Date(), platform::Date(), 0, 0, 0),
            "FIRMA          \r\n"
            "ZEITRAUM         .  .   -   .  .  \r\n"
            "LIEFERANTEN    0\r\n"
            "WARENGRUPPEN   0\r\n"
            "ARTIKEL        0");
}

TEST(ExportArchive, NamedAfterTheDay) {
  EXPECT_EQ(ArchiveName(*platform::Date::FromYmd(2026, 1, 5)), "20260105.zip");
}

}  // namespace
}  // namespace zel
