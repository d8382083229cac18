// The index's search and insert against a plain sorted list: keys of every size the comparison
// treats apart (shorter than a word, a word, words and a few bytes), sought by every prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tables/ntx_index.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::NtxBuildEntries;
using platform::NtxIndex;

struct Entry {
  std::string key;
  std::uint32_t record;
};

// Keys from few byte values, so that neighbours share long prefixes and differ late, with the
// bytes that sort apart only when compared unsigned.
class KeyMaker {
 public:
  std::string Make(int size) {
    static const unsigned char kBytes[] = {0x00, 0x01, 'A', 'B', 0x7F, 0x80, 0xFE, 0xFF};
    std::string key;
    for (int i = 0; i < size; ++i) {
      // The first bytes vary less than the last, as in keys of article and document numbers.
      const int choices = i < size / 2 ? 2 : 8;
      key += static_cast<char>(kBytes[Next() % static_cast<std::uint32_t>(choices)]);
    }
    return key;
  }

 private:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 16;
  }
  std::uint32_t state_ = 12345;
};

bool KeyThenRecord(const Entry& a, const Entry& b) {
  return a.key != b.key ? a.key < b.key : a.record < b.record;
}

std::vector<Entry> WalkAll(NtxIndex& index) {
  std::vector<Entry> seen;
  for (NtxIndex::Status s = index.First(); s == NtxIndex::Status::kOk; s = index.Next()) {
    seen.push_back({index.CurrentKey(), index.CurrentRecord()});
    if (seen.size() > 100000) break;
  }
  return seen;
}

// The whole index walked in key order holds exactly the entries of `model`, in its order.
void ExpectWalkGives(NtxIndex& index, const std::vector<Entry>& model) {
  const std::vector<Entry> seen = WalkAll(index);
  ASSERT_EQ(seen.size(), model.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].key, model[i].key) << "entry " << i;
    EXPECT_EQ(seen[i].record, model[i].record) << "entry " << i;
  }
}

// Puts an entry into a model kept in key order after every entry of an equal key, as an insert does.
void InsertAfterEquals(std::vector<Entry>* model, const Entry& e) {
  model->insert(std::upper_bound(model->begin(), model->end(), e,
                                 [](const Entry& a, const Entry& b) { return a.key < b.key; }),
                e);
}

class NtxIndexSearch : public ::testing::TestWithParam<int> {
 protected:
  std::string Path(const std::string& name) const { return folder_.System() + "\\" + name; }
  // An index of `count` made keys, built in one go; `model` gets its entries in key order.
  void BuildIndex(int count, std::vector<Entry>* model) {
    NtxBuildEntries entries;
    entries.keySize = GetParam();
    for (int i = 0; i < count; ++i) {
      const Entry e{keys_.Make(GetParam()), static_cast<std::uint32_t>(i + 1)};
      entries.Add(e.key, e.record);
      model->push_back(e);
    }
    std::sort(model->begin(), model->end(), KeyThenRecord);
    int osError = 0;
    ASSERT_TRUE(NtxIndex::Build(Path("k.ntx"), "K", 0, entries, &osError)) << osError;
    ASSERT_EQ(index_.Open(Path("k.ntx")), platform::TableOpenStatus::kOpened);
  }

  testing_support::TempFolder folder_;
  KeyMaker keys_;
  NtxIndex index_;
};

TEST_P(NtxIndexSearch, SeekStopsAtTheFirstKeyNotBelowEveryPrefix) {
  std::vector<Entry> model;
  BuildIndex(700, &model);
  const std::size_t keySize = static_cast<std::size_t>(GetParam());
  for (int probe = 0; probe < 60; ++probe) {
    // Keys in the index and keys between them alike.
    const std::string key = probe % 2 == 0 ? model[static_cast<std::size_t>(probe) * 11].key : keys_.Make(GetParam());
    for (std::size_t len = 0; len <= keySize; ++len) {
      const std::string sought = key.substr(0, len);
      const auto expected = std::find_if(model.begin(), model.end(),
                                         [&](const Entry& e) { return e.key.compare(0, len, sought) >= 0; });
      const NtxIndex::Status s = index_.Seek(sought);
      if (expected == model.end()) {
        EXPECT_EQ(s, NtxIndex::Status::kEnd) << "length " << len;
        continue;
      }
      ASSERT_EQ(s, NtxIndex::Status::kOk) << "length " << len;
      EXPECT_EQ(index_.CurrentKey(), expected->key) << "length " << len;
      EXPECT_EQ(index_.CurrentRecord(), expected->record) << "length " << len;
    }
  }
}

