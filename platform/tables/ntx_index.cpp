#include "platform/tables/ntx_index.h"
#include "platform/text/little_endian.h"
#include "platform/text/short_compare.h"
#include "platform/text/short_copy.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {
namespace {

constexpr std::uint64_t kIndexLock = 1000000000ULL;
// 2 MiB of pages per index: the inner pages of the largest tables and a good share of their
// leaves stay, and the engine's memory does not grow with the files.
constexpr std::size_t kCachePages = 2048;
// Cached pages are kept in blocks of this many, allocated as the cache fills: an index opened for
// a few seeks takes one block, and neighbouring slots lie side by side in memory.
constexpr std::size_t kPagesPerBlock = 32;
// Pages read in one go when a walk in key order needs a page: bulk-built files hold leaves in key
// order, so the next leaves are usually the next pages of the file.
constexpr int kWalkReadAhead = 8;
// How long an open waits for another program's index lock before leaving the index out.
constexpr auto kOpenLockPatience = std::chrono::milliseconds(1000);
// Index reads before the header is looked at through a shared view instead of a read.
constexpr int kBeginsBeforeView = 8;


int TableBytes(int maxItems) { return 2 + 2 * (maxItems + 1); }

// Keys compare as unsigned bytes, as memcmp does; a seek compares a dozen keys, so they are
// taken eight bytes at a time, most significant byte first.
[[gnu::always_inline]] inline std::uint64_t BigEndian64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// A key sought in pages: its bytes as big-endian words, turned once per search, so that a key in a
// page is compared a word at a time with no loop over the last few bytes. A key of 8 bytes or more
// ends in the word of its last 8 bytes, which overlaps the word before it; a shorter key is one
// masked word, taken from before the key where the key field is shorter than a word (the item's
// record number lies there).
class KeyProbe {
 public:
  KeyProbe(const unsigned char* key, std::size_t len, std::size_t keySize) {
    if (len >= 8) {
      first_ = BigEndian64(key);
      for (std::size_t at = 8; at + 8 <= len; at += 8) Add(at, BigEndian64(key + at));
      if (len % 8 != 0 && len > 8) Add(len - 8, BigEndian64(key + len - 8));
    } else if (len > 0) {
      const std::size_t lead = keySize >= 8 ? 0 : 8 - keySize;  // bytes of the word before the key
      unsigned char word[8] = {};
      std::memcpy(word + lead, key, len);
      firstMask_ = (~0ULL >> (8 * lead)) & (~0ULL << (8 * (8 - lead - len)));
      firstAt_ = -static_cast<std::ptrdiff_t>(lead);
      first_ = BigEndian64(word) & firstMask_;
    } else {
      firstMask_ = 0;
    }
  }
  // True for a key sought shorter than a word, whose first word is masked.
  bool Masked() const { return firstMask_ != ~0ULL; }
  // The first word of a page's key, to compare with First(); most keys of a page differ from the
  // one sought there. A key of a word or more takes its first word whole, from the key's start.
  template <bool masked>
  [[gnu::always_inline]] std::uint64_t FirstOf(const unsigned char* pageKey) const {
    if constexpr (masked) return BigEndian64(pageKey + firstAt_) & firstMask_;
    return BigEndian64(pageKey);
  }
  std::uint64_t First() const { return first_; }
  // For a page's key whose first word is First(): true when it sorts before the key sought, as
  // memcmp over its first bytes would say; with `orEqual` also when it is equal.
  template <bool orEqual>
  [[gnu::always_inline]] bool RestBefore(const unsigned char* pageKey) const {
    for (int k = 0; k < more_; ++k) {
      const std::uint64_t y = BigEndian64(pageKey + at_[k]);
      if (y != word_[k]) return y < word_[k];
    }
    return orEqual;
  }

 private:
  static constexpr int kMostWords = kNtxMaxKeySize / 8;
  void Add(std::size_t at, std::uint64_t word) {
    at_[more_] = at;
    word_[more_] = word;
    ++more_;
  }
  std::uint64_t first_ = 0;
  std::uint64_t firstMask_ = ~0ULL;
  std::ptrdiff_t firstAt_ = 0;
  int more_ = 0;
  std::size_t at_[kMostWords];
  std::uint64_t word_[kMostWords];
};

// True when one of `count` item offsets of a page's table lies below 2 or above `last`. Four
// offsets are tested at a time where the table's order is the machine's: per 16-bit lane, the
// offset's top bit, or a carry into it from its low 15 bits plus a bias, marks an offset outside.
bool OffsetsOutside(const unsigned char* table, int count, unsigned last) {
  int slot = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLanes = 0x0001000100010001ULL;
    constexpr std::uint64_t kTopBits = 0x8000 * kLanes;
    const std::uint64_t aboveLast = (0x7FFF - last) * kLanes;  // top bit: more than `last`
    constexpr std::uint64_t fromTwo = (0x8000 - 2) * kLanes;     // top bit: at least 2
    std::uint64_t marks = 0;
    for (; slot + 4 <= count; slot += 4) {
      std::uint64_t v;
      std::memcpy(&v, table + 2 * slot, sizeof v);
      const std::uint64_t low = v & ~kTopBits;
      marks |= v | (low + aboveLast) | ~(low + fromTwo);
    }
    if ((marks & kTopBits) != 0) return true;
  }
  bool outside = false;
  for (; slot < count; ++slot) {
    const unsigned item = U16(table + 2 * slot);
    outside |= item < 2 || item > last;
  }
  return outside;
}

// The slot a key goes to in a page: the first whose key is not below it, or with `upperBound` the
// first above it; the page's count when there is none.
template <bool upperBound, bool masked>
[[gnu::always_inline]] inline int SlotFor(const unsigned char* page, const KeyProbe& probe) {
  const unsigned char* table = page + 2;
  std::size_t lo = 0, hi = U16(page);
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const unsigned char* key = page + U16(table + 2 * mid) + 8;
    // The first word decides on its own in three ways; only a tie looks at the words after it.
    const std::uint64_t x = probe.FirstOf<masked>(key);
    if (x < probe.First() || (x == probe.First() && probe.RestBefore<upperBound>(key))) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return static_cast<int>(lo);
}
template <bool upperBound>
[[gnu::always_inline]] inline int SlotFor(const unsigned char* page, const KeyProbe& probe) {
  return probe.Masked() ? SlotFor<upperBound, true>(page, probe) : SlotFor<upperBound, false>(page, probe);
}

// Lays out one page: items in slot order right after the offset table, slot n carrying the
// rightmost child, the remaining slots listed as free.
struct RawItem {
  std::uint32_t child;
  std::uint32_t record;
  const char* key;
};
// The offset table after the count: slot n's item at the n-th item place after the table.
void PutOffsetTable(unsigned char* table, int keySize, int maxItems) {
  const int itemSize = keySize + 8;
  const int base = TableBytes(maxItems);
  for (int slot = 0; slot <= maxItems; ++slot) {
    PutU16(table + 2 * slot, static_cast<std::uint32_t>(base + slot * itemSize));
  }
}

