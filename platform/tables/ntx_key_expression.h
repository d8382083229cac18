#pragma once
// The key expression of an index, as stored in an NTX header ("Lower( NUMMER )",
// "NAME + Str( QTY, 5 )", "AMOUNT"), evaluated against the raw bytes of a record so that the
// engine can keep indexes of other programs right when a record changes and can rebuild an index
// from its expression. Understood: field names, "+" between texts, text literals in quotes,
// LOWER(), UPPER(), STR(n[, width[, decimals]]), DTOS(). Names and functions are case-blind.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tables/dbf_table.h"

namespace platform {

enum class IndexKeyType { kCharacter, kNumeric, kDate };

class KeyExpression {
 public:
  KeyExpression();
  ~KeyExpression();
  KeyExpression(KeyExpression&&) noexcept;
  KeyExpression& operator=(KeyExpression&&) noexcept;

  // Parses `text` against the table's fields. False when it uses anything not understood or a
  // field the table lacks; the expression is then unusable.
  bool Parse(std::string_view text, const std::vector<DbfField>& fields);
  bool Valid() const { return root_ != nullptr; }

  // The key's type, size and decimals: a single numeric field gives a numeric key of its width and
  // decimals, a single date field a date key of 8 bytes, anything else a character key as long as
  // the expression's value on a blank record.
  IndexKeyType Type() const { return type_; }
  int Size() const { return size_; }
  int Decimals() const { return decimals_; }

  // The key bytes (exactly Size() of them) for a record: deletion flag first, as stored.
  std::string Evaluate(std::string_view record) const;
  // The same into *key, reusing its storage; a text field, or LOWER() or UPPER() of one, makes
  // no other copy.
  void EvaluateInto(std::string_view record, std::string* key) const;
  // True when the record's key is exactly `key`; *scratch may be used to compute it.
  bool Gives(std::string_view record, std::string_view key, std::string* scratch) const;
  // True when every field the expression reads holds the same bytes in both records, so that
  // both give the same key.
  bool SameKey(std::string_view a, std::string_view b) const;
  // The fields (indexes into the field list) that the expression reads.
  const std::vector<int>& ReadFields() const { return readFields_; }

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  std::vector<DbfField> fields_;
  std::vector<int> readFields_;  // the fields the expression reads
  // A key that is a text field as it stands, or lower- or upper-cased: the field, else -1.
  int plainField_ = -1;
  int plainCase_ = 0;  // -1 lower, 1 upper, 0 as stored
  IndexKeyType type_ = IndexKeyType::kCharacter;
  int size_ = 0;
  int decimals_ = 0;
};

}  // namespace platform