TEST_P(NtxIndexSearch, InsertPlacesEachKeyAfterItsEqualsThroughPageSplits) {
  std::vector<Entry> model;
  BuildIndex(40, &model);
  for (std::uint32_t record = 1000; record < 1400; ++record) {
    // Every third key repeats one already there, so that the run of equal keys grows.
    const std::string key = record % 3 == 0 ? model[record % model.size()].key : keys_.Make(GetParam());
    ASSERT_EQ(index_.Insert(key, record), NtxIndex::Status::kOk) << index_.Problem();
    InsertAfterEquals(&model, {key, record});
  }
  ExpectWalkGives(index_, model);
}

// Whole keys sought before and after this engine put them in, as the work table's index is used:
// keys new to the index (mostly sought first, now and then with another key put in between),
// keys inserted again (their run of equals grows) and keys the bulk build put there, with first
// entries of keys removed now and then. Every answer, the walk on from it and the whole index at
// the end are the sorted list's.
TEST_P(NtxIndexSearch, WholeKeysSoughtAfterInsertsAndRemovesAnswerAsTheSortedList) {
  std::vector<Entry> model;
  BuildIndex(40, &model);
  const auto firstNotBelow = [&](const std::string& key) {
    return std::lower_bound(model.begin(), model.end(), key,
                            [](const Entry& e, const std::string& k) { return e.key < k; });
  };
  const auto expectSeek = [&](const std::string& key, const std::string& when) {
    auto expected = firstNotBelow(key);
    const NtxIndex::Status s = index_.Seek(key);
    if (expected == model.end()) {
      EXPECT_EQ(s, NtxIndex::Status::kEnd) << when;
      return;
    }
    ASSERT_EQ(s, NtxIndex::Status::kOk) << when;
    EXPECT_EQ(index_.CurrentKey(), expected->key) << when;
    EXPECT_EQ(index_.CurrentRecord(), expected->record) << when;
    for (int step = 1; step <= 3; ++step) {
      ++expected;
      const NtxIndex::Status next = index_.Next();
      if (expected == model.end()) {
        EXPECT_EQ(next, NtxIndex::Status::kEnd) << when << ", step " << step;
        return;
      }
      ASSERT_EQ(next, NtxIndex::Status::kOk) << when << ", step " << step;
      EXPECT_EQ(index_.CurrentKey(), expected->key) << when << ", step " << step;
      EXPECT_EQ(index_.CurrentRecord(), expected->record) << when << ", step " << step;
    }
  };
  std::vector<std::string> inserted;
  for (std::uint32_t record = 1000; record < 1300; ++record) {
    std::string key;
    if (record % 5 == 3 && !inserted.empty()) {
      key = inserted[(record * 7) % inserted.size()];
    } else if (record % 5 == 4) {
      key = model[(record * 3) % model.size()].key;
    } else {
      key = keys_.Make(GetParam());
    }
    const auto insert = [&](const std::string& k, std::uint32_t r) {
      ASSERT_EQ(index_.Insert(k, r), NtxIndex::Status::kOk) << index_.Problem();
      InsertAfterEquals(&model, {k, r});
    };
    if (record % 4 != 1) expectSeek(key, "record " + std::to_string(record) + " before its insert");
    if (record % 7 == 0) insert(keys_.Make(GetParam()), record + 10000);
    insert(key, record);
    inserted.push_back(key);
    expectSeek(key, "record " + std::to_string(record) + " just inserted");
    expectSeek(inserted[(record * 13) % inserted.size()], "an earlier key, at record " + std::to_string(record));
    if (record % 10 == 9) {
      const std::string gone = inserted[(record * 17) % inserted.size()];
      const auto first = firstNotBelow(gone);
      if (first == model.end() || first->key != gone) continue;  // all its entries gone already
      ASSERT_EQ(index_.Remove(gone, first->record), NtxIndex::Status::kOk) << index_.Problem();
      model.erase(first);
      expectSeek(gone, "its first entry removed, at record " + std::to_string(record));
    }
  }
  ExpectWalkGives(index_, model);
}

