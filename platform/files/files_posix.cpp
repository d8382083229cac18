// POSIX files: "\" becomes "/", names are resolved case-blindly component by component, and locks
// are open-file-description locks (F_OFD_SETLK), which conflict with every other program's
// fcntl locks on the same bytes but, unlike classic fcntl locks, belong to the open file and not
// to the process, so closing one table never drops the locks of another handle.
//
// An existing file that is opened again is opened under the name found for it before (the pass
// opens two indexes for every "#T" position; resolving each name anew reads its folders). The
// open itself checks the remembered name: when another program has deleted or renamed the file
// or a folder on its way, the open finds nothing there and the name is resolved afresh. Creating,
// deleting or renaming through this layer, and changing the current or default folder, forget
// every remembered name. A name resolved case-blindly stays with the file found, even when
// another program later adds a file whose name differs from it only in case, which a case-blind
// file system cannot hold.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace platform {
namespace {

std::string g_defaultFolder;  // native, resolved; empty = current folder
FileSystemCalls g_calls;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& native) {
  struct stat st;
  ++g_calls.lookups;
  return ::lstat(native.c_str(), &st) == 0;
}

// Finds `name` in `folder` case-blindly; the name as stored, or nothing.
std::optional<std::string> FindCaseBlind(const std::string& folder, const std::string& name) {
  ++g_calls.listings;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  const std::string wanted = Lower(name);
  while (dirent* entry = ::readdir(dir)) {
    if (Lower(entry->d_name) == wanted) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Native names of existing files that were opened, by their system name and base.
class ResolvedNames {
 public:
  const std::string* Find(std::string_view system, PathBase base) const {
    for (const Entry& e : entries_) {
      if (e.base == base && e.system == system) return &e.native;
    }
    return nullptr;
  }
  void Remember(std::string_view system, PathBase base, const std::string& native) {
    Forget(system, base);
    // A handful of tables and indexes are opened again and again; a run needs no more.
    if (entries_.size() >= kMostNames) entries_.clear();
    entries_.push_back({std::string(system), base, native});
  }
  void Forget(std::string_view system, PathBase base) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->base == base && it->system == system) {
        entries_.erase(it);
        return;
      }
    }
  }
  void Clear() { entries_.clear(); }

 private:
  static constexpr std::size_t kMostNames = 64;
  struct Entry {
    std::string system;
    PathBase base;
    std::string native;
  };
  std::vector<Entry> entries_;
};

ResolvedNames g_resolved;

}  // namespace

const FileSystemCalls& FileCalls() { return g_calls; }

void SetDefaultFolder(std::string_view systemFolder) {
  g_resolved.Clear();
  g_defaultFolder = systemFolder.empty() ? std::string() : NativePath(systemFolder);
}

std::string NativePath(std::string_view systemPath, PathBase base) {
  std::string_view rest = systemPath;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  std::vector<std::string> parts;
  std::string part;
  bool absolute = !rest.empty() && IsSeparator(rest.front());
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

  std::string path;
  if (absolute) {
    path = '/';
  } else if (!hasFolder && base == PathBase::kDefaultFolder && !g_defaultFolder.empty()) {
    path = g_defaultFolder;
  }
  bool missing = false;  // once a component is missing, the rest cannot exist either
  for (const std::string& p : parts) {
    if (p == "." || p == "..") {
      path = path.empty() ? p : Join(path, p);
      continue;
    }
    std::string candidate = Join(path, p);
    if (!missing && !Exists(candidate)) {
      if (auto stored = FindCaseBlind(path, p)) {
        candidate = Join(path, *stored);
      } else {
        missing = true;
      }
    }
    if (missing) candidate = Join(path, Lower(p));
    path = candidate;
  }
  if (path.empty()) path = '.';
  return path;
}

