#pragma once
// Small dBASE III tables for the tests, written byte by byte from the format, independent of
// the table engine: one field list, rows of texts as they are to be stored.
#include <string>
#include <vector>

namespace testing_support {

struct DbfField {
  std::string name;
  char type;  // 'C', 'N', 'D'
  int width;
  int decimals = 0;
};

// Writes the table to `nativePath`. Each row holds one text per field: C is blank-padded, N is
// right-aligned as given ("12.50"), D is "YYYYMMDD" or "" for the empty date. A row whose first
// text is "*DELETED*" is dropped of that marker and stored with the deletion flag set.
void WriteDbf(const std::string& nativePath, const std::vector<DbfField>& fields,
              const std::vector<std::vector<std::string>>& rows);

}  // namespace testing_support
