#include "platform/tables/ntx_seek_memo.h"

#include <algorithm>

namespace platform {
namespace {

// Memory for noted entries: the work table's keys of a large export fit, and a memo of long
// keys notes fewer of them instead of growing.
constexpr std::size_t kMostEntryBytes = std::size_t{2} << 20;
constexpr int kFirstBits = 10;

}  // namespace

void NtxSeekMemo::Reset(std::size_t keySize) {
  keySize_ = keySize;
  entryBytes_ = keySize + 4;
  most_ = std::min<std::size_t>(kMostEntryBytes / entryBytes_, kNumberMask - 1);
  blocks_.clear();
  places_.assign(2, 0);
  places_.shrink_to_fit();
  count_ = 0;
  bits_ = 1;
}

void NtxSeekMemo::Clear() {
  if (count_ == 0) return;
  std::fill(places_.begin(), places_.end(), 0u);
  count_ = 0;  // the blocks stay, for the entries noted from now on
}

void NtxSeekMemo::Place(std::uint64_t hash, std::uint32_t number) {
  const std::size_t mask = places_.size() - 1;
  std::size_t i = Home(hash);
  while (places_[i] != 0) i = (i + 1) & mask;
  places_[i] = TagOf(hash) | number;
}

void NtxSeekMemo::Add(const unsigned char* key, std::uint32_t record) {
  if (count_ >= most_) return;
  if (2 * (count_ + 1) > places_.size()) Grow();
  const std::size_t n = count_;
  const std::size_t perBlock = std::size_t{1} << kEntriesPerBlockBits;
  if (n / perBlock == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(perBlock * entryBytes_));
  unsigned char* entry = const_cast<unsigned char*>(EntryAt(static_cast<std::uint32_t>(n + 1)));
  std::memcpy(entry, key, keySize_);
  std::memcpy(entry + keySize_, &record, sizeof record);
  ++count_;
  Place(Hash(key), static_cast<std::uint32_t>(count_));
}

void NtxSeekMemo::Removed(const unsigned char* key, std::uint32_t record) {
  std::uint32_t held = 0;
  if (Find(key, &held) && held == record) Clear();
}

void NtxSeekMemo::Grow() {
  bits_ = std::max(kFirstBits, bits_ + 1);
  places_.assign(std::size_t{1} << bits_, 0);
  for (std::size_t n = 1; n <= count_; ++n) {
    Place(Hash(EntryAt(static_cast<std::uint32_t>(n))), static_cast<std::uint32_t>(n));
  }
}

}  // namespace platform
