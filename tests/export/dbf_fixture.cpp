/*
 * Builds a complete dBASE III table in memory and writes it in one go: a 32-byte file header, one
 * 32-byte descriptor per field, the 0x0D header end, fixed-width records each led by a deletion
 * byte, and the 0x1A end mark.
 */
#include "tests/export/dbf_fixture.h"

#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {
void Put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
}  // namespace

void WriteDbf(const std::string& nativePath, const std::vector<DbfField>& fields,
              const std::vector<std::vector<std::string>>& rows) {
  // Starts at 1 for the deletion byte. For kHeaderFields-like widths 10, 1, 8 and 3 the record is
  // 23 bytes.
  unsigned recordLength = 1;
  for (const DbfField& f : fields) recordLength += static_cast<unsigned>(f.width);
  std::string out;
  out.push_back('\x03');
  out += std::string("\x68\x08\x0d", 3);  // last update 13.08.2004
  Put32(out, static_cast<unsigned>(rows.size()));
  // Header length is 32 plus 32 per field plus the terminator byte; four fields give 161.
  Put16(out, static_cast<unsigned>(32 + 32 * fields.size() + 1));
  Put16(out, recordLength);
  // 1 + 3 + 4 + 2 + 2 bytes so far, so 20 zero bytes complete the 32-byte header.
  out += std::string(20, '\0');
  for (const DbfField& f : fields) {
    std::string name = f.name;
    // Names longer than 11 bytes are cut; shorter ones are zero-filled. Each descriptor totals 11
    // + 1 + 4 + 1 + 1 + 14 = 32 bytes.
    name.resize(11, '\0');
    out += name;
    out.push_back(f.type);
    out += std::string(4, '\0');
    out.push_back(static_cast<char>(f.width));
    out.push_back(static_cast<char>(f.decimals));
    out += std::string(14, '\0');
  }
  out.push_back('\x0d');
  for (std::vector<std::string> row : rows) {
    bool deleted = false;
    if (!row.empty() && row.front() == "*DELETED*") {
      deleted = true;
      row.erase(row.begin());
    }
    // Throws when a row, after its marker is dropped, does not hold exactly one text per field.
    if (row.size() != fields.size()) throw std::invalid_argument("row width");
    out.push_back(deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto width = static_cast<std::size_t>(fields[i].width);
      // A text longer than its field is cut to the width. An empty D text becomes eight blanks.
      std::string v = row[i].substr(0, width);
      if (fields[i].type == 'N') {
        out += std::string(width - v.size(), ' ') + v;
      } else {
        out += v + std::string(width - v.size(), ' ');
      }
    }
  }
  out.push_back('\x1a');
  std::ofstream file(nativePath, std::ios::binary | std::ios::trunc);
  file << out;
}

}  // namespace testing_support
