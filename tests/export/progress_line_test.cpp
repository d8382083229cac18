#include "export/progress_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/text/decimal.h"

namespace zel {
namespace {

std::string Count(long n) { return platform::Decimal(n).ToFixed(8, 0); }

struct Counts {
  long matched, record, count;
};

// The line laid over the screen's copy call by call is the whole line written from the counts
// every time, and each call's part starts at the first count that changed.
void ExpectLines(const std::vector<Counts>& calls) {
  ProgressLine line;
  std::string screen(36, '?');
  const Counts* last = nullptr;
  for (const Counts& c : calls) {
    SCOPED_TRACE(std::to_string(c.matched) + " " + std::to_string(c.record) + " " +
                 std::to_string(c.count));
    const ProgressLine::Change change = line.Update(c.matched, c.record, c.count);
    ASSERT_LE(change.at + change.text.size(), screen.size());
    EXPECT_EQ(change.at + change.text.size(), screen.size());
    screen.replace(change.at, change.text.size(), change.text);
    EXPECT_EQ(screen, "AUFTRAG" + Count(c.matched) + " " + Count(c.record) + " VON" + Count(c.count));
    std::size_t at = 36;
    if (last == nullptr) {
      at = 0;
    } else if (last->matched != c.matched) {
      at = 7;
    } else if (last->record != c.record) {
      at = 16;
    } else if (last->count != c.count) {
      at = 28;
    }
    EXPECT_EQ(change.at, at);
    last = &c;
  }
}

TEST(ProgressLine, RecordNumbersCountedUpOneByOne) {
  std::vector<Counts> calls;
  for (long r = 0; r <= 1100; ++r) calls.push_back({r / 7, r, 1100});
  ExpectLines(calls);
}

TEST(ProgressLine, CountsAtTheEdgesOfTheirPlaces) {
  std::vector<Counts> calls;
  // Into the eighth digit, out of the place into "*", on from there and back into the place.
  for (long r = 9999990; r <= 10000003; ++r) calls.push_back({1, r, 5});
  for (long r = 99999995; r <= 100000003; ++r) calls.push_back({1, r, 5});
  for (long r : {5L, 6L, 6L, 8L, 9L, 10L}) calls.push_back({1, r, 5});
  // Below zero and up through it; jumps; the largest counts.
  for (long r = -10000001; r <= -9999998; ++r) calls.push_back({2, r, 5});
  for (long r = -3; r <= 2; ++r) calls.push_back({2, r, 5});
  for (long r : {LONG_MIN, LONG_MIN + 1, LONG_MAX - 1, LONG_MAX, 1L, 2L}) calls.push_back({3, r, 5});
  // The other counts growing by one as well, and all three at once.
  for (long n = 98; n <= 102; ++n) calls.push_back({n, 2, n});
  for (long n = 98; n <= 102; ++n) calls.push_back({n, n, n});
  ExpectLines(calls);
}

}  // namespace
}  // namespace zel
