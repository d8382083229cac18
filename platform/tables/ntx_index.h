#pragma once
// One open Clipper NTX index file: a B-tree of 1024-byte pages whose items carry a key, a record
// number and the offset of the page of smaller keys. Keeps a cursor on one entry, a fixed-size
// cache of pages, and the Clipper index lock: every read of pages from the file and every update
// happens under the lock byte at 1,000,000,000, and the cache is dropped whenever the header shows
// that another program changed the index. Knows nothing of tables or of the error box.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/mapped_region.h"
#include "platform/tables/dbf_table.h"
#include "platform/tables/ntx_seek_memo.h"

namespace platform {

inline constexpr int kNtxPageSize = 1024;
inline constexpr int kNtxMaxKeySize = 256;

// Keys with record numbers for a bulk build: `keys` holds count() keys of `keySize` bytes each.
struct NtxBuildEntries {
  int keySize = 0;
  std::string keys;
  std::vector<std::uint32_t> records;
  std::size_t count() const { return records.size(); }
  void Add(std::string_view key, std::uint32_t record);
};

class NtxIndex {
 public:
  enum class Status { kOk, kEnd, kError };

  // Provided, not defaulted: every member has its initializer, and an index made with
  // make_unique, as every attach makes one, then leaves its cursor's level arrays unwritten
  // instead of zeroing the whole object first.
  NtxIndex() {}
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  // Opens the file shared, reads and checks the header under the index lock. kRefused also when
  // the lock is not granted within about a second (another program holds the index).
  TableOpenStatus Open(std::string_view systemPath);

  // Writes a complete index in place of any file of that name: entries sorted by key and then
  // record number, packed bottom-up into a balanced tree whose root is the last page. False with
  // the system's error number on failure.
  static bool Build(std::string_view systemPath, std::string_view keyText, int keyDecimals,
                    NtxBuildEntries& entries, int* osError);

  // The largest number of items a page holds for a key of that size.
  static int MaxItemsFor(int keySize);

  const std::string& KeyText() const { return keyText_; }
  int KeySize() const { return keySize_; }
  int KeyDecimals() const { return keyDecimals_; }
  const std::string& Problem() const { return problem_; }
  int OsError() const { return osError_; }

  // Cursor moves. kOk: the cursor stands on an entry; kEnd: past the last; kError: the file is
  // unreadable or corrupt (Problem() says how).
  Status First();
  // The first entry whose first key.size() bytes are not below `key` (key.size() <= KeySize()).
  Status Seek(std::string_view key);
  Status Next();
  // The entry of exactly this key and record, scanning the run of equal keys.
  Status Locate(std::string_view key, std::uint32_t record);

  bool OnEntry() const { return onEntry_; }
  const std::string& CurrentKey() const { return currentKey_; }
  std::uint32_t CurrentRecord() const { return currentRecord_; }

  // Inserts after every entry of an equal key (where Clipper puts a new duplicate).
  Status Insert(std::string_view key, std::uint32_t record);
  // Removes the entry of this key and record; kEnd when there is none.
  Status Remove(std::string_view key, std::uint32_t record);

 private:
  struct Item {
    std::uint32_t child = 0;
    std::uint32_t record = 0;
    std::string key;
  };
  // A page taken apart for an update.
  struct LogicalPage {
    std::vector<Item> items;
    std::uint32_t rightChild = 0;
  };
  struct CachedPage {
    std::uint32_t offset = 0;
    bool referenced = false;
    // The bytes were found laid out as EncodePage lays a page out; they change only by this
    // engine's writes, and a slot that takes other bytes is handed out by Victim, which clears it.
    bool laidOut = false;
    unsigned char* bytes = nullptr;  // a page's place in one of blocks_
  };
  struct Level {
    std::uint32_t page;
    int slot;  // the current item in the last level; the child taken in the levels above
  };
  // A B-tree of 1024-byte pages over 2^32 records is far less deep; more means the pages loop.
  static constexpr std::size_t kMaxDepth = 32;
  // The levels from the root to the cursor, in place: a seek fills it anew each time. Whoever
  // adds a level has checked that size() is below kMaxDepth.
  class Path {
   public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    void push_back(const Level& level) { levels_[size_++] = level; }
    void pop_back() { --size_; }
    void shrink(std::size_t size) { size_ = size; }
    Level& back() { return levels_[size_ - 1]; }
    const Level* begin() const { return levels_; }
    const Level* end() const { return levels_ + size_; }

