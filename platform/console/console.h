#pragma once
// The text console: a screen of 25 rows by 80 columns (rows 0-24, columns 0-79), each cell one
// code-page-850 character and one colour attribute, with keyboard and mouse events.
//
// The cell model, colours, drawing, saving and the alert box live here; a backend only shows
// the cells and delivers events. Backends: the terminal (MakeTerminalConsole) and a scripted one
// for tests (tests/support/scripted_console.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// Event codes returned by WaitEvent. Keys give their character code (code page 850) or one of
// these; the mouse gives 1001-1007.
namespace key {
constexpr int kHome = 1, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6, kDel = 7, kBackspace = 8,
              kTab = 9, kEnter = 13, kPgUp = 18, kLeft = 19, kIns = 22, kCtrlW = 23,
              kDown = 24, kEsc = 27, kSpace = 32, kShiftTab = 271;
constexpr int kMouseMove = 1001, kLeftDown = 1002, kLeftUp = 1003, kRightDown = 1004,
              kRightUp = 1005, kLeftDouble = 1006, kRightDouble = 1007;
}  // namespace key

enum class CursorShape { kOff, kNormal, kInsert };

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Attribute byte: low nibble foreground (bit 3 bright), high nibble background.
// Parses one pair "fg/bg" of a colour text: N black, B blue, G green, R red, W white, letters
// combined ("GR" brown); "+" anywhere makes the foreground bright; other characters are ignored.
std::uint8_t ParseColorPair(std::string_view pair);

class Console {
 public:
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Sets the colour text (pairs separated by commas; the first is the standard colour, the
  // second the colour of form fields). Pairs not given keep their value; an empty text restores
  // the defaults (white on black). Returns the previous colour text.
  std::string SetColor(std::string_view colorText);
  std::string Color() const;
  std::uint8_t StandardAttribute() const { return attributes_[0]; }
  std::uint8_t FieldAttribute() const { return attributes_[1]; }

  // Writes the text from (row, column) on, clipped at the screen's edge, in the standard colour
  // or the given colour text or attribute. The cursor moves to the cell after the text.
  void Write(int row, int column, std::string_view text) {
    WriteAttribute(row, column, text, StandardAttribute());
  }
  void Write(int row, int column, std::string_view text, std::string_view colorText);
  void WriteAttribute(int row, int column, std::string_view text, std::uint8_t attribute);
  void SetCursor(int row, int column);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }

  // Clears a rectangle (inclusive corners) or the whole screen to blanks in the standard colour.
  void Clear(int top, int left, int bottom, int right);
  void ClearScreen();
  // Frames a rectangle in the standard colour with the nine characters top left, top, top
  // right, right, bottom right, bottom, bottom left, left and fill; without the fill character
  // the inside is left as it is.
  void Frame(int top, int left, int bottom, int right, std::string_view frameText);

  // Saves a rectangle as two bytes per cell (character, attribute), row by row; Restore puts such
  // a block back at the same place.
  std::string Save(int top, int left, int bottom, int right) const;
  void Restore(int top, int left, int bottom, int right, std::string_view block);
  std::string SaveScreen() const { return Save(0, 0, kScreenRows - 1, kScreenColumns - 1); }
  void RestoreScreen(std::string_view block) {
    Restore(0, 0, kScreenRows - 1, kScreenColumns - 1, block);
  }

  // Sets the cursor's shape; returns the previous one.
  CursorShape SetCursorShape(CursorShape shape);
  CursorShape GetCursorShape() const { return cursorShape_; }

  // Between BeginBatch and EndBatch drawing collects; EndBatch shows it at once. Batches nest.
  void BeginBatch();
  void EndBatch();

  // Waits without limit for the next event (see namespace key). Shows what was drawn first.
  int WaitEvent();
  // True once the input has ended for good (no terminal, its input at an end, the console
  // closed): every wait then gives Esc at once, and nobody is there to answer.
  bool InputEnded() const { return inputEnded_; }
  // The cell under the mouse pointer at the last mouse event.
  int MouseRow() const { return mouseRow_; }
  int MouseColumn() const { return mouseColumn_; }
  void ShowMouse(bool shown);

  // The alert box: the message centred in a single-line frame, bright white on red, with the
  // button "Ok". Enter, Space, O or o, or a left press on the button choose it (true); Esc or a
  // left press elsewhere close it (false); other events are ignored. Restores the screen under
  // it, the cursor's shape and position.
  bool Alert(std::string_view message);

  const Cell& CellAt(int row, int column) const { return cells_[row][column]; }
  // The characters of one row (tests and diagnostics).
  std::string RowText(int row) const;

  // Gives the terminal back to the user as it was before the program (idempotent). The error
  // exit calls it before the process ends.
  virtual void Shutdown() {}

 protected:
  Console();
  // Shows the cells, the cursor and its shape.
  virtual void Present() = 0;
  // Delivers the next event; a mouse event also stores its cell through SetMousePosition.
  virtual int ReadEvent() = 0;
  virtual void MouseShown(bool) {}
  void SetMousePosition(int row, int column) {
    mouseRow_ = row;
    mouseColumn_ = column;
  }
  // The backend's note that its input has ended (see InputEnded).
  void EndOfInput() { inputEnded_ = true; }
  void Changed();

  Cell cells_[kScreenRows][kScreenColumns];

 private:
  std::string colorPairs_[5];
  std::uint8_t attributes_[5];
  int cursorRow_ = 0, cursorColumn_ = 0;
  int mouseRow_ = 0, mouseColumn_ = 0;
  CursorShape cursorShape_ = CursorShape::kNormal;
  int batchDepth_ = 0;
  bool dirty_ = false;
  bool inputEnded_ = false;
};

// The console in force. Until one is installed it is a terminal console, made on first use.
Console& TheConsole();
// Installs a console (tests install a ScriptedConsole); returns the previous one.
std::unique_ptr<Console> SetConsole(std::unique_ptr<Console> console);
// True once a console is in force (so the error exit knows whether there is a terminal to give
// back).
bool HasConsole();

// The terminal backend of this platform.
std::unique_ptr<Console> MakeTerminalConsole();

}  // namespace platform
