// zelmail: runs the export mail dispatch of an installation outside the program, for tests and
// for an installer checking the mail settings.
//
//   zelmail --program <path of the program file> --period dd.mm.yy dd.mm.yy
//
// The settings, the installation defaults and the log are those beside the program file; the
// archive attached is the one of today beside it, as an export of today leaves it (without it,
// the three text files). Prints "SENT" and exits 0 when the mail went, else prints "FAILED" and
// exits 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "mail/sendmail.h"
#include "mail/tsocket.h"
#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"

int main(int argc, char** argv) {
  std::string program;
  std::optional<platform::Date> from, to;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else if (std::strcmp(argv[i], "--period") == 0 && i + 2 < argc) {
      from = platform::Date::FromText(argv[++i]);
      to = platform::Date::FromText(argv[++i]);
    }
  }
  if (program.empty() || !from || !to) {
    std::fprintf(stderr, "usage: zelmail --program <path> --period dd.mm.yy dd.mm.yy\n");
    return 2;
  }
  platform::SetProgramPath(platform::SystemPath(program));
  const std::string archive =
      platform::ProgramFolder() + "\\" + platform::Today().ToStoredText() + ".zip";
  mail::STARTSOCKET();
  const bool sent = mail::SENDMAIL(*from, *to, archive);
  mail::CLEANUPSOCKET();
  std::puts(sent ? "SENT" : "FAILED");
  return sent ? 0 : 1;
}
