#include "export/work_table.h"

namespace zel {

namespace {
void CreateWorkIndex() {
  // The engine's LOWER() changes A-Z only, so an umlaut keeps its byte and sorts after the ASCII
  // letters. Given as an expression, the key is one the engine evaluates itself: it keeps the
  // index up to date with every append and every change of NUMMER, and a change of MENGE or
  // GPREIS alone costs no key at all.
  platform::DbCreateIndex("zel_um", "LOWER(NUMMER)");
}
}  // namespace

const std::vector<platform::FieldSpec>& WorkTableFields() {
  static const std::vector<platform::FieldSpec> fields = {
      {"JAHR", 'C', 4, 0},      {"MONAT", 'C', 2, 0},   {"WG", 'C', 3, 0},
      {"NUMMER", 'C', 20, 0},   {"KREDITOR", 'C', 20, 0}, {"TEXT1", 'C', 30, 0},
      {"TEXT2", 'C', 30, 0},    {"MENGE", 'N', 10, 0},  {"BESTAND", 'N', 10, 0},
      {"GPREIS", 'N', 10, 2},
  };
  return fields;
}

std::string WorkTableFile(const std::string& folder) { return folder + "\\zel_um.dbf"; }

std::string WorkIndexFile(const std::string& folder) { return folder + "\\zel_um.ntx"; }

void CreateWorkTable(const std::string& folder) {
  const std::string file = WorkTableFile(folder);
  platform::DbCreate(file, WorkTableFields());
  if (!platform::DbUseArea(file)) return;
  platform::DbSelectArea(kWorkAlias);
  CreateWorkIndex();
}

void AppendWorkRowLine(std::string* block) {
  // The line's columns are the table's fields in their order: the texts JAHR to TEXT2 are fields
  // 1 to 7, the numbers MENGE, BESTAND and GPREIS fields 8 to 10.
  // The numbers go from their stored bytes too: MENGE and BESTAND are stored without decimals
  // and GPREIS with two, in the columns' width, so FieldGetNumber would read each as
  // Decimal::ParseField reads those bytes.
  AppendZelUmLineFrom(
      block, [](int i) { return platform::FieldView(1 + i); },
      [](char* at) {
        const std::string_view menge = platform::FieldView(8);
        const std::string_view bestand = platform::FieldView(9);
        const std::string_view gpreis = platform::FieldView(10);
        zel_um_line::PutStoredNumbers(at, menge, bestand, gpreis);
      });
}

}  // namespace zel
