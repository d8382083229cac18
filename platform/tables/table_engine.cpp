#include "platform/tables/table_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/errors/runtime_error.h"
#include "platform/tables/dbf_table.h"
#include "platform/tables/ntx_index.h"
#include "platform/tables/ntx_key_expression.h"
#include "platform/text/decimal_field_form.h"
#include "platform/text/little_endian.h"
#include "platform/text/short_compare.h"
#include "platform/text/short_copy.h"
#include "platform/text/text.h"

namespace platform {
namespace {

// Clipper's codes for the failures the engine reports.
constexpr int kOpenErrorCode = 1001;
constexpr int kCreateErrorCode = 1004;
constexpr int kReadErrorCode = 1010;
constexpr int kWriteErrorCode = 1011;
constexpr int kDataTypeErrorCode = 1020;
constexpr int kDataWidthErrorCode = 1021;
constexpr int kLockRequiredCode = 1022;
constexpr int kAppendLockCode = 1024;
constexpr int kNotIndexedCode = 1201;
constexpr int kAliasMissingCode = 1002;
constexpr int kVariableMissingCode = 1003;
constexpr int kAliasInUseCode = 1011;

struct AreaIndex {
  std::unique_ptr<NtxIndex> ntx;
  KeyExpression expression;
  IndexKeyFunction function;
  IndexKeyType type = IndexKeyType::kCharacter;
  std::string file;
  std::string keyText;  // the header's key text that `expression` was parsed from
  std::string key;  // the last key computed, kept to spare an allocation per key
  bool Maintained() const { return function || expression.Valid(); }
};

// The first eight bytes of an alias, upper-cased, as one number (byte i in bits 8i to 8i + 7,
// zero beyond the end): an alias of at most eight bytes is told by it and its length alone.
constexpr std::size_t kAliasHeadBytes = 8;
std::uint64_t AliasHead(std::string_view alias) {
  std::uint64_t head = 0;
  const std::size_t n = std::min(alias.size(), kAliasHeadBytes);
  for (std::size_t i = 0; i < n; ++i) {
    head |= static_cast<std::uint64_t>(static_cast<unsigned char>(UpperAscii(alias[i]))) << (8 * i);
  }
  return head;
}

// What closed indexes leave for a later attach, by a name; the oldest goes when `kMost` are kept.
template <typename T, std::size_t kMost>
class KeptByName {
 public:
  void Keep(std::string name, T value) {
    if (entries_.size() >= kMost) entries_.erase(entries_.begin());
    entries_.emplace_back(std::move(name), std::move(value));
  }
  // What is kept under that name, taken out; nothing when nothing is.
  std::optional<T> Take(const std::string& name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first != name) continue;
      std::optional<T> value(std::move(it->second));
      entries_.erase(it);
      return value;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, T>> entries_;
};

struct Area {
  int number = 0;
  std::string alias;
  std::uint64_t aliasHead = 0;
  std::string file;
  DbfTable table;
  std::vector<AreaIndex> indexes;
  int order = 0;
  long recno = 0;
  bool eof = true;
  bool found = false;
  std::string record;
  bool dirty = false;
  bool keysPending = false;    // an appended record whose keys are not yet in the indexes
  bool cursorSynced = false;   // the controlling index's cursor stands on the current record
  // The record as it was before the first change of a field that a key reads since the last
  // flush (kept: it is there): the old keys come from it. Changes of other fields leave every key.
  std::string original;
  bool originalKept = false;
  std::vector<char> keyField;  // per field: read by a maintained index's key (all when one is a function)
  int fieldCount = 0;          // the table's, which stays as the open found it
  std::string oldKey;
  std::string seekKey;
  std::vector<long> locks;     // ascending; in practice one record at most
  // Expressions of indexes closed in this area, by the key text they were parsed from (the
  // area's fields stay as the open found them): an index file attached again and again is not
  // parsed anew each time, though the file itself is opened and read every time.
  KeptByName<KeyExpression, 4> parsedKeys;
  // The cached pages of the indexes closed last in this area, by file name: an index attached
  // again finds them, and its open keeps them when the file shows no change since they were read.
  // Two, for a pass that switches between two indexes of one table.
  KeptByName<NtxIndex::KeptPages, 2> keptPages;
  // Every write asks: the lock held, nearly always the only one, is looked at before the rest.
  [[gnu::always_inline]] bool Holds(long r) const {
    return !locks.empty() && (locks.front() == r || std::find(locks.begin() + 1, locks.end(), r) != locks.end());
  }
};

// Aliases as callers spelled them, with the area found for each (the area itself, so that a
// selection takes no look-up by number) while no area was opened or
// closed since (an open or a close forgets them all): the pass selects its tables by alias
// several times per position. An alias has its place among pairs of entries by its bytes, so a
// look-up compares at most two; the one found last is kept first.
struct AliasMemo {
  static constexpr std::size_t kEntries = 16;
  struct Entry {
    std::uint64_t text = 0;  // the bytes as given, as AliasHead packs them (unfolded)
    std::size_t size = 0;    // 0: unused
    Area* area = nullptr;    // null: no area is open under it
  };
  Entry entries[kEntries];
  Entry* PairFor(std::uint64_t text, std::size_t size) {
    const std::uint64_t mixed = (text ^ size) * 0x9E3779B97F4A7C15ULL;
    return &entries[static_cast<std::size_t>(mixed >> 60) & ~std::size_t{1}];
  }
  void Forget() {
    for (Entry& e : entries) e = Entry{};
  }
};

struct Engine {
  std::vector<std::unique_ptr<Area>> areas;  // area n at n - 1; null when not open
  int selected = 0;
  Area* current = nullptr;  // the area open under `selected`, null when none is
  AliasMemo aliases;
  TableEngineCounts counts;
  Area* At(int number) const {
    return number >= 1 && number <= static_cast<int>(areas.size()) ? areas[static_cast<std::size_t>(number - 1)].get()
                                                                    : nullptr;
  }
  void Select(int number) {
    selected = number;
    current = At(number);
  }
  void Select(Area& area) {
    selected = area.number;
    current = &area;
  }
};

// Constant-initialised, so that it is there before any other static object might use it.
constinit Engine g_engine;

Engine& TheEngine() { return g_engine; }

Area* Selected() { return TheEngine().current; }

// Makes `area` the selected one for the life of the object, so that key functions read it.
class SelectedFor {
 public:
  explicit SelectedFor(Area& area) : saved_(TheEngine().selected), savedArea_(TheEngine().current) {
    TheEngine().selected = area.number;
    TheEngine().current = &area;
  }
  ~SelectedFor() {
    TheEngine().selected = saved_;
    TheEngine().current = savedArea_;
  }
  SelectedFor(const SelectedFor&) = delete;
  SelectedFor& operator=(const SelectedFor&) = delete;

