// Fuzzes the table reader: any bytes as a table file must give an open error or a table that
// reads within its file, never a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "platform/tables/table_engine.h"
#include "tests/platform/tables/table_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::QuietErrors();
  fuzz_support::WriteFile("fuzz.dbf", data, size);
  if (platform::DbUseArea(fuzz_support::SystemFolder() + "\\fuzz.dbf")) {
    const int fields = platform::FieldCount();
    int records = 0;
    for (platform::DbGoTop(); !platform::Eof() && records < 2000; platform::DbSkip(), ++records) {
      for (int i = 1; i <= fields; ++i) {
        (void)platform::FieldGetText(i);
        const platform::FieldSpec f = platform::FieldInfo(i);
        if (f.type == 'N') (void)platform::FieldGetNumber(i);
        if (f.type == 'D') (void)platform::FieldGetDate(i);
        if (f.type == 'L') (void)platform::FieldGetLogical(i);
      }
      (void)platform::Deleted();
    }
    (void)platform::RecCount();
    if (platform::DbAppend() && fields > 0) {
      platform::FieldPut(1, std::string_view("X"));
      platform::FieldPut(1, platform::Decimal(12345));
    }
  }
  platform::DbCloseAll();
  return 0;
}
