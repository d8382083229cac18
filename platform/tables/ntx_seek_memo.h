#pragma once
// The first entry of each whole key that this engine put into an index as a key new there: the
// record of that entry by the key's bytes. A seek of a whole key it holds needs no page search,
// which is how the work table's index is mostly sought (its keys all come from this engine's
// inserts, and each is sought again and again). An entry stays right through inserts of any key,
// since a new duplicate goes after its equals; the index forgets the memo whenever another program
// changed the file and whenever it removes an entry the memo holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/text/byte_lanes.h"
#include "platform/text/short_compare.h"

namespace platform {

class NtxSeekMemo {
 public:
  // Empty, for keys of `keySize` bytes (1 to 256).
  void Reset(std::size_t keySize);
  void Clear();
  bool Empty() const { return count_ == 0; }
  // The record of the first entry of `key` (KeySize bytes) when the memo holds the key.
  [[gnu::always_inline]] bool Find(const unsigned char* key, std::uint32_t* record) const {
    const std::uint64_t hash = Hash(key);
    const std::uint32_t tag = TagOf(hash);
    const std::size_t mask = places_.size() - 1;
    for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
      const std::uint32_t place = places_[i];
      if (place == 0) return false;
      if ((place & kTagMask) != tag) continue;
      const unsigned char* entry = EntryAt(place & kNumberMask);
      if (Same(entry, key)) {
        std::memcpy(record, entry + keySize_, sizeof *record);
        return true;
      }
    }
  }
  // Notes the first entry of a key that the memo does not hold (its index had no entry of it
  // before this one); past a fixed size of memory the memo notes no more.
  void Add(const unsigned char* key, std::uint32_t record);
  // Forgets everything when the memo holds `key` with this record (the key's first entry, being
  // removed: which entry is first then is not known here).
  void Removed(const unsigned char* key, std::uint32_t record);

 private:
  // A place: 12 bits of its key's hash apart from those of its home, then the number of its entry
  // (from 1) in the low 20 bits (the memo notes fewer than 2^20 entries); 0 is a free place.
  static constexpr std::uint32_t kNumberMask = (1u << 20) - 1;
  static constexpr std::uint32_t kTagMask = ~kNumberMask;
  // Entries are kept in blocks of this many, so that the memo grows without moving them.
  static constexpr int kEntriesPerBlockBits = 11;

  static std::uint64_t Lanes(const unsigned char* p) { return LoadLanes(reinterpret_cast<const char*>(p)); }
  // A key is mixed a word at a time; a key of 8 bytes or more ends in the word of its last 8
  // bytes, which overlaps the word before it, and a shorter one is one word padded with zeros.
  std::uint64_t Hash(const unsigned char* key) const {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = 0;
    if (keySize_ >= 8) {
      const unsigned char* const last = key + keySize_ - 8;
      for (const unsigned char* at = key; at < last; at += 8) h = (h ^ Lanes(at)) * kMix;
      h = (h ^ Lanes(last)) * kMix;
    } else {
      unsigned char word[8] = {};
      std::memcpy(word, key, keySize_);
      h = (h ^ Lanes(word)) * kMix;
    }
    return h ^ (h >> 29);
  }
  static std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash) & kTagMask; }
  std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> (64 - bits_)); }
  bool Same(const unsigned char* entry, const unsigned char* key) const { return EqualShort(entry, key, keySize_); }
  // The entry numbered `number` (from 1): its key's bytes, then the record.
  const unsigned char* EntryAt(std::uint32_t number) const {
    const std::size_t n = number - 1;
    return blocks_[n >> kEntriesPerBlockBits].get() + (n & ((std::size_t{1} << kEntriesPerBlockBits) - 1)) * entryBytes_;
  }
  void Place(std::uint64_t hash, std::uint32_t number);
  void Grow();

  std::size_t keySize_ = 0;
  std::size_t entryBytes_ = 4;
  std::size_t most_ = 0;  // entries noted at most
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  // Open addressing with linear probing, kept at most half full; a memo that noted nothing yet
  // has two free places.
  std::vector<std::uint32_t> places_ = std::vector<std::uint32_t>(2, 0);
  std::size_t count_ = 0;
  int bits_ = 1;  // places_ has 2^bits_ places
};

}  // namespace platform