std::string SystemPath(std::string_view nativePath) {
  std::string out(nativePath);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

bool FileExists(std::string_view systemPath, PathBase base) {
  struct stat st;
  ++g_calls.lookups;
  return ::stat(NativePath(systemPath, base).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view systemPath) {
  struct stat st;
  ++g_calls.lookups;
  return ::stat(NativePath(systemPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view systemPath, PathBase base) {
  g_resolved.Clear();
  ++g_calls.lookups;
  return ::unlink(NativePath(systemPath, base).c_str()) == 0;
}

bool ReplaceFile(std::string_view fromSystemPath, std::string_view toSystemPath) {
  g_resolved.Clear();
  ++g_calls.lookups;
  return ::rename(NativePath(fromSystemPath).c_str(), NativePath(toSystemPath).c_str()) == 0;
}

bool MakeFolder(std::string_view systemPath) {
  g_resolved.Clear();
  const std::string native = NativePath(systemPath);
  ++g_calls.lookups;
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  struct stat st;
  ++g_calls.lookups;
  return errno == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ChangeFolder(std::string_view systemPath) {
  g_resolved.Clear();
  ++g_calls.lookups;
  return ::chdir(NativePath(systemPath).c_str()) == 0;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  ++g_calls.lookups;
  if (!::getcwd(buffer, sizeof buffer)) return std::string();
  return SystemPath(buffer);
}

std::optional<unsigned> FilePermissions(std::string_view systemPath) {
  struct stat st;
  ++g_calls.lookups;
  if (::stat(NativePath(systemPath).c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::string LinkedFile(std::string_view systemPath) {
  char* resolved = ::realpath(NativePath(systemPath).c_str(), nullptr);
  if (resolved == nullptr) return std::string(systemPath);
  std::string linked = SystemPath(resolved);
  std::free(resolved);
  return linked;
}

std::optional<FileTime> FileModified(std::string_view systemPath) {
  struct stat st;
  ++g_calls.lookups;
  if (::stat(NativePath(systemPath).c_str(), &st) != 0) return std::nullopt;
  std::tm local{};
  time_t t = st.st_mtime;
  if (!::localtime_r(&t, &local)) return std::nullopt;
  return FileTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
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
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  const mode_t rights = permissions ? static_cast<mode_t>(*permissions) : 0666;
  const bool existing = mode == OpenMode::kRead || mode == OpenMode::kReadWrite;
  if (!existing) g_resolved.Clear();
  // Opened under its remembered name, the file keeps its entry as it is: nothing to copy or
  // remember again.
  bool remembered = false;
  if (const std::string* known = existing ? g_resolved.Find(systemPath, base) : nullptr) {
    ++g_calls.opens;
    handle_ = ::open(known->c_str(), flags, rights);
    remembered = handle_ >= 0;
    if (!remembered) {
      const int error = errno;
      // Nothing there any more under that name: it is looked for again below.
      g_resolved.Forget(systemPath, base);
      if (error != ENOENT && error != ENOTDIR) {
        lastError_ = error;
        return false;
      }
    }
  }
  std::string native;
  if (handle_ < 0) {
    native = NativePath(systemPath, base);
    ++g_calls.opens;
    handle_ = ::open(native.c_str(), flags, rights);
    if (handle_ < 0) {
      lastError_ = errno;
      return false;
    }
  }
  struct stat st;
  ++g_calls.sizes;
  if (::fstat(handle_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ++g_calls.opens;
    ::close(handle_);
    handle_ = -1;
    lastError_ = EISDIR;
    return false;
  }
  if (existing && !remembered) g_resolved.Remember(systemPath, base, native);
  // The umask must not narrow or widen rights that the caller asked for explicitly.
  if (permissions && (mode == OpenMode::kCreate || mode == OpenMode::kCreateNew)) {
    ++g_calls.lookups;
    (void)::fchmod(handle_, static_cast<mode_t>(*permissions));
  }
  lastError_ = 0;
  return true;
}

void File::Close() {
  if (handle_ >= 0) {
    ++g_calls.opens;
    ::close(handle_);
  }
  handle_ = -1;
}

long long File::Read(void* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    ++g_calls.reads;
    ssize_t n = ::read(handle_, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lastError_ = errno;
      return done > 0 ? static_cast<long long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

long long File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    ++g_calls.reads;
    ssize_t n = ::pread(handle_, static_cast<char*>(buffer) + done, size - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lastError_ = errno;
      return done > 0 ? static_cast<long long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool File::Write(const void* data, std::size_t size) {
  if (handle_ < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    ++g_calls.writes;
    ssize_t n = ::write(handle_, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      lastError_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (handle_ < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    ++g_calls.writes;
    ssize_t n = ::pwrite(handle_, static_cast<const char*>(data) + done, size - done,
                         static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      lastError_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

long long File::Seek(std::uint64_t offset) {
  if (handle_ < 0) return -1;
  ++g_calls.positions;
  return ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET);
}

long long File::SeekEnd() {
  if (handle_ < 0) return -1;
  ++g_calls.positions;
  return ::lseek(handle_, 0, SEEK_END);
}

long long File::Size() {
  const std::optional<FileStamp> stamp = Stamp();
  return stamp ? static_cast<long long>(stamp->size) : -1;
}

std::optional<FileStamp> File::Stamp() {
  if (handle_ < 0) return std::nullopt;
  struct stat st;
  ++g_calls.sizes;
  if (::fstat(handle_, &st) != 0) {
    lastError_ = errno;
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.file = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

bool File::Truncate(std::uint64_t size) {
  if (handle_ < 0) return false;
  ++g_calls.writes;
  return ::ftruncate(handle_, static_cast<off_t>(size)) == 0;
}

bool File::Sync() {
  if (handle_ < 0) return false;
  ++g_calls.writes;
  return ::fsync(handle_) == 0;
}

bool File::TakeOwnerOf(std::string_view modelSystemPath) {
  if (handle_ < 0) return false;
  struct stat model, own;
  if (::stat(NativePath(modelSystemPath).c_str(), &model) != 0 || ::fstat(handle_, &own) != 0) {
    lastError_ = errno;
    return false;
  }
  if (own.st_uid == model.st_uid && own.st_gid == model.st_gid) return true;
  // Only the superuser gives a file away; an owner may pass it to a group of its own.
  if (::fchown(handle_, model.st_uid, model.st_gid) != 0) {
    lastError_ = errno;
    return false;
  }
  return true;
}

namespace {

// The lock calls go to the kernel directly. The C library's fcntl takes its variable argument
// apart by command and makes a waiting lock a point where a thread may be cancelled; this program
// runs no threads, and it takes and releases the index lock around every index read, several
// times per row. Where the kernel's call does not take the 64-bit struct flock as it is (32-bit
// systems), the library's call stays.
int SetLock(int handle, bool wait, struct flock* fl) {
#if defined(__linux__) && defined(SYS_fcntl) && defined(__LP64__)
  const long r = ::syscall(SYS_fcntl, handle, wait ? F_OFD_SETLKW : F_OFD_SETLK, fl);
  return static_cast<int>(r);
#else
  return ::fcntl(handle, wait ? F_OFD_SETLKW : F_OFD_SETLK, fl);
#endif
}

// A lock call that did not succeed: made again while a signal interrupted it, else its error
// kept. Out of line, so that the usual call, which succeeds at once, keeps nothing across it.
[[gnu::noinline, gnu::cold]] bool LockAfterFailure(int handle, bool wait, struct flock fl, int* lastError) {
  for (;;) {
    if (errno != EINTR) {
      *lastError = errno;
      return false;
    }
    ++g_calls.locks;
    if (SetLock(handle, wait, &fl) == 0) return true;
  }
}

}  // namespace

bool File::Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  if (handle_ < 0) return false;
  struct flock fl{};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  ++g_calls.locks;
  if (SetLock(handle_, wait, &fl) == 0) return true;
  return LockAfterFailure(handle_, wait, fl, &lastError_);
}

bool File::Unlock(std::uint64_t offset, std::uint64_t length) {
  if (handle_ < 0) return false;
  struct flock fl{};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  ++g_calls.locks;
  return SetLock(handle_, false, &fl) == 0;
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
