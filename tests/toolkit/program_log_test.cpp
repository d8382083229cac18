/*
 * Tests PRGLOG, which appends a line to a log file in the program's folder, found through the
 * program path given in the system form with backslashes. A line holds the date with a two-digit
 * year, the time and the text, and ends in CR LF. The time comes from a fixed clock each test
 * installs. Clock and program path are process-wide settings, so every test puts them back at the
 * end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dates/date.h"
#include "platform/errors/runtime_error.h"
#include "platform/system/system_info.h"
#include "tests/support/temp_folder.h"
#include "toolkit/program_log.h"

namespace {

using testing_support::TempFolder;

// Builds a LocalTime for the fixed clock from date and time parts.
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
  // Program ZEL.EXE leads to a log named zel.log, created on the first line.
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
  // A log already present in capitals is the one that gets appended to.
  folder.Write("ZEL.LOG", "old line\r\n");
  platform::SetProgramPath(folder.System() + "\\zel");
  platform::SetClock(std::make_unique<platform::FixedClock>(At(2026, 1, 2, 3, 4, 5)));
  kvt::PRGLOG("ENDE");
  EXPECT_EQ(folder.Read("ZEL.LOG"), "old line\r\n02.01.26 03:04:05 ENDE\r\n");
  // On a case-sensitive file system this shows that the existing file was matched without regard
  // to case and no second log was made.
  EXPECT_FALSE(folder.Exists("zel.log"));
  platform::SetClock(nullptr);
  platform::SetProgramPath("");
}

// A log that cannot be created (its folder is missing) or opened (a folder bears its name) gets
// no line: nothing is created in its place and no error is raised.
TEST(ProgramLog, AnUnwritableLogIsSilentlySkipped) {
  TempFolder folder;
  // A folder named zel.log makes opening the log fail in the second case.
  std::filesystem::create_directory(folder.File("zel.log"));
  std::vector<std::string> raised;
  platform::SetRuntimeErrorHandler([&raised](const platform::RuntimeError& e) {
    raised.push_back(e.description);
    return platform::ErrorChoice::kDefault;
  });
  // The missing subfolder makes creating the log fail in the first case.
  platform::SetProgramPath(folder.System() + "\\missing\\zel");
  kvt::PRGLOG("START");
  platform::SetProgramPath(folder.System() + "\\zel");
  kvt::PRGLOG("START");
  platform::SetProgramPath("");
  platform::SetRuntimeErrorHandler({});
  EXPECT_TRUE(raised.empty());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Native())) {
    names.push_back(entry.path().filename().string());
  }
  // Only the blocking folder remains, still empty, so neither failure left a file behind.
  EXPECT_EQ(names, std::vector<std::string>{"zel.log"});
  EXPECT_TRUE(std::filesystem::is_empty(folder.File("zel.log")));
}

}  // namespace
