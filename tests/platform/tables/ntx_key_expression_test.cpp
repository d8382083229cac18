// Index keys computed from a record's bytes: a numeric field's key for every form its stored text
// may take, whichever writer put it there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tables/dbf_table.h"
#include "platform/tables/ntx_key_expression.h"
#include "platform/tables/table_engine.h"
#include "platform/text/decimal.h"
#include "platform/text/text.h"

namespace {

using namespace platform;

// A record of the one field: deletion flag, then the stored text.
std::string RecordOf(std::string_view stored) {
  std::string record(1, ' ');
  record += stored;
  return record;
}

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
    SCOPED_TRACE(std::string("N(") + std::to_string(c.width) + ',' + std::to_string(c.decimals) + ") \"" +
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

namespace {

// NAME C(20), CODE C(3), QTY N(4,0), PRICE N(8,2), WANN D, OK L
const std::vector<DbfField> kFields = {{"NAME", 'C', 20, 0, 1},  {"CODE", 'C', 3, 0, 21}, {"QTY", 'N', 4, 0, 24},
                                       {"PRICE", 'N', 8, 2, 28}, {"WANN", 'D', 8, 0, 36}, {"OK", 'L', 1, 0, 44}};

std::string Record(std::string_view name, std::string_view code, std::string_view qty, std::string_view price,
                   std::string_view date, char ok) {
  std::string record(1, ' ');
  for (std::string_view piece : {name, code, qty, price, date}) record += piece;
  record += ok;
  return record;
}

TEST(KeyExpressionText, KeysOfEveryFormOfExpressionAndRecord) {
  const std::string mixed = Record("M\x81ller & S\x94hne aZ@[`", "aBc", "  12", "   -3.25", "20240229", 'T');
  const std::string blank(45, ' ');
  const std::string odd = Record("`{zZaA019~ \x8e\x99\x9a\x84\x94\x81\x7f  ", "xYz", " -7 ", "*****.**", "        ", 'F');
  struct Case {
    const char* expression;
    std::string record;
    const char* key;  // null: only the same as Evaluate
  };
  const std::vector<Case> cases = {
      {"NAME", mixed, "M\x81ller & S\x94hne aZ@[`"},
      {"LOWER(NAME)", mixed, "m\x81ller & s\x94hne az@[`"},
      {"UPPER(NAME)", mixed, "M\x81LLER & S\x94HNE AZ@[`"},
      {"CODE+STR(QTY,4)", mixed, "aBc  12"},
      {"CODE + Str( QTY )", mixed, "aBc  12"},
      {"CODE+STR(PRICE,9,3)", mixed, "aBc   -3.250"},
      {"UPPER(CODE)+STR(QTY,2)", mixed, "ABC12"},
      {"UPPER(CODE)+STR(QTY,1)", mixed, "ABC*"},
      {"LOWER(CODE+NAME)", mixed, "abcm\x81ller & s\x94hne az@[`"},
      {"CODE+DTOS(WANN)+OK", mixed, "aBc20240229T"},
      {"'x'+CODE+\"-\"", mixed, "xaBc-"},
      {"CODE+QTY+CODE", mixed, "aBcaBc"},
      {"CODE+STR(CODE)", mixed, "aBc          "},
      {"CODE+DTOS(CODE)", mixed, "aBc        "},
      {"UPPER(CODE)+LOWER(QTY)+STR(LOWER(QTY),3)", mixed, "ABC 12"},
      {"FIELD->CODE+(NAME)", mixed, "aBcM\x81ller & S\x94hne aZ@[`"},
      {"CODE+STR(QTY,4)", blank, "      0"},
      {"CODE+DTOS(WANN)", blank, nullptr},
      {"LOWER(NAME)+UPPER(CODE)", odd, nullptr},
      {"UPPER(NAME)+LOWER(CODE)", odd, nullptr},
      {"CODE+STR(QTY)+STR(PRICE)", odd, nullptr},
      // A record too short for its fields reads them blank.
      {"CODE+STR(QTY,4)+NAME", std::string(" ab"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on \"" + c.record + "\"");
    KeyExpression expression;
    ASSERT_TRUE(expression.Parse(c.expression, kFields));
    std::string key = "left over from the key before, longer than any key here";
    expression.EvaluateInto(c.record, &key);
    EXPECT_EQ(key, expression.Evaluate(c.record));
    EXPECT_EQ(key.size(), static_cast<std::size_t>(expression.Size()));
    if (c.key != nullptr) {
      EXPECT_EQ(key, c.key);
    }
  }
}

// Only the ASCII letters change case: every byte value at every place of a key, short and long.
TEST(KeyExpressionText, LowerAndUpperChangeOnlyAsciiLetters) {
  for (int width : {1, 7, 8, 9, 16, 20, 100}) {
    const std::vector<DbfField> fields = {{"T", 'C', width, 0, 1}};
    KeyExpression lower, upper, concat;
    ASSERT_TRUE(lower.Parse("LOWER(T)", fields));
    ASSERT_TRUE(upper.Parse("UPPER(T)", fields));
    ASSERT_TRUE(concat.Parse("LOWER(T)+UPPER(T)", fields));
    for (int first = 0; first < 256; first += width) {
      std::string record(1, ' ');
      for (int i = 0; i < width; ++i) record += static_cast<char>((first + i * 37) % 256);
      std::string expectLower, expectUpper;
      for (std::size_t i = 1; i < record.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(record[i]);
        expectLower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        expectUpper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      }
      SCOPED_TRACE("width " + std::to_string(width) + " from byte " + std::to_string(first));
      std::string key;
      lower.EvaluateInto(record, &key);
      EXPECT_EQ(key, expectLower);
      upper.EvaluateInto(record, &key);
      EXPECT_EQ(key, expectUpper);
      concat.EvaluateInto(record, &key);
      EXPECT_EQ(key, expectLower + expectUpper);
    }
  }
}

// Whether a record gives a key, told as computing the key and comparing would tell it: for the
// true key, keys off by one byte at either end or by case, and keys of another length; for keys of
// one field and keys of several pieces.
TEST(KeyExpressionText, GivesTellsWhatTheComputedKeyTells) {
  const std::string mixed = Record("M\x81ller & S\x94hne aZ@[`", "aBc", "  12", "   -3.25", "20240229", 'T');
  const std::string blank(45, ' ');
  const std::string fixed = Record("Schmidt GmbH        ", "Abc", "0012", "  123.45", "20240101", 'F');
  const std::string stars = Record("schmidt gmbh        ", "Abc", "****", "  12.5  ", "20240101", 'F');
  const std::string shortRecord(" ab");
  for (const char* text :
       {"NAME", "LOWER(NAME)", "UPPER(NAME)", "LOWER(CODE)", "QTY", "PRICE", "CODE+STR(QTY,4)", "DTOS(WANN)",
        "CODE+STR(PRICE,9,3)", "UPPER(CODE)+STR(QTY,1)", "LOWER(CODE+NAME)", "CODE+DTOS(WANN)+OK", "'x'+CODE+\"-\"",
        "CODE+STR(CODE)", "UPPER(CODE)+LOWER(QTY)+STR(LOWER(QTY),3)", "STR(QTY)+NAME"}) {
    KeyExpression expression;
    ASSERT_TRUE(expression.Parse(text, kFields));
    for (const std::string& record : {mixed, blank, fixed, stars, shortRecord}) {
      const std::string key = expression.Evaluate(record);
      std::vector<std::string> keys = {key, key.substr(1), key + " ", Upper(key), Lower(key)};
      for (std::size_t at : {std::size_t{0}, key.size() - 1}) {
        std::string off = key;
        off[at] = static_cast<char>(off[at] + 1);
        keys.push_back(off);
      }
      for (const std::string& candidate : keys) {
        SCOPED_TRACE(std::string(text) + " on \"" + record + "\" for \"" + candidate + "\"");
        std::string scratch = "left over";
        EXPECT_EQ(expression.Gives(record, candidate, &scratch), candidate == key);
      }
    }
  }
}

// A lower- or upper-cased text field of any width is told against its key where it stands: every
// byte counts, the first and the last alike.
TEST(KeyExpressionText, GivesTellsACasedFieldOfEveryWidth) {
  for (const int width : {1, 3, 4, 7, 8, 15, 16, 31, 32, 63, 64, 65, 200, 255}) {
    const std::vector<DbfField> fields = {{"T", 'C', width, 0, 1}};
    std::string stored;
    for (int i = 0; i < width; ++i) stored += "aB\x81z@[Q`"[i % 8];
    const std::string record = RecordOf(stored);
    for (const char* text : {"LOWER(T)", "UPPER(T)"}) {
      SCOPED_TRACE(std::string(text) + " of width " + std::to_string(width));
      KeyExpression expression;
      ASSERT_TRUE(expression.Parse(text, fields));
      const std::string key = expression.Evaluate(record);
      ASSERT_EQ(key.size(), static_cast<std::size_t>(width));
      std::string scratch;
      EXPECT_TRUE(expression.Gives(record, key, &scratch));
      for (const std::size_t at : {std::size_t{0}, key.size() / 2, key.size() - 1}) {
        std::string off = key;
        off[at] = static_cast<char>(off[at] ^ 0x20);
        EXPECT_FALSE(expression.Gives(record, off, &scratch)) << at;
      }
    }
  }
}

}  // namespace
