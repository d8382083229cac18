#pragma once
// The progress line of the export pass, kept from one document header to the next.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zel {

// The progress line: "AUFTRAG", the matching documents, a blank, the header's record number,
// " VON" and the record count, each count right-aligned in 8 characters as Decimal::ToFixed(8, 0)
// writes it (eight "*" when it does not fit). It is kept from header to header, and a count is
// written anew only when it changed.
class ProgressLine {
 public:
  ProgressLine() { std::memcpy(text_, "AUFTRAG" "        " " " "        " " VON" "        ", sizeof text_); }
  // The line's part from the first count that changed since the last call to the line's end
  // (the whole line at the first call), and the place of that part in the line. From one header
  // to the next mostly the record number changes, and the part before it is on the screen
  // already; the part still runs to the line's end, so the cursor stops where the whole line
  // would leave it.
  struct Change {
    std::size_t at;
    std::string_view text;
  };
  Change Update(long matched, long record, long count) {
    std::size_t at = sizeof text_;
    if (Put(2, count)) at = kAt[2];
    if (Put(1, record)) at = kAt[1];
    if (Put(0, matched)) at = kAt[0];
    if (!shown_) at = 0;
    shown_ = true;
    return {at, std::string_view(text_ + at, sizeof text_ - at)};
  }

 private:
  static constexpr std::size_t kWidth = 8;
  static constexpr std::size_t kAt[3] = {7, 16, 28};
  // True when the count's characters were written anew.
  bool Put(int which, long n) {
    if (written_[which] && last_[which] == n) return false;
    char* const out = text_ + kAt[which];
    // From one header to the next the record number grows by one: its digits are counted up in
    // place, as long as the carry stays within the digits and the blanks before them.
    const bool followsLast = written_[which] && n > 0 && n - 1 == last_[which];
    written_[which] = true;
    last_[which] = n;
    if (followsLast && CountUp(out)) return true;
    // The digits go from the right straight into the blanked place; a count that runs out of
    // room fills it with "*" instead.
    std::memset(out, ' ', kWidth);
    char* at = out + kWidth;
    unsigned long u = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
      if (at == out) return Overflow(out);
      *--at = static_cast<char>('0' + static_cast<int>(u % 10));
      u /= 10;
    } while (u != 0);
    if (n < 0) {
      if (at == out) return Overflow(out);
      *--at = '-';
    }
    return true;
  }
  // Adds one to the count of at least 0 written at `out`; false when the digits there do not
  // take it (the count then has to be written anew).
  static bool CountUp(char* out) {
    for (char* at = out + kWidth; at != out;) {
      --at;
      if (*at == '9') {
        *at = '0';
      } else if (*at >= '0' && *at <= '8') {
        ++*at;
        return true;
      } else if (*at == ' ') {
        *at = '1';
        return true;
      } else {
        return false;
      }
    }
    return false;
  }
  static bool Overflow(char* out) {
    std::memset(out, '*', kWidth);
    return true;
  }
  char text_[36];
  long last_[3] = {0, 0, 0};
  bool written_[3] = {false, false, false};
  bool shown_ = false;
};

}  // namespace zel