void EncodePage(unsigned char* out, int keySize, int maxItems, const RawItem* items, std::size_t count,
                std::uint32_t rightChild) {
  std::memset(out, 0, kNtxPageSize);
  const int itemSize = keySize + 8;
  const int base = TableBytes(maxItems);
  PutU16(out, static_cast<std::uint32_t>(count));
  PutOffsetTable(out + 2, keySize, maxItems);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* item = out + base + static_cast<int>(i) * itemSize;
    PutU32(item, items[i].child);
    PutU32(item + 4, items[i].record);
    std::memcpy(item + 8, items[i].key, static_cast<std::size_t>(keySize));
  }
  PutU32(out + base + static_cast<int>(count) * itemSize, rightChild);
}

// The most items a valid page holds (a key of one byte), and one more while an insert is placed.
constexpr std::size_t kMostItems = (kNtxPageSize - 4) / (2 + 9) + 1;

void EncodeHeader(unsigned char* out, std::uint16_t counter, std::uint32_t root, std::uint32_t freeList,
                  int keySize, int keyDecimals, int maxItems, std::string_view keyText) {
  std::memset(out, 0, kNtxPageSize);
  PutU16(out, 0x0006);
  PutU16(out + 2, counter);
  PutU32(out + 4, root);
  PutU32(out + 8, freeList);
  PutU16(out + 12, static_cast<std::uint32_t>(keySize + 8));
  PutU16(out + 14, static_cast<std::uint32_t>(keySize));
  PutU16(out + 16, static_cast<std::uint32_t>(keyDecimals));
  PutU16(out + 18, static_cast<std::uint32_t>(maxItems));
  PutU16(out + 20, static_cast<std::uint32_t>(maxItems / 2));
  const std::size_t n = std::min<std::size_t>(keyText.size(), 255);
  std::memcpy(out + 22, keyText.data(), n);
}

}  // namespace

void NtxBuildEntries::Add(std::string_view key, std::uint32_t record) {
  std::string k(key.substr(0, static_cast<std::size_t>(keySize)));
  k.resize(static_cast<std::size_t>(keySize), ' ');
  keys += k;
  records.push_back(record);
}

int NtxIndex::MaxItemsFor(int keySize) {
  int m = (kNtxPageSize - 2) / (keySize + 10) - 1;
  if (m % 2 == 1 && m > 2) --m;
  return std::max(m, 2);
}

// ---- The cache's map ---------------------------------------------------------------------------

std::size_t NtxIndex::PageMap::Home(std::uint32_t offset) const {
  // Fibonacci hashing of the page number: neighbouring pages land far apart.
  return static_cast<std::size_t>((offset / kNtxPageSize) * 2654435769u) >> (32 - bits_);
}

inline std::size_t NtxIndex::PageMap::Find(std::uint32_t offset) const {
  if (used_ == 0) return kNone;
  const std::size_t mask = places_.size() - 1;
  for (std::size_t i = Home(offset);; i = (i + 1) & mask) {
    if (places_[i].offset == offset) return places_[i].slot;
    if (places_[i].offset == 0) return kNone;
  }
}

void NtxIndex::PageMap::Put(std::uint32_t offset, std::size_t slot) {
  if (2 * (used_ + 1) > places_.size()) Grow();
  const std::size_t mask = places_.size() - 1;
  std::size_t i = Home(offset);
  while (places_[i].offset != 0 && places_[i].offset != offset) i = (i + 1) & mask;
  if (places_[i].offset == 0) ++used_;
  places_[i] = {offset, static_cast<std::uint32_t>(slot)};
}

void NtxIndex::PageMap::Erase(std::uint32_t offset) {
  if (used_ == 0) return;
  const std::size_t mask = places_.size() - 1;
  std::size_t i = Home(offset);
  while (places_[i].offset != offset) {
    if (places_[i].offset == 0) return;
    i = (i + 1) & mask;
  }
  // Later places of the same run move up, so that no look-up stops short at the gap.
  for (std::size_t j = (i + 1) & mask; places_[j].offset != 0; j = (j + 1) & mask) {
    const std::size_t home = Home(places_[j].offset);
    const bool staysBehindGap = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (staysBehindGap) continue;
    places_[i] = places_[j];
    i = j;
  }
  places_[i] = Place{};
  --used_;
}

void NtxIndex::PageMap::Clear() {
  std::fill(places_.begin(), places_.end(), Place{});
  used_ = 0;
}

void NtxIndex::PageMap::Grow() {
  std::vector<Place> old = std::move(places_);
  bits_ = bits_ == 0 ? 6 : bits_ + 1;
  places_.assign(std::size_t{1} << bits_, Place{});
  used_ = 0;
  for (const Place& p : old) {
    if (p.offset != 0) Put(p.offset, p.slot);
  }
}

// ---- Opening, the lock and the header -----------------------------------------------------

TableOpenStatus NtxIndex::Open(std::string_view systemPath) { return Open(systemPath, KeptPages()); }