 private:
  int saved_;
  Area* savedArea_;
};

// Shows the error box; true when the user chose Retry.
bool Raise(const std::string& subsystem, int code, const std::string& description, const std::string& file,
           const std::string& operation, int osCode, bool canRetry, bool canDefault) {
  RuntimeError error;
  error.subsystem = subsystem;
  error.code = code;
  error.description = description;
  error.filename = file;
  error.operation = operation;
  error.osCode = osCode;
  error.canRetry = canRetry;
  error.canDefault = canDefault;
  return RaiseRuntimeError(error) == ErrorChoice::kRetry && canRetry;
}

std::string BaseName(std::string_view file) {
  std::size_t start = file.find_last_of("\\/:");
  start = start == std::string_view::npos ? 0 : start + 1;
  std::string_view base = file.substr(start);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return Upper(base);
}

// Clipper's default extensions for a name that has none.
std::string WithExtension(std::string_view file, std::string_view extension) {
  // A dot after the last folder or drive separator is the name's own extension; one look from
  // the end finds either first.
  for (std::size_t i = file.size(); i > 0; --i) {
    const char c = file[i - 1];
    if (c == '.') return std::string(file);
    if (c == '\\' || c == '/' || c == ':') break;
  }
  std::string named;
  named.reserve(file.size() + extension.size());
  named.append(file).append(extension);
  return named;
}

void SetBlankRecord(Area& a) { a.record.assign(a.table.RecordLength(), ' '); }

void SetEof(Area& a) {
  a.eof = true;
  a.recno = a.table.KnownRecordCount() + 1;
  SetBlankRecord(a);
}

void Load(Area& a, long recno) {
  if (recno >= 1 && a.table.ReadRecord(recno, &a.record)) {
    a.recno = recno;
    a.eof = false;
  } else {
    SetEof(a);
  }
}

// The key of the area's current record in that index, exactly the key's size. It lives in the
// index's buffer until the next key of that index is computed.
const std::string& KeyOf(Area& a, AreaIndex& index) {
  const std::size_t size = static_cast<std::size_t>(index.ntx->KeySize());
  if (index.function) {
    SelectedFor scope(a);
    index.key = index.function();
  } else if (index.expression.Valid()) {
    index.expression.EvaluateInto(a.record, &index.key);
  } else {
    index.key.clear();
  }
  index.key.resize(size, ' ');
  return index.key;
}

// True when the area's current record has `key` in that index, the key KeyOf computes. An
// expression tells it without computing the key where it can.
bool CarriesKey(Area& a, AreaIndex& index, const std::string& key) {
  if (index.function) return KeyOf(a, index) == key;
  // A maintained expression's size is the header's key size (see DbSetIndex), which KeyOf pads to.
  return index.expression.Gives(a.record, key, &index.key);
}

// Reports an index that cannot be read; true when the operation is to be repeated. The operation's
// name comes as a view and its text is made here, so that the callers' paths, which read the index
// in a loop around this, build no text and keep no room for one.
[[gnu::noinline, gnu::cold]] bool RetryIndexFailure(const AreaIndex& index, std::string_view operation) {
  return Raise("DBFNTX", kReadErrorCode, "Read error", index.file,
               std::string(operation) + (index.ntx->Problem().empty() ? "" : " (" + index.ntx->Problem() + ")"),
               index.ntx->OsError(), true, true);
}

// Writes the area's changed record and updates the index entries of its keys.
// The error box for a record write that failed, and the writes that Retry makes. Out of line,
// so that the flush builds none of its texts and keeps no room for them.
[[gnu::noinline, gnu::cold]] void WriteAfterRetries(Area& a) {
  do {
    if (!Raise("DBFNTX", kWriteErrorCode, "Write error", a.file, "record " + std::to_string(a.recno),
               a.table.OsError(), true, true)) {
      break;
    }
  } while (!a.table.WriteRecord(a.recno, a.record));
}

[[gnu::noinline]] void WriteChanges(Area& a) {
  if (a.eof) {
    a.dirty = a.keysPending = a.originalKept = false;
    return;
  }
  if (!a.table.WriteRecord(a.recno, a.record)) WriteAfterRetries(a);
  // No field that a key reads was written: every index entry stands.
  const std::size_t updated = a.keysPending || a.originalKept ? a.indexes.size() : 0;
  for (std::size_t i = 0; i < updated; ++i) {
    AreaIndex& index = a.indexes[i];
    if (!index.Maintained()) continue;
    const std::uint32_t recno = static_cast<std::uint32_t>(a.recno);
    // A changed record has its entry under the key of the record as it was before the change.
    const bool hadKey = !a.keysPending;
    if (hadKey) {
      // An expression whose fields kept their bytes gives the same key.
      if (!index.function && index.expression.SameKey(a.original, a.record)) continue;
      std::swap(a.record, a.original);
      a.oldKey = KeyOf(a, index);
      std::swap(a.record, a.original);
    }
    const std::string& key = KeyOf(a, index);
    if (hadKey && a.oldKey == key) continue;
    for (;;) {
      NtxIndex::Status s = NtxIndex::Status::kOk;
      if (hadKey) s = index.ntx->Remove(a.oldKey, recno);
      // An entry missing already (another program's doing) is no reason to leave the new one out.
      if (s != NtxIndex::Status::kError) s = index.ntx->Insert(key, recno);
      if (s != NtxIndex::Status::kError || !RetryIndexFailure(index, "index update")) break;
    }
    if (static_cast<int>(i) + 1 == a.order) a.cursorSynced = false;
  }
  a.dirty = false;
  a.keysPending = false;
  a.originalKept = false;
}

// Most operations flush an area that holds no change: that test stays at the caller.
inline void Flush(Area& a) {
  if (a.dirty || a.keysPending) WriteChanges(a);
}

void ReleaseLocks(Area& a) {
  for (long r : a.locks) a.table.UnlockRecord(r);
  a.locks.clear();
}

// Notes the fields that the area's maintained indexes read.
void MarkKeyFields(Area& a) {
  a.keyField.assign(a.table.Fields().size(), 0);
  for (const AreaIndex& index : a.indexes) {
    if (index.function) {
      std::fill(a.keyField.begin(), a.keyField.end(), 1);
    } else if (index.expression.Valid()) {
      for (int field : index.expression.ReadFields()) a.keyField[static_cast<std::size_t>(field)] = 1;
    }
  }
}

// Keeps the expression of an index that was parsed from its header's key text for a later
// attach of a file with that text.
void KeepParsedKey(Area& a, AreaIndex& index) {
  if (index.keyText.empty() || !index.expression.Valid()) return;
  a.parsedKeys.Keep(std::move(index.keyText), std::move(index.expression));
  index.keyText.clear();
  index.expression = KeyExpression();
}

// The expression of a header's key text for this area's fields: one kept, else parsed now.
KeyExpression TakeParsedKey(Area& a, const std::string& text) {
  if (std::optional<KeyExpression> kept = a.parsedKeys.Take(text)) return std::move(*kept);
  KeyExpression expression;
  expression.Parse(text, a.table.Fields());
  return expression;
}

// Keeps the pages of an index about to be closed for a later attach of its file (its name goes
// with them: the index is done with).
void KeepPages(Area& a, AreaIndex& index) {
  NtxIndex::KeptPages pages = index.ntx->TakePages();
  if (!pages.Empty()) a.keptPages.Keep(std::move(index.file), std::move(pages));
}

void CloseIndexes(Area& a) {
  for (AreaIndex& index : a.indexes) {
    KeepParsedKey(a, index);
    if (index.ntx) KeepPages(a, index);
  }
  a.indexes.clear();
  a.order = 0;
  a.cursorSynced = false;
  MarkKeyFields(a);
}

// Moves the area to the record the controlling index's cursor stands on, or to end of file.
void FollowCursor(Area& a, NtxIndex::Status s) {
  AreaIndex& index = a.indexes[static_cast<std::size_t>(a.order - 1)];
  if (s == NtxIndex::Status::kOk) {
    Load(a, static_cast<long>(index.ntx->CurrentRecord()));
    a.cursorSynced = !a.eof;
  } else {
    SetEof(a);
    a.cursorSynced = false;
  }
}

void GoTop(Area& a) {
  Flush(a);
  a.table.DropCache();
  a.table.RecordCount();
  if (a.order == 0) {
    Load(a, 1);
    return;
  }
  AreaIndex& index = a.indexes[static_cast<std::size_t>(a.order - 1)];
  NtxIndex::Status s;
  while ((s = index.ntx->First()) == NtxIndex::Status::kError && RetryIndexFailure(index, "go top")) {
  }
  FollowCursor(a, s);
}

// Puts the controlling index's cursor, which stands elsewhere, on the current record (after a
// goto, an append or a change of its key); false when the record has no entry there.
[[gnu::noinline]] bool PlaceCursor(Area& a, AreaIndex& index) {
  if (!index.Maintained()) return false;
  const std::string& key = KeyOf(a, index);
  NtxIndex::Status s;
  while ((s = index.ntx->Locate(key, static_cast<std::uint32_t>(a.recno))) == NtxIndex::Status::kError &&
         RetryIndexFailure(index, "skip")) {
  }
  a.cursorSynced = s == NtxIndex::Status::kOk;
  return a.cursorSynced;
}

// The cursor on the current record. A walk leaves it there, so that test is made inline.
[[gnu::always_inline]] inline bool SyncCursor(Area& a, AreaIndex& index) {
  return a.cursorSynced || PlaceCursor(a, index);
}

// The error box for a seek in an area without a controlling index; true once Retry finds one.
// Out of line, so that the seek's own path builds none of the box's texts and keeps no room for them.
[[gnu::noinline, gnu::cold]] bool IndexedAfterRetries(Area& a) {
  while (a.order == 0) {
    if (!Raise("DBCMD", kNotIndexedCode, "Workarea not indexed", a.file, "seek", 0, true, true)) return false;
  }
  return true;
}

bool SeekKey(Area& a, std::string_view key, bool prefix) {
  Flush(a);
  if (a.order == 0 && !IndexedAfterRetries(a)) {
    SetEof(a);
    a.found = false;
    return false;
  }
  AreaIndex& index = a.indexes[static_cast<std::size_t>(a.order - 1)];
  bool found = false;
  // Another program may change a record between our read of the index and of the record: a hit
  // whose record no longer carries the entry's key is sought again, with the record read afresh.
  // After that the index's answer stands (its expression may be one we evaluate differently).
  for (int attempt = 0; attempt < 3; ++attempt) {
    NtxIndex::Status s;
    while ((s = index.ntx->Seek(key)) == NtxIndex::Status::kError && RetryIndexFailure(index, "seek")) {
    }
    found = false;
    if (s == NtxIndex::Status::kOk) {
      const std::string& hit = index.ntx->CurrentKey();
      found = (prefix ? key.size() <= hit.size() : key.size() == hit.size()) &&
              EqualShort(hit.data(), key.data(), key.size());
    }
    if (!found) break;
    FollowCursor(a, s);
    found = !a.eof;
    if (!found || attempt == 2 || !index.Maintained() || CarriesKey(a, index, index.ntx->CurrentKey())) break;
    a.table.DropCache();
  }
  if (!found) {
    SetEof(a);
    a.cursorSynced = false;
  }
  a.found = found;
  return found;
}

// Reports a field that the selected area does not have, under the name the caller used.
void ReportMissingField(const Area* a, std::string_view name) {
  Raise("BASE", kVariableMissingCode, "Variable does not exist", std::string(name),
        a == nullptr ? "no work area" : a->alias, 0, false, true);
}

[[gnu::noinline, gnu::cold]] void ReportMissingFieldAt(const Area* a, int pos) {
  ReportMissingField(a, std::to_string(pos));
}

// The field for a position, or null after reporting a missing one. The null is returned here, not
// by the report, so that the callers' paths for a missing field stay apart from their work on a
// field, which then needs no stack frame of its own and ends in a jump to what reads or writes it.
[[gnu::always_inline]] inline const DbfField* FieldAt(Area* a, int pos) {
  if (a != nullptr && pos >= 1 && pos <= a->fieldCount) {
    const DbfField* const f = &a->table.Fields()[static_cast<std::size_t>(pos - 1)];
    // The address of an element is never null: said here, the callers' test of it leaves this path.
    if (f == nullptr) __builtin_unreachable();
    return f;
  }
  ReportMissingFieldAt(a, pos);
  return nullptr;
}

// The record always holds the table's record length, which its fields fill.
std::string_view Raw(const Area& a, const DbfField& f) {
  return std::string_view(a.record.data() + f.offset, static_cast<std::size_t>(f.width));
}

// The error box for a write without the record's lock; true once Retry finds the lock held.
[[gnu::noinline, gnu::cold]] bool LockHeldAfterRetries(Area& a) {
  while (!a.Holds(a.recno)) {
    if (!Raise("DBFNTX", kLockRequiredCode, "Lock required", a.file, "record " + std::to_string(a.recno), 0, true,
               true)) {
      return false;
    }
  }
  return true;
}

// Once per flush at most, out of the writers' way.
[[gnu::noinline]] void KeepOriginal(Area& a) {
  a.original.assign(a.record);
  a.originalKept = true;
}

// Checks that the current record may be written to field `f`; false when the write is to be left
// out. Keeps the record as it stands before a key's field first changes.
[[gnu::always_inline]] inline bool BeginWrite(Area& a, const DbfField& f) {
  if (a.eof) return false;
  if (!a.Holds(a.recno) && !LockHeldAfterRetries(a)) return false;
  if (!a.originalKept && !a.keysPending && a.keyField[static_cast<std::size_t>(&f - a.table.Fields().data())] != 0) {
    KeepOriginal(a);
  }
  return true;
}

// Puts the text into the field, cut or blank-padded to its width.
void Store(Area& a, const DbfField& f, std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(f.width);
  const std::size_t n = std::min(text.size(), width);
  char* field = a.record.data() + f.offset;
  // A text may be a view of the record itself; one that overlaps the field moves as memmove moves it.
  const auto from = reinterpret_cast<std::uintptr_t>(text.data()), to = reinterpret_cast<std::uintptr_t>(field);
  if (from + n <= to || to + n <= from) {
    CopyShort(field, text.data(), n);
  } else {
    std::memmove(field, text.data(), n);
  }
  std::fill(field + n, field + width, ' ');
  a.dirty = true;
}

[[gnu::noinline, gnu::cold]] void ReportDataWidth(const Area& a, const DbfField& f) {
  Raise("DBFNTX", kDataWidthErrorCode, "Data width error", a.file, f.name, 0, false, true);
}

bool TypeMismatch(const Area& a, const DbfField& f) {
  return Raise("DBFNTX", kDataTypeErrorCode, "Data type error", a.file, f.name, 0, false, true);
}

int PosOf(std::string_view name) {
  Area* a = Selected();
  return a == nullptr ? 0 : a->table.FieldIndex(name) + 1;
}

}  // namespace

const TableEngineCounts& EngineCounts() { return TheEngine().counts; }

namespace {
// NumericKeyBytes into *key, reusing its storage; false with *key empty when the value does not fit.
bool PutNumericKey(const Decimal& value, int width, int decimals, std::string* key) {
  if (width <= 0) {
    key->clear();
    return false;
  }
  // WriteZeroPadded writes every byte of the key, so a kept key of the width is written over as
  // it stands.
  if (key->size() != static_cast<std::size_t>(width)) key->resize(static_cast<std::size_t>(width));
  bool negative = false;
  if (!value.WriteZeroPadded(key->data(), width, decimals, &negative)) {
    key->clear();
    return false;
  }
  // 92 - d turns each digit of a negative key; the point, byte 46, stays what it is.
  if (negative) {
    for (char& c : *key) c = static_cast<char>(92 - c);
  }
  return true;
}
}  // namespace

std::string NumericKeyBytes(const Decimal& value, int width, int decimals) {
  std::string key;
  PutNumericKey(value, width, decimals, &key);
  return key;
}

// ---- Tables and work areas ---------------------------------------------------------------------

bool DbCreate(std::string_view file, const std::vector<FieldSpec>& fields) {
  const std::string name = WithExtension(file, ".dbf");
  // A field list the format cannot hold is refused before anything is written.
  std::size_t recordLength = 1;
  std::string invalid = fields.empty() || fields.size() > 1024 ? "no fields or too many" : "";
  for (const FieldSpec& f : fields) {
    recordLength += static_cast<std::size_t>(std::max(f.width, 0));
    const bool numeric = f.type == 'N' || f.type == 'F';
    const bool ok = !Trim(f.name).empty() && f.name.size() <= 10 &&
                    (f.type == 'C'   ? f.width >= 1 && f.width <= 255 && f.decimals == 0
                     : numeric       ? f.width >= 1 && f.width <= 19 && f.decimals >= 0 &&
                                     (f.decimals == 0 || f.decimals + 2 <= f.width)
                     : f.type == 'D' ? f.width == 8
                     : f.type == 'L' ? f.width == 1
                                     : false);
    if (!ok && invalid.empty()) invalid = "field " + f.name + " cannot be stored";
  }
  if (invalid.empty() && recordLength > 65535) invalid = "records too long";
  if (!invalid.empty()) {
    Raise("DBFNTX", kCreateErrorCode, "Create error", name, invalid, 0, false, true);
    return false;
  }
  for (;;) {
    int osError = 0;
    if (DbfTable::Create(name, fields, &osError)) return true;
    if (!Raise("DBFNTX", kCreateErrorCode, "Create error", name, "create", osError, true, false)) return false;
  }
}

bool DbUseArea(std::string_view file) {
  Engine& e = TheEngine();
  const std::string name = WithExtension(file, ".dbf");
  const std::string alias = BaseName(name);
  if (DbAreaNumber(alias) != 0) {
    Raise("DBCMD", kAliasInUseCode, "Alias already in use", name, alias, 0, false, true);
    return false;
  }
  auto area = std::make_unique<Area>();
  for (;;) {
    const TableOpenStatus s = area->table.Open(name);
    if (s == TableOpenStatus::kOpened) break;
    if (s == TableOpenStatus::kRefused) return false;
    const std::string why = area->table.Problem().empty() ? "open" : area->table.Problem();
    if (!Raise("DBFNTX", kOpenErrorCode, "Open error", name, why, area->table.OsError(), true, true)) return false;
  }
  int number = 1;
  while (e.At(number) != nullptr) ++number;
  area->number = number;
  area->alias = alias;
  area->aliasHead = AliasHead(alias);
  area->file = name;
  Area& a = *area;
  a.fieldCount = static_cast<int>(a.table.Fields().size());
  MarkKeyFields(a);
  if (number > static_cast<int>(e.areas.size())) e.areas.resize(static_cast<std::size_t>(number));
  e.areas[static_cast<std::size_t>(number - 1)] = std::move(area);
  e.aliases.Forget();
  e.Select(number);
  Load(a, 1);
  return true;
}

namespace {
// The number of the area whose alias is `wanted` upper-cased, 0 when none is.
int AreaNamed(std::string_view wanted) {
  const std::uint64_t head = AliasHead(wanted);
  const bool whole = wanted.size() <= kAliasHeadBytes;
  const std::vector<std::unique_ptr<Area>>& areas = TheEngine().areas;
  for (std::size_t at = 0; at < areas.size(); ++at) {
    const Area* a = areas[at].get();
    if (a == nullptr || a->aliasHead != head || a->alias.size() != wanted.size()) continue;
    if (whole || a->alias == Upper(wanted)) return static_cast<int>(at) + 1;
  }
  return 0;
}
}  // namespace

namespace {
// The bytes of an alias of one to eight bytes packed as AliasHead packs them, unfolded: from four
// bytes on, two overlapping four-byte loads.
[[gnu::always_inline]] inline std::uint64_t PackedAlias(std::string_view alias) {
  const std::size_t n = alias.size();
  const auto* p = reinterpret_cast<const unsigned char*>(alias.data());
  if (n >= 4) return std::uint64_t{U32(p)} | std::uint64_t{U32(p + n - 4)} << (8 * (n - 4));
  std::uint64_t text = 0;
  for (std::size_t i = 0; i < n; ++i) text |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return text;
}

// Trimmed and compared without regard to ASCII case, as the stored alias is upper-cased; the
// look-up comes before most table operations, so it makes no copies.
int AreaSpelled(std::string_view alias) {
  std::size_t from = 0, to = alias.size();
  while (from < to && (alias[from] == ' ' || alias[from] == '\t' || alias[from] == '\r' || alias[from] == '\n')) {
    ++from;
  }
  while (to > from && alias[to - 1] == ' ') --to;
  return AreaNamed(alias.substr(from, to - from));
}

// The look-up past the memo's first entry of the alias's pair: the second entry, else the areas
// themselves; the answer is kept first in the pair.
[[gnu::noinline]] Area* AreaPastMemo(std::string_view alias, AliasMemo::Entry* pair, std::uint64_t text) {
  const std::size_t size = alias.size();
  if (pair == nullptr) return TheEngine().At(AreaSpelled(alias));
  if (pair[1].text == text && pair[1].size == size) {
    std::swap(pair[0], pair[1]);
    return pair[0].area;
  }
  Area* const area = TheEngine().At(AreaSpelled(alias));
  pair[1] = pair[0];
  pair[0] = {text, size, area};
  return area;
}

// Where the memo keeps `alias`: its pair (null for an alias the memo does not hold, empty or
// longer than eight bytes), its packed bytes, and whether the pair's first entry is it.
struct MemoPlace {
  AliasMemo::Entry* pair = nullptr;
  std::uint64_t text = 0;
  bool first = false;
};
[[gnu::always_inline]] inline MemoPlace PlaceInMemo(std::string_view alias) {
  const std::size_t size = alias.size();
  if (size == 0 || size > kAliasHeadBytes) return MemoPlace{};
  MemoPlace place;
  place.text = PackedAlias(alias);
  place.pair = TheEngine().aliases.PairFor(place.text, size);
  place.first = place.pair[0].text == place.text && place.pair[0].size == size;
  return place;
}

// Inline where it is called: the alias found in its pair's first entry, the usual case, costs no call.
// The area open under `alias`, null when none is.
[[gnu::always_inline]] inline Area* AreaOf(std::string_view alias) {
  const MemoPlace place = PlaceInMemo(alias);
  if (place.first) return place.pair[0].area;
  return AreaPastMemo(alias, place.pair, place.text);
}
}  // namespace

int DbAreaNumber(std::string_view alias) {
  const Area* const a = AreaOf(alias);
  return a == nullptr ? 0 : a->number;
}

namespace {
// The error box for an alias not open, and the look-ups that Retry makes.
[[gnu::noinline, gnu::cold]] bool SelectAfterRetries(std::string_view alias) {
  for (;;) {
    if (!Raise("BASE", kAliasMissingCode, "Alias does not exist", std::string(alias), "select", 0, true, false)) {
      return false;
    }
    if (Area* a = AreaOf(alias)) {
      TheEngine().Select(*a);
      return true;
    }
  }
}
}  // namespace

namespace {
// A selection whose alias is not an open area in its pair's first entry. Out of line and reached
// by a jump, so that the usual selection keeps nothing across a call and saves no registers.
// The place comes in registers, its parts apart.
[[gnu::noinline]] bool SelectPastMemo(std::string_view alias, AliasMemo::Entry* pair, std::uint64_t text, bool first) {
  Area* const a = first ? nullptr : AreaPastMemo(alias, pair, text);
  if (a == nullptr) return SelectAfterRetries(alias);
  TheEngine().Select(*a);
  return true;
}
}  // namespace

bool DbSelectArea(std::string_view alias) {
  const MemoPlace place = PlaceInMemo(alias);
  if (place.first && place.pair[0].area != nullptr) {
    TheEngine().Select(*place.pair[0].area);
    return true;
  }
  return SelectPastMemo(alias, place.pair, place.text, place.first);
}

int DbSelectedArea() { return Selected() != nullptr ? TheEngine().selected : 0; }

std::string DbAlias() {
  Area* a = Selected();
  return a == nullptr ? std::string() : a->alias;
}

void DbCloseArea() {
  Area* a = Selected();
  if (a == nullptr) return;
  Flush(*a);
  ReleaseLocks(*a);
  Engine& e = TheEngine();
  e.areas[static_cast<std::size_t>(a->number - 1)].reset();
  e.aliases.Forget();
  e.current = nullptr;
}

void DbCloseAll() {
  Engine& e = TheEngine();
  for (auto& area : e.areas) {
    if (!area) continue;
    SelectedFor scope(*area);
    Flush(*area);
    ReleaseLocks(*area);
  }
  e.areas.clear();
  e.aliases.Forget();
  e.Select(0);
}

// ---- Indexes -----------------------------------------------------------------------------------

bool DbSetIndex(std::string_view file) {
  Area* a = Selected();
  if (a == nullptr) return false;
  Flush(*a);
  CloseIndexes(*a);
  ++TheEngine().counts.indexOpens;
  AreaIndex index;
  index.file = WithExtension(file, ".ntx");
  const std::string& name = index.file;
  index.ntx = std::make_unique<NtxIndex>();
  std::optional<NtxIndex::KeptPages> kept = a->keptPages.Take(name);
  for (bool first = true;; first = false) {
    // The kept pages go to the first open only, moved straight into it.
    const TableOpenStatus s =
        index.ntx->Open(name, first && kept ? std::move(*kept) : NtxIndex::KeptPages());
    if (s == TableOpenStatus::kOpened) break;
    if (s == TableOpenStatus::kRefused) return false;
    const std::string why = index.ntx->Problem().empty() ? "open" : index.ntx->Problem();
    if (!Raise("DBFNTX", kOpenErrorCode, "Open error", name, why, index.ntx->OsError(), true, true)) return false;
  }
  index.expression = TakeParsedKey(*a, index.ntx->KeyText());
  if (index.expression.Valid()) {
    index.type = index.expression.Type();
    index.keyText = index.ntx->KeyText();
    // The header's key size binds; an expression of another length cannot be ours to maintain.
    if (index.expression.Size() != index.ntx->KeySize()) KeepParsedKey(*a, index);
  }
  a->indexes.push_back(std::move(index));
  MarkKeyFields(*a);
  a->order = 1;
  GoTop(*a);
  return true;
}

bool DbCreateIndex(std::string_view file, std::string_view keyText, IndexKeyFunction key) {
  Area* a = Selected();
  if (a == nullptr) return false;
  Flush(*a);
  const std::string name = WithExtension(file, ".ntx");
  ++TheEngine().counts.indexOpens;
  AreaIndex index;
  index.file = name;
  int keySize = 0;
  int keyDecimals = 0;
  if (key) {
    SetEof(*a);
    SelectedFor scope(*a);
    keySize = static_cast<int>(key().size());
    index.function = key;
  } else if (index.expression.Parse(keyText, a->table.Fields())) {
    keySize = index.expression.Size();
    keyDecimals = index.expression.Decimals();
    index.type = index.expression.Type();
  }
  if (keySize < 1 || keySize > kNtxMaxKeySize) {
    Raise("DBFNTX", kCreateErrorCode, "Create error", name, "invalid key " + std::string(keyText), 0, false, true);
    return false;
  }
  NtxBuildEntries entries;
  entries.keySize = keySize;
  const long count = a->table.RecordCount();
  a->table.DropCache();
  for (long r = 1; r <= count; ++r) {
    Load(*a, r);
    if (a->eof) break;
    std::string k;
    if (index.function) {
      SelectedFor scope(*a);
      k = index.function();
    } else {
      k = index.expression.Evaluate(a->record);
    }
    entries.Add(k, static_cast<std::uint32_t>(r));
  }
  for (;;) {
    int osError = 0;
    if (NtxIndex::Build(name, keyText, keyDecimals, entries, &osError)) break;
    if (!Raise("DBFNTX", kCreateErrorCode, "Create error", name, "create index", osError, true, false)) return false;
  }
  entries = NtxBuildEntries();
  CloseIndexes(*a);
  index.ntx = std::make_unique<NtxIndex>();
  for (;;) {
    const TableOpenStatus s = index.ntx->Open(name);
    if (s == TableOpenStatus::kOpened) break;
    if (s == TableOpenStatus::kRefused) return false;
    if (!Raise("DBFNTX", kOpenErrorCode, "Open error", name, index.ntx->Problem(), index.ntx->OsError(), true,
               true)) {
      return false;
    }
  }
  a->indexes.push_back(std::move(index));
  MarkKeyFields(*a);
  a->order = 1;
  GoTop(*a);
  return true;
}

bool DbSetOrder(int order) {
  Area* a = Selected();
  if (a == nullptr || order < 0 || order > static_cast<int>(a->indexes.size())) return false;
  Flush(*a);
  if (a->order != order) a->cursorSynced = false;
  a->order = order;
  return true;
}

std::string IndexKeyText() {
  Area* a = Selected();
  if (a == nullptr || a->order == 0) return std::string();
  return a->indexes[static_cast<std::size_t>(a->order - 1)].ntx->KeyText();
}

// ---- Moving ------------------------------------------------------------------------------------

void DbGoTop() {
  if (Area* a = Selected()) GoTop(*a);
}

void DbGoto(long recno) {
  Area* a = Selected();
  if (a == nullptr) return;
  Flush(*a);
  a->cursorSynced = false;
  Load(*a, recno);
}

bool DbSeek(std::string_view text) {
  Area* a = Selected();
  if (a == nullptr) return false;
  ++TheEngine().counts.seeks;
  if (text.empty()) {
    Flush(*a);
    if (a->order == 0) return SeekKey(*a, std::string_view(), true);
    // Found unless the table is empty: a seek never reports found at end of file.
    GoTop(*a);
    a->found = !a->eof;
    return a->found;
  }
  if (a->order != 0) {
    const std::size_t size = static_cast<std::size_t>(a->indexes[static_cast<std::size_t>(a->order - 1)].ntx->KeySize());
    if (text.size() > size) text = text.substr(0, size);
  }
  // A copy, kept with the area: the text may be a view of a record that the seek moves.
  a->seekKey.assign(text.data(), text.size());
  return SeekKey(*a, a->seekKey, true);
}

bool DbSeek(const Decimal& number) {
  Area* a = Selected();
  if (a == nullptr) return false;
  ++TheEngine().counts.seeks;
  if (a->order == 0) return SeekKey(*a, std::string_view(), false);
  const NtxIndex& ntx = *a->indexes[static_cast<std::size_t>(a->order - 1)].ntx;
  // Kept with the area, as a text seek's key is.
  if (!PutNumericKey(number, ntx.KeySize(), ntx.KeyDecimals(), &a->seekKey)) {
    // Too wide for the key: no key can equal it.
    Flush(*a);
    SetEof(*a);
    a->cursorSynced = false;
    a->found = false;
    return false;
  }
  return SeekKey(*a, a->seekKey, false);
}

bool DbSeek(const Date& date) {
  Area* a = Selected();
  if (a == nullptr) return false;
  ++TheEngine().counts.seeks;
  return SeekKey(*a, date.ToStoredText(), false);
}

bool Found() {
  Area* a = Selected();
  return a != nullptr && a->found;
}

void DbSkip(long count) {
  Area* a = Selected();
  if (a == nullptr) return;
  Flush(*a);
  if (count == 0) {
    if (!a->eof) Load(*a, a->recno);
    return;
  }
  for (long i = 0; i < count && !a->eof; ++i) {
    ++TheEngine().counts.skips;
    if (a->order == 0) {
      Load(*a, a->recno + 1);
      continue;
    }
    AreaIndex& index = a->indexes[static_cast<std::size_t>(a->order - 1)];
    if (!SyncCursor(*a, index)) {
      SetEof(*a);
      break;
    }
    NtxIndex::Status s;
    while ((s = index.ntx->Next()) == NtxIndex::Status::kError && RetryIndexFailure(index, "skip")) {
      SyncCursor(*a, index);
    }
    FollowCursor(*a, s);
  }
}

bool Eof() {
  Area* a = Selected();
  return a == nullptr || a->eof;
}

long RecNo() {
  Area* a = Selected();
  return a == nullptr ? 0 : a->recno;
}

long RecCount() {
  Area* a = Selected();
  return a == nullptr ? 0 : a->table.RecordCount();
}

bool Deleted() {
  Area* a = Selected();
  return a != nullptr && !a->eof && !a->record.empty() && a->record[0] == '*';
}

// ---- Records -----------------------------------------------------------------------------------

namespace {
// The error box for an append that failed, and the appends that Retry makes; the new record's
// number, 0 once the box is left. Out of line, as WriteAfterRetries is.
[[gnu::noinline, gnu::cold]] long AppendAfterRetries(Area& a) {
  long recno = 0;
  do {
    if (!Raise("DBFNTX", kAppendLockCode, "Append lock failed", a.file, "append", a.table.OsError(), true, true)) {
      return 0;
    }
  } while ((recno = a.table.AppendBlank()) == 0);
  return recno;
}
}  // namespace

bool DbAppend() {
  Area* a = Selected();
  if (a == nullptr) return false;
  Flush(*a);
  ReleaseLocks(*a);
  long recno = a->table.AppendBlank();
  if (recno == 0 && (recno = AppendAfterRetries(*a)) == 0) return false;
  ++TheEngine().counts.appends;
  a->locks.push_back(recno);  // the others were released above
  a->recno = recno;
  a->eof = false;
  SetBlankRecord(*a);
  a->keysPending = true;
  a->dirty = false;
  a->cursorSynced = false;
  a->found = false;
  return true;
}

bool DbRLock() {
  Area* a = Selected();
  if (a == nullptr || a->eof) return false;
  Flush(*a);
  const long recno = a->recno;
  const bool held = a->Holds(recno);
  for (long r : a->locks) {
    if (r != recno) a->table.UnlockRecord(r);
  }
  a->locks.clear();
  // From here the area holds this record's lock alone, or none.
  if (held) {
    a->locks.push_back(recno);
    ++TheEngine().counts.recordLocks;
    return true;
  }
  if (!a->table.TryLockRecord(recno)) return false;
  a->locks.push_back(recno);
  ++TheEngine().counts.recordLocks;
  // The record as it stands now that no one else may change it.
  a->table.Forget(recno);
  const bool synced = a->cursorSynced;
  Load(*a, recno);
  a->cursorSynced = synced && !a->eof;
  return !a->eof;
}

void DbUnlock() {
  Area* a = Selected();
  if (a == nullptr) return;
  Flush(*a);
  ReleaseLocks(*a);
}

void DbCommit() {
  if (Area* a = Selected()) Flush(*a);
}

int FieldPos(std::string_view name) { return PosOf(name); }

int FieldCount() {
  Area* a = Selected();
  return a == nullptr ? 0 : static_cast<int>(a->table.Fields().size());
}

FieldSpec FieldInfo(int pos) {
  Area* a = Selected();
  if (a == nullptr || pos < 1 || pos > FieldCount()) return FieldSpec{};
  const DbfField& f = a->table.Fields()[static_cast<std::size_t>(pos - 1)];
  return FieldSpec{f.name, f.type, f.width, f.decimals};
}

std::string FieldGetText(int pos) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  return f == nullptr ? std::string() : std::string(Raw(*a, *f));
}

