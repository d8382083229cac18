// FENSTER, MALERT and MSTATE: the framed window with its shadow and the modal message box.
#include "toolkit/message_box.h"

#include <string>

#include "platform/console/console.h"

namespace kvt {
namespace {

// Nine characters are handed whole to Frame; the view's length of 9 keeps the closing NUL out.
const char kDoubleFrame[] = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";

// The shadow covers top..bottom by left..right, and the window is drawn one row up and one column
// left. FENSTER(9, 13, 15, 70) shades rows 9-15 and columns 13-70, and frames rows 8-14 and
// columns 12-69.
void DrawWindow(int top, int left, int bottom, int right, const std::string* title) {
  platform::Console& console = platform::TheConsole();
  console.BeginBatch();
  // The shadow: what stands under the window and one row and column beyond it keeps its glyphs
  // and turns white on black; the window then covers all but the bottom row and right column.
  const std::uint8_t shadow = platform::ParseColorPair("W/N");
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      // Cells off the screen are skipped, so a window at the edge gets a clipped shadow.
      if (r < 0 || r >= platform::kScreenRows || c < 0 || c >= platform::kScreenColumns) continue;
      const char ch = static_cast<char>(console.CellAt(r, c).character);
      console.WriteAttribute(r, c, std::string_view(&ch, 1), shadow);
    }
  }
  console.Clear(top - 1, left - 1, bottom - 1, right - 1);
  console.SetCursor(top - 1, left - 1);
  console.Frame(top - 1, left - 1, bottom - 1, right - 1, std::string_view(kDoubleFrame, 9));
  if (title) {
    // left + (right - left) / 2 - length / 2 - 2, computed with halves, fraction dropped.
    const int twice = 2 * left + (right - left) - static_cast<int>(title->size()) - 4;
    // Negatives round down: twice = -3 gives -2, and twice = -4 also gives -2. With left 13, right
    // 70 and "SYSTEM", twice = 73 gives column 36.
    const int column = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
    console.Write(top - 1, column, "\xBA " + *title + " \xBA");
  }
  console.EndBatch();
}

// The text is six columns wide starting at column; answer is what a click on it returns.
struct Button {
  const char* text;
  int row, column;
  bool answer;
};

// Screen, colour and cursor shape are saved first and put back in one batch at the end, so the box
// leaves nothing behind.
bool ShowBox(std::string_view text, bool yesNo) {
  platform::Console& console = platform::TheConsole();
  const std::string screen = console.SaveScreen();
  const std::string color = console.Color();
  const platform::CursorShape shape = console.GetCursorShape();

  // (50 - length) / 2 rounded half away from zero.
  const int n = 50 - static_cast<int>(text.size());
  // A 20-character text gives n = 30 and d = 15: the window spans columns 28-55 and the text
  // starts at 30. A 51-character text gives n = -1 and d = -1.
  const int d = n >= 0 ? (n + 1) / 2 : -((-n + 1) / 2);
  console.BeginBatch();
  console.SetColor("W/R+");
  FENSTER(9, 13 + d, 15, 70 - d, "SYSTEM");
  console.Write(10, 15 + d, text);
  const Button ok[] = {{"  OK  ", 12, 37, true}};
  const Button jaNein[] = {{"  JA  ", 12, 32, true}, {" NEIN ", 12, 42, false}};
  const Button* buttons = yesNo ? jaNein : ok;
  const int count = yesNo ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    const Button& b = buttons[i];
    // Each button is its face in W/B+, then one character after its right end and six characters
    // on the row below, shifted one column right, in N/R.
    console.Write(b.row, b.column, b.text, "W/B+");
    console.Write(b.row, b.column + 6, "\xDC", "N/R");
    console.Write(b.row + 1, b.column + 1, "\xDF\xDF\xDF\xDF\xDF\xDF", "N/R");
  }
  console.SetCursorShape(platform::CursorShape::kOff);
  console.EndBatch();

  bool answer = false;
  for (bool answered = false; !answered;) {
    const int event = console.WaitEvent();
    // These keys work in the OK box too, so the one-argument MALERT can return false.
    if (event == platform::key::kEnter || event == 'J' || event == 'j') {
      answer = true;
      answered = true;
    } else if (event == platform::key::kEsc || event == 'N' || event == 'n') {
      answer = false;
      answered = true;
    } else if (event == platform::key::kLeftUp) {
      const std::vector<int> mouse = MSTATE();
      for (int i = 0; i < count; ++i) {
        if (mouse[2] == buttons[i].row && mouse[3] >= buttons[i].column &&
            mouse[3] <= buttons[i].column + 5) {
          answer = buttons[i].answer;
          answered = true;
        }
      }
    }
  }

  console.BeginBatch();
  console.SetColor(color);
  console.SetCursorShape(shape);
  console.RestoreScreen(screen);
  console.EndBatch();
  return answer;
}

}  // namespace

void FENSTER(int top, int left, int bottom, int right) {
  DrawWindow(top, left, bottom, right, nullptr);
}

void FENSTER(int top, int left, int bottom, int right, std::string_view title) {
  // The title is copied because DrawWindow takes a pointer whose null means no title.
  const std::string t(title);
  DrawWindow(top, left, bottom, right, &t);
}

bool MALERT(std::string_view text) { return ShowBox(text, false); }

bool MALERT(std::string_view text, const std::vector<std::string>&) { return ShowBox(text, true); }

std::vector<int> MSTATE() {
  const platform::Console& console = platform::TheConsole();
  // The first two entries are always 0.
  return {0, 0, console.MouseRow(), console.MouseColumn()};
}

}  // namespace kvt