TableOpenStatus NtxIndex::Open(std::string_view systemPath, KeptPages kept) {
  problem_.clear();
  if (!file_.Open(systemPath, OpenMode::kReadWrite, PathBase::kDefaultFolder)) {
    osError_ = file_.LastError();
    return ClassifyOpenError(osError_);
  }
  const auto deadline = std::chrono::steady_clock::now() + kOpenLockPatience;
  while (!file_.Lock(kIndexLock, 1, false, false)) {
    if (std::chrono::steady_clock::now() > deadline) {
      file_.Close();
      return TableOpenStatus::kRefused;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  locked_ = true;
  const bool ok = ReadHeader(true);
  End();
  if (!ok) {
    file_.Close();
    return TableOpenStatus::kCorrupt;
  }
  // The stamp and header were taken under the lock, which every Clipper writer holds to write:
  // equal to those of the open that began the kept pages, the file is as those pages show it.
  const bool keep = !kept.Empty() && openStamp_ && *openStamp_ == kept.stamp_ &&
                    std::memcmp(kept.header_, headerSeen_, sizeof headerSeen_) == 0 &&
                    kept.keyText_ == keyText_ && kept.keyDecimals_ == keyDecimals_;
  // Otherwise the cache starts empty, as a new index's does; either way the pages cached before
  // this open go with `kept`. Slots are made as pages come in, up to the fixed number.
  if (!keep) kept = KeptPages();
  SwapPages(kept);
  cache_.reserve(kCachePages);
  begins_ = 0;
  headerView_.Unmap();
  return TableOpenStatus::kOpened;
}

NtxIndex::KeptPages NtxIndex::TakePages() {
  KeptPages kept;
  if (!openStamp_) return kept;
  kept.stamp_ = *openStamp_;
  std::memcpy(kept.header_, headerSeen_, sizeof headerSeen_);
  kept.keyText_ = keyText_;
  kept.keyDecimals_ = keyDecimals_;
  SwapPages(kept);  // this index is left with the empty cache of a new one
  return kept;
}

void NtxIndex::SwapPages(KeptPages& kept) {
  std::swap(cacheIndex_, kept.cacheIndex_);
  cache_.swap(kept.cache_);
  blocks_.swap(kept.blocks_);
  std::swap(hand_, kept.hand_);
  lastSlot_ = static_cast<std::size_t>(-1);
}

bool NtxIndex::ReadHeader(bool initial) {
  const std::optional<FileStamp> stamp = file_.Stamp();
  if (!stamp) return Corrupt("index size cannot be read");
  fileSize_ = stamp->size;
  if (initial) openStamp_ = stamp;
  if (fileSize_ < 2 * kNtxPageSize) return Corrupt("file shorter than an index header and root");
  unsigned char h[kNtxPageSize];
  if (file_.ReadAt(0, h, sizeof h) != static_cast<long long>(sizeof h)) return Corrupt("index header cannot be read");
  const std::uint32_t signature = U16(h);
  // 6: Clipper 5; 3: Summer '87; 7 and 0x0E/0x0F: conditional and temporary indexes of 5.2.
  if (signature != 6 && signature != 3 && signature != 7 && signature != 0x0E && signature != 0x0F) {
    return Corrupt("not a Clipper index");
  }
  const int itemSize = static_cast<int>(U16(h + 12));
  const int keySize = static_cast<int>(U16(h + 14));
  const int keyDecimals = static_cast<int>(U16(h + 16));
  const int maxItems = static_cast<int>(U16(h + 18));
  if (keySize < 1 || keySize > kNtxMaxKeySize) return Corrupt("key size out of range");
  if (itemSize != keySize + 8) return Corrupt("item size does not match the key size");
  if (keyDecimals >= keySize && keyDecimals != 0) return Corrupt("key decimals out of range");
  if (maxItems < 2 || TableBytes(maxItems) + (maxItems + 1) * itemSize > kNtxPageSize) {
    return Corrupt("items per page out of range");
  }
  const std::uint32_t root = U32(h + 4);
  if (!initial && (keySize != keySize_ || itemSize != itemSize_ || maxItems != maxItems_)) {
    // Rebuilt by another program under the same name: a new index altogether.
    DropCache();
  }
  signature_ = static_cast<std::uint16_t>(signature);
  itemSize_ = itemSize;
  keySize_ = keySize;
  memo_.Reset(static_cast<std::size_t>(keySize));
  keyDecimals_ = keyDecimals;
  maxItems_ = maxItems;
  laidOutTable_.resize(static_cast<std::size_t>(TableBytes(maxItems_) - 2));
  PutOffsetTable(laidOutTable_.data(), keySize_, maxItems_);
  counter_ = static_cast<std::uint16_t>(U16(h + 2));
  freeList_ = U32(h + 8);
  root_ = root;
  NoteHeader();
  std::size_t len = 0;
  while (len < 256 && h[22 + len] != 0) ++len;
  keyText_.assign(reinterpret_cast<const char*>(h + 22), len);
  if (!ValidChild(root_)) return Corrupt("root page out of range");
  return true;
}

void NtxIndex::NoteHeader() {
  PutU16(headerSeen_, signature_);
  PutU16(headerSeen_ + 2, counter_);
  PutU32(headerSeen_ + 4, root_);
  PutU32(headerSeen_ + 8, freeList_);
  PutU16(headerSeen_ + 12, static_cast<std::uint32_t>(itemSize_));
  PutU16(headerSeen_ + 14, static_cast<std::uint32_t>(keySize_));
  PutU16(headerSeen_ + 16, 0);
  PutU16(headerSeen_ + 18, static_cast<std::uint32_t>(maxItems_));
}

bool NtxIndex::Corrupt(const std::string& problem) {
  problem_ = problem;
  return false;
}

// Begin's rare parts are out of its line, so that the look at an unchanged header through the
// view keeps few registers.
[[gnu::noinline]] bool NtxIndex::LockFailed() {
  osError_ = file_.LastError();
  return Corrupt("index lock failed");
}

[[gnu::noinline]] bool NtxIndex::ReadHeaderStart(unsigned char* h, std::size_t size) {
  if (file_.ReadAt(0, h, size) == static_cast<long long>(size)) return true;
  End();
  return Corrupt("index header cannot be read");
}

bool NtxIndex::Begin(bool exclusive) {
  if (!file_.Lock(kIndexLock, 1, exclusive, true)) return LockFailed();
  locked_ = true;
  // An index attached for a seek or two is not worth a mapping; one in steady use is.
  if (!headerView_.IsMapped() && ++begins_ == kBeginsBeforeView) headerView_.Map(file_, kNtxPageSize);
  unsigned char h[24];
  if (!headerView_.CopyOut(0, h, sizeof h) && !ReadHeaderStart(h, sizeof h)) return false;
  // Mostly nothing changed: the header's fields that Begin looks at, bytes 0 to 15 and the items
  // per page at 18, in three compares against those last taken from it or written to it.
  std::uint64_t seenLow, seenHigh, nowLow, nowHigh;
  std::uint16_t seenItems, nowItems;
  std::memcpy(&seenLow, headerSeen_, 8);
  std::memcpy(&seenHigh, headerSeen_ + 8, 8);
  std::memcpy(&seenItems, headerSeen_ + 18, 2);
  std::memcpy(&nowLow, h, 8);
  std::memcpy(&nowHigh, h + 8, 8);
  std::memcpy(&nowItems, h + 18, 2);
  if (((seenLow ^ nowLow) | (seenHigh ^ nowHigh) | static_cast<std::uint64_t>(seenItems ^ nowItems)) == 0) {
    return true;
  }
  return TakeChangedHeader(h);
}

[[gnu::noinline]] bool NtxIndex::TakeChangedHeader(const unsigned char* h) {
  const bool sameShape = U16(h) == signature_ && static_cast<int>(U16(h + 12)) == itemSize_ &&
                         static_cast<int>(U16(h + 14)) == keySize_ && static_cast<int>(U16(h + 18)) == maxItems_;
  if (!sameShape) {
    if (!ReadHeader(false)) {
      End();
      return false;
    }
    DropCache();
    return true;
  }
  // The counter is 16 bits and wraps; root and free list catch the rest.
  if (U16(h + 2) != counter_ || U32(h + 4) != root_ || U32(h + 8) != freeList_) {
    counter_ = static_cast<std::uint16_t>(U16(h + 2));
    root_ = U32(h + 4);
    freeList_ = U32(h + 8);
    NoteHeader();
    DropCache();
    const long long size = file_.Size();
    if (size >= 0) fileSize_ = static_cast<std::uint64_t>(size);
    if (!ValidChild(root_)) {
      End();
      return Corrupt("root page out of range");
    }
  }
  return true;
}

void NtxIndex::End() {
  if (locked_) file_.Unlock(kIndexLock, 1);
  locked_ = false;
}

void NtxIndex::DropCache() {
  for (CachedPage& c : cache_) {
    c.offset = 0;
    c.referenced = false;
  }
  cacheIndex_.Clear();
  memo_.Clear();
  ++structure_;
}

// ---- Pages -------------------------------------------------------------------------------------

bool NtxIndex::ValidChild(std::uint32_t child) {
  if (child == 0 || child % kNtxPageSize != 0) return false;
  if (child + static_cast<std::uint64_t>(kNtxPageSize) > fileSize_) {
    // Another program may have grown the file since we looked.
    const long long size = file_.Size();
    if (size >= 0) fileSize_ = static_cast<std::uint64_t>(size);
  }
  return child + static_cast<std::uint64_t>(kNtxPageSize) <= fileSize_;
}

bool NtxIndex::CheckPage(const unsigned char* page, std::uint32_t offset) {
  const int n = static_cast<int>(U16(page));
  if (n > maxItems_) return Corrupt("page at " + std::to_string(offset) + " holds too many keys");
  // Most pages carry the offset table EncodePage writes, whose offsets all lie inside the page
  // for the shape ReadHeader checked; only another table needs each offset looked at.
  const std::size_t used = 2 * static_cast<std::size_t>(n + 1);
  if (std::memcmp(page + 2, laidOutTable_.data(), used) == 0) return true;
  if (OffsetsOutside(page + 2, n + 1, static_cast<unsigned>(kNtxPageSize - itemSize_))) {
    return Corrupt("item offset outside the page at " + std::to_string(offset));
  }
  return true;
}

std::size_t NtxIndex::Victim() {
  if (cache_.size() < kCachePages) {
    const std::size_t slot = cache_.size();
    if (slot % kPagesPerBlock == 0) {
      blocks_.emplace_back(new unsigned char[kPagesPerBlock * kNtxPageSize]);
    }
    cache_.push_back({0, false, false, blocks_.back().get() + slot % kPagesPerBlock * kNtxPageSize});
    return slot;
  }
  // Clock: a page used since the hand last passed gets another round.
  for (;;) {
    const std::size_t slot = hand_;
    hand_ = (hand_ + 1) % cache_.size();
    CachedPage& c = cache_[slot];
    if (c.offset == 0 || !c.referenced) {
      if (c.offset != 0) cacheIndex_.Erase(c.offset);
      c.offset = 0;
      c.laidOut = false;
      return slot;
    }
    c.referenced = false;
  }
}

[[gnu::always_inline]] inline const unsigned char* NtxIndex::CachedAt(std::uint32_t offset, std::size_t slot) {
  if (slot >= cache_.size() || cache_[slot].offset != offset || offset == 0) return nullptr;
  cache_[slot].referenced = true;
  return cache_[slot].bytes;
}

[[gnu::always_inline]] inline const unsigned char* NtxIndex::Page(std::uint32_t offset, Fetch fetch,
                                                                  bool* needLock, std::size_t* hint) {
  // The slot where the caller found a page last holds the page asked for most of the time: the
  // page asked for last, or for a seek the page at the same level of the last seek.
  if (const unsigned char* hinted = CachedAt(offset, *hint)) return hinted;
  const std::size_t found = cacheIndex_.Find(offset);
  if (found != PageMap::kNone) {
    CachedPage& c = cache_[found];
    c.referenced = true;
    *hint = found;
    return c.bytes;
  }
  const unsigned char* page = ReadPage(offset, fetch, needLock);
  if (page != nullptr) *hint = lastSlot_;
  return page;
}

// A page not in the cache: read from the file when the lock is held, with the pages after it when
// a walk reads ahead.
[[gnu::noinline]] const unsigned char* NtxIndex::ReadPage(std::uint32_t offset, Fetch fetch, bool* needLock) {
  if (fetch == Fetch::kCached || !locked_) {
    *needLock = true;
    return nullptr;
  }
  if (!ValidChild(offset)) {
    Corrupt("page offset " + std::to_string(offset) + " out of range");
    return nullptr;
  }
  const std::uint64_t room = (fileSize_ - offset) / kNtxPageSize;
  const std::size_t pages = static_cast<std::size_t>(std::clamp<std::uint64_t>(room, 1, static_cast<std::uint64_t>(readAhead_)));
  if (pages == 1) {
    // A single page goes straight into its slot; a slot whose read fails stays free.
    const std::size_t slot = Victim();
    CachedPage& c = cache_[slot];
    if (file_.ReadAt(offset, c.bytes, kNtxPageSize) < kNtxPageSize) {
      Corrupt("page at " + std::to_string(offset) + " cannot be read");
      return nullptr;
    }
    if (!CheckPage(c.bytes, offset)) return nullptr;
    c.offset = offset;
    c.referenced = true;
    cacheIndex_.Put(offset, slot);
    lastSlot_ = slot;
    return c.bytes;
  }
  readBuffer_.resize(pages * kNtxPageSize);
  const long long got = file_.ReadAt(offset, readBuffer_.data(), readBuffer_.size());
  if (got < kNtxPageSize) {
    Corrupt("page at " + std::to_string(offset) + " cannot be read");
    return nullptr;
  }
  // The pages read along are kept when they look like pages; they were read under this lock.
  for (std::size_t k = 1; k < static_cast<std::size_t>(got / kNtxPageSize); ++k) {
    const std::uint32_t other = offset + static_cast<std::uint32_t>(k * kNtxPageSize);
    const unsigned char* bytes = readBuffer_.data() + k * kNtxPageSize;
    if (cacheIndex_.Find(other) != PageMap::kNone) continue;
    const std::string problem = problem_;
    if (!CheckPage(bytes, other)) {
      problem_ = problem;
      continue;
    }
    const std::size_t slot = Victim();
    std::memcpy(cache_[slot].bytes, bytes, kNtxPageSize);
    cache_[slot].offset = other;
    cache_[slot].referenced = false;
    cacheIndex_.Put(other, slot);
  }
  if (!CheckPage(readBuffer_.data(), offset)) return nullptr;
  const std::size_t slot = Victim();
  CachedPage& c = cache_[slot];
  std::memcpy(c.bytes, readBuffer_.data(), kNtxPageSize);
  c.offset = offset;
  c.referenced = true;
  cacheIndex_.Put(offset, slot);
  lastSlot_ = slot;
  return c.bytes;
}

int NtxIndex::Count(const unsigned char* page) const { return static_cast<int>(U16(page)); }

const unsigned char* NtxIndex::ItemAt(const unsigned char* page, int slot) const {
  return page + U16(page + 2 + 2 * slot);
}

std::uint32_t NtxIndex::ChildOf(const unsigned char* page, int slot) const { return U32(ItemAt(page, slot)); }

// ---- Cursor ------------------------------------------------------------------------------------

// Taken on every step of a walk and at the end of every seek: inlined where it is taken.
[[gnu::always_inline]] inline NtxIndex::Status NtxIndex::SetCurrent(const unsigned char* page) {
  const unsigned char* item = ItemAt(page, path_.back().slot);
  return SetCurrentEntry(item + 8, U32(item + 4));
}

// The cursor on the entry of `key` (KeySize bytes) and `record`, its path as the pages are now.
[[gnu::always_inline]] inline NtxIndex::Status NtxIndex::SetCurrentEntry(const unsigned char* key, std::uint32_t record) {
  currentRecord_ = record;
  // The key's storage stays from entry to entry; only its bytes change, a key's few bytes inline.
  currentKey_.resize(static_cast<std::size_t>(keySize_));
  CopyShort(currentKey_.data(), key, static_cast<std::size_t>(keySize_));
  onEntry_ = true;
  pathStructure_ = structure_;
  return Status::kOk;
}

NtxIndex::Status NtxIndex::SetCurrentFromPath(bool mayRead, bool* needLock) {
  const Level& top = path_.back();
  const unsigned char* page = Page(top.page, mayRead ? Fetch::kMayRead : Fetch::kCached, needLock);
  if (page == nullptr) return Status::kError;
  return SetCurrent(page);
}

NtxIndex::Status NtxIndex::DescendLeftmost(std::uint32_t pageOffset, bool mayRead, bool* needLock) {
  for (;;) {
    if (path_.size() >= kMaxDepth) {
      Corrupt("index pages loop");
      return Status::kError;
    }
    const unsigned char* page = Page(pageOffset, mayRead ? Fetch::kMayRead : Fetch::kCached, needLock);
    if (page == nullptr) return Status::kError;
    path_.push_back({pageOffset, 0});
    const std::uint32_t child = ChildOf(page, 0);
    if (child == 0) return Status::kOk;
    pageOffset = child;
  }
}

NtxIndex::Status NtxIndex::NormaliseUp(bool mayRead, bool* needLock) {
  while (!path_.empty()) {
    const unsigned char* page = Page(path_.back().page, mayRead ? Fetch::kMayRead : Fetch::kCached, needLock);
    if (page == nullptr) return Status::kError;
    if (path_.back().slot < Count(page)) return SetCurrentFromPath(mayRead, needLock);
    path_.pop_back();
  }
  onEntry_ = false;
  return Status::kEnd;
}

std::uint64_t NtxIndex::StepBound() const {
  // A valid tree has fewer entries than item slots in the file; more steps mean the pages loop.
  return (fileSize_ / kNtxPageSize + 1) * static_cast<std::uint64_t>(maxItems_ + 1);
}

NtxIndex::Status NtxIndex::NextStep(bool mayRead, bool* needLock) {
  if (++steps_ > StepBound()) {
    Corrupt("index pages loop");
    return Status::kError;
  }
  Level& top = path_.back();
  const unsigned char* page = Page(top.page, mayRead ? Fetch::kMayRead : Fetch::kCached, needLock);
  if (page == nullptr) return Status::kError;
  top.slot += 1;
  const std::uint32_t child = ChildOf(page, top.slot);
  if (child != 0) {
    Status s = DescendLeftmost(child, mayRead, needLock);
    if (s != Status::kOk) return s;
  }
  return NormaliseUp(mayRead, needLock);
}

NtxIndex::Status NtxIndex::First() {
  if (!Begin(false)) return Status::kError;
  steps_ = 0;
  path_.clear();
  bool needLock = false;
  Status s = DescendLeftmost(root_, true, &needLock);
  if (s == Status::kOk) s = NormaliseUp(true, &needLock);
  End();
  if (s == Status::kError) onEntry_ = false;
  return s;
}

NtxIndex::Status NtxIndex::SeekLocked(std::string_view key, bool upperBound) {
  steps_ = 0;
  path_.clear();
  onEntry_ = false;
  bool needLock = false;
  std::uint32_t pageOffset = root_;
  std::size_t best = 0;
  bool haveBest = false;
  const std::size_t len = std::min<std::size_t>(key.size(), static_cast<std::size_t>(keySize_));
  const KeyProbe probe(reinterpret_cast<const unsigned char*>(key.data()), len, static_cast<std::size_t>(keySize_));
  const unsigned char* page = nullptr;
  for (;;) {
    if (path_.size() >= kMaxDepth) {
      Corrupt("index pages loop");
      return Status::kError;
    }
    page = Page(pageOffset, Fetch::kMayRead, &needLock, &levelSlots_[path_.size()]);
    if (page == nullptr) return Status::kError;
    const int n = Count(page);
    const int lo = upperBound ? SlotFor<true>(page, probe) : SlotFor<false>(page, probe);
    path_.push_back({pageOffset, lo});
    if (lo < n) {
      best = path_.size();
      haveBest = true;
    }
    const std::uint32_t child = ChildOf(page, lo);
    if (child == 0) break;
    pageOffset = child;
  }
  if (!haveBest) {
    if (!upperBound) NoteAbsent(key);
    return Status::kEnd;
  }
  // Mostly the entry is in the leaf, the page at hand; else in a page above, fetched again.
  if (best == path_.size()) {
    if (!upperBound && key.size() == static_cast<std::size_t>(keySize_) &&
        !EqualShort(ItemAt(page, path_.back().slot) + 8, key.data(), len)) {
      NoteAbsent(key);
    }
    return SetCurrent(page);
  }
  path_.shrink(best);
  return SetCurrentFromPath(true, &needLock);
}

// After a seek's descent to a leaf, for a key that no entry has.
void NtxIndex::NoteAbsent(std::string_view key) {
  if (key.size() != static_cast<std::size_t>(keySize_)) return;
  absent_.structure = structure_;
  absent_.depth = path_.size();
  std::copy(path_.begin(), path_.end(), absent_.levels);
  CopyShort(absent_.key, key.data(), key.size());
}

NtxIndex::Status NtxIndex::SetCurrentFromMemo(std::string_view key, std::uint32_t record) {
  steps_ = 0;
  path_.clear();
  SetCurrentEntry(reinterpret_cast<const unsigned char*>(key.data()), record);
  // No path: a structure other than the present one, so that the first step looks the entry up
  // in the pages.
  pathStructure_ = structure_ - 1;
  return Status::kOk;
}

NtxIndex::Status NtxIndex::Seek(std::string_view key) {
  if (!Begin(false)) return Status::kError;
  // Under the lock the memo is as valid as the cached pages: Begin dropped both if the file changed.
  std::uint32_t record = 0;
  const Status s = key.size() == static_cast<std::size_t>(keySize_) && !memo_.Empty() &&
                           memo_.Find(reinterpret_cast<const unsigned char*>(key.data()), &record)
                       ? SetCurrentFromMemo(key, record)
                       : SeekLocked(key, false);
  End();
  if (s == Status::kError) onEntry_ = false;
  return s;
}

NtxIndex::Status NtxIndex::LocateLocked(std::string_view key, std::uint32_t record) {
  Status s = SeekLocked(key, false);
  bool needLock = false;
  while (s == Status::kOk && currentKey_ == key) {
    if (currentRecord_ == record) return Status::kOk;
    s = NextStep(true, &needLock);
  }
  if (s == Status::kOk) {
    onEntry_ = false;
    return Status::kEnd;
  }
  return s;
}

NtxIndex::Status NtxIndex::Locate(std::string_view key, std::uint32_t record) {
  if (!Begin(false)) return Status::kError;
  const Status s = LocateLocked(key, record);
  End();
  return s;
}

// True when `page`, the cursor's leaf as `top` names it, holds an item after the cursor's: the
// step a walk mostly takes, within the page.
[[gnu::always_inline]] inline bool NtxIndex::NextInLeaf(const unsigned char* page, const Level& top) const {
  return page != nullptr && top.slot + 1 < Count(page) && ChildOf(page, top.slot + 1) == 0;
}

NtxIndex::Status NtxIndex::Next() {
  if (onEntry_ && pathStructure_ == structure_ && !path_.empty()) {
    // Most steps of a walk go to the next item of the same leaf, in the slot where the leaf was
    // found last: taken here without a call, so that the step saves no registers. Any other step,
    // and one that would pass the bound on steps, goes the whole way.
    Level& top = path_.back();
    const unsigned char* page = CachedAt(top.page, lastSlot_);
    if (NextInLeaf(page, top) && steps_ < StepBound()) {
      ++steps_;
      top.slot += 1;
      return SetCurrent(page);
    }
  }
  return NextAcross();
}

[[gnu::noinline]] NtxIndex::Status NtxIndex::NextAcross() {
  if (!onEntry_) return Status::kEnd;
  if (pathStructure_ == structure_ && !path_.empty()) {
    // Most steps of a walk go to the next item of the same leaf, which is in the cache.
    bool needLock = false;
    Level& top = path_.back();
    const unsigned char* page = Page(top.page, Fetch::kCached, &needLock);
    if (NextInLeaf(page, top)) {
      if (++steps_ > StepBound()) {
        Corrupt("index pages loop");
        return Status::kError;
      }
      top.slot += 1;
      return SetCurrent(page);
    }
  }
  if (pathStructure_ == structure_) {
    // Pages already in the cache were read under the lock of this pass; only a page that must
    // come from the file needs the lock and a fresh look at the header.
    savedPath_ = path_;
    bool needLock = false;
    const Status s = NextStep(false, &needLock);
    if (!needLock) return s;
    path_ = savedPath_;
    onEntry_ = true;
  }
  if (!Begin(false)) {
    onEntry_ = false;
    return Status::kError;
  }
  Status s = Status::kOk;
  if (pathStructure_ != structure_) {
    const std::string key = currentKey_;
    const std::uint32_t record = currentRecord_;
    s = LocateLocked(key, record);
    if (s == Status::kEnd) {
      // Our entry is gone: carry on after the keys equal to it.
      s = SeekLocked(key, true);
      End();
      return s;
    }
  }
  bool needLock = false;
  readAhead_ = kWalkReadAhead;
  if (s == Status::kOk) s = NextStep(true, &needLock);
  readAhead_ = 1;
  End();
  if (s == Status::kError) onEntry_ = false;
  return s;
}

// ---- Updates -----------------------------------------------------------------------------------

bool NtxIndex::Decode(std::uint32_t offset, LogicalPage* out) {
  bool needLock = false;
  const unsigned char* page = Page(offset, Fetch::kMayRead, &needLock);
  if (page == nullptr) return false;
  const int n = Count(page);
  out->items.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const unsigned char* item = ItemAt(page, i);
    out->items[static_cast<std::size_t>(i)] = {U32(item), U32(item + 4),
                                               std::string(reinterpret_cast<const char*>(item + 8),
                                                           static_cast<std::size_t>(keySize_))};
  }
  out->rightChild = ChildOf(page, n);
  return true;
}

bool NtxIndex::Encode(std::uint32_t offset, const LogicalPage& page) {
  std::vector<RawItem> raw;
  raw.reserve(page.items.size());
  for (const Item& it : page.items) raw.push_back({it.child, it.record, it.key.data()});
  unsigned char bytes[kNtxPageSize];
  EncodePage(bytes, keySize_, maxItems_, raw.data(), raw.size(), page.rightChild);
  return WritePage(offset, bytes);
}

bool NtxIndex::LaidOutAsWritten(const unsigned char* page, int count) const {
  // The offset table of EncodePage, and nothing after the right child but zeros.
  if (std::memcmp(page + 2, laidOutTable_.data(), laidOutTable_.size()) != 0) return false;
  static const unsigned char kZeros[kNtxPageSize] = {};
  const std::size_t from = static_cast<std::size_t>(TableBytes(maxItems_) + count * itemSize_ + 4);
  return std::memcmp(page + from, kZeros, kNtxPageSize - from) == 0;
}

bool NtxIndex::WriteToFile(std::uint32_t offset, const unsigned char* bytes) {
  if (!file_.WriteAt(offset, bytes, kNtxPageSize)) {
    osError_ = file_.LastError();
    return Corrupt("index page cannot be written");
  }
  if (offset + static_cast<std::uint64_t>(kNtxPageSize) > fileSize_) fileSize_ = offset + kNtxPageSize;
  return true;
}

bool NtxIndex::WritePage(std::uint32_t offset, const unsigned char* bytes) {
  if (!WriteToFile(offset, bytes)) return false;
  const std::size_t found = cacheIndex_.Find(offset);
  if (found != PageMap::kNone) {
    std::memcpy(cache_[found].bytes, bytes, kNtxPageSize);
    cache_[found].laidOut = false;
  }
  return true;
}

std::uint32_t NtxIndex::AllocatePage() {
  const std::uint64_t offset = fileEnd_;
  fileEnd_ += kNtxPageSize;
  return static_cast<std::uint32_t>(offset);
}

bool NtxIndex::FinishUpdate() {
  counter_ = static_cast<std::uint16_t>(counter_ + 1);
  unsigned char h[6];
  PutU16(h, counter_);
  PutU32(h + 2, root_);
  // The header as Begin will find it: counter and root changed, the rest as it was.
  std::memcpy(headerSeen_ + 2, h, sizeof h);
  const bool ok = file_.WriteAt(2, h, sizeof h);
  if (!ok) osError_ = file_.LastError();
  ++structure_;
  End();
  return ok ? true : Corrupt("index header cannot be written");
}

// Descends to the leaf where `key` (KeySize bytes) goes after all equal keys; `fresh` tells
// whether no entry has the key: the entry just before its place holds a smaller key, or there is
// none. That entry is the item before the place in the deepest page that has one, mostly the leaf.
bool NtxIndex::Descend(const char* key, Level* path, std::size_t* depth, bool* fresh) {
  const std::size_t keySize = static_cast<std::size_t>(keySize_);
  const KeyProbe probe(reinterpret_cast<const unsigned char*>(key), keySize, keySize);
  std::uint32_t pageOffset = root_;
  bool needLock = false;
  std::size_t before = kMaxDepth;  // the deepest level with an item before the key's place
  const unsigned char* leaf = nullptr;
  *depth = 0;
  for (;;) {
    if (*depth >= kMaxDepth) return Corrupt("index pages loop");
    // The seek's slot hints per level: an insert mostly follows a seek of its key, down the same pages.
    const unsigned char* page = Page(pageOffset, Fetch::kMayRead, &needLock, &levelSlots_[*depth]);
    if (page == nullptr) return false;
    const int lo = SlotFor<true>(page, probe);
    if (lo > 0) before = *depth;
    path[(*depth)++] = {pageOffset, lo};
    const std::uint32_t child = ChildOf(page, lo);
    if (child == 0) {
      leaf = page;
      break;
    }
    pageOffset = child;
  }
  *fresh = before == kMaxDepth;
  if (!*fresh) {
    const unsigned char* page =
        before + 1 == *depth ? leaf : Page(path[before].page, Fetch::kCached, &needLock, &levelSlots_[before]);
    *fresh = page != nullptr && !EqualShort(ItemAt(page, path[before].slot - 1) + 8, key, keySize);
  }
  return true;
}

NtxIndex::Status NtxIndex::Insert(std::string_view keyIn, std::uint32_t record) {
  if (!Begin(true)) return Status::kError;
  const std::size_t keySize = static_cast<std::size_t>(keySize_);
  // The key of the item carried up: the new key, then the middle key of each split page.
  char carryKey[kNtxMaxKeySize];
  const std::size_t given = std::min(keyIn.size(), keySize);
  CopyShort(carryKey, keyIn.data(), given);
  std::memset(carryKey + given, ' ', keySize - given);
  Level path[kMaxDepth];
  std::size_t depth = 0;
  bool needLock = false;
  bool fresh = false;  // no entry has the key
  // The note of the last absent key is taken before any page changes, so that an insert that
  // fails part-way leaves none behind for a retry to follow.
  const bool sought = absent_.structure == structure_ && EqualShort(absent_.key, carryKey, keySize);
  absent_.structure = 0;
  if (sought) {
    // The last seek found this key absent, and no page changed since: where it stopped in each
    // page is where the key goes after all equal keys, for there are none.
    depth = absent_.depth;
    std::copy(absent_.levels, absent_.levels + depth, path);
    fresh = true;
  } else if (!Descend(carryKey, path, &depth, &fresh)) {
    End();
    return Status::kError;
  }
  char freshKey[kNtxMaxKeySize];
  if (fresh) CopyShort(freshKey, carryKey, keySize);
  // A key new in the index is noted with its entry once the update is complete.
  auto finish = [&] {
    if (!FinishUpdate()) return Status::kError;
    if (fresh) memo_.Add(reinterpret_cast<const unsigned char*>(freshKey), record);
    return Status::kOk;
  };
  // New pages go after the end of the file as it stands when the first one is needed; a page
  // that takes the new item without a split needs no look at the size.
  bool endKnown = false;
  auto allocate = [&](std::uint32_t* offset) {
    if (!endKnown) {
      const long long size = file_.Size();
      if (size < 0) return false;
      fileEnd_ = (static_cast<std::uint64_t>(size) + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
      endKnown = true;
    }
    *offset = AllocatePage();
    return true;
  };
  RawItem carry{0, record, carryKey};
  unsigned char source[kNtxPageSize];
  unsigned char bytes[kNtxPageSize];
  RawItem items[kMostItems];
  for (std::size_t level = depth; level-- > 0;) {
    const unsigned char* page = Page(path[level].page, Fetch::kMayRead, &needLock, &levelSlots_[level]);
    if (page == nullptr) {
      End();
      return Status::kError;
    }
    const int n = Count(page);
    const int slot = path[level].slot;
    CachedPage& held = cache_[levelSlots_[level]];  // Page named the page's slot there
    if (n < maxItems_ && (held.laidOut || LaidOutAsWritten(page, n))) {
      // A page laid out as EncodePage lays it out takes the item in its place: the items from the
      // slot on and the right child after them move up one item, which is the page EncodePage
      // would write for the items with the new one, so the page stays laid out so. It is changed
      // in its cache slot, which no other page takes before the write; a failed write leaves the
      // cache to be read anew.
      held.laidOut = true;
      unsigned char* cached = const_cast<unsigned char*>(page);
      unsigned char* at = cached + TableBytes(maxItems_) + slot * itemSize_;
      std::memmove(at + itemSize_, at, static_cast<std::size_t>(n - slot + 1) * static_cast<std::size_t>(itemSize_));
      PutU32(at, carry.child);
      PutU32(at + 4, carry.record);
      CopyShort(at + 8, carry.key, keySize);
      PutU16(cached, static_cast<std::uint32_t>(n + 1));
      if (!WriteToFile(path[level].page, cached)) {
        DropCache();
        End();
        return Status::kError;
      }
      return finish();
    }
    // Any other page is taken apart from a copy: the cache may give its slot away while we write.
    std::memcpy(source, page, kNtxPageSize);
    std::size_t count = 0;
    for (int i = 0; i < n; ++i) {
      if (i == slot) items[count++] = carry;
      const unsigned char* item = ItemAt(source, i);
      items[count++] = {U32(item), U32(item + 4), reinterpret_cast<const char*>(item + 8)};
    }
    if (slot >= n) items[count++] = carry;
    const std::uint32_t rightChild = ChildOf(source, n);
    if (static_cast<int>(count) <= maxItems_) {
      EncodePage(bytes, keySize_, maxItems_, items, count, rightChild);
      if (!WritePage(path[level].page, bytes)) {
        End();
        return Status::kError;
      }
      return finish();
    }
    // Split: the lower half moves to a new page, the middle item goes up, the upper half stays,
    // so the parent's pointer to this page still covers the keys above the middle.
    const std::size_t half = count / 2;
    const RawItem middle = items[half];
    std::uint32_t leftOffset = 0;
    if (!allocate(&leftOffset)) {
      End();
      return Status::kError;
    }
    EncodePage(bytes, keySize_, maxItems_, items, half, middle.child);
    if (!WritePage(leftOffset, bytes)) {
      End();
      return Status::kError;
    }
    EncodePage(bytes, keySize_, maxItems_, items + half + 1, count - half - 1, rightChild);
    if (!WritePage(path[level].page, bytes)) {
      End();
      return Status::kError;
    }
    // The middle key lies in this page's copy or is the carried key itself.
    char middleKey[kNtxMaxKeySize];
    std::memcpy(middleKey, middle.key, keySize);
    std::memcpy(carryKey, middleKey, keySize);
    carry = {leftOffset, middle.record, carryKey};
  }
  // The root split: a new root over the two halves.
  std::uint32_t rootOffset = 0;
  if (!allocate(&rootOffset)) {
    End();
    return Status::kError;
  }
  EncodePage(bytes, keySize_, maxItems_, &carry, 1, root_);
  if (!WritePage(rootOffset, bytes)) {
    End();
    return Status::kError;
  }
  root_ = rootOffset;
  return finish();
}

bool NtxIndex::FixUnderflow(std::vector<Level>& path, std::size_t level) {
  // The page at `level` has no items left. Borrow through the parent from a sibling that can
  // spare one, else merge with it; a parent left empty is fixed in its turn. Pages stay at
  // least one item full, so a walk never meets an empty leaf.
  while (level > 0) {
    const std::uint32_t pOffset = path[level].page;
    const std::uint32_t gOffset = path[level - 1].page;
    const int j = path[level - 1].slot;
    LogicalPage p, g;
    if (!Decode(pOffset, &p) || !Decode(gOffset, &g)) return false;
    auto childAt = [](const LogicalPage& pg, int k) {
      return k < static_cast<int>(pg.items.size()) ? pg.items[static_cast<std::size_t>(k)].child : pg.rightChild;
    };
    auto setChildAt = [](LogicalPage& pg, int k, std::uint32_t c) {
      if (k < static_cast<int>(pg.items.size())) {
        pg.items[static_cast<std::size_t>(k)].child = c;
      } else {
        pg.rightChild = c;
      }
    };
    if (g.items.empty()) return Corrupt("index page without keys above a page");
    if (j > 0) {
      const std::uint32_t lOffset = childAt(g, j - 1);
      LogicalPage l;
      if (!Decode(lOffset, &l) || l.items.empty()) return Corrupt("index sibling page without keys");
      Item& sep = g.items[static_cast<std::size_t>(j - 1)];
      if (l.items.size() > 1) {
        p.items.insert(p.items.begin(), Item{l.rightChild, sep.record, sep.key});
        Item last = l.items.back();
        l.items.pop_back();
        l.rightChild = last.child;
        sep.record = last.record;
        sep.key = last.key;
        return Encode(lOffset, l) && Encode(pOffset, p) && Encode(gOffset, g);
      }
      l.items.push_back(Item{l.rightChild, sep.record, sep.key});
      l.rightChild = p.rightChild;
      g.items.erase(g.items.begin() + (j - 1));
      setChildAt(g, j - 1, lOffset);
      if (!Encode(lOffset, l)) return false;
    } else {
      const std::uint32_t rOffset = childAt(g, 1);
      LogicalPage r;
      if (!Decode(rOffset, &r) || r.items.empty()) return Corrupt("index sibling page without keys");
      Item& sep = g.items[0];
      if (r.items.size() > 1) {
        p.items.push_back(Item{p.rightChild, sep.record, sep.key});
        Item first = r.items.front();
        r.items.erase(r.items.begin());
        p.rightChild = first.child;
        sep.record = first.record;
        sep.key = first.key;
        return Encode(rOffset, r) && Encode(pOffset, p) && Encode(gOffset, g);
      }
      r.items.insert(r.items.begin(), Item{p.rightChild, sep.record, sep.key});
      g.items.erase(g.items.begin());
      if (!Encode(rOffset, r)) return false;
    }
    // The merged page is left unreferenced; the parent lost one item.
    if (!g.items.empty() || level - 1 > 0) {
      if (!Encode(gOffset, g)) return false;
      if (!g.items.empty()) return true;
      --level;
      continue;
    }
    // The root lost its last key: its only child becomes the root.
    root_ = g.rightChild;
    return true;
  }
  return true;
}

NtxIndex::Status NtxIndex::Remove(std::string_view keyIn, std::uint32_t record) {
  if (!Begin(true)) return Status::kError;
  absent_.structure = 0;
  std::string key(keyIn.substr(0, static_cast<std::size_t>(keySize_)));
  key.resize(static_cast<std::size_t>(keySize_), ' ');
  Status s = LocateLocked(key, record);
  if (s != Status::kOk) {
    End();
    return s;
  }
  memo_.Removed(reinterpret_cast<const unsigned char*>(key.data()), record);
  std::vector<Level> path(path_.begin(), path_.end());
  onEntry_ = false;
  LogicalPage page;
  if (!Decode(path.back().page, &page)) {
    End();
    return Status::kError;
  }
  const std::size_t i = static_cast<std::size_t>(path.back().slot);
  if (page.items[i].child != 0) {
    // An interior entry takes the place of its predecessor, the last key of the left subtree.
    const std::uint32_t itemPage = path.back().page;
    std::uint32_t child = page.items[i].child;
    LogicalPage leaf;
    for (;;) {
      if (path.size() >= kMaxDepth || !Decode(child, &leaf)) {
        if (path.size() >= kMaxDepth) Corrupt("index pages loop");
        End();
        return Status::kError;
      }
      const int n = static_cast<int>(leaf.items.size());
      path.push_back({child, n});
      if (leaf.rightChild == 0) break;
      child = leaf.rightChild;
    }
    if (leaf.items.empty()) {
      Corrupt("index leaf without keys");
      End();
      return Status::kError;
    }
    path.back().slot = static_cast<int>(leaf.items.size()) - 1;
    page.items[i].record = leaf.items.back().record;
    page.items[i].key = leaf.items.back().key;
    if (!Encode(itemPage, page)) {
      End();
      return Status::kError;
    }
    page = leaf;
  }
  page.items.erase(page.items.begin() + path.back().slot);
  if (!Encode(path.back().page, page)) {
    End();
    return Status::kError;
  }
  if (page.items.empty() && path.size() > 1 && !FixUnderflow(path, path.size() - 1)) {
    End();
    return Status::kError;
  }
  return FinishUpdate() ? Status::kOk : Status::kError;
}

// ---- Bulk build --------------------------------------------------------------------------------

namespace {

class PageWriter {
 public:
  explicit PageWriter(File& file) : file_(file) {}
  std::uint32_t Append(const unsigned char* page) {
    const std::uint32_t offset = next_;
    buffer_.append(reinterpret_cast<const char*>(page), kNtxPageSize);
    next_ += kNtxPageSize;
    if (buffer_.size() >= 256 * 1024) Flush();
    return offset;
  }
  bool Flush() {
    if (!buffer_.empty()) {
      ok_ = ok_ && file_.WriteAt(flushed_, buffer_.data(), buffer_.size());
      flushed_ += buffer_.size();
      buffer_.clear();
    }
    return ok_;
  }

 private:
  File& file_;
  std::string buffer_;
  std::uint64_t flushed_ = kNtxPageSize;
  std::uint32_t next_ = kNtxPageSize;
  bool ok_ = true;
};

struct TreeBuilder {
  const NtxBuildEntries& entries;
  const std::vector<std::uint32_t>& order;
  int keySize;
  int maxItems;
  PageWriter& writer;

  // Entries a tree of `height` levels holds at most: (max + 1)^height - 1.
  std::uint64_t Capacity(int height) const {
    std::uint64_t c = 1;
    for (int i = 0; i < height; ++i) {
      c *= static_cast<std::uint64_t>(maxItems + 1);
      if (c > (1ULL << 40)) return 1ULL << 40;
    }
    return c - 1;
  }
  RawItem ItemOf(std::size_t position, std::uint32_t child) const {
    const std::uint32_t e = order[position];
    return {child, entries.records[e], entries.keys.data() + static_cast<std::size_t>(e) * static_cast<std::size_t>(keySize)};
  }
  // Builds the subtree over order[lo, hi) with the given height; children are written before
  // their parent, so the root is the last page of the file.
  std::uint32_t Build(std::size_t lo, std::size_t hi, int height) {
    unsigned char page[kNtxPageSize];
    std::vector<RawItem> items;
    const std::size_t count = hi - lo;
    if (height <= 1 || count == 0) {
      for (std::size_t p = lo; p < hi; ++p) items.push_back(ItemOf(p, 0));
      EncodePage(page, keySize, maxItems, items.data(), items.size(), 0);
      return writer.Append(page);
    }
    const std::uint64_t childCapacity = Capacity(height - 1);
    std::size_t children = static_cast<std::size_t>((count + 1 + childCapacity) / (childCapacity + 1));
    children = std::clamp<std::size_t>(children, 2, static_cast<std::size_t>(maxItems) + 1);
    const std::size_t inChildren = count - (children - 1);
    const std::size_t base = inChildren / children;
    const std::size_t extra = inChildren % children;
    std::size_t at = lo;
    std::uint32_t lastChild = 0;
    for (std::size_t c = 0; c < children; ++c) {
      const std::size_t size = base + (c < extra ? 1 : 0);
      const std::uint32_t child = Build(at, at + size, height - 1);
      at += size;
      if (c + 1 < children) {
        items.push_back(ItemOf(at, child));
        ++at;
      } else {
        lastChild = child;
      }
    }
    EncodePage(page, keySize, maxItems, items.data(), items.size(), lastChild);
    return writer.Append(page);
  }
};

}  // namespace

bool NtxIndex::Build(std::string_view systemPath, std::string_view keyText, int keyDecimals,
                     NtxBuildEntries& entries, int* osError) {
  *osError = 0;
  const int keySize = entries.keySize;
  const int maxItems = MaxItemsFor(keySize);
  std::vector<std::uint32_t> order(entries.count());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  const char* keys = entries.keys.data();
  const std::size_t ks = static_cast<std::size_t>(keySize);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = std::memcmp(keys + a * ks, keys + b * ks, ks);
    if (c != 0) return c < 0;
    return entries.records[a] < entries.records[b];
  });
  File file;
  if (!file.Open(systemPath, OpenMode::kCreate, PathBase::kDefaultFolder)) {
    *osError = file.LastError();
    return false;
  }
  unsigned char header[kNtxPageSize];
  EncodeHeader(header, 0, 0, 0, keySize, keyDecimals, maxItems, keyText);
  if (!file.WriteAt(0, header, sizeof header)) {
    *osError = file.LastError();
    return false;
  }
  PageWriter writer(file);
  TreeBuilder builder{entries, order, keySize, maxItems, writer};
  int height = 1;
  while (builder.Capacity(height) < entries.count()) ++height;
  const std::uint32_t root = builder.Build(0, order.size(), height);
  if (!writer.Flush()) {
    *osError = file.LastError();
    return false;
  }
  EncodeHeader(header, 1, root, 0, keySize, keyDecimals, maxItems, keyText);
  if (!file.WriteAt(0, header, sizeof header)) {
    *osError = file.LastError();
    return false;
  }
  return true;
}

}  // namespace platform
