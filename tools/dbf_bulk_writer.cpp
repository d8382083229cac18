/*
 * DbfBulkWriter has the table engine create an empty table, then reopens it and writes records
 * itself. Create computes field offsets, the record length and the header length. Begin, the
 * setters and End build each record in memory and add it to a buffer. The buffer is written after
 * the header once it reaches 1 MiB. Finish adds the end mark, flushes, writes the count at byte 4
 * and closes. A failed write clears ok_, which Finish returns.
 */
#include "tools/dbf_bulk_writer.h"

namespace zeltools {

DbfBulkWriter::~DbfBulkWriter() {
  if (ok_) Finish();
}

bool DbfBulkWriter::Create(std::string_view systemPath, const std::vector<platform::FieldSpec>& fields) {
  ok_ = false;
  if (!platform::DbCreate(systemPath, fields)) return false;
  if (!file_.Open(systemPath, platform::OpenMode::kReadWrite, platform::PathBase::kDefaultFolder)) return false;
  fields_ = fields;
  offsets_.clear();
  // Byte 0 holds the deletion flag. Widths 10 and 10 give offsets 1 and 11 and a record length of
  // 21.
  recordLength_ = 1;
  for (const platform::FieldSpec& f : fields_) {
    offsets_.push_back(recordLength_);
    recordLength_ += static_cast<std::size_t>(f.width);
  }
  // Two fields give 32 + 64 + 2 = 98 bytes.
  headerLength_ = 32 + 32 * fields_.size() + 2;
  written_ = 0;
  count_ = 0;
  buffer_.clear();
  ok_ = true;
  return true;
}

void DbfBulkWriter::Begin(bool deleted) {
  record_.assign(recordLength_, ' ');
  if (deleted) record_[0] = '*';
}

void DbfBulkWriter::Text(std::size_t field, std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(fields_[field].width);
  std::string v(text.substr(0, width));
  v.resize(width, ' ');
  record_.replace(offsets_[field], width, v);
}

void DbfBulkWriter::Number(std::size_t field, const platform::Decimal& value) {
  const platform::FieldSpec& f = fields_[field];
  record_.replace(offsets_[field], static_cast<std::size_t>(f.width), value.ToFixed(f.width, f.decimals));
}

void DbfBulkWriter::DateValue(std::size_t field, const platform::Date& date) { Text(field, date.ToStoredText()); }

void DbfBulkWriter::End() {
  buffer_ += record_;
  ++count_;
  if (buffer_.size() >= (1u << 20)) Flush();
}

void DbfBulkWriter::Flush() {
  if (buffer_.empty()) return;
  ok_ = ok_ && file_.WriteAt(headerLength_ + written_, buffer_.data(), buffer_.size());
  written_ += buffer_.size();
  buffer_.clear();
}

bool DbfBulkWriter::Finish() {
  if (!file_.IsOpen()) return ok_;
  buffer_.push_back('\x1A');
  Flush();
  unsigned char count[4];
  // The count is stored least significant byte first.
  for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>((static_cast<unsigned long>(count_) >> (8 * i)) & 0xFF);
  ok_ = ok_ && file_.WriteAt(4, count, sizeof count);
  file_.Close();
  const bool ok = ok_;
  ok_ = false;
  return ok;
}

}  // namespace zeltools
