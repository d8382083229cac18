/*
 * Sorts the errno of a failed open into missing, refused (permission, read-only or busy file) or,
 * for any other number, failed.
 */
#include <cerrno>

#include "platform/tables/dbf_table.h"

namespace platform {

TableOpenStatus ClassifyOpenError(int osError) {
  switch (osError) {
    case ENOENT:
    case ENOTDIR:
      return TableOpenStatus::kMissing;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return TableOpenStatus::kRefused;
    default:
      return TableOpenStatus::kFailed;
  }
}

}  // namespace platform
