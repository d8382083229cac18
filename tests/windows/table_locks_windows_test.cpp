// The table engine on tables that other Windows programs hold: record locks between two programs
// on one shared table, and a table that another program keeps to itself.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/tables/table_engine.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/support/child_process.h"

namespace platform {
namespace {

using testing_support::ChildProcess;
using testing_support::TempFolder;

TEST(WindowsTableLocks, ARecordHeldByAnotherProgramCannotBeLocked) {
  TempFolder folder;
  const std::string table = folder.System() + "\\LA1000.DBF";
  ASSERT_TRUE(DbCreate(table, {{"ARTNR", 'C', 10, 0}, {"BESTAND", 'N', 10, 2}}));
  ASSERT_TRUE(DbUseArea(table));
  for (const char* article : {"4711", "4712", "4713"}) {
    ASSERT_TRUE(DbAppend());
    FieldPut("ARTNR", article);
  }
  DbUnlock();
  {
    ChildProcess other("--hold-record \"" + table + "\" 2");
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(other.ReadLine(), "LOCKED");
    DbGoto(2);
    EXPECT_FALSE(DbRLock());
    DbGoto(1);
    EXPECT_TRUE(DbRLock());
    EXPECT_EQ(FieldGetText("ARTNR"), "4711      ");
    // An append waits for the table's append lock, which the other program does not hold.
    EXPECT_TRUE(DbAppend());
    FieldPut("ARTNR", "4714");
    DbUnlock();
    EXPECT_EQ(other.Wait(), 0u);
  }
  DbGoto(2);
  EXPECT_TRUE(DbRLock());
  EXPECT_EQ(RecCount(), 4);
  DbCloseAll();

  // And the other way round: the lock of this program keeps the other one out.
  ASSERT_TRUE(DbUseArea(table));
  DbGoto(3);
  ASSERT_TRUE(DbRLock());
  ChildProcess refused("--hold-record \"" + table + "\" 3");
  EXPECT_EQ(refused.ReadLine(), "BUSY");
  refused.Wait();
  DbCloseAll();
}

TEST(WindowsTableLocks, ATableHeldExclusivelyByAnotherProgramIsLeftOut) {
  TempFolder folder;
  const std::string table = folder.System() + "\\AS1000.DBF";
  ASSERT_TRUE(DbCreate(table, {{"BELEGNR", 'C', 8, 0}}));
  // The merchandise-management system with the table open and shared with nobody.
  HANDLE holder = ::CreateFileA(table.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DbUseArea(table));
  EXPECT_EQ(DbAreaNumber("AS1000"), 0);
  ::CloseHandle(holder);
  EXPECT_TRUE(DbUseArea(table));
  EXPECT_NE(DbAreaNumber("as1000"), 0);
  DbCloseAll();
}

}  // namespace
}  // namespace platform
