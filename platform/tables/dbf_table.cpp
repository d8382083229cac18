/*
 * Reads and writes dBASE III table files. Open reads the header whole, ParseHeader checks it and
 * builds the field list, and then maps either the whole file (small tables) or only its header.
 * Reads are served by that view while the record lies within the records last seen present;
 * otherwise they go through eight blocks replaced least-recently-used, which WriteRecord patches
 * in place. AppendBlank works under the append lock byte at kDbfLockBase: it takes the new
 * record's lock byte, writes the blank record, then the header date and count. RecordCount rereads
 * the header count and bounds it by the file's size.
 */
#include "platform/tables/dbf_table.h"
#include "platform/text/little_endian.h"

#include <algorithm>
#include <cstring>

#include "platform/dates/date.h"
#include "platform/text/text.h"

namespace platform {
namespace {


// Bytes 1-3: the update date, year counted from 1900 as dBASE III writers do. Every append
// writes it, mostly for the same day as the one before: the bytes of the last day are kept.
void PutHeaderDate(unsigned char* p) {
  static Date lastDay;
  static unsigned char lastBytes[3] = {2000 - 1900, 1, 1};  // the empty date's
  const Date today = Today();
  // The three bytes are computed again only when Today() differs from the day last seen; an empty
  // date falls back to 2000-01-01, the same bytes the buffer starts with.
  if (today != lastDay) {
    const int year = today.IsEmpty() ? 2000 : today.Year();
    // The year byte counts from 1900 and is clamped to 0..255: 2024 gives 124, and a year before
    // 1900 gives 0.
    lastBytes[0] = static_cast<unsigned char>(std::clamp(year - 1900, 0, 255));
    lastBytes[1] = static_cast<unsigned char>(today.IsEmpty() ? 1 : today.Month());
    lastBytes[2] = static_cast<unsigned char>(today.IsEmpty() ? 1 : today.Day());
    lastDay = today;
  }
  std::memcpy(p, lastBytes, 3);
}

}  // namespace

// Checks run in this order: size, version byte, header and record lengths, then each 32-byte
// descriptor from offset 32 up to the 0x0D mark. Field offsets start at 1, after the deletion
// flag, and their sum must equal the record length.
bool DbfTable::ParseHeader(std::string_view bytes, std::uint64_t fileSize, std::vector<DbfField>* fields,
                           std::uint32_t* headerLength, std::uint32_t* recordLength, std::string* problem) {
  fields->clear();
  if (bytes.size() < 32) {
    *problem = "file shorter than a table header";
    return false;
  }
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  // 0x03 plain, 0x83 with a memo file; dBASE IV and FoxPro variants keep the low bits.
  if ((h[0] & 0x07) != 0x03) {
    *problem = "not a dBASE III table";
    return false;
  }
  const std::uint32_t hl = U16(h + 8);
  const std::uint32_t rl = U16(h + 10);
  // The minimum of 65 is the 32-byte file header, one 32-byte descriptor and the terminator byte;
  // the header must also lie within both the file and the bytes read.
  if (hl < 32 + 32 + 1 || hl > fileSize || hl > bytes.size()) {
    *problem = "header length out of range";
    return false;
  }
  // A record needs at least the deletion flag and one byte of field data.
  if (rl < 2) {
    *problem = "record length out of range";
    return false;
  }
  std::uint32_t offset = 1;
  bool terminated = false;
  for (std::uint32_t at = 32; at < hl; at += 32) {
    if (h[at] == 0x0D) {
      terminated = true;
      break;
    }
    // A descriptor cut short by the header's end stops the loop unterminated, which the check
    // after the loop rejects.
    if (at + 32 > hl) break;
    const unsigned char* d = h + at;
    DbfField f;
    std::size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    // The name stops at a NUL within 11 bytes, but only its first 10 are kept.
    f.name = Upper(std::string_view(reinterpret_cast<const char*>(d), std::min<std::size_t>(len, 10)));
    f.type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    switch (f.type) {
      // Example: width byte 44 with decimals byte 1 gives a width of 300.
      case 'C':
        // Clipper keeps the high byte of a wide text field's width in the decimals byte.
        f.width += 256 * f.decimals;
        f.decimals = 0;
        break;
      case 'N':
      case 'F':
        // Width at most 20, and with decimals at least decimals + 2 wide: width 5 with 3 decimals
        // passes, with 4 it fails.
        if (f.width > 20 || (f.decimals > 0 && f.decimals + 2 > f.width)) {
          *problem = "numeric field " + f.name + " has an impossible width";
          return false;
        }
        break;
      case 'D':
      case 'L':
      case 'M':
        f.decimals = 0;
        break;
      default:
        *problem = "field " + f.name + " has an unknown type";
        return false;
    }
    // Rejects a width of zero, such as a C field whose two bytes are both 0, and a name whose
    // first byte is NUL.
    if (f.width <= 0 || f.name.empty()) {
      *problem = "field descriptor " + std::to_string(fields->size() + 1) + " is invalid";
      return false;
    }
    f.offset = static_cast<int>(offset);
    f.fitsNumberForm = Decimal::FitsFieldForm(static_cast<std::size_t>(f.width), f.decimals);
    offset += static_cast<std::uint32_t>(f.width);
    fields->push_back(std::move(f));
  }
  if (!terminated || fields->empty()) {
    *problem = "field list not terminated within the header";
    return false;
  }
  // Example: fields of widths 10 and 8 need a record length of 19.
  if (offset != rl) {
    *problem = "record length does not match its fields";
    return false;
  }
  *headerLength = hl;
  *recordLength = rl;
  return true;
}

TableOpenStatus DbfTable::Open(std::string_view systemPath) {
  problem_.clear();
  // Every open starts with eight unused blocks and no cache contents from an earlier file.
  blocks_.assign(kBlocks, Block{});
  blocksFilled_ = false;
  if (!file_.Open(systemPath, OpenMode::kReadWrite, PathBase::kDefaultFolder)) {
    osError_ = file_.LastError();
    return ClassifyOpenError(osError_);
  }
  const long long size = file_.Size();
  if (size < 0) {
    osError_ = file_.LastError();
    return TableOpenStatus::kFailed;
  }
  // The header is at most 65535 bytes; read it whole.
  std::string header(static_cast<std::size_t>(std::min<long long>(size, 65535)), '\0');
  if (file_.ReadAt(0, header.data(), header.size()) != static_cast<long long>(header.size())) {
    osError_ = file_.LastError();
    problem_ = "header cannot be read";
    file_.Close();
    return TableOpenStatus::kCorrupt;
  }
  if (!ParseHeader(header, static_cast<std::uint64_t>(size), &fields_, &headerLength_, &recordLength_,
                   &problem_)) {
    file_.Close();
    return TableOpenStatus::kCorrupt;
  }
  sizeBound_ = RecordsFromSize(size);
  // A larger table still has its header in view: the record count is read at every record of a
  // walk that shows it, and reading it through the view costs no system call.
  if (size <= kViewLimit) {
    view_.Map(file_, kViewBytes);
  } else {
    headerView_.Map(file_, headerLength_);
  }
  // The header's count at offset 4 is capped by the whole records present, so a header ahead of
  // its data never admits a read past the end.
  knownCount_ = std::min<long>(static_cast<long>(U32(reinterpret_cast<const unsigned char*>(header.data()) + 4)),
                               sizeBound_);
  return TableOpenStatus::kOpened;
}

bool DbfTable::Create(std::string_view systemPath, const std::vector<FieldSpec>& fields, int* osError) {
  *osError = 0;
  // 32 bytes of file header, 32 per field and 2 terminator bytes: three fields give 130. The
  // buffer has one more byte for the 0x1A end mark at index hl.
  const std::uint32_t hl = static_cast<std::uint32_t>(32 + 32 * fields.size() + 2);
  std::string bytes(hl + 1, '\0');
  auto* h = reinterpret_cast<unsigned char*>(bytes.data());
  h[0] = 0x03;
  PutHeaderDate(h + 1);
  PutU32(h + 4, 0);
  PutU16(h + 8, hl);
  std::uint32_t rl = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = h + 32 + 32 * i;
    // The zero-filled buffer pads the name with NULs, which is where ParseHeader's name scan
    // stops.
    const std::string name = Upper(fields[i].name).substr(0, 10);
    std::memcpy(d, name.data(), name.size());
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].width & 0xFF);
    // A C field's width is split, low byte at 16 and high byte at 17, the same split that
    // ParseHeader reassembles.
    d[17] = static_cast<unsigned char>(fields[i].type == 'C' ? (fields[i].width >> 8) & 0xFF
                                                             : fields[i].decimals);
    rl += static_cast<std::uint32_t>(fields[i].width);
  }
  PutU16(h + 10, rl);
  // Clipper ends the descriptors with 0x0D 0x00.
  h[hl - 2] = 0x0D;
  h[hl - 1] = 0x00;
  h[hl] = 0x1A;
  File file;
  if (!file.Open(systemPath, OpenMode::kCreate, PathBase::kDefaultFolder)) {
    *osError = file.LastError();
    return false;
  }
  if (!file.Write(bytes)) {
    *osError = file.LastError();
    return false;
  }
  return true;
}

