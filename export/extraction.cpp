#include "export/run_context.h"
#include "platform/files.h"

namespace zel {

PassOutcome ExtractIntoWorkTable() {
  if (!platform::FileExists(Run().CPATH1 + "\\DATEN\\AS1000.DBF")) return PassOutcome::kNoDocumentTable;
  return PassOutcome::kRan;
}

long CountAndCloseWorkTable() { return 0; }

}  // namespace zel
