#pragma once
// The rows of the work table while the pass fills them. The work table belongs to the run alone,
// so its rows are gathered here and written at the end of the pass, each append and update on a
// locked record; the table then gets its index from all records at once. A value too wide for
// its field is written at once instead, so that the table engine shows its "Data width error" at
// the position that caused it, and the field goes on from what the table then holds ("*" reads
// as 0).
#include <cstddef>
#include <string>
#include <deque>
#include <string_view>
#include <cstdint>
#include <vector>

#include "platform/decimal.h"

namespace zel {

class WorkRows {
 public:
  struct Row {
    // JAHR, MONAT, WG, NUMMER, KREDITOR, TEXT1 and TEXT2 side by side in their field widths:
    // one allocation per row keeps 50,000 articles within a few MiB.
    std::string texts;
    bool hasSupplier = false;  // KREDITOR written
    bool hasStock = false;     // BESTAND written
    platform::Decimal menge, bestand, gpreis;
    long recno = 0;      // the record in the table, 0 while only here
    bool dirty = false;  // MENGE or GPREIS changed since written
  };

  // `tableFile` is the work table's file, open under its alias with its index.
  explicit WorkRows(std::string tableFile) : tableFile_(std::move(tableFile)) {}
  WorkRows(const WorkRows&) = delete;
  WorkRows& operator=(const WorkRows&) = delete;

  // The row of the work-table key (WorkKey: 20 characters), or null when the article has none
  // yet.
  Row* Find(const std::string& key);
  // The texts of a row in their field widths.
  static std::string Texts(std::string_view jahr, std::string_view monat, std::string_view wg,
                           std::string_view nummer, std::string_view kreditor,
                           std::string_view text1, std::string_view text2);
  // A new row, its fields as the first counting position filled them.
  void Add(const std::string& key, Row row);
  // Adds quantity / factor to MENGE and the amount to GPREIS, each store rounding to the field.
  void AddSums(Row& row, const platform::Decimal& quantity, const platform::Decimal& factor,
               const platform::Decimal& amount);
  // Writes every row into the table and leaves it selected with its index in control.
  void Finish();

 private:
  std::size_t Slot(std::string_view key) const;
  void Grow();
  void WriteNew(Row& row);
  void WritePending();

  std::string tableFile_;
  std::deque<Row> rows_;
  // Rows by key, open addressing: each slot holds a row number + 1 (0 is free); the keys lie side
  // by side in one text, in row order.
  std::string keys_;
  std::vector<std::uint32_t> slots_;
  std::vector<std::size_t> pending_;  // rows not yet in the table, in the order met
};

}  // namespace zel
