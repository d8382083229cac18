/*
 * Shows a runtime error in a modal console box, or hands it to a handler put in the box's place,
 * and ends the run when the user quits. RaiseRuntimeError asks the handler set by
 * SetRuntimeErrorHandler first. With no handler, ShowBox saves the screen, cursor shape and
 * colour, loops on console events until a button is chosen or input ends, then restores them
 * before returning the button. Quit leads to QuitAfterRuntimeError, which writes error.log, shuts
 * the console down and exits with code 1.
 */
#include "platform/errors/runtime_error.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dates/date.h"
#include "platform/files/files.h"

namespace platform {
namespace {

// A function-local static shared by every call; it starts empty, so the box is shown until a
// handler is set.
std::function<ErrorChoice(const RuntimeError&)>& Handler() {
  static std::function<ErrorChoice(const RuntimeError&)> handler;
  return handler;
}

enum class Button { kQuit, kRetry, kDefault };

struct Placed {
  Button button;
  std::string label;
  int column;
};

// The box: title line with subsystem and code, the description and file, and the buttons in a
// row; Left/Right or Tab move between them, Enter or a click chooses, the first letter chooses
// directly.
Button ShowBox(const RuntimeError& error) {
  Console& console = TheConsole();
  const std::string screen = console.SaveScreen();
  const CursorShape shape = console.SetCursorShape(CursorShape::kOff);
  const std::string previousColor = console.SetColor("W+/R");

  std::vector<Placed> buttons;
  std::vector<Button> order = {Button::kQuit};
  if (error.canRetry) order.push_back(Button::kRetry);
  if (error.canDefault) order.push_back(Button::kDefault);
  // Starts the row left of column 40 by 6 columns per button: three buttons start at column 22,
  // Quit alone at 34.
  int column = 40 - static_cast<int>(order.size()) * 6;
  for (Button b : order) {
    std::string label = b == Button::kQuit ? " Quit " : b == Button::kRetry ? " Retry " : " Default ";
    buttons.push_back({b, label, column});
    // Two blank columns follow each label, so after " Quit " at 22 comes " Retry " at 30.
    column += static_cast<int>(label.size()) + 2;
  }
  std::string title = "Error " + error.subsystem + "/" + std::to_string(error.code);
  std::string line1 = error.description;
  if (!error.filename.empty()) line1 += ": " + error.filename;
  if (error.osCode != 0) line1 += " (OS " + std::to_string(error.osCode) + ")";
  // Clipped to 70 characters so the centred text stays inside the frame, which spans columns 4 to
  // 75.
  line1 = line1.substr(0, 70);

  std::size_t selected = 0;
  for (;;) {
    console.BeginBatch();
    console.Frame(8, 4, 15, 75, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ");
    console.Write(8, 40 - static_cast<int>(title.size() + 2) / 2, " " + title + " ");
    console.Write(10, 40 - static_cast<int>(line1.size()) / 2, line1);
    if (!error.operation.empty()) {
      std::string op = error.operation.substr(0, 70);
      console.Write(11, 40 - static_cast<int>(op.size()) / 2, op);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      console.Write(13, buttons[i].column, buttons[i].label, i == selected ? "N/W" : "W+/B");
    }
    console.EndBatch();
    const int event = console.WaitEvent();
    if (console.InputEnded()) {
      // Nobody is left to answer: the run ends with its report rather than waiting for ever.
      selected = 0;  // Quit
      break;
    }
    bool choose = false;
    if (event == key::kEnter) choose = true;
    if (event == key::kLeft || event == key::kShiftTab) {
      // Adding size-1 before the modulo steps left without the unsigned index dropping below zero;
      // with three buttons, 0 wraps to 2.
      selected = (selected + buttons.size() - 1) % buttons.size();
    }
    if (event == key::kRight || event == key::kTab) selected = (selected + 1) % buttons.size();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      // Index 1 skips the label's leading space, giving 'Q', 'R' or 'D'; the test also accepts the
      // lower-case letter.
      const char letter = buttons[i].label[1];
      if (event == letter || event == letter + ('a' - 'A')) {
        selected = i;
        choose = true;
      }
      // A left-button release on row 13, within a label's columns, chooses that button.
      if (event == key::kLeftUp && console.MouseRow() == 13 &&
          console.MouseColumn() >= buttons[i].column &&
          console.MouseColumn() < buttons[i].column + static_cast<int>(buttons[i].label.size())) {
        selected = i;
        choose = true;
      }
    }
    if (choose) break;
  }
  console.BeginBatch();
  console.SetColor(previousColor);
  console.SetCursorShape(shape);
  console.RestoreScreen(screen);
  console.EndBatch();
  // Quit is always in the row, so selected indexes a real button.
  return buttons[selected].button;
}

}  // namespace

std::string RuntimeErrorReport(const RuntimeError& error) {
  const LocalTime now = Now();
  // Lines end in CR LF.
  std::string text = now.date.ToText() + " " + TimeText(now) + "\r\n";
  text += "Error " + error.subsystem + "/" + std::to_string(error.code) + "  " + error.description +
          "\r\n";
  text += "File: " + error.filename + "\r\n";
  text += "Operation: " + error.operation + "\r\n";
  text += "OS error: " + std::to_string(error.osCode) + "\r\n";
  return text;
}

void QuitAfterRuntimeError(const RuntimeError& error) {
  File report;
  // A failed open only skips the report; the exit still follows.
  if (report.Open("error.log", OpenMode::kCreate)) report.Write(RuntimeErrorReport(error));
  report.Close();
  if (HasConsole()) TheConsole().Shutdown();
  std::exit(1);
}

ErrorChoice RaiseRuntimeError(const RuntimeError& error) {
  // With a handler installed, the box is never shown.
  if (Handler()) return Handler()(error);
  switch (ShowBox(error)) {
    case Button::kRetry: return ErrorChoice::kRetry;
    case Button::kDefault: return ErrorChoice::kDefault;
    case Button::kQuit: break;
  }
  // Only Quit reaches here, and this call does not return.
  QuitAfterRuntimeError(error);
}

void SetRuntimeErrorHandler(std::function<ErrorChoice(const RuntimeError&)> handler) {
  Handler() = std::move(handler);
}

}  // namespace platform
