// The mail trace: one line per protocol step, appended to the program log's own file so that the
// trace and the log read as one story.
#include "mail/mxprg.h"
#include "toolkit/program_log.h"

namespace mail {

bool LOGBUCH(std::string_view text) {
  return kvt::AppendLogLine(DATNAME(EXENAME()) + ".LOG", kvt::LogLine(text));
}

void Trace(bool traceOn, std::string_view text) {
  if (traceOn) LOGBUCH(text);
}

}  // namespace mail
