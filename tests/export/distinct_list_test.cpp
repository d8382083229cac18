#include "export/distinct_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zel {
namespace {

using namespace std::string_literals;

// The list as a plain look-up in the list itself gathers it.
std::vector<std::string> Gathered(std::vector<std::string> start, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    if (std::find(start.begin(), start.end(), t) == start.end()) start.push_back(t);
  }
  return start;
}

std::vector<std::string> Listed(std::vector<std::string> start, const std::vector<std::string>& texts) {
  DistinctList list(start);
  for (const std::string& t : texts) list.Add(t);
  return start;
}

TEST(DistinctList, TextsAtTheEdgesOfTheShortSetStayApart) {
  // Sizes 0, 14, 15 (the last short one) and 16 (the first long one); trailing and leading zero
  // bytes, the byte 0xFF, and texts that share their first eight or fifteen bytes.
  const std::vector<std::string> texts = {
      "",         "\0"s,        "\0\0"s,     "A",           "A\0"s,         "\0A"s,
      "A ",       " A",         "a",         "\xFF",        "\xFF\xFF",     "12345678",
      "123456789", "12345678\0"s, "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP",
      "ABCDEFGHIJKLMNO\0"s,     "ABCDEFGHIJKLMNOQ", "ABCDEFGHIJKLMNP", "101 SCHUHE",
      "101 SCHUHE", "",         "A",         "ABCDEFGHIJKLMNOP", "\0"s,     "\xFF",
      "101 schuhe", "12345678\0"s, "ABCDEFGHIJKLMNO"};
  EXPECT_EQ(Listed({}, texts), Gathered({}, texts));
}

TEST(DistinctList, TextsAlreadyInTheListCountAsMet) {
  const std::vector<std::string> start = {"101", "ABCDEFGHIJKLMNOPQRST", "101", ""};
  const std::vector<std::string> texts = {"", "102", "101", "ABCDEFGHIJKLMNOPQRST", "102", "103"};
  EXPECT_EQ(Listed(start, texts), Gathered(start, texts));
}

TEST(DistinctList, ManyGroupsInTheOrderFirstMet) {
  // Enough texts for the short set to grow several times, each met more than once.
  std::vector<std::string> texts;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3000; i += 1 + round) {
      std::string t = std::to_string(i * 7919 % 10007);
      t.resize(static_cast<std::size_t>(3 + i % 14), ' ');
      texts.push_back(t);
    }
  }
  EXPECT_EQ(Listed({}, texts), Gathered({}, texts));
}

}  // namespace
}  // namespace zel
