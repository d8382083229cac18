// The program log: one time-stamped line per event, appended; failures are silent.
#include "toolkit/program_log.h"

#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "toolkit/settings_file.h"

namespace kvt {

std::string LogLine(std::string_view text) {
  const platform::LocalTime now = platform::Now();
  return now.date.ToText() + " " + platform::TimeText(now) + " " + std::string(text);
}

bool AppendLogLine(std::string_view file, std::string_view line) {
  // Opened for each line and closed again, shared, so that other programs may read the file
  // while the run goes on.
  platform::File log;
  const bool open = platform::FileExists(file, platform::PathBase::kCurrentFolder)
                        ? log.Open(file, platform::OpenMode::kReadWrite)
                        : log.Open(file, platform::OpenMode::kCreate);
  if (!open) return false;
  if (log.SeekEnd() >= 0) log.Write(std::string(line) + "\r\n");
  return true;
}

void PRGLOG(std::string_view text) { AppendLogLine(ProgramFileWithExtension("LOG"), LogLine(text)); }

}  // namespace kvt
