#pragma once
// The main screen of the export run: title and status bars, the work window and the defaults of
// the run-wide values.
#include <string>

#include "export/run_context.h"
#include "platform/console/console.h"

namespace zel {

// Draws the main screen and sets CPATH1, CFIRMA, the work window, the default period (the
// current month) and the empty lists.
void DrawMainScreen(RunContext& run, platform::Console& console);

// The date line: "FREITAG, 13. AUG  2004".
std::string DateLine(const platform::Date& date);
// The first line of the operating system text wrapped at `width` columns, padded to `width`.
std::string FirstWrappedLine(const std::string& text, std::size_t width);

}  // namespace zel
