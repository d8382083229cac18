// The Windows test program. Besides running the tests it plays the second program of the lock
// tests: started again with --hold-lock it holds a byte-range lock until its input ends, with
// --try-lock it reports whether it could get one, with --hold-record it holds a table's record
// lock through the table engine. With --wait-on-console it is a program that has taken the
// console and waits for input until something ends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"

namespace {

int LockMode(bool hold, const char* path, const char* offset, const char* length) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kReadWrite)) {
    std::printf("NOFILE\n");
    return 1;
  }
  const bool locked = file.Lock(std::strtoull(offset, nullptr, 10),
                                std::strtoull(length, nullptr, 10), true, false);
  std::printf(locked ? "LOCKED\n" : "BUSY\n");
  std::fflush(stdout);
  if (hold) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
  }
  return 0;
}

// The table engine's record lock, held by this second program until its input ends.
int TableLockMode(const char* table, const char* record) {
  if (!platform::DbUseArea(table)) {
    std::printf("NOTABLE\n");
    return 1;
  }
  platform::DbGoto(std::strtol(record, nullptr, 10));
  std::printf(platform::DbRLock() ? "LOCKED\n" : "BUSY\n");
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  platform::DbCloseAll();
  return 0;
}

// The console taken as the program takes it, then waits for events until something ends the
// process; should the console's input end first, it says so.
int WaitOnConsoleMode() {
  auto console = platform::MakeTerminalConsole();
  console->Write(0, 0, "WAITING");
  std::printf("READY\n");
  std::fflush(stdout);
  while (!console->InputEnded()) console->WaitEvent();
  std::printf("INPUT ENDED\n");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--wait-on-console") == 0) return WaitOnConsoleMode();
  if (argc == 5 && (std::strcmp(argv[1], "--hold-lock") == 0 ||
                    std::strcmp(argv[1], "--try-lock") == 0)) {
    return LockMode(std::strcmp(argv[1], "--hold-lock") == 0, argv[2], argv[3], argv[4]);
  }
  if (argc == 4 && std::strcmp(argv[1], "--hold-record") == 0) {
    return TableLockMode(argv[2], argv[3]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
