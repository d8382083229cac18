#include "export/export_files.h"

#include <algorithm>
#include <cstring>

#include "platform/text/text.h"

namespace zel {

using platform::Decimal;

namespace {
constexpr int kNumberWidth = 10;
constexpr const char* kLineEnd = "\r\n";
// The text columns and the four number columns of a line, and its CR LF.
constexpr std::size_t kZelUmLineLength = 4 + 2 + 3 + 20 + 20 + 30 + 30 + 4 * kNumberWidth + 2;

// The number form written into out[0, kNumberWidth).
void WriteNumberColumn(const Decimal& value, int decimals, char* out) {
  value.WriteFixed(out, kNumberWidth, decimals);
}

// Divide yields 0 for a zero divisor, as every division in the program does.
Decimal UnitPrice(const Decimal& gpreis, const Decimal& menge) { return gpreis.Divide(menge, 2); }

// A text column written into out[0, kWidth): the text cut to the width or padded with blanks on
// the right. The texts of a work row come in their stored width, which takes a move of a fixed
// size. Returns the place after it.
template <std::size_t kWidth>
char* PutColumn(char* out, std::string_view text) {
  if (text.size() >= kWidth) {
    std::memcpy(out, text.data(), kWidth);
  } else {
    std::memcpy(out, text.data(), text.size());
    std::memset(out + text.size(), ' ', kWidth - text.size());
  }
  return out + kWidth;
}
}  // namespace

std::string NumberColumn(const Decimal& value, int decimals) {
  std::string column(kNumberWidth, ' ');
  WriteNumberColumn(value, decimals, column.data());
  return column;
}

std::string UnitPriceColumn(const Decimal& gpreis, const Decimal& menge) {
  return NumberColumn(UnitPrice(gpreis, menge), 2);
}

// A line is written in its place at the end of *out, a work row at a time into the file's block,
// without a text per column.
void AppendZelUmLine(const WorkRow& row, std::string* out) {
  const std::size_t at = out->size();
  out->resize(at + kZelUmLineLength);
  char* p = out->data() + at;
  p = PutColumn<4>(p, row.JAHR);
  p = PutColumn<2>(p, row.MONAT);
  p = PutColumn<3>(p, row.WG);
  p = PutColumn<20>(p, row.NUMMER);
  p = PutColumn<20>(p, row.KREDITOR);
  p = PutColumn<30>(p, row.TEXT1);
  p = PutColumn<30>(p, row.TEXT2);
  WriteNumberColumn(row.MENGE, 0, p);
  WriteNumberColumn(row.BESTAND, 0, p + kNumberWidth);
  WriteNumberColumn(row.GPREIS, 2, p + 2 * kNumberWidth);
  WriteNumberColumn(UnitPrice(row.GPREIS, row.MENGE), 2, p + 3 * kNumberWidth);
  std::memcpy(p + 4 * kNumberWidth, kLineEnd, 2);
}

std::string ZelUmLine(const WorkRow& row) {
  std::string line;
  line.reserve(kZelUmLineLength);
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
