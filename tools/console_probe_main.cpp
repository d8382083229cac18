// console_probe: exercises the terminal console as the program uses it, for the pseudo-terminal
// tests and for a look by hand.
//
// It draws a framed screen with umlauts, box and shade characters and coloured texts and shows
// "BEREIT". Then every event is shown on row 20 ("Ereignis <n>: <code> <row>,<column>") until
// "q" is typed; "x" instead ends the process at once with exit code 3 (std::exit), "e" through
// the runtime error exit (exit code 1, "error.log" in the current folder). After "q": an alert
// box (answer shown on row 21), a second one, then a date form of two fields (01.07.04 and
// 31.07.04) on row 10. At the end the terminal is given back and one line goes to the standard
// output: "events=<codes> alerts=<a>,<b> exit=<form exit> von=<date> bis=<date>".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/dates/date.h"
#include "platform/errors/runtime_error.h"
#include "platform/forms/form_editor.h"

namespace {

const char* ExitName(platform::FormExit exit) {
  switch (exit) {
    case platform::FormExit::kLastFieldLeft: return "last";
    case platform::FormExit::kPgUp: return "pgup";
    case platform::FormExit::kPgDn: return "pgdn";
    case platform::FormExit::kCtrlW: return "ctrlw";
    case platform::FormExit::kEsc: return "esc";
  }
  return "?";
}

void DrawScreen(platform::Console& console) {
  console.BeginBatch();
  console.SetColor("W/B+");
  console.Frame(0, 0, 24, 79, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ");
  console.Write(2, 2, "Umlaute: \x8E\x99\x9A \x84\x94\x81 \xE1");
  console.Write(3, 2, "Schatten: \xB0\xB1\xB2\xDB");
  console.Write(4, 2, "Rahmen: \xDA\xC4\xBF\xB3\xC0\xD9");
  console.Write(5, 2, "GELB AUF BLAU", "GR+/B");
  console.Write(5, 20, "SCHWARZ AUF WEISS", "N/W");
  console.Write(5, 40, "ROT AUF GRUEN", "R/G");
  // Last and lowest, so a test that sees it sees the whole screen.
  console.Write(23, 2, "BEREIT");
  console.SetCursorShape(platform::CursorShape::kOff);
  console.EndBatch();
}

}  // namespace

int main() {
  platform::Console& console = platform::TheConsole();
  DrawScreen(console);

  std::string events;
  for (int count = 1;; ++count) {
    const int event = console.WaitEvent();
    if (event == 'q') break;
    if (event == 'x') std::exit(3);
    if (event == 'e') {
      platform::RuntimeError error;
      error.subsystem = "PROBE";
      error.code = 1;
      error.description = "Probe error";
      platform::QuitAfterRuntimeError(error);
    }
    std::string shown = std::to_string(event);
    if (event > 1000) {
      shown += ' ' + std::to_string(console.MouseRow()) + ',' + std::to_string(console.MouseColumn());
    }
    events += (events.empty() ? "" : ";") + shown;
    console.Write(20, 2, "Ereignis " + std::to_string(count) + ": " + shown + "          ");
  }

  const bool first = console.Alert("Erste Meldung");
  console.Write(21, 2, std::string("Antwort 1: ") + (first ? "Ok" : "zu"));
  const bool second = console.Alert("Zweite Meldung");
  console.Write(21, 20, std::string("Antwort 2: ") + (second ? "Ok" : "zu"));

  platform::Date from = *platform::Date::FromYmd(2004, 7, 1);
  platform::Date to = *platform::Date::FromYmd(2004, 7, 31);
  console.Write(10, 23, "Datum : ");
  platform::DateForm form(console);
  form.Add(10, 32, &from);
  console.Write(10, 41, " bis ");
  form.Add(10, 47, &to);
  const platform::FormExit exit = form.Read();

  console.Shutdown();
  std::printf("events=%s alerts=%d,%d exit=%s von=%s bis=%s\n", events.c_str(), first ? 1 : 0,
              second ? 1 : 0, ExitName(exit), from.ToText().c_str(), to.ToText().c_str());
  return 0;
}
