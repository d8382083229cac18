#pragma once
// The forms of the export files ZEL_UM.TXT, ZEL_INFO.TXT and ZEL_WG.TXT and of the archive's
// name. Pure text building: ZELLOG reads the work table and the run-wide values and writes the
// texts made here byte for byte.
#include <cstddef>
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