std::string_view FieldView(int pos) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  return f == nullptr ? std::string_view() : Raw(*a, *f);
}

Decimal FieldGetNumber(int pos) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  if (f == nullptr) return Decimal();
  // Blanks read 0, and so does a field that a writer filled with "*" on overflow.
  if (f->fitsNumberForm) return Decimal::ParseFittingField(Raw(*a, *f), f->decimals);
  return Decimal::ParseField(Raw(*a, *f), f->decimals);
}

Date FieldGetDate(int pos) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  return f == nullptr ? Date() : Date::FromStoredText(Raw(*a, *f));
}

bool FieldGetLogical(int pos) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  if (f == nullptr) return false;
  const char c = Raw(*a, *f)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string FieldGetText(std::string_view name) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return std::string();
  }
  return FieldGetText(pos);
}
Decimal FieldGetNumber(std::string_view name) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return Decimal();
  }
  return FieldGetNumber(pos);
}
Date FieldGetDate(std::string_view name) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return Date();
  }
  return FieldGetDate(pos);
}
bool FieldGetLogical(std::string_view name) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return false;
  }
  return FieldGetLogical(pos);
}

void FieldPut(int pos, std::string_view text) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  if (f == nullptr || !BeginWrite(*a, *f)) return;
  if (f->type != 'C' && f->type != 'M') {
    TypeMismatch(*a, *f);
    return;
  }
  Store(*a, *f, text);
}

