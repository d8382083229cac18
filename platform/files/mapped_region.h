#pragma once
// A read-only view of the start of an open file, mapped into memory where the platform keeps such
// a view coherent with every other program's writes to the file (a shared mapping on POSIX), so
// that reading a few bytes that another program may have changed costs no system call. Where the
// platform offers no such view, Map fails and the caller reads through the file as before.
//
// The view may reach past the file's end, so that a growing file needs no new mapping: bytes are
// only read where the caller knows the file reaches. A file that another program cut short under
// the view makes the copy fail instead of ending the process.
#include <cstddef>
#include <cstdint>

#include "platform/files/files.h"

namespace platform {

class MappedRegion {
 public:
  MappedRegion() = default;
  ~MappedRegion();
  MappedRegion(const MappedRegion&) = delete;
  MappedRegion& operator=(const MappedRegion&) = delete;

  // Maps the first `length` bytes of the file (which may extend past its end). False when the
  // platform offers no coherent view or the mapping fails; any earlier view is given up first.
  // The file stays open while the view is mapped.
  bool Map(const File& file, std::size_t length);
  void Unmap();
  bool IsMapped() const { return base_ != nullptr; }
  std::size_t Length() const { return length_; }

  // Copies `size` bytes at `offset` into `buffer`. False when the range lies outside the view or
  // the file no longer holds those bytes.
  bool CopyOut(std::uint64_t offset, void* buffer, std::size_t size) const;

 private:
  // A copy that finds the file cut short may have to give the view up.
  mutable const unsigned char* base_ = nullptr;
  mutable std::size_t length_ = 0;
  int handle_ = -1;  // the file's, to map its pages again after such a copy
};

}  // namespace platform
