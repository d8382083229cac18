// The table engine's record locks between two Windows programs on one shared table.
#include <gtest/gtest.h>

#include <string>

#include "platform/table_engine.h"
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

}  // namespace
}  // namespace platform