// A page whose offset table points outside the page is refused when it is read; offsets of slots
// past the page's count are not looked at. One leaf of five keys of 8 bytes: slots 0 to 5 count.
TEST(NtxIndexPages, AnItemOffsetOutsideThePageIsRefused) {
  testing_support::TempFolder folder;
  const std::string path = folder.System() + "\\p.ntx";
  constexpr unsigned kLast = 1024 - 16;  // the last offset where an item of a key of 8 fits
  struct Case {
    int slot;
    unsigned offset;
    bool refused;
  };
  const Case cases[] = {
      // Below 2, past the last place, or with the top bit set, in the slots tested four at a
      // time (0 to 3) and in those after them.
      {0, 0, true}, {0, 1, true}, {3, kLast + 1, true}, {0, 0x8000, true}, {1, 0x8000 + 100, true},
      {2, 0xFFFF, true}, {4, 1, true}, {4, 0x8000 + 100, true}, {5, kLast + 1, true}, {5, 0x8000, true},
      // The last place an item fits, and anything in slots past the count.
      {0, kLast, false}, {3, kLast, false}, {5, kLast, false}, {6, 0, false}, {7, 0xFFFF, false},
      {9, kLast + 1, false},
  };
  for (const Case& c : cases) {
    NtxBuildEntries entries;
    entries.keySize = 8;
    for (std::uint32_t r = 1; r <= 5; ++r) entries.Add("KEY" + std::to_string(r), r);
    int osError = 0;
    ASSERT_TRUE(NtxIndex::Build(path, "K", 0, entries, &osError));
    std::string bytes = folder.Read("p.ntx");
    const std::size_t root = static_cast<std::size_t>(static_cast<unsigned char>(bytes[4])) |
                             static_cast<std::size_t>(static_cast<unsigned char>(bytes[5])) << 8;
    bytes[root + 2 + 2 * static_cast<std::size_t>(c.slot)] = static_cast<char>(c.offset & 0xFF);
    bytes[root + 3 + 2 * static_cast<std::size_t>(c.slot)] = static_cast<char>(c.offset >> 8);
    folder.Write("p.ntx", bytes);
    NtxIndex index;
    ASSERT_EQ(index.Open(path), platform::TableOpenStatus::kOpened);
    const NtxIndex::Status s = index.First();
    EXPECT_EQ(s == NtxIndex::Status::kError, c.refused) << "slot " << c.slot << ", offset " << c.offset;
    if (c.refused) {
      EXPECT_NE(index.Problem().find("item offset outside the page"), std::string::npos) << index.Problem();
    }
  }
}

