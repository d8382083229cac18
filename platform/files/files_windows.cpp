// Windows files: system paths are native paths and the file system is case-blind itself, so a
// name needs no search; only names of files and folders that do not exist yet are lower-cased.
// An existing file that is opened needs not even that: its name goes to the system as it is
// (the pass opens two indexes for every "#T" position), and a name with a part that does not
// exist fails there as it would have lower-cased.
// The system's texts are code page 850, so the file functions of the process are switched to
// the OEM code page (850 on the installations the system serves, and 437, which places the
// umlauts alike, elsewhere): names from GetModuleFileNameA, GetCurrentDirectoryA and the like
// then come in the system's own bytes, and names with umlauts reach the right files.
// Files are opened with CreateFileA sharing reads and writes with every other program, and the
// Win32 handle is kept as a C runtime descriptor so that File stays one int wide.
//
// Byte-range locks are LockFileEx locks. They differ from the POSIX ones in three ways that the
// table engine must not see: a range is unlocked only by exactly the range that locked it, a
// handle that locks a range it already holds stacks a second lock (or, for an exclusive one,
// fails), and a changed mode needs an unlock first. So each open file keeps the ranges it holds
// and Lock/Unlock translate the POSIX meaning (relock replaces, unlock of a wider range frees all
// inside it, unlock of nothing succeeds).
#include <windows.h>
// <windows.h> names its A/W variants by macros that would rename our functions.
#undef DeleteFile
#undef ReplaceFile
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace platform {
namespace {

std::string g_defaultFolder;  // native; empty = current folder
FileSystemCalls g_calls;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& native) {
  ++g_calls.lookups;
  return ::GetFileAttributesA(native.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HANDLE HandleOf(int descriptor) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

struct HeldRange {
  std::uint64_t offset, length;
  bool exclusive;
};

std::mutex g_locksMutex;
std::map<int, std::vector<HeldRange>>& HeldLocks() {
  static std::map<int, std::vector<HeldRange>> held;
  return held;
}

bool LockRange(HANDLE h, std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  ++g_calls.locks;
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0u) | (wait ? 0u : LOCKFILE_FAIL_IMMEDIATELY);
  return ::LockFileEx(h, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                      static_cast<DWORD>(length >> 32), &ov) != 0;
}

bool UnlockRange(HANDLE h, std::uint64_t offset, std::uint64_t length) {
  ++g_calls.locks;
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ::UnlockFileEx(h, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                        static_cast<DWORD>(length >> 32), &ov) != 0;
}

// The current position of the handle; -1 on error.
long long Position(HANDLE h) {
  ++g_calls.positions;
  LARGE_INTEGER zero{}, now{};
  if (!::SetFilePointerEx(h, zero, &now, FILE_CURRENT)) return -1;
  return now.QuadPart;
}

bool MoveTo(HANDLE h, long long position) {
  ++g_calls.positions;
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// Attributes that a rewritten copy of a file takes over; read-only is left out, since the copy
// must stay writable and deletable until it replaces the original.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Before main, so that the program's own path is read in the same code page.
const bool g_oemFileNames = (::SetFileApisToOEM(), true);

}  // namespace

const FileSystemCalls& FileCalls() { return g_calls; }

void SetDefaultFolder(std::string_view systemFolder) {
  g_defaultFolder = systemFolder.empty() ? std::string() : NativePath(systemFolder);
}

namespace {

// The native path; `lowerMissing`: components that do not exist are lower-cased, which takes a
// look at each component in turn.
std::string ToNative(std::string_view systemPath, PathBase base, bool lowerMissing) {
  std::string_view rest = systemPath;
  std::string path;  // the prefix: drive, root, or the default folder
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    path.assign(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  const bool unc = path.empty() && rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1]);
  const bool absolute = !rest.empty() && IsSeparator(rest.front());
  std::vector<std::string> parts;
  std::string part;
  bool hasFolder = false;
  for (char c : rest) {
    if (IsSeparator(c)) {
      hasFolder = true;
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::size_t first = 0;
  if (unc) {
    // \\server\share is the root; it is taken as written.
    path = '\\';
    for (; first < parts.size() && first < 2; ++first) path += "\\" + parts[first];
  } else if (absolute) {
    path += "\\";
  } else if (path.empty() && !hasFolder && base == PathBase::kDefaultFolder &&
             !g_defaultFolder.empty()) {
    path = g_defaultFolder;
  }
  bool missing = false;  // once a component is missing, the rest cannot exist either
  for (std::size_t i = first; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (!path.empty() && path.back() != '\\' && !(path.size() == 2 && path[1] == ':')) {
      path += '\\';
    }
    if (p == "." || p == "..") {
      path += p;
      continue;
    }
    if (lowerMissing && !missing && !Exists(path + p)) missing = true;
    path += missing ? Lower(p) : p;
  }
  if (path.empty()) path = '.';
  return path;
}

}  // namespace

std::string NativePath(std::string_view systemPath, PathBase base) {
  return ToNative(systemPath, base, true);
}

std::string SystemPath(std::string_view nativePath) {
  std::string out(nativePath);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

bool FileExists(std::string_view systemPath, PathBase base) {
  ++g_calls.lookups;
  const DWORD a = ::GetFileAttributesA(NativePath(systemPath, base).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(std::string_view systemPath) {
  ++g_calls.lookups;
  const DWORD a = ::GetFileAttributesA(NativePath(systemPath).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(std::string_view systemPath, PathBase base) {
  ++g_calls.lookups;
  return ::DeleteFileA(NativePath(systemPath, base).c_str()) != 0;
}

bool ReplaceFile(std::string_view fromSystemPath, std::string_view toSystemPath) {
  ++g_calls.lookups;
  return ::MoveFileExA(NativePath(fromSystemPath).c_str(), NativePath(toSystemPath).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MakeFolder(std::string_view systemPath) {
  const std::string native = NativePath(systemPath);
  ++g_calls.lookups;
  if (::CreateDirectoryA(native.c_str(), nullptr)) return true;
  ++g_calls.lookups;
  const DWORD a = ::GetFileAttributesA(native.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ChangeFolder(std::string_view systemPath) {
  ++g_calls.lookups;
  return ::SetCurrentDirectoryA(NativePath(systemPath).c_str()) != 0;
}

std::string CurrentFolder() {
  char buffer[MAX_PATH + 1];
  ++g_calls.lookups;
  const DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return std::string();
  return std::string(buffer, n);
}

std::optional<unsigned> FilePermissions(std::string_view systemPath) {
  ++g_calls.lookups;
  const DWORD a = ::GetFileAttributesA(NativePath(systemPath).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return static_cast<unsigned>(a & kKeptAttributes);
}

std::string LinkedFile(std::string_view systemPath) {
  // The file's own name, as the system gives it for an open handle, is where the links end.
  HANDLE h = ::CreateFileA(NativePath(systemPath).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string(systemPath);
  char buffer[MAX_PATH + 16];
  const DWORD n = ::GetFinalPathNameByHandleA(h, buffer, sizeof buffer,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return std::string(systemPath);
  // The name comes in its long form, "\\?\C:\..." or "\\?\UNC\server\share\...".
  std::string linked(buffer, n);
  if (linked.rfind("\\\\?\\UNC\\", 0) == 0) {
    linked = "\\\\" + linked.substr(8);
  } else if (linked.rfind("\\\\?\\", 0) == 0) {
    linked.erase(0, 4);
  }
  return linked;
}

std::optional<FileTime> FileModified(std::string_view systemPath) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ++g_calls.lookups;
  if (!::GetFileAttributesExA(NativePath(systemPath).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  FILETIME local{};
  SYSTEMTIME t{};
  if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !::FileTimeToSystemTime(&local, &t)) {
    return std::nullopt;
  }
  return FileTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(other.handle_), lastError_(other.lastError_) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    lastError_ = other.lastError_;
    other.handle_ = -1;
  }
  return *this;
}

bool File::Open(std::string_view systemPath, OpenMode mode, PathBase base,
                std::optional<unsigned> permissions) {
  Close();
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead: access = GENERIC_READ; break;
    case OpenMode::kReadWrite: break;
    case OpenMode::kCreate: disposition = CREATE_ALWAYS; break;
    case OpenMode::kCreateNew: disposition = CREATE_NEW; break;
  }
  const DWORD attributes =
      permissions ? (static_cast<DWORD>(*permissions) & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL
                  : FILE_ATTRIBUTE_NORMAL;
  const bool existing = mode == OpenMode::kRead || mode == OpenMode::kReadWrite;
  const std::string native = ToNative(systemPath, base, !existing);
  ++g_calls.opens;
  HANDLE h = ::CreateFileA(native.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    lastError_ = static_cast<int>(::GetLastError());
    return false;
  }
  const int descriptor =
      ::_open_osfhandle(reinterpret_cast<intptr_t>(h), mode == OpenMode::kRead ? _O_RDONLY : 0);
  if (descriptor < 0) {
    lastError_ = static_cast<int>(ERROR_TOO_MANY_OPEN_FILES);
    ::CloseHandle(h);
    return false;
  }
  handle_ = descriptor;
  lastError_ = 0;
  return true;
}

void File::Close() {
  if (handle_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(g_locksMutex);
    auto held = HeldLocks().find(handle_);
    if (held != HeldLocks().end()) {
      for (const HeldRange& r : held->second) UnlockRange(HandleOf(handle_), r.offset, r.length);
      HeldLocks().erase(held);
    }
  }
  ++g_calls.opens;
  ::_close(handle_);  // closes the Win32 handle too
  handle_ = -1;
}

long long File::Read(void* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  HANDLE h = HandleOf(handle_);
  std::size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD got = 0;
    ++g_calls.reads;
    if (!::ReadFile(h, static_cast<char*>(buffer) + done, want, &got, nullptr)) {
      lastError_ = static_cast<int>(::GetLastError());
      return done > 0 ? static_cast<long long>(done) : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<long long>(done);
}

long long File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  HANDLE h = HandleOf(handle_);
  // A positioned read on a synchronous handle moves the position; it is put back afterwards.
  const long long kept = Position(h);
  if (kept < 0 || !MoveTo(h, static_cast<long long>(offset))) {
    lastError_ = static_cast<int>(::GetLastError());
    return -1;
  }
  const long long n = Read(buffer, size);
  MoveTo(h, kept);
  return n;
}

bool File::Write(const void* data, std::size_t size) {
  if (handle_ < 0) return false;
  HANDLE h = HandleOf(handle_);
  std::size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD put = 0;
    ++g_calls.writes;
    if (!::WriteFile(h, static_cast<const char*>(data) + done, want, &put, nullptr) || put == 0) {
      lastError_ = static_cast<int>(::GetLastError());
      return false;
    }
    done += put;
  }
  return true;
}

bool File::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (handle_ < 0) return false;
  HANDLE h = HandleOf(handle_);
  const long long kept = Position(h);
  if (kept < 0 || !MoveTo(h, static_cast<long long>(offset))) {
    lastError_ = static_cast<int>(::GetLastError());
    return false;
  }
  const bool ok = Write(data, size);
  MoveTo(h, kept);
  return ok;
}

long long File::Seek(std::uint64_t offset) {
  if (handle_ < 0) return -1;
  HANDLE h = HandleOf(handle_);
  if (!MoveTo(h, static_cast<long long>(offset))) return -1;
  return Position(h);
}

long long File::SeekEnd() {
  if (handle_ < 0) return -1;
  LARGE_INTEGER zero{}, now{};
  ++g_calls.positions;
  if (!::SetFilePointerEx(HandleOf(handle_), zero, &now, FILE_END)) return -1;
  return now.QuadPart;
}

long long File::Size() {
  if (handle_ < 0) return -1;
  LARGE_INTEGER size{};
  ++g_calls.sizes;
  if (!::GetFileSizeEx(HandleOf(handle_), &size)) {
    lastError_ = static_cast<int>(::GetLastError());
    return -1;
  }
  return size.QuadPart;
}

std::optional<FileStamp> File::Stamp() {
  if (handle_ < 0) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  ++g_calls.sizes;
  if (!::GetFileInformationByHandle(HandleOf(handle_), &info)) {
    lastError_ = static_cast<int>(::GetLastError());
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

bool File::Truncate(std::uint64_t size) {
  if (handle_ < 0) return false;
  HANDLE h = HandleOf(handle_);
  // SetEndOfFile cuts at the position; the caller's position stays where it was.
  const long long kept = Position(h);
  if (kept < 0 || !MoveTo(h, static_cast<long long>(size))) return false;
  ++g_calls.writes;
  const bool ok = ::SetEndOfFile(h) != 0;
  MoveTo(h, kept);
  return ok;
}

bool File::Sync() {
  if (handle_ < 0) return false;
  ++g_calls.writes;
  return ::FlushFileBuffers(HandleOf(handle_)) != 0;
}

// Windows makes the creator the owner of a new file and gives it the rights its folder passes
// on; the system's files keep no owner of their own here.
bool File::TakeOwnerOf(std::string_view) { return handle_ >= 0; }

bool File::Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  if (handle_ < 0) return false;
  HANDLE h = HandleOf(handle_);
  std::unique_lock<std::mutex> guard(g_locksMutex);
  std::vector<HeldRange>& held = HeldLocks()[handle_];
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->offset != offset || it->length != length) continue;
    if (it->exclusive == exclusive) return true;
    // A change of mode: the old lock goes first (Windows cannot convert a lock in place).
    UnlockRange(h, offset, length);
    held.erase(it);
    break;
  }
  guard.unlock();  // a waiting lock must not hold up the other files' bookkeeping
  if (!LockRange(h, offset, length, exclusive, wait)) {
    lastError_ = static_cast<int>(::GetLastError());
    return false;
  }
  guard.lock();
  HeldLocks()[handle_].push_back(HeldRange{offset, length, exclusive});
  return true;
}

bool File::Unlock(std::uint64_t offset, std::uint64_t length) {
  if (handle_ < 0) return false;
  HANDLE h = HandleOf(handle_);
  std::lock_guard<std::mutex> guard(g_locksMutex);
  auto entry = HeldLocks().find(handle_);
  if (entry == HeldLocks().end()) return true;
  bool ok = true;
  // A length of 0 reaches to the end of every file, as with POSIX locks.
  const std::uint64_t end = length == 0 ? UINT64_MAX : offset + length;
  std::vector<HeldRange>& held = entry->second;
  for (auto it = held.begin(); it != held.end();) {
    if (it->offset >= offset && it->offset + it->length <= end) {
      ok = UnlockRange(h, it->offset, it->length) && ok;
      it = held.erase(it);
    } else {
      ++it;
    }
  }
  return ok;
}

std::optional<std::string> ReadWholeFile(std::string_view systemPath, PathBase base) {
  File file;
  if (!file.Open(systemPath, OpenMode::kRead, base)) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    long long n = file.Read(buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

}  // namespace platform