   private:
    Level levels_[kMaxDepth];
    std::size_t size_ = 0;
  };
  // The cache's slots by page offset: open addressing with linear probing, kept at most half
  // full, so that a look-up is a multiplication and a probe or two. Offset 0, the header, is
  // never cached and marks a free place.
  class PageMap {
   public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t Find(std::uint32_t offset) const;
    void Put(std::uint32_t offset, std::size_t slot);
    void Erase(std::uint32_t offset);
    void Clear();

   private:
    struct Place {
      std::uint32_t offset = 0;
      std::uint32_t slot = 0;
    };
    std::size_t Home(std::uint32_t offset) const;
    void Grow();
    std::vector<Place> places_;
    std::size_t used_ = 0;
    int bits_ = 0;
  };
  enum class Fetch { kCached, kMayRead };

 public:
  // The pages an index had cached, taken from it when it is closed, for an Open of the same file
  // later (an index attached again and again). They serve that Open only when the file shows no
  // change since the open that began them: the same file, size and time of its last change, and
  // the same header. Otherwise they are dropped and the pages read anew.
  class KeptPages {
   public:
    bool Empty() const { return cache_.empty(); }

   private:
    friend class NtxIndex;
    FileStamp stamp_;
    unsigned char header_[20] = {};
    std::string keyText_;
    int keyDecimals_ = 0;
    PageMap cacheIndex_;
    std::vector<CachedPage> cache_;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t hand_ = 0;
  };
  // As Open above, with the pages kept from an earlier open of the file.
  TableOpenStatus Open(std::string_view systemPath, KeptPages kept);
  // Moves the cached pages out, for an index about to be closed; empty when they cannot be
  // told valid later (the file's stamp was not taken at the open).
  KeptPages TakePages();