int DbfTable::FieldIndex(std::string_view name) const {
  // Stored names are upper case already, so only the wanted name is trimmed and upper-cased.
  const std::string wanted = Upper(Trim(name));
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == wanted) return static_cast<int>(i);
  }
  return -1;
}

long DbfTable::RecordsFromSize(long long size) const {
  // Example: header 130, record 19, size 226 gives (226 - 130) / 19 = 5; the one-byte end mark is
  // dropped by the division.
  if (recordLength_ == 0 || size <= static_cast<long long>(headerLength_)) return 0;
  return static_cast<long>((size - headerLength_) / recordLength_);
}

long DbfTable::RecordCount() {
  unsigned char count[4];
  const MappedRegion& countView = view_.IsMapped() ? view_ : headerView_;
  // The count comes from the mapped view or else from a file read; when both fail, the count last
  // learnt is returned.
  if (!countView.CopyOut(4, count, 4) && file_.ReadAt(4, count, 4) != 4) return knownCount_;
  long header = static_cast<long>(U32(count));
  // The size is looked at again only when the header claims more records than were last seen
  // present.
  if (header > sizeBound_) {
    const long long size = file_.Size();
    if (size >= 0) sizeBound_ = RecordsFromSize(size);
  }
  knownCount_ = std::min(header, sizeBound_);
  return knownCount_;
}

