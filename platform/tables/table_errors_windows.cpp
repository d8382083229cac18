// Windows error numbers of a failed table or index open (GetLastError of CreateFileA). A sharing
// or lock violation is another program holding the file, as the merchandise-management system
// does with tables it has open exclusively.
#include <windows.h>

#include "platform/tables/dbf_table.h"

namespace platform {

TableOpenStatus ClassifyOpenError(int osError) {
  switch (static_cast<DWORD>(osError)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return TableOpenStatus::kMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return TableOpenStatus::kRefused;
    default:
      return TableOpenStatus::kFailed;
  }
}

}  // namespace platform
