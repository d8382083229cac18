// MAIN: one export run from start-up to the end of run.
#include <string>
#include <vector>

#include "export/main_screen.h"
#include "export/run_context.h"
#include "export/work_table.h"
#include "export/zel.h"
#include "mail/sendmail.h"
#include "mail/tsocket.h"
#include "platform/automation/automation.h"
#include "platform/console/console.h"
#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/forms/form_editor.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"
#include "toolkit/message_box.h"
#include "toolkit/program_log.h"
#include "toolkit/settings_file.h"

namespace zel {
namespace {

const std::string kProgressBlank(38, ' ');

void PeriodForm(RunContext& run, platform::Console& console) {
  platform::DateForm form(console);
  console.Write(run.NYV + 1, run.NXV + 3, "Datum : ");
  form.Add(run.NYV + 1, 32, &run.DVON);
  console.Write(run.NYV + 1, run.NXV + 21, " bis ");
  form.Add(run.NYV + 1, 47, &run.DBIS);
  // Whatever ends the form, the pass runs with the values it left.
  form.Read();
}

// One pass and what follows it; false while the document table is missing.
void ExportOnce(RunContext& run, platform::Console& console) {
  if (ExtractIntoWorkTable() == PassOutcome::kNoDocumentTable) {
    kvt::MALERT("Daten nicht gefunden !");
    return;
  }
  const ExportWritten written = ZELLOG();
  // A text file that this run could not write may lie in the folder as an older copy and would
  // pass for this run's: then nothing counts as exported, and nothing is mailed.
  const bool exported = CountAndCloseWorkTable() > 0 && written.textFiles;
  run.LENDE = true;
  if (!exported) {
    kvt::MALERT("Achtung keine Daten exportiert!");
    return;
  }
  kvt::PRGLOG("EXPORT " + run.DVON.ToText() + " - " + run.DBIS.ToText());
  kvt::INIDAT("EXPORT", "DATUM", platform::Today().ToText());
  if (!kvt::MALERT("Daten als Email an ZEL senden?", {"JA", "NEIN"})) {
    kvt::MALERT("ZEL Daten wurden exportiert!");
    return;
  }
  console.Write(run.NYB - 2, run.NXV + 1, kProgressBlank);
  console.Write(run.NYB - 2, run.NXV + 1, "Email wird gesendet...");
  if (mail::SENDMAIL(run.DVON, run.DBIS, written.archive)) {
    kvt::MALERT("Email an ZEL wurden gesendet!");
    kvt::PRGLOG("EMAIL OK");
  } else {
    kvt::MALERT("ZEL Daten wurden exportiert!");
    kvt::PRGLOG("EMAIL ERROR");
  }
}

void EndOfRun(RunContext& run, platform::Console& console) {
  // The index goes only together with its table.
  const std::string table = WorkTableFile(run.CDIR);
  if (platform::FileExists(table)) {
    platform::DeleteFile(table);
    platform::DeleteFile(WorkIndexFile(run.CDIR));
  }
  kvt::PRGLOG("ENDE");
  console.SetColor("");
  platform::ChangeDrive(run.CLWOLD);
  console.ClearScreen();
}

}  // namespace

RunContext& Run() {
  static RunContext run;
  return run;
}

void MAIN() {
  RunContext& run = Run();
  run = RunContext{};
  run.CPRG = platform::ProgramPath();
  run.CDIR = platform::ProgramFolder();
  // Without its settings file the program has nothing to do and ends without a trace.
  if (!platform::FileExists(kvt::ProgramFileWithExtension("INI"),
                            platform::PathBase::kCurrentFolder)) {
    return;
  }
  run.CLWOLD = platform::CurrentDrive();
  if (!run.CPRG.empty()) platform::ChangeDrive(platform::Upper(run.CPRG.substr(0, 1)));
  platform::SetDefaultFolder(run.CDIR);

  platform::Console& console = platform::TheConsole();
  console.SetCursorShape(platform::CursorShape::kOff);
  console.ShowMouse(true);
  kvt::PRGLOG("START");

  DrawMainScreen(run, console);
  if (!platform::FileExists(run.CPATH1 + "\\DATEN\\AS1000.DBF")) {
    console.Alert("Daten nicht gefunden...");
    run.LENDE = true;
  }
  while (!run.LENDE) {
    PeriodForm(run, console);
    ExportOnce(run, console);
    console.Write(run.NYB - 2, run.NXV + 1, kProgressBlank);
  }
  EndOfRun(run, console);
}

int RunProgram() {
  platform::TheAutomation().Initialize();
  mail::STARTSOCKET();
  MAIN();
  mail::CLEANUPSOCKET();
  platform::TheAutomation().Uninitialize();
  if (platform::HasConsole()) platform::TheConsole().Shutdown();
  return 0;
}

}  // namespace zel