long DbfTable::RecordsPerBlock() const {
  // At least one record per block; a record length of 19 gives 1724 records per 32 KB block.
  return std::max<long>(1, static_cast<long>(kBlockBytes / recordLength_));
}

void DbfTable::DropCache() {
  for (Block& b : blocks_) b.first = 0;
  blocksFilled_ = false;
}

void DbfTable::Forget(long recno) {
  if (!blocksFilled_) return;
  for (Block& b : blocks_) {
    if (b.Holds(recno)) b.first = 0;
  }
}

void DbfTable::ResizeRecord(std::string* record) const { record->resize(recordLength_); }

bool DbfTable::ReadRecordChecked(long recno, std::string* record) {
  if (recno < 1) return false;
  // The cheap comparison with knownCount_ comes first, so RecordCount's read happens only beyond
  // it.
  if (recno > knownCount_ && recno > RecordCount()) return false;
  // Within the records the file was last seen to hold, the view serves them as they are now.
  if (view_.IsMapped() && recno <= sizeBound_) {
    record->resize(recordLength_);
    if (view_.CopyOut(RecordOffset(recno), record->data(), recordLength_)) return true;
  }
  return ReadThroughBlocks(recno, record);
}

bool DbfTable::ReadThroughBlocks(long recno, std::string* record) {
  ++useCounter_;
  // A walk stays in one block for a while: the block of the last read is looked at first.
  Block* hit = lastBlock_ < blocks_.size() && blocks_[lastBlock_].Holds(recno) ? &blocks_[lastBlock_] : nullptr;
  for (std::size_t i = 0; hit == nullptr && i < blocks_.size(); ++i) {
    if (blocks_[i].Holds(recno)) {
      hit = &blocks_[i];
      lastBlock_ = i;
    }
  }
  if (hit != nullptr) {
    ReadFromBlock(*hit, recno, record);
    return true;
  }
  // A walk in record order reads ahead a block at a time; a jump reads just the record, so that
  // seeks in a large table do not drag whole blocks along.
  const bool sequential = recno == lastRead_ + 1;
  const long per = sequential ? RecordsPerBlock() : 1;
  const long first = recno;
  // The block with the smallest lastUse is replaced; blocks never used still have lastUse 0 and
  // are taken first.
  Block* victim = &blocks_[0];
  for (Block& b : blocks_) {
    if (b.lastUse < victim->lastUse) victim = &b;
  }
  // The read is clipped to the known count: with 100 records, record 99 and 1724 per block, two
  // records are read.
  const long wanted = std::min(per, knownCount_ - first + 1);
  const std::size_t bytes = static_cast<std::size_t>(wanted) * recordLength_;
  // The buffer keeps the largest size it has had: only `count` records of it count, and growing
  // it afresh before each read would clear it first.
  if (victim->bytes.size() < bytes) victim->bytes.resize(bytes);
  const long long got =
      file_.ReadAt(headerLength_ + static_cast<std::uint64_t>(first - 1) * recordLength_, victim->bytes.data(),
                   bytes);
  if (got < 0) {
    victim->first = 0;
    return false;
  }
  victim->first = first;
  // Only whole records read count; when a short read misses recno, the block keeps what it got and
  // the read fails.
  victim->count = static_cast<long>(got / recordLength_);
  blocksFilled_ = true;
  victim->lastUse = useCounter_;
  if (recno >= first + victim->count) return false;
  lastRead_ = recno;
  CopyRecord(victim->bytes, static_cast<std::size_t>(recno - first) * recordLength_, record);
  return true;
}

