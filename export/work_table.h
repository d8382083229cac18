#pragma once
// The work table zel_um: one row per article of the export, in the program's folder, indexed on
// the lower-cased article number. The pass fills it, ZELLOG reads it, the end of run deletes it.
#include <string>
#include <string_view>
#include <vector>

#include "export/export_files.h"
#include "platform/tables/table_engine.h"

namespace zel {

inline constexpr std::string_view kWorkAlias = "zel_um";

// The ten fields in their order: JAHR, MONAT, WG, NUMMER, KREDITOR, TEXT1, TEXT2, MENGE,
// BESTAND, GPREIS.
const std::vector<platform::FieldSpec>& WorkTableFields();

// The table's file in the program's folder `folder`.
std::string WorkTableFile(const std::string& folder);
// Its index's file there: the index "zel_um" is created in the default folder, which the run
// makes the program's folder.
std::string WorkIndexFile(const std::string& folder);

// Creates the table `folder` + "\zel_um.dbf" anew, opens it in a new work area and creates its
// index "zel_um" (in the default folder) as the only, controlling order. The area is selected
// afterwards when the open succeeded.
void CreateWorkTable(const std::string& folder);

// The current record of the selected work table as its line of ZEL_UM.TXT, appended to *block;
// the texts go from the record into the line without a copy of their own.
void AppendWorkRowLine(std::string* block);

}  // namespace zel
