// Fuzzes the index reader and writer: any bytes as an index of a small valid table must give an
// open error, a read error or a walk that ends, never a crash, a hang or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/tables/table_engine.h"
#include "tests/platform/tables/table_fuzz_support.h"

namespace {

// NAME C(10) and AMOUNT N(8,2), 300 records; the seed indexes are built on it.
void MakeTable() {
  static const bool made = [] {
    const std::string table = fuzz_support::SystemFolder() + "\\items.dbf";
    platform::DbCreate(table, {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}});
    platform::DbUseArea(table);
    for (int i = 0; i < 300; ++i) {
      platform::DbAppend();
      platform::FieldPut("NAME", "K" + std::to_string(1000 + i * 7 % 300));
      platform::FieldPut("AMOUNT", platform::Decimal(i - 150));
    }
    platform::DbCloseAll();
    return true;
  }();
  (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::QuietErrors();
  MakeTable();
  fuzz_support::WriteFile("fuzz.ntx", data, size);
  const std::string folder = fuzz_support::SystemFolder();
  if (platform::DbUseArea(folder + "\\items.dbf") && platform::DbSetIndex(folder + "\\fuzz.ntx")) {
    int steps = 0;
    for (platform::DbGoTop(); !platform::Eof() && steps < 5000; platform::DbSkip()) ++steps;
    platform::DbSeek(std::string_view("K11"));
    platform::DbSeek(platform::Decimal(-3));
    platform::DbSkip();
    // An update of the hostile tree: the change of a key field removes and inserts its key.
    platform::DbGoto(5);
    if (platform::DbRLock()) {
      platform::FieldPut("NAME", "K1150");
      platform::FieldPut("AMOUNT", platform::Decimal(7));
      platform::DbCommit();
      platform::FieldPut("NAME", "K1005");
      platform::DbUnlock();
    }
  }
  platform::DbCloseAll();
  return 0;
}