// Another program rewrites the index under an open one that has read it often enough to look at
// the header through a shared view: a change of any one field the header guards the cached pages
// with makes the next seek read the pages afresh.
TEST(NtxIndexHeader, AnyGuardingFieldChangedByAnotherProgramDropsTheCachedPages) {
  testing_support::TempFolder folder;
  const std::string path = folder.System() + "\\h.ntx";
  auto build = [&](const std::string& name, const std::string& stem, int keySize) {
    NtxBuildEntries entries;
    entries.keySize = keySize;
    for (std::uint32_t r = 1; r <= 5; ++r) entries.Add(stem + std::to_string(r), r);
    int osError = 0;
    EXPECT_TRUE(NtxIndex::Build(folder.System() + "\\" + name, "K", 0, entries, &osError));
    return folder.Read(name);
  };
  struct Case {
    const char* field;
    int keySize;  // of the new index
    void (*change)(std::string& bytes);
  };
  const Case cases[] = {
      {"update counter", 8, [](std::string& b) { b[2] = static_cast<char>(b[2] + 1); }},
      {"root", 8,
       [](std::string& b) {
         // The same root page once more at the file's end, and the root pointing there.
         b += b.substr(1024, 1024);
         b[5] = 2048 >> 8;
       }},
      {"free list", 8, [](std::string& b) { b[9] = 1024 >> 8; }},
      {"key size", 10, [](std::string&) {}},
  };
  for (const Case& c : cases) {
    build("h.ntx", "OLD", 8);
    NtxIndex index;
    ASSERT_EQ(index.Open(path), platform::TableOpenStatus::kOpened);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(index.Seek("OLD3"), NtxIndex::Status::kOk);
    // Five keys in one page: the new index's header is the old one's but for the field changed.
    std::string changed = build("new.ntx", "NEW", c.keySize);
    c.change(changed);
    folder.Write("h.ntx", changed);
    EXPECT_EQ(index.Seek("NEW3"), NtxIndex::Status::kOk) << c.field;
    EXPECT_EQ(index.CurrentKey().substr(0, 4), "NEW3") << c.field;
    EXPECT_EQ(index.CurrentRecord(), 3u) << c.field;
  }
}

// A key this index put in, sought again after another program removed its entry and put it in
// with another record: the answer comes from the pages as they are now.
TEST(NtxIndexHeader, AKeyPutInHereIsSoughtAnewAfterAnotherProgramChangedItsEntries) {
  testing_support::TempFolder folder;
  const std::string path = folder.System() + "\\m.ntx";
  NtxBuildEntries entries;
  entries.keySize = 8;
  for (std::uint32_t r = 1; r <= 5; ++r) entries.Add("OLD" + std::to_string(r), r);
  int osError = 0;
  ASSERT_TRUE(NtxIndex::Build(path, "K", 0, entries, &osError)) << osError;
  NtxIndex ours, theirs;
  ASSERT_EQ(ours.Open(path), platform::TableOpenStatus::kOpened);
  ASSERT_EQ(theirs.Open(path), platform::TableOpenStatus::kOpened);
  const std::string key = "NEW     ";
  ASSERT_EQ(ours.Insert(key, 10), NtxIndex::Status::kOk);
  ASSERT_EQ(ours.Seek(key), NtxIndex::Status::kOk);
  EXPECT_EQ(ours.CurrentRecord(), 10u);
  ASSERT_EQ(theirs.Remove(key, 10), NtxIndex::Status::kOk);
  ASSERT_EQ(theirs.Insert(key, 11), NtxIndex::Status::kOk);
  ASSERT_EQ(ours.Seek(key), NtxIndex::Status::kOk);
  EXPECT_EQ(ours.CurrentKey(), key);
  EXPECT_EQ(ours.CurrentRecord(), 11u);
  ASSERT_EQ(theirs.Remove(key, 11), NtxIndex::Status::kOk);
  ASSERT_EQ(ours.Seek(key), NtxIndex::Status::kOk);
  EXPECT_EQ(ours.CurrentKey(), "OLD1    ");
  // A key sought and not found here, another program's key put in before it in the same page,
  // then the key sought put in here: it goes where the page has its place now.
  const std::string between = "OLD35   ";
  ASSERT_EQ(ours.Seek(between), NtxIndex::Status::kOk);
  EXPECT_EQ(ours.CurrentKey(), "OLD4    ");
  ASSERT_EQ(theirs.Insert("OLD0    ", 20), NtxIndex::Status::kOk);
  ASSERT_EQ(ours.Insert(between, 21), NtxIndex::Status::kOk);
  std::vector<std::string> keys;
  for (const Entry& e : WalkAll(ours)) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"OLD0    ", "OLD1    ", "OLD2    ", "OLD3    ", "OLD35   ",
                                            "OLD4    ", "OLD5    "}));
}

