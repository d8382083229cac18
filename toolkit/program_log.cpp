// The program log: one time-stamped line per event, appended; failures are silent.
#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "toolkit/kvt.h"

namespace kvt {

std::string LogLine(std::string_view text) {
  const platform::LocalTime now = platform::Now();
  return now.date.ToText() + " " + platform::TimeText(now) + " " + std::string(text);
}

void AppendToProgramLog(std::string_view line) {
  const std::string name = ProgramFileWithExtension("LOG");
  platform::File log;
  const bool open = platform::FileExists(name, platform::PathBase::kCurrentFolder)
                        ? log.Open(name, platform::OpenMode::kReadWrite)
                        : log.Open(name, platform::OpenMode::kCreate);
  if (!open) return;
  if (log.SeekEnd() < 0) return;
  log.Write(std::string(line) + "\r\n");
}

void PRGLOG(std::string_view text) { AppendToProgramLog(LogLine(text)); }

}  // namespace kvt
