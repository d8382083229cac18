#pragma once
// The run-wide values of one export run. MAIN owns them for the whole run; the functions it
// calls read them by name through Run().
#include <string>
#include <vector>

#include "platform/dates/date.h"
#include "platform/text/decimal.h"

namespace zel {

struct RunContext {
  std::string CPRG;    // the program's full path
  std::string CDIR;    // the program's folder, without the trailing "\"
  std::string CLWOLD;  // the drive current at start
  std::string CPATH1;  // the data root of the merchandise-management system, upper-cased
  std::string CFIRMA;  // the company name, upper-cased
  int NYV = 9, NXV = 20, NYB = 15, NXB = 60;  // the work window
  platform::Date DVON, DBIS;                  // the export period, both days inclusive
  std::vector<std::string> AWG;        // product groups, in the order first met
  std::vector<std::string> AKREDITOR;  // supplier numbers, in the order first met
  long NZAHL = 0;                      // matching documents
  platform::Decimal NIDNR;             // the article identifier at work
  bool LENDE = false;                  // end flag of the main loop
  std::string RAHMEN1, RAHMEN2;        // frame texts of the main screen
};

// The values of the run in progress.
RunContext& Run();

// The pass over the merchandise-management tables into the work table zel_um.
enum class PassOutcome { kRan, kNoDocumentTable };
PassOutcome ExtractIntoWorkTable();

// What ZELLOG wrote in this run.
struct ExportWritten {
  // ZEL_UM.TXT, ZEL_INFO.TXT and ZEL_WG.TXT were each created and written whole. When one was
  // not, an older copy of it may lie in the folder and would pass for this run's.
  bool textFiles = false;
  // The full path of the dated archive when this run wrote it; empty when it wrote none.
  std::string archive;
};

// Writes ZEL_UM.TXT, ZEL_INFO.TXT, ZEL_WG.TXT and the dated archive into the program's folder.
ExportWritten ZELLOG();

// Record count of the work table after the pass (the table engine's area "zel_um"), 0 when it is
// not open; closes the work table.
long CountAndCloseWorkTable();

}  // namespace zel
