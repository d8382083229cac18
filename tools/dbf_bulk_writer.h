#pragma once
// Writes a large dBASE III table in one go, for generated test and demo data: the table engine
// creates the file, then the records go out in big sequential writes and the header's count is
// set at the end. Not for tables that other programs share while it writes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/text/decimal.h"

namespace zeltools {

class DbfBulkWriter {
 public:
  DbfBulkWriter() = default;
  DbfBulkWriter(const DbfBulkWriter&) = delete;
  DbfBulkWriter& operator=(const DbfBulkWriter&) = delete;
  ~DbfBulkWriter();

  // Creates the table (a system path) with these fields; false on failure.
  bool Create(std::string_view systemPath, const std::vector<platform::FieldSpec>& fields);

  // Starts a new blank record; the setters fill fields of it by position (0-based).
  void Begin(bool deleted = false);
  void Text(std::size_t field, std::string_view text);
  void Number(std::size_t field, const platform::Decimal& value);
  void DateValue(std::size_t field, const platform::Date& date);
  void End();

  // Writes what is left, the end mark and the header's record count; false on failure.
  bool Finish();
  long Count() const { return count_; }

 private:
  void Flush();

  platform::File file_;
  std::vector<platform::FieldSpec> fields_;
  std::vector<std::size_t> offsets_;
  std::size_t recordLength_ = 1;
  std::uint64_t headerLength_ = 0;
  std::uint64_t written_ = 0;
  std::string buffer_;
  std::string record_;
  long count_ = 0;
  bool ok_ = false;
};

}  // namespace zeltools