bool DbfTable::WriteRecord(long recno, std::string_view record) {
  // Only a record of exactly the record length is written.
  if (recno < 1 || record.size() != recordLength_) return false;
  if (!file_.WriteAt(headerLength_ + static_cast<std::uint64_t>(recno - 1) * recordLength_, record.data(),
                     record.size())) {
    osError_ = file_.LastError();
    return false;
  }
  // Cached copies of the record are patched so later cached reads see this write; the view shows
  // it without help.
  if (!blocksFilled_) return true;
  for (Block& b : blocks_) {
    if (b.Holds(recno)) {
      b.bytes.replace(static_cast<std::size_t>(recno - b.first) * recordLength_, recordLength_, record);
    }
  }
  return true;
}

long DbfTable::AppendBlank() {
  if (!file_.Lock(kDbfLockBase, 1, true, true)) {
    osError_ = file_.LastError();
    return 0;
  }
  long recno = 0;
  const long long size = file_.Size();
  if (size >= 0) {
    // The new number comes from the file's size, not from the header's count.
    const long count = RecordsFromSize(size);
    const long candidate = count + 1;
    if (file_.Lock(kDbfLockBase + static_cast<std::uint64_t>(candidate), 1, true, true)) {
      // Built once per record length: blanks (the deletion flag included), then the 0x1A end mark.
      if (blankRecord_.size() != recordLength_ + 1) {
        blankRecord_.assign(recordLength_ + 1, ' ');
        blankRecord_.back() = '\x1A';
      }
      if (file_.WriteAt(headerLength_ + static_cast<std::uint64_t>(count) * recordLength_, blankRecord_.data(),
                        blankRecord_.size())) {
        // One write at offset 1 covers the date (bytes 1-3) and the count (bytes 4-7).
        unsigned char head[7];
        PutHeaderDate(head);
        PutU32(head + 3, static_cast<std::uint32_t>(candidate));
        if (file_.WriteAt(1, head, sizeof head)) recno = candidate;
      }
      // Only a failed append releases the record's lock; after a success the new record stays
      // locked.
      if (recno == 0) {
        osError_ = file_.LastError();
        file_.Unlock(kDbfLockBase + static_cast<std::uint64_t>(candidate), 1);
      }
    } else {
      osError_ = file_.LastError();
    }
  } else {
    osError_ = file_.LastError();
  }
  file_.Unlock(kDbfLockBase, 1);
  if (recno != 0) {
    knownCount_ = recno;
    sizeBound_ = std::max(sizeBound_, recno);
  }
  return recno;
}

bool DbfTable::TryLockRecord(long recno) {
  if (recno < 1) return false;
  // Record n's lock byte is kDbfLockBase + n, so it never meets the append lock at kDbfLockBase
  // itself.
  return file_.Lock(kDbfLockBase + static_cast<std::uint64_t>(recno), 1, true, false);
}

void DbfTable::UnlockRecord(long recno) {
  if (recno < 1) return;
  file_.Unlock(kDbfLockBase + static_cast<std::uint64_t>(recno), 1);
}

}  // namespace platform
