#include <gtest/gtest.h>

#include "platform/date.h"
#include "platform/system_info.h"
#include "tests/support/temp_folder.h"
#include "toolkit/kvt.h"

namespace {

using testing_support::TempFolder;

platform::LocalTime At(int y, int mo, int d, int h, int mi, int s) {
  platform::LocalTime t;
  t.date = *platform::Date::FromYmd(y, mo, d);
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

TEST(ProgramLog, CreatesTheLogThenAppendsOneLinePerEvent) {
  TempFolder folder;
  platform::SetProgramPath(folder.System() + "\\ZEL.EXE");
  platform::SetClock(std::make_unique<platform::FixedClock>(At(2004, 8, 13, 9, 1, 49)));
  kvt::PRGLOG("START");
  EXPECT_EQ(folder.Read("zel.log"), "13.08.04 09:01:49 START\r\n");
  platform::SetClock(std::make_unique<platform::FixedClock>(At(2004, 8, 13, 17, 0, 5)));
  kvt::PRGLOG("EXPORT 01.08.04 - 31.08.04");
  EXPECT_EQ(folder.Read("zel.log"),
            "13.08.04 09:01:49 START\r\n13.08.04 17:00:05 EXPORT 01.08.04 - 31.08.04\r\n");
  platform::SetClock(nullptr);
  platform::SetProgramPath("");
}

TEST(ProgramLog, AnExistingLogOfAnotherCaseIsAppendedTo) {
  TempFolder folder;
  folder.Write("ZEL.LOG", "old line\r\n");
  platform::SetProgramPath(folder.System() + "\\zel");
  platform::SetClock(std::make_unique<platform::FixedClock>(At(2026, 1, 2, 3, 4, 5)));
  kvt::PRGLOG("ENDE");
  EXPECT_EQ(folder.Read("ZEL.LOG"), "old line\r\n02.01.26 03:04:05 ENDE\r\n");
  EXPECT_FALSE(folder.Exists("zel.log"));
  platform::SetClock(nullptr);
  platform::SetProgramPath("");
}

TEST(ProgramLog, AnUnwritableLogIsSilentlySkipped) {
  platform::SetProgramPath("\\nonexistent-folder-zel\\sub\\zel");
  kvt::PRGLOG("START");  // must neither crash nor create anything
  platform::SetProgramPath("");
}

}  // namespace
