#pragma once
// The forms of the export files ZEL_UM.TXT, ZEL_INFO.TXT and ZEL_WG.TXT and of the archive's
// name. Pure text building: ZELLOG reads the work table and the run-wide values and writes the
// texts made here byte for byte.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dates/date.h"
#include "platform/text/decimal.h"

namespace zel {

// One record of the work table zel_um, texts in their full stored width.
struct WorkRow {
  std::string JAHR, MONAT, WG, NUMMER, KREDITOR, TEXT1, TEXT2;
  platform::Decimal MENGE, BESTAND, GPREIS;
};

// The one form of the number columns: right-aligned in 10 characters, `decimals` digits after
// ".", a value that rounds to zero without sign, ten "*" when it does not fit.
std::string NumberColumn(const platform::Decimal& value, int decimals);

// GPREIS / MENGE rounded half away from zero on the exact quotient, in the number form with two
// decimals; 0 when MENGE is 0.
std::string UnitPriceColumn(const platform::Decimal& gpreis, const platform::Decimal& menge);

// One line of ZEL_UM.TXT: 149 characters and CR LF.
std::string ZelUmLine(const WorkRow& row);
// The same line appended to *out.
void AppendZelUmLine(const WorkRow& row, std::string* out);

// The pieces of the line form that AppendZelUmLineFrom puts together.
namespace zel_um_line {
// Makes room for a line at the end of *out and returns the place of its first character.
char* Begin(std::string* out);
// A text column written at `at`: the text cut to the width or padded with blanks on the right.
// The texts of a work row come in their stored width, which takes a move of a fixed size.
// Returns the place after it.
template <std::size_t kWidth>
char* PutText(char* at, std::string_view text) {
  if (text.size() >= kWidth) {
    std::memcpy(at, text.data(), kWidth);
  } else {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    std::memset(at + text.size(), ' ', kWidth - text.size());
  }
  return at + kWidth;
}
// The number columns MENGE, BESTAND, GPREIS and the unit price, and the line end, from `at` on.
void PutNumbers(char* at, const platform::Decimal& menge, const platform::Decimal& bestand,
                const platform::Decimal& gpreis);
// The same from the stored bytes of the numeric fields MENGE and BESTAND (no decimals) and
// GPREIS (two decimals), each read as Decimal::ParseField reads it.
void PutStoredNumbers(char* at, std::string_view menge, std::string_view bestand,
                      std::string_view gpreis);
}  // namespace zel_um_line

// The same line appended to *out from a row's parts: text(i) gives the text columns JAHR,
// MONAT, WG, NUMMER, KREDITOR, TEXT1 and TEXT2 (i = 0 to 6, asked for in this order), then
// numbers(at) writes the number columns and the line end from `at` on (PutNumbers or
// PutStoredNumbers). Each text is in the line before the next part is asked for, so a view that
// the next read of a table ends will do: ZELLOG writes the line straight from the work table's
// record.
template <class TextOf, class PutNumbersAt>
void AppendZelUmLineFrom(std::string* out, TextOf text, PutNumbersAt numbers) {
  using zel_um_line::PutText;
  char* at = zel_um_line::Begin(out);
  at = PutText<4>(at, text(0));
  at = PutText<2>(at, text(1));
  at = PutText<3>(at, text(2));
  at = PutText<20>(at, text(3));
  at = PutText<20>(at, text(4));
  at = PutText<30>(at, text(5));
  at = PutText<30>(at, text(6));
  numbers(at);
}

// The five lines of ZEL_INFO.TXT, the last without a line end.
std::string ZelInfoText(std::string_view firma, const platform::Date& von,
                        const platform::Date& bis, std::size_t suppliers, std::size_t groups,
                        long articles);

// The sort key of a product group: the number its first three characters begin with (leading
// white space skipped, an optional sign, digits with at most one "."), 0 when there is none.
platform::Decimal GroupSortKey(std::string_view group);

// Orders the groups by ascending sort key; groups with equal keys keep their order.
void SortProductGroups(std::vector<std::string>& groups);

// ZEL_WG.TXT: each group followed by CR LF; empty for no groups.
std::string ZelWgText(const std::vector<std::string>& groups);

// The archive's file name for a run day: "YYYYMMDD.zip".
std::string ArchiveName(const platform::Date& day);

}  // namespace zel
