#include "export/export_files.h"

#include <algorithm>

#include "platform/text/text.h"

namespace zel {

using platform::Decimal;

namespace {
constexpr int kNumberWidth = 10;
constexpr const char* kLineEnd = "\r\n";
}  // namespace

std::string NumberColumn(const Decimal& value, int decimals) {
  return value.ToFixed(kNumberWidth, decimals);
}

std::string UnitPriceColumn(const Decimal& gpreis, const Decimal& menge) {
  // Divide yields 0 for a zero divisor, as every division in the program does.
  return NumberColumn(gpreis.Divide(menge, 2), 2);
}

namespace {
// A text column: the text cut to the width or padded with blanks on the right.
void AppendColumn(std::string* out, std::string_view text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  out->append(text.data(), n);
  out->append(width - n, ' ');
}
}  // namespace

void AppendZelUmLine(const WorkRow& row, std::string* out) {
  AppendColumn(out, row.JAHR, 4);
  AppendColumn(out, row.MONAT, 2);
  AppendColumn(out, row.WG, 3);
  AppendColumn(out, row.NUMMER, 20);
  AppendColumn(out, row.KREDITOR, 20);
  AppendColumn(out, row.TEXT1, 30);
  AppendColumn(out, row.TEXT2, 30);
  out->append(NumberColumn(row.MENGE, 0));
  out->append(NumberColumn(row.BESTAND, 0));
  out->append(NumberColumn(row.GPREIS, 2));
  out->append(UnitPriceColumn(row.GPREIS, row.MENGE));
  out->append(kLineEnd);
}

std::string ZelUmLine(const WorkRow& row) {
  std::string line;
  line.reserve(151);
  AppendZelUmLine(row, &line);
  return line;
}

std::string ZelInfoText(std::string_view firma, const platform::Date& von,
                        const platform::Date& bis, std::size_t suppliers, std::size_t groups,
                        long articles) {
  std::string text;
  text += "FIRMA          " + std::string(firma) + kLineEnd;
  text += "ZEITRAUM       " + von.ToText() + " - " + bis.ToText() + kLineEnd;
  text += "LIEFERANTEN    " + std::to_string(suppliers) + kLineEnd;
  text += "WARENGRUPPEN   " + std::to_string(groups) + kLineEnd;
  text += "ARTIKEL        " + std::to_string(articles);
  return text;
}

Decimal GroupSortKey(std::string_view group) {
  const std::string_view head = group.substr(0, std::min<std::size_t>(group.size(), 3));
  std::size_t i = 0;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) {
    ++i;
  }
  bool negative = false;
  if (i < head.size() && (head[i] == '+' || head[i] == '-')) negative = head[i++] == '-';
  platform::DecimalUnits units = 0;
  int scale = 0;
  bool point = false, digit = false;
  for (; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      units = units * 10 + (c - '0');
      if (point) ++scale;
    } else {
      break;
    }
  }
  if (!digit) return Decimal();
  return Decimal::FromUnits(negative ? -units : units, scale);
}

void SortProductGroups(std::vector<std::string>& groups) {
  std::vector<std::pair<Decimal, std::string>> keyed;
  keyed.reserve(groups.size());
  for (std::string& g : groups) keyed.emplace_back(GroupSortKey(g), std::move(g));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = std::move(keyed[i].second);
}

std::string ZelWgText(const std::vector<std::string>& groups) {
  std::string text;
  for (const std::string& g : groups) text += g + kLineEnd;
  return text;
}

std::string ArchiveName(const platform::Date& day) { return day.ToStoredText() + ".zip"; }

}  // namespace zel
