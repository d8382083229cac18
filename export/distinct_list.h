#pragma once
// A list of distinct texts in the order first met, as the pass gathers the product groups and
// the suppliers of an export.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/text/short_copy.h"

namespace zel {

// A set of texts of at most kMaxSize bytes, each held in two words: the bytes from the low end
// on, zero-padded, and the text's size plus one in the top byte. Texts of different sizes thus
// differ in that byte (a text with trailing zero bytes stays apart from the shorter one), and no
// text gives the all-zero pair that marks a free slot. The slots are probed in a row from the
// place the hash gives; the table doubles before it is half full.
//
// The product group of a position is a short field of a fixed width, and the pass asks for it
// at every counted position: this answers without an allocation, a string hash or a node.
class ShortTextSet {
 public:
  static constexpr std::size_t kMaxSize = 15;

  // Inserts the text (at most kMaxSize bytes); true when it was not in the set before.
  [[gnu::always_inline]] bool Insert(std::string_view text) {
    const Key key = KeyOf(text);
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    if (!Place(key)) return false;
    ++count_;
    return true;
  }

 private:
  struct Key {
    std::uint64_t low = 0, high = 0;
  };

  static Key KeyOf(std::string_view text) {
    unsigned char bytes[16] = {};
    platform::CopyShort(bytes, text.data(), text.size());
    bytes[15] = static_cast<unsigned char>(text.size() + 1);
    Key key;
    std::memcpy(&key.low, bytes, 8);
    std::memcpy(&key.high, bytes + 8, 8);
    return key;
  }

  std::size_t Home(const Key& key) const {
    const std::uint64_t h = (key.low * 0x9E3779B97F4A7C15ULL) ^ (key.high * 0xC2B2AE3D27D4EB4FULL);
    return static_cast<std::size_t>(h ^ (h >> 29)) & (slots_.size() - 1);
  }

  // Puts the key into its slot; false when it is there already.
  bool Place(const Key& key) {
    for (std::size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      Key& slot = slots_[i];
      if (slot.high == 0) {
        slot = key;
        return true;
      }
      if (slot.low == key.low && slot.high == key.high) return false;
    }
  }

  void Grow() {
    std::vector<Key> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const Key& key : old) {
      if (key.high != 0) Place(key);
    }
  }

  std::vector<Key> slots_;
  std::size_t count_ = 0;
};

// Appends to `list` each text not yet in it. Short texts are told apart by a ShortTextSet,
// longer ones by a set of strings; the two never hold the same text, as a text's size decides
// where it goes.
class DistinctList {
 public:
  // The texts already in the list count as met.
  explicit DistinctList(std::vector<std::string>& list) : list_(list) {
    for (const std::string& text : list) FirstMet(text);
  }

  // Appends the text when it was not met yet. Laid out where the pass asks, at every counted
  // position: a short text already met, the usual case, costs no call; a new text and a long
  // one go out of line.
  [[gnu::always_inline]] void Add(std::string_view text) {
    if (text.size() > ShortTextSet::kMaxSize) {
      AddLong(text);
    } else if (shortTexts_.Insert(text)) {
      Append(text);
    }
  }

 private:
  [[gnu::noinline]] void AddLong(std::string_view text) {
    if (FirstMet(text)) Append(text);
  }
  [[gnu::noinline]] void Append(std::string_view text) { list_.emplace_back(text); }

  // True when the text is met for the first time.
  bool FirstMet(std::string_view text) {
    if (text.size() <= ShortTextSet::kMaxSize) return shortTexts_.Insert(text);
    return longTexts_.emplace(text).second;
  }

  std::vector<std::string>& list_;
  ShortTextSet shortTexts_;
  std::unordered_set<std::string> longTexts_;
};

}  // namespace zel
