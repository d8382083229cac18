// The mail trace: one line per protocol step, appended to the program log's own file so that the
// trace and the log read as one story. The file is opened for each line and closed again, shared,
// so other programs may read it while the exchange runs.
#include "mail/mxprg.h"
#include "platform/files/files.h"
#include "toolkit/kvt.h"

namespace mail {

bool LOGBUCH(std::string_view text) {
  const std::string name = DATNAME(EXENAME()) + ".LOG";
  platform::File trace;
  const bool open = platform::FileExists(name, platform::PathBase::kCurrentFolder)
                        ? trace.Open(name, platform::OpenMode::kReadWrite)
                        : trace.Open(name, platform::OpenMode::kCreate);
  if (!open) return false;
  if (trace.SeekEnd() >= 0) trace.Write(kvt::LogLine(text) + "\r\n");
  return true;
}

}  // namespace mail
