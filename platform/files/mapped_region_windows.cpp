// Windows: no mapped views yet; callers read through the file.
#include "platform/files/mapped_region.h"

namespace platform {

MappedRegion::~MappedRegion() = default;

bool MappedRegion::Map(const File& file, std::size_t length) {
  (void)file;
  (void)length;
  Unmap();
  return false;
}

void MappedRegion::Unmap() {
  base_ = nullptr;
  length_ = 0;
  handle_ = -1;
}

bool MappedRegion::CopyOut(std::uint64_t offset, void* buffer, std::size_t size) const {
  (void)offset;
  (void)buffer;
  (void)size;
  return false;
}

}  // namespace platform
