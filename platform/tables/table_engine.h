#pragma once
// The table engine: dBASE III tables with Clipper NTX indexes, in numbered work areas named by
// an alias (the table file's base name). One engine per process, single-threaded, as the
// merchandise-management system's own runtime has it: the operations act on the selected work
// area, and every failure that the caller cannot settle by a result goes through the runtime
// error box (platform/runtime_error.h) with the texts and choices the system shows.
//
// Tables are always opened shared, for reading and writing, and follow the Clipper lock
// convention: the lock byte of record r lies at 1,000,000,000 + r of the table file, an append
// waits for the byte at 1,000,000,000, and each index read or update waits for the byte at
// 1,000,000,000 of the index file. Deleted records are read, found and counted like all others.
//
// File names are system paths ("\" between folders, case-blind); a name without a folder is
// found in, and created in, the default folder (SetDefaultFolder in platform/files.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dates/date.h"
#include "platform/text/decimal.h"

namespace platform {

// One column of a table. `type` is 'C' (text) or 'N' (number) for tables the engine creates;
// existing tables may also hold 'D' (date, YYYYMMDD) and 'L' (logical) fields.
struct FieldSpec {
  std::string name;  // at most 10 characters; stored upper-cased
  char type = 'C';
  int width = 0;     // C: 1 to 255; N: 1 to 19
  int decimals = 0;  // N only: 0 to width - 2 (0 for a width below 3)
};

// ---- Tables and work areas ---------------------------------------------------------------

// Creates a new, empty dBASE III table with these fields; an existing file of that name is
// replaced. The table is not opened. On failure shows "Create error" (choices "Quit" and
// "Retry"); Retry tries again. A field list the format cannot hold shows "Create error" with
// "Quit" and "Default" and writes nothing. Returns true iff the table was created.
bool DbCreate(std::string_view file, const std::vector<FieldSpec>& fields);

// Opens the table shared for reading and writing in a new work area (the lowest free number),
// selects that area and positions it on record 1 (end of file when the table is empty). The
// alias is the file's base name, compared without regard to ASCII case; no index is attached.
// A missing table or one whose header is unreadable shows "Open error" with the file name and
// the system's error number (choices "Quit", "Retry", "Default"). A table refused by sharing or
// access is left out without a message. Returns true iff the area is open; otherwise the
// previously selected area stays selected.
bool DbUseArea(std::string_view file);

// The number of the work area open under `alias`, 0 when none is.
int DbAreaNumber(std::string_view alias);

// Makes the area open under `alias` the selected one. When none is, shows "Alias does not
// exist" (choices "Quit" and "Retry"; Retry looks again). Returns true iff selected.
bool DbSelectArea(std::string_view alias);

// The selected area's number (0 when none is selected) and its alias (empty when none).
int DbSelectedArea();
std::string DbAlias();

// Writes a pending change of the current record, releases the area's locks and closes the
// selected area with its indexes. Nothing happens when no area is selected.
void DbCloseArea();
// Closes every area (end of run, tests).
void DbCloseAll();

// ---- Indexes -------------------------------------------------------------------------------

// Replaces the selected area's indexes by the one NTX file, which controls the order; the
// area is positioned on the first record in that order. The indexes open before are closed
// first, even when this one fails. A missing or unreadable index shows "Open error" (choices
// "Quit", "Retry", "Default"); one that another program holds (the index lock is not granted
// within a short wait) is left out without a message. Returns true iff the index is attached.
bool DbSetIndex(std::string_view file);

// Computes the key bytes of an index from the current record of its area (FieldGet... of the
// selected area are valid inside). At end of file the fields read blank, which is how the
// engine learns the key's size for an empty table.
using IndexKeyFunction = std::function<std::string()>;

// Creates an NTX index on the selected area from all its records (sorted bulk build; equal keys
// in record-number order), replacing a file of that name, and makes it the area's only and
// controlling index; the area is positioned on the first record in index order. `keyText` is
// the key expression stored in the file. Without `key` the engine evaluates `keyText` itself
// (field names, "+", LOWER(), UPPER(), STR(n[,w[,d]]), DTOS()); a key that is a single numeric
// field is a numeric key (width and decimals of the field), a single date field a date key,
// anything else a character key of the expression's length. With `key` the index is a character
// key of the length `key` gives at end of file. A file that cannot be created shows
// "Create error" (choices "Quit" and "Retry"). Returns true iff the index is attached.
bool DbCreateIndex(std::string_view file, std::string_view keyText, IndexKeyFunction key = {});

// Makes the area's n-th index the controlling order (1 = the first; 0 = record order). The
// record pointer stays where it is. Returns false when there is no such index.
bool DbSetOrder(int order);

// The key expression of the controlling index, empty in record order.
std::string IndexKeyText();

// ---- Moving ----------------------------------------------------------------------------------

// The first record in the controlling order (record order without an index); end of file when
// the table is empty.
void DbGoTop();
// Record `recno` (1-based); end of file when it is beyond the record count.
void DbGoto(long recno);

// Seeks in the controlling index. A text compares byte-wise as unsigned bytes: one longer than
// the key is cut to the key's length; a shorter one finds the first key that begins with it; an
// empty text goes to the top and counts as found (not found in an empty table). A number is put
// into the numeric key form of the index (its width and decimals, rounded half away from zero);
// one too wide for the key is never found. A date seeks its YYYYMMDD form (the empty date as
// blanks). Found: the area stands on the first matching key (in index order) and the result is
// true; else it stands at end of file and the result is false. Without an index shows
// "Workarea not indexed" (choices "Quit", "Retry", "Default"; Default gives not found).
bool DbSeek(std::string_view text);
bool DbSeek(const Decimal& number);
bool DbSeek(const Date& date);
// The result of the last seek of the selected area.
bool Found();

// Moves `count` records forward in the controlling order (count >= 0); end of file past the
// last. A skip of 0 re-reads the current record.
void DbSkip(long count = 1);

// True iff the area stands past the last record (or the table is empty).
bool Eof();
// The current record number; record count + 1 at end of file.
long RecNo();
// The record count, deleted records included, as the table holds it now (another program's
// appends count).
long RecCount();
// True iff the current record is marked deleted.
bool Deleted();

// ---- Records ---------------------------------------------------------------------------------

// Appends a blank record at the end (waiting for the append lock) and makes it current and
// locked; the area's other record locks are released first. Returns true iff appended.
bool DbAppend();
// Locks the current record, releasing the area's other record locks first. Returns true iff
// the lock is held (false when another program holds it or at end of file).
bool DbRLock();
// Writes a pending change and releases every record lock of the selected area.
void DbUnlock();

// The 1-based position of the field named `name` (case-blind) in the selected area, 0 when the
// table has no such field.
int FieldPos(std::string_view name);
// The field count, and one field's definition (1-based; an empty definition when out of range).
int FieldCount();
FieldSpec FieldInfo(int pos);

// Field values of the current record (blank at end of file). Text: the stored bytes, the full
// width, trailing blanks kept. Number: the exact value, 0 for a blank field (and for a field
// filled with "*"). Date: the stored date, the empty date for blanks. Logical: true for T, t, Y,
// y. A name the table does not have shows "Variable does not exist" (choices "Quit", "Default";
// Default gives a blank value). Any field reads as text (its stored bytes).
std::string FieldGetText(std::string_view name);
Decimal FieldGetNumber(std::string_view name);
Date FieldGetDate(std::string_view name);
bool FieldGetLogical(std::string_view name);
std::string FieldGetText(int pos);
// The same bytes as FieldGetText(pos), without a copy; the view lasts until the next operation
// on the engine.
std::string_view FieldView(int pos);
Decimal FieldGetNumber(int pos);
Date FieldGetDate(int pos);
bool FieldGetLogical(int pos);

// Writes a field of the current record; the change reaches the table and its indexes before
// the next seek, skip, move, lock, unlock or close in that area. Text is cut or blank-padded to
// the width. A number is rounded half away from zero to the field's decimals and right-aligned;
// one too wide for the field fills it with "*" and shows "Data width error" (choices "Quit",
// "Default"; Default keeps the "*"). A value of the wrong type for the field shows "Data type
// error" (choices "Quit", "Default"; Default writes nothing). Writing a record that is not
// locked shows "Lock required" (choices "Quit", "Retry", "Default"; Retry checks the lock again,
// Default writes nothing). At end of file nothing is written.
void FieldPut(std::string_view name, std::string_view text);
void FieldPut(std::string_view name, const Decimal& number);
void FieldPut(std::string_view name, const Date& date);
void FieldPut(int pos, std::string_view text);
void FieldPut(int pos, const Decimal& number);
void FieldPut(int pos, const Date& date);
// Logical fields: T or F.
void FieldPutLogical(int pos, bool value);

// Writes a pending change of the selected area to the table and its indexes now.
void DbCommit();

// ---- Key forms ---------------------------------------------------------------------------------

// The numeric key of an NTX index: `value` rounded to `decimals`, its absolute value right-
// aligned in `width` with leading zeros; a negative value has each digit d replaced by the byte
// 92 - d and starts with ",". Empty when the value does not fit the width.
std::string NumericKeyBytes(const Decimal& value, int width, int decimals);

// ---- Counts ------------------------------------------------------------------------------------

// What the engine has been asked to do since the process started, for the benchmarks.
struct TableEngineCounts {
  long long seeks = 0;
  long long skips = 0;        // records moved forward
  long long appends = 0;      // records appended
  long long recordLocks = 0;  // DbRLock calls that hold the lock
  long long indexOpens = 0;   // index files attached or created
};
const TableEngineCounts& EngineCounts();

}  // namespace platform
