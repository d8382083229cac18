#pragma once
// One open dBASE III table file: its header and field list, record reads through a small block
// cache, record writes, the shared-mode append and the Clipper record locks. Used by the work
// areas of the table engine; knows nothing of indexes or of the error box.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/mapped_region.h"
#include "platform/tables/table_engine.h"

namespace platform {

// Of 64 bytes, so that a field's place in the list is its index shifted: the engine finds one on
// every field read and write.
struct alignas(64) DbfField {
  std::string name;  // upper case as stored
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record; the deletion flag is byte 0
  // The width and decimals allow the form the numeric writers leave (Decimal::FitsFieldForm), so
  // that a read of the field as a number need not test them again.
  bool fitsNumberForm = false;
};

// Clipper's lock bytes lie this far into the file, beyond any data.
inline constexpr std::uint64_t kDbfLockBase = 1000000000ULL;

enum class TableOpenStatus {
  kOpened,
  kMissing,  // no such file (or folder)
  kRefused,  // access or sharing refused the open
  kCorrupt,  // the file is not a dBASE III table we can read
  kFailed,   // any other system failure
};

// What a failed open of a table or index file means, from the system's error number.
TableOpenStatus ClassifyOpenError(int osError);

class DbfTable {
 public:
  DbfTable() = default;
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // Opens an existing table shared for reading and writing and reads its header. On failure
  // OsError() and Problem() say why.
  TableOpenStatus Open(std::string_view systemPath);
  int OsError() const { return osError_; }
  const std::string& Problem() const { return problem_; }

  // Writes a new empty table (header, 0x0D 0x00 terminator, 0x1A) in place of any file of that
  // name. False on failure with the system's error number in *osError.
  static bool Create(std::string_view systemPath, const std::vector<FieldSpec>& fields, int* osError);

  // Validates a header held in memory (the first bytes of a file of `fileSize` bytes) and fills
  // the field list; false with a reason otherwise. Exposed for the fuzzer.
  static bool ParseHeader(std::string_view bytes, std::uint64_t fileSize, std::vector<DbfField>* fields,
                          std::uint32_t* headerLength, std::uint32_t* recordLength, std::string* problem);

  const std::vector<DbfField>& Fields() const { return fields_; }
  // Index into Fields() of the named field (case-blind), -1 when there is none.
  int FieldIndex(std::string_view name) const;
  std::uint32_t RecordLength() const { return recordLength_; }

  // The record count as the file holds it now: the header's count bounded by the whole records
  // present, so a writer that updates the header before the record never makes us read past
  // the data. Costs one small read.
  long RecordCount();
  // The count last learnt, without reading.
  long KnownRecordCount() const { return knownCount_; }

  // Reads record `recno` (1-based) into *record (RecordLength() bytes). Records come from a
  // cache of recently read blocks, so a walk costs one read per block; DropCache() forgets it,
  // Forget() just the block holding one record. A small table is read through a shared view of
  // the file instead, which always shows the file as it is now and needs no cache. False when
  // the record is beyond the file or the read fails.
  bool ReadRecord(long recno, std::string* record) {
    // Inline for the usual read, a record within the count last learnt of a table read through
    // its view: that count needs no new look, and the view serves it as the file holds it now.
    if (recno >= 1 && recno <= knownCount_ && recno <= sizeBound_ && view_.IsMapped()) {
      FitRecord(record);
      if (view_.CopyOut(RecordOffset(recno), record->data(), recordLength_)) return true;
      return ReadThroughBlocks(recno, record);
    }
    // Inline too, a record within that count of a table read through the block cache that the
    // block of the last read holds (a walk stays in one block for a while): the hit that
    // ReadThroughBlocks looks for first, taken as it takes it.
    if (recno <= knownCount_ && !view_.IsMapped() && lastBlock_ < blocks_.size() &&
        blocks_[lastBlock_].Holds(recno)) {
      ++useCounter_;
      ReadFromBlock(blocks_[lastBlock_], recno, record);
      return true;
    }
    return ReadRecordChecked(recno, record);
  }
  void DropCache();
  void Forget(long recno);

  // Writes the whole record in place. False on failure.
  bool WriteRecord(long recno, std::string_view record);

  // Appends a blank record under the append lock (waiting for it): the new number is taken from
  // the file's size, the record's lock is taken, the blank record and the end mark are written,
  // then the header's count and date. Returns the new record number, 0 on failure.
  long AppendBlank();

  // The record lock of `recno`; TryLock fails at once when another program holds it.
  bool TryLockRecord(long recno);
  void UnlockRecord(long recno);

 private:
  struct Block {
    long first = 0;      // first record number held, 0 = unused
    long count = 0;      // whole records held
    std::uint64_t lastUse = 0;
    std::string bytes;   // the records held at its start; it may be longer
    bool Holds(long recno) const { return first != 0 && recno >= first && recno < first + count; }
  };
  static constexpr std::size_t kBlockBytes = 32 * 1024;
  static constexpr std::size_t kBlocks = 8;
  // Tables up to this size at the open are read through a view of kViewBytes, which leaves
  // room for the appends of a run; larger ones through the block cache.
  static constexpr long long kViewLimit = 8LL * 1024 * 1024;
  static constexpr std::size_t kViewBytes = 16 * 1024 * 1024;

  long RecordsFromSize(long long size) const;
  std::uint64_t RecordOffset(long recno) const {
    return headerLength_ + static_cast<std::uint64_t>(recno - 1) * recordLength_;
  }
  // ReadRecord past its inline case: the count checked, then the view, then the block cache.
  bool ReadRecordChecked(long recno, std::string* record);
  bool ReadThroughBlocks(long recno, std::string* record);
  long RecordsPerBlock() const;

  // Gives *record the record length. A caller's record has it nearly always (it is read into
  // again and again), so a change of its size is made out of line.
  void FitRecord(std::string* record) const {
    if (record->size() != recordLength_) ResizeRecord(record);
  }
  void ResizeRecord(std::string* record) const;
  // Copies one record out of a block into *record, keeping its storage.
  void CopyRecord(const std::string& block, std::size_t at, std::string* record) const {
    FitRecord(record);
    std::memcpy(record->data(), block.data() + at, recordLength_);
  }
  // A read that block `b`, which holds the record, serves (useCounter_ counted for it already).
  void ReadFromBlock(Block& b, long recno, std::string* record) {
    b.lastUse = useCounter_;
    lastRead_ = recno;
    CopyRecord(b.bytes, static_cast<std::size_t>(recno - b.first) * recordLength_, record);
  }

  File file_;
  MappedRegion view_;
  MappedRegion headerView_;  // the header alone, for a table too large for view_
  std::vector<DbfField> fields_;
  std::uint32_t headerLength_ = 0;
  std::uint32_t recordLength_ = 0;
  long knownCount_ = 0;
  long sizeBound_ = 0;  // whole records present at the last size check
  std::vector<Block> blocks_;
  // False while no block holds records since the open or the last DropCache(): a table read
  // through its view never fills one, and its record locks and writes then need not look.
  bool blocksFilled_ = false;
  std::uint64_t useCounter_ = 0;
  long lastRead_ = -1;
  std::size_t lastBlock_ = 0;
  int osError_ = 0;
  std::string problem_;
  std::string blankRecord_;  // what an append writes: a blank record and the end mark
};

}  // namespace platform