void FieldPut(int pos, const Decimal& number) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  if (f == nullptr || !BeginWrite(*a, *f)) return;
  if (f->type != 'N' && f->type != 'F') {
    TypeMismatch(*a, *f);
    return;
  }
  // Written into the record in its place.
  const bool fits = number.WriteFixed(a->record.data() + f->offset, f->width, f->decimals);
  a->dirty = true;
  if (!fits) ReportDataWidth(*a, *f);
}

void FieldPut(int pos, const Date& date) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  if (f == nullptr || !BeginWrite(*a, *f)) return;
  if (f->type != 'D') {
    TypeMismatch(*a, *f);
    return;
  }
  Store(*a, *f, date.ToStoredText());
}

void FieldPutLogical(int pos, bool value) {
  Area* a = Selected();
  const DbfField* f = FieldAt(a, pos);
  if (f == nullptr || !BeginWrite(*a, *f)) return;
  if (f->type != 'L') {
    TypeMismatch(*a, *f);
    return;
  }
  Store(*a, *f, value ? "T" : "F");
}

void FieldPut(std::string_view name, std::string_view text) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return;
  }
  FieldPut(pos, text);
}
void FieldPut(std::string_view name, const Decimal& number) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return;
  }
  FieldPut(pos, number);
}
void FieldPut(std::string_view name, const Date& date) {
  const int pos = PosOf(name);
  if (pos == 0) {
    ReportMissingField(Selected(), name);
    return;
  }
  FieldPut(pos, date);
}

}  // namespace platform