 private:
  void SwapPages(KeptPages& kept);  // the cached pages, with those kept
  bool ReadHeader(bool initial);
  bool Begin(bool exclusive);
  bool LockFailed();
  bool ReadHeaderStart(unsigned char* h, std::size_t size);  // through the file, where no view serves
  bool TakeChangedHeader(const unsigned char* h);  // Begin's part for a header another program changed
  void NoteHeader();  // after any change of the fields Begin compares with the header
  void End();
  void DropCache();
  const unsigned char* Page(std::uint32_t offset, Fetch fetch, bool* needLock) {
    return Page(offset, fetch, needLock, &lastSlot_);
  }
  // The page at `offset` when cache slot `slot` holds it, else null.
  const unsigned char* CachedAt(std::uint32_t offset, std::size_t slot);
  // As above, looking first at the cache slot `hint` names, and naming there the page's slot.
  const unsigned char* Page(std::uint32_t offset, Fetch fetch, bool* needLock, std::size_t* hint);
  const unsigned char* ReadPage(std::uint32_t offset, Fetch fetch, bool* needLock);
  std::size_t Victim();
  bool CheckPage(const unsigned char* page, std::uint32_t offset);
  int Count(const unsigned char* page) const;
  const unsigned char* ItemAt(const unsigned char* page, int slot) const;
  std::uint32_t ChildOf(const unsigned char* page, int slot) const;
  bool ValidChild(std::uint32_t child);
  Status SetCurrentFromPath(bool mayRead, bool* needLock);
  Status SetCurrent(const unsigned char* page);  // the entry at the last level of the path, on `page`
  Status SetCurrentEntry(const unsigned char* key, std::uint32_t record);
  Status DescendLeftmost(std::uint32_t page, bool mayRead, bool* needLock);
  Status NormaliseUp(bool mayRead, bool* needLock);
  Status SeekLocked(std::string_view key, bool upperBound);
  void NoteAbsent(std::string_view key);
  // The cursor on the entry the memo names for a whole key, with no path: a step from there
  // finds the entry in the pages first.
  Status SetCurrentFromMemo(std::string_view key, std::uint32_t record);
  Status LocateLocked(std::string_view key, std::uint32_t record);
  Status NextStep(bool mayRead, bool* needLock);
  Status NextAcross();  // Next, for any step but the usual one
  bool NextInLeaf(const unsigned char* page, const Level& top) const;
  std::uint64_t StepBound() const;
  bool Corrupt(const std::string& problem);
  bool Decode(std::uint32_t offset, LogicalPage* page);
  bool Encode(std::uint32_t offset, const LogicalPage& page);
  bool WriteToFile(std::uint32_t offset, const unsigned char* bytes);  // the cache left as it is
  bool WritePage(std::uint32_t offset, const unsigned char* bytes);    // and its cached copy too
  // True when the page is laid out as this engine writes it: items in slot order after the
  // offset table, zeros after the right child.
  bool LaidOutAsWritten(const unsigned char* page, int count) const;
  std::uint32_t AllocatePage();
  // The descent of the last seek of a whole key that no entry has, while no page changed since
  // (structure_ as then; 0: none): an insert of that key, which mostly follows, takes it instead
  // of descending again.
  struct AbsentKey {
    std::uint64_t structure = 0;
    std::size_t depth = 0;
    Level levels[kMaxDepth];
    char key[kNtxMaxKeySize];
  };
  bool Descend(const char* key, Level* path, std::size_t* depth, bool* fresh);
  bool FixUnderflow(std::vector<Level>& path, std::size_t level);
  bool FinishUpdate();

  File file_;
  MappedRegion headerView_;  // the header page, for the look at the update counter under the lock
  int begins_ = 0;
  std::string keyText_;
  int keySize_ = 0;
  int keyDecimals_ = 0;
  int itemSize_ = 0;
  int maxItems_ = 0;
  std::vector<unsigned char> laidOutTable_;  // the offset table EncodePage writes for this shape
  std::uint32_t root_ = 0;
  std::uint32_t freeList_ = 0;
  std::uint16_t counter_ = 0;
  std::uint16_t signature_ = 0;
  // Those fields as the header holds them, the key decimals at 16 left zero (Begin ignores them).
  unsigned char headerSeen_[20] = {};
  std::uint64_t fileSize_ = 0;
  std::optional<FileStamp> openStamp_;  // taken under the lock at the open, with the header
  std::uint64_t fileEnd_ = 0;  // where a new page goes during an update

  PageMap cacheIndex_;
  std::vector<CachedPage> cache_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;  // the cached pages, a few dozen to a block
  std::size_t hand_ = 0;
  std::size_t lastSlot_ = static_cast<std::size_t>(-1);
  std::size_t levelSlots_[kMaxDepth] = {};  // per level of a seek, the slot of the page found there last
  int readAhead_ = 1;
  std::vector<unsigned char> readBuffer_;
  std::uint64_t structure_ = 1;  // changes whenever cached pages may no longer match the cursor
  NtxSeekMemo memo_;  // valid while the cached pages are
  AbsentKey absent_;

  Path path_;
  Path savedPath_;
  std::uint64_t pathStructure_ = 0;
  bool onEntry_ = false;
  std::string currentKey_;
  std::uint32_t currentRecord_ = 0;
  std::uint64_t steps_ = 0;  // entries visited since the last positioning, to stop loops

  bool locked_ = false;
  std::string problem_;
  int osError_ = 0;
};

}  // namespace platform
