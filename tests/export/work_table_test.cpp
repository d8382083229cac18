// The work table's rows as ZELLOG writes them into ZEL_UM.TXT: straight from the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_files.h"
#include "export/work_table.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "tests/export/dbf_fixture.h"
#include "tests/support/temp_folder.h"

namespace zel {
namespace {

using testing_support::DbfField;
using testing_support::TempFolder;

// The same line from the record as from the row read field by field, for records the pass
// writes and for stored forms only another program leaves: short and full texts, code page 850
// bytes, blank and "*"-filled numbers, signs, more decimals than the column shows, a zero
// quantity, leading zeros, a "+", a negative zero, a blank after the digits.
TEST(WorkTableLine, FromTheRecordAsFromTheRowReadFieldByField) {
  TempFolder folder;
  std::vector<DbfField> fields;
  for (const platform::FieldSpec& f : WorkTableFields()) {
    fields.push_back({f.name, f.type, f.width, f.decimals});
  }
  const std::vector<std::vector<std::string>> rows = {
      {"2004", "08", "10\x8e", "Abc-1", "4711", "HEMD \x99KO", "", "-5", "3", "-12.50"},
      {"", "", "", "", "", "", "", "", "", ""},
      {"1999", "12", "999", std::string(20, 'N'), std::string(20, 'K'), std::string(30, 'x'),
       std::string(30, 'y'), "**********", "999999999", "9999999.99"},
      {"2004", "01", "1", "X", "", "", "", "0", "-0", "0.005"},
      {"2004", "01", "1", "Y", "", "", "", "3", "  2", "-0.01"},
      {"2004", "02", "12", "z", "", "t", "u", "-999999999", "**********", "**********"},
      {"2004", "03", "7", "w", "", "", "", "00012", "+5", "-0.00"},
      {"2004", "03", "7", "v", "", "", "", "1234567890", "-123456789", ".50"},
      {"2004", "03", "7", "u", "", "", "", "7 ", "- 3", "  0.5"},
      {"2004", "03", "7", "s", "", "", "", "-0", "0", "000.10"},
  };
  testing_support::WriteDbf(folder.File("zel_um.dbf"), fields, rows);
  ASSERT_TRUE(platform::DbUseArea(folder.System() + "\\zel_um.dbf"));

  std::string fromRecord = "vorher\r\n";
  std::string fromRow = fromRecord;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_FALSE(platform::Eof());
    std::string line;
    AppendWorkRowLine(&line);
    AppendWorkRowLine(&fromRecord);
    WorkRow row;
    std::string* const texts[] = {&row.JAHR,     &row.MONAT, &row.WG,   &row.NUMMER,
                                  &row.KREDITOR, &row.TEXT1, &row.TEXT2};
    for (int i = 0; i < 7; ++i) *texts[i] = platform::FieldGetText(1 + i);
    row.MENGE = platform::FieldGetNumber(8);
    row.BESTAND = platform::FieldGetNumber(9);
    row.GPREIS = platform::FieldGetNumber(10);
    AppendZelUmLine(row, &fromRow);
    EXPECT_EQ(line, ZelUmLine(row));
    platform::DbSkip();
  }
  EXPECT_TRUE(platform::Eof());
  EXPECT_EQ(fromRecord, fromRow);
  EXPECT_EQ(fromRecord.substr(8, 151), "20040810\x8e" "Abc-1               4711                "
                                       "HEMD \x99KO" + std::string(52, ' ') +
                                       "        -5         3    -12.50      2.50\r\n");
  platform::DbCloseAll();
}

}  // namespace
}  // namespace zel
