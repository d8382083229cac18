#pragma once
// File access in the system's own terms. The system names files as its native platform does:
// folders separated by "\", an optional drive "X:" in front, names compared without regard to
// ASCII case. Each implementation maps such names to real files; names of files the system
// creates are lower-case on disk.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where a name without a folder is looked for.
enum class PathBase {
  kCurrentFolder,  // ordinary files: the process's current folder
  kDefaultFolder,  // tables, indexes and the existence test: the folder set by SetDefaultFolder
};

// Sets the folder (a system path) in which names without a folder are found when the caller asks
// for PathBase::kDefaultFolder. Until set, that is the current folder.
void SetDefaultFolder(std::string_view systemFolder);

// The native path for a system path. "\" separates folders; a leading drive "X:" is taken as
// the root where the platform has no drives. Each component that exists is found case-blindly
// (an exact match first, else one that differs only in ASCII case); components that do not exist
// yet are lower-cased, so a file created under the returned path has a lower-case name.
std::string NativePath(std::string_view systemPath, PathBase base = PathBase::kCurrentFolder);

// The system form of a native path: separators shown as "\".
std::string SystemPath(std::string_view nativePath);

// True iff a file (not a folder) of that name exists.
bool FileExists(std::string_view systemPath, PathBase base = PathBase::kDefaultFolder);
// True iff a folder of that name exists.
bool FolderExists(std::string_view systemPath);
// Deletes the file; true iff it is gone by this call.
bool DeleteFile(std::string_view systemPath, PathBase base = PathBase::kCurrentFolder);
// Replaces `to` by `from` in one step (an existing `to` is replaced); true on success.
bool ReplaceFile(std::string_view fromSystemPath, std::string_view toSystemPath);
// Creates one folder; true on success or when it already exists.
bool MakeFolder(std::string_view systemPath);
// Makes the folder the current folder; true on success.
bool ChangeFolder(std::string_view systemPath);
// The current folder as a system path.
std::string CurrentFolder();
// The access rights of an existing file in the platform's form, nothing when unknown.
std::optional<unsigned> FilePermissions(std::string_view systemPath);
// The system path of the file itself that `systemPath` names, links followed to their end; the
// path as given when it names nothing. A file that takes the place of the one returned here
// stays the file that every link to it names.
std::string LinkedFile(std::string_view systemPath);
// The file's last modification as local time, nothing when the file is missing.
struct FileTime {
  int year, month, day, hour, minute, second;
};
std::optional<FileTime> FileModified(std::string_view systemPath);

// The system calls this layer has made since the process started, by kind, for the benchmarks.
// A folder listing counts once, though it takes a few calls (open, reads, close).
struct FileSystemCalls {
  long long opens = 0;        // files opened and closed
  long long reads = 0;
  long long writes = 0;       // writes, truncations, syncs
  long long locks = 0;        // byte-range locks taken or released, granted or not
  long long sizes = 0;        // an open file's size or kind asked
  long long lookups = 0;      // names looked up, deleted, renamed; folders made or changed
  long long listings = 0;     // folders listed to match a name case-blindly
  long long positions = 0;    // file positions moved or asked
  long long Total() const { return opens + reads + writes + locks + sizes + lookups + listings + positions; }
};
const FileSystemCalls& FileCalls();

// What tells one state of an open file from another: which file it is, its size and the time of
// its last change, as finely as the platform keeps it. Two equal stamps of files opened under one
// name: the same file, unchanged as far as the platform can tell.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

enum class OpenMode {
  kRead,       // existing file, reading only, shared
  kReadWrite,  // existing file, reading and writing, shared
  kCreate,     // create or truncate, reading and writing
  kCreateNew,  // create only when the name is free, reading and writing
};

class MappedRegion;

// An open file. Not copyable; closes on destruction. Every operation on a closed file fails.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Opens the file; true on success. On failure LastError() holds the system's error number.
  // `permissions` applies to a file that the call creates (nothing: the platform's default).
  bool Open(std::string_view systemPath, OpenMode mode, PathBase base = PathBase::kCurrentFolder,
            std::optional<unsigned> permissions = std::nullopt);
  bool IsOpen() const { return handle_ >= 0; }
  void Close();
  int LastError() const { return lastError_; }

  // Reads up to `size` bytes at the current position; the count read, 0 at the end, -1 on error.
  long long Read(void* buffer, std::size_t size);
  // Reads up to `size` bytes at `offset` without moving the position; as Read.
  long long ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
  // Writes all bytes at the current position; true iff all were written.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view data) { return Write(data.data(), data.size()); }
  // Writes all bytes at `offset` without moving the position.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  // Moves the position; SeekEnd to the end. The new position, or -1 on error.
  long long Seek(std::uint64_t offset);
  long long SeekEnd();
  // The file's size in bytes, -1 on error.
  long long Size();
  // The file's stamp (its size among it) in one query; nothing on error.
  std::optional<FileStamp> Stamp();
  bool Truncate(std::uint64_t size);
  // Pushes written data to the device.
  bool Sync();
  // Gives the file the owner and group of the file `modelSystemPath` (a file made to take its
  // place); true iff it has them now. Where the system refuses the change, false and the file
  // keeps its own. Where the platform keeps no owner of its own for a file, true.
  bool TakeOwnerOf(std::string_view modelSystemPath);

  // Byte-range locks as other programs on the same files see them. Lock waits for the range when
  // `wait` is true, else fails at once when another holder has it; true iff the lock is held.
  bool Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait);
  bool Unlock(std::uint64_t offset, std::uint64_t length);

 private:
  friend class MappedRegion;  // maps the open file (platform/mapped_region.h)
  int handle_ = -1;
  int lastError_ = 0;
};

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(std::string_view systemPath,
                                         PathBase base = PathBase::kCurrentFolder);

}  // namespace platform
