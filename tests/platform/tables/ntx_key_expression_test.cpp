// Index keys computed from a record's bytes: a numeric field's key for every form its stored text
// may take, whichever writer put it there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tables/dbf_table.h"
#include "platform/tables/ntx_key_expression.h"
#include "platform/tables/table_engine.h"
#include "platform/text/decimal.h"

namespace {

using namespace platform;

// A record of the one field: deletion flag, then the stored text.
std::string RecordOf(std::string_view stored) { return " " + std::string(stored); }

TEST(KeyExpressionNumericField, KeyIsTheValueInKeyFormWhateverTheStoredForm) {
  struct Case {
    int width, decimals;
    const char* stored;
    const char* key;
  };
  const std::vector<Case> cases = {
      // What this engine writes: right-aligned, blanks before, every fraction digit.
      {8, 2, "   12.50", "00012.50"},
      {5, 0, "   13", "00013"},
      {5, 0, "    0", "00000"},
      {4, 2, "0.50", "0.50"},
      {4, 2, " .50", "0.50"},
      {18, 0, "123456789012345678", "123456789012345678"},
      {6, 0, "000042", "000042"},
      // Blank fields read 0.
      {5, 0, "     ", "00000"},
      {8, 2, "        ", "00000.00"},
      // Forms of other writers: the value counts, not its spelling.
      {8, 2, "12.5    ", "00012.50"},
      {8, 2, "   12.5 ", "00012.50"},
      {8, 2, "      12", "00012.00"},
      {5, 0, " +13 ", "00013"},
      {8, 2, "   12.  ", "00012.00"},
      // Negative values: each digit d becomes 92 - d, after a leading ",".
      {8, 2, "   -3.25", ",,,,).*'"},
      {5, 0, "  -13", ",,,+)"},
      // Unreadable and overflow-filled fields read 0.
      {5, 0, "*****", "00000"},
      {5, 0, " 1 2 ", "00000"},
      {8, 2, "  12.5.1", "00000.00"},
      // Wider than a machine word holds exactly: the value still decides.
      {19, 0, "1234567890123456789", "1234567890123456789"},
      {19, 2, "   1234567890123.45", "0001234567890123.45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("N(") + std::to_string(c.width) + "," + std::to_string(c.decimals) + ") \"" +
                 c.stored + "\"");
    const std::vector<DbfField> fields = {{"MENGE", 'N', c.width, c.decimals, 1}};
    KeyExpression expression;
    ASSERT_TRUE(expression.Parse("MENGE", fields));
    ASSERT_EQ(expression.Type(), IndexKeyType::kNumeric);
    const std::string record = RecordOf(c.stored);
    std::string key = "left over from the key before";
    expression.EvaluateInto(record, &key);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(expression.Evaluate(record), c.key);
    // The key is the value's key form, as seeks compute it.
    EXPECT_EQ(key, NumericKeyBytes(Decimal::Parse(c.stored).value_or(Decimal()), c.width, c.decimals));
  }
}

}  // namespace
