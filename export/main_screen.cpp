/*
 * Draws the main screen in one console batch and sets the run-wide values that later steps read:
 * the data root and company name from the settings, the work window, the current month as the
 * default period, and emptied lists and counters. DateLine and FirstWrappedLine build the texts of
 * the top bar. MAIN checks CPATH1 right after this call, and the reset of LENDE lets its loop
 * start.
 */
#include "export/main_screen.h"

#include "platform/dates/date.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"
#include "toolkit/message_box.h"
#include "toolkit/settings_file.h"

namespace zel {

// The month name is cut to three letters and the year padded to 5 columns, so 2004 becomes "
// 2004", leaving two blanks after the month.
std::string DateLine(const platform::Date& date) {
  return platform::Upper(platform::GermanDayName(date.DayOfWeek())) + ", " +
         std::to_string(date.Day()) + ". " +
         platform::Upper(platform::GermanMonthName(date.Month()).substr(0, 3)) + " " +
         platform::PadLeft(std::to_string(date.Year()), 5);
}

std::string FirstWrappedLine(const std::string& text, std::size_t width) {
  std::string line = text;
  if (text.size() > width) {
    // A word that would pass the last column moves to the next line; a word longer than the
    // whole line is cut.
    if (text[width] == ' ') {
      line = text.substr(0, width);
    } else {
      // With "ab cdef" and width 4, text[4] is 'e', the last blank before it is at 2, and the line
      // is "ab " padded to "ab  "; without any blank the text is cut at the width.
      const std::size_t blank = text.rfind(' ', width - 1);
      line = blank == std::string::npos ? text.substr(0, width) : text.substr(0, blank + 1);
    }
  }
  return platform::PadRight(line, width);
}

void DrawMainScreen(RunContext& run, platform::Console& console) {
  run.RAHMEN1 = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";
  run.RAHMEN2 = std::string(9, '\xB0');
  console.BeginBatch();
  console.ClearScreen();
  console.SetColor("W/B+");
  console.Frame(0, 0, 24, 79, run.RAHMEN2);
  console.Frame(0, 0, 2, 79, run.RAHMEN1);
  console.Frame(22, 0, 24, 79, run.RAHMEN1);
  // Writes three characters at column 40 down each three-row bar, top (rows 0 to 2) and bottom
  // (rows 22 to 24).
  for (int top : {0, 22}) {
    console.Write(top, 40, "\xCB");
    console.Write(top + 1, 40, "\xBA");
    console.Write(top + 2, 40, "\xCA");
  }
  console.Write(1, 2, FirstWrappedLine(platform::Upper(platform::OperatingSystemText()), 37));
  console.Write(1, 42, DateLine(platform::Today()));
  console.Write(23, 2, (platform::NetworkPresent() ? "MICROSOFT NETZWERK " : "LOKALSTATION ") +
                           platform::ComputerName());

  // MAIN looks for DATEN\AS1000.DBF under this root and ends the run when it is missing.
  run.CPATH1 = platform::Upper(kvt::INIDAT("EXPORT", "DATEN"));
  run.CFIRMA = platform::Upper(kvt::INIDAT("FIRMA", "NAME"));
  console.Write(23, 42, platform::PadRight(run.CFIRMA, 30));

  run.NXV = 20;
  run.NXB = 60;
  run.NYV = 9;
  run.NYB = 15;
  kvt::FENSTER(run.NYV, run.NXV, run.NYB, run.NXB, "ZEL STATISTIK");
  // The rule lies on row 12 (NYB - 3) and is 39 characters wide (60 - 20 - 1).
  console.Write(run.NYB - 3, run.NXV, std::string(static_cast<std::size_t>(run.NXB - run.NXV - 1), '\xCD'));

  // PeriodForm offers the first and last day of the current month, and the user may change them.
  const platform::Date today = platform::Today();
  run.DVON = today.FirstOfMonth();
  run.DBIS = today.LastOfMonth();
  run.AWG.clear();
  run.AKREDITOR.clear();
  run.NZAHL = 0;
  run.NIDNR = platform::Decimal();
  run.LENDE = false;
  console.EndBatch();
}

}  // namespace zel