// Every page of an index file rewritten with the places of its items in reverse order: the same
// entries, with an offset table other than the one this engine writes.
void ReverseItemPlaces(std::string& bytes) {
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const std::size_t itemSize = u16(12);
  for (std::size_t page = 1024; page + 1024 <= bytes.size(); page += 1024) {
    const std::size_t n = u16(page);
    for (std::size_t i = 0, j = n - 1; n > 1 && i < j; ++i, --j) {
      const std::size_t a = page + u16(page + 2 + 2 * i), b = page + u16(page + 2 + 2 * j);
      for (std::size_t k = 0; k < itemSize; ++k) std::swap(bytes[a + k], bytes[b + k]);
      std::swap(bytes[page + 2 + 2 * i], bytes[page + 2 + 2 * j]);
      std::swap(bytes[page + 3 + 2 * i], bytes[page + 3 + 2 * j]);
    }
  }
}

// Inserts keep taking pages apart where another program laid them out otherwise since this index
// last put keys into them in place: once with few pages cached, once with more pages than the
// cache holds, so that the pages read again land in slots that held pages before.
TEST(NtxIndexPages, AnInsertAfterAnotherProgramRewroteThePagesFollowsTheirNewLayout) {
  struct Case {
    const char* what;
    std::uint32_t built;  // entries of the bulk-built index
  };
  const Case cases[] = {{"one page", 20}, {"more pages than the cache holds", 80000}};
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    const std::string path = folder.System() + "\\r.ntx";
    std::vector<Entry> model;
    NtxBuildEntries entries;
    entries.keySize = 20;  // 32 items to a page: 80,000 keys fill some 2,500 leaves
    char key[32];
    for (std::uint32_t r = 1; r <= c.built; ++r) {
      std::snprintf(key, sizeof key, "K%07u%12s", r * 10, "");
      entries.Add(key, r);
      model.push_back({key, r});
    }
    int osError = 0;
    ASSERT_TRUE(NtxIndex::Build(path, "K", 0, entries, &osError));
    NtxIndex index;
    ASSERT_EQ(index.Open(path), platform::TableOpenStatus::kOpened);
    ASSERT_EQ(WalkAll(index).size(), model.size()) << c.what;  // every page read once
    // Keys between those built, spread over the leaves: two rounds, the second into pages the
    // first split or put a key into in place; the third after the rewrite.
    std::uint32_t record = c.built + 1;
    auto insertRound = [&](unsigned offsetInGap) {
      const std::uint32_t step = std::max<std::uint32_t>(1, c.built / 3000);
      for (std::uint32_t k = 1; k <= c.built; k += step) {
        std::snprintf(key, sizeof key, "K%07u%12s", k * 10 + offsetInGap, "");
        ASSERT_EQ(index.Insert(key, record), NtxIndex::Status::kOk) << c.what << ": " << index.Problem();
        const Entry e{key, record++};
        model.insert(std::upper_bound(model.begin(), model.end(), e, KeyThenRecord), e);
      }
    };
    insertRound(3);
    insertRound(6);
    std::string bytes = folder.Read("r.ntx");
    ReverseItemPlaces(bytes);
    bytes[2] = static_cast<char>(bytes[2] + 1);  // the update counter, as any writer bumps it
    folder.Write("r.ntx", bytes);
    ASSERT_EQ(WalkAll(index).size(), model.size()) << c.what;  // the pages read again
    insertRound(8);
    const std::vector<Entry> seen = WalkAll(index);
    ASSERT_EQ(seen.size(), model.size()) << c.what;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(seen[i].key, model[i].key) << c.what << ", entry " << i;
      ASSERT_EQ(seen[i].record, model[i].record) << c.what << ", entry " << i;
    }
  }
}

// 1 to 7: a key shorter than a word; 8 and 16: whole words; 9, 14, 20 and 33: words and a few bytes;
// 70: a key longer than the cursor copies in a few moves.
INSTANTIATE_TEST_SUITE_P(KeySizes, NtxIndexSearch, ::testing::Values(1, 3, 7, 8, 9, 14, 16, 20, 33, 70));

}  // namespace
