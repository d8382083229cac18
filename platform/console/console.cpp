/*
 * Keeps the backend-independent state of the text console: the cell grid, five colour pairs held
 * both as text and as parsed attribute bytes, and the cursor. The drawing methods change cells_
 * and then call Changed. Changed either calls the backend's Present at once or, inside
 * BeginBatch/EndBatch, only marks the screen dirty. The outermost EndBatch or the next WaitEvent
 * then presents it once. The console in force lives in a function-local unique_ptr; TheConsole
 * builds a terminal console on first use unless SetConsole installed one.
 */
#include "platform/console/console.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {
namespace {

// WriteAttribute lays cells out as byte pairs, character first.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, character) == 0 && offsetof(Cell, attribute) == 1);

const char* const kDefaultPairs[5] = {"W/N", "N/W", "N/N", "N/N", "N/W"};

// ORs the PC colour bits per letter (B 1, G 2, R 4, W all three), so "GR" gives 6 and a repeated
// letter changes nothing.
std::uint8_t ParseColorLetters(std::string_view letters) {
  std::uint8_t value = 0;
  for (char c : letters) {
    switch (c) {
      case 'B': case 'b': value |= 1; break;
      case 'G': case 'g': value |= 2; break;
      case 'R': case 'r': value |= 4; break;
      case 'W': case 'w': value |= 7; break;
      default: break;  // N and everything else add nothing
    }
  }
  return value;
}

// A function-local static is constructed on first call, so TheConsole, SetConsole and HasConsole
// share one slot whatever the order of static initialisation.
std::unique_ptr<Console>& Installed() {
  static std::unique_ptr<Console> console;
  return console;
}

}  // namespace

// Example "W+/B": the foreground "W+" gives 7 and the background "B" gives 1<<4, so 0x17; the '+'
// adds 0x08, giving 0x1F. A '+' in the background half also brightens the foreground.
std::uint8_t ParseColorPair(std::string_view pair) {
  const bool bright = pair.find('+') != std::string_view::npos;
  const std::size_t slash = pair.find('/');
  std::string_view fg = pair.substr(0, slash);
  // Without a slash the whole text is the foreground and the background is black (0).
  std::string_view bg = slash == std::string_view::npos ? std::string_view() : pair.substr(slash + 1);
  std::uint8_t attribute =
      static_cast<std::uint8_t>(ParseColorLetters(fg) | (ParseColorLetters(bg) << 4));
  if (bright) attribute |= 0x08;
  return attribute;
}

Console::Console() {
  for (int i = 0; i < 5; ++i) {
    colorPairs_[i] = kDefaultPairs[i];
    attributes_[i] = ParseColorPair(kDefaultPairs[i]);
  }
}

// Joins the five pairs with commas; the defaults give "W/N,N/W,N/N,N/N,N/W".
std::string Console::Color() const {
  std::string text = colorPairs_[0];
  for (int i = 1; i < 5; ++i) text += "," + colorPairs_[i];
  return text;
}

std::string Console::SetColor(std::string_view colorText) {
  // Taken before any change, so the caller can later hand it back to restore these colours.
  std::string previous = Color();
  if (colorText.empty()) {
    for (int i = 0; i < 5; ++i) {
      colorPairs_[i] = kDefaultPairs[i];
      attributes_[i] = ParseColorPair(kDefaultPairs[i]);
    }
    return previous;
  }
  std::size_t start = 0;
  // Splits on commas into at most five pairs; an empty pair keeps its old value. Example "R/N,,G"
  // sets pair 0 and pair 2 and keeps pair 1. Pairs after the fifth are ignored.
  for (int i = 0; i < 5 && start <= colorText.size(); ++i) {
    std::size_t comma = colorText.find(',', start);
    std::string_view pair = colorText.substr(start, comma == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : comma - start);
    if (!pair.empty()) {
      colorPairs_[i] = std::string(pair);
      attributes_[i] = ParseColorPair(pair);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return previous;
}

void Console::Write(int row, int column, std::string_view text, std::string_view colorText) {
  std::size_t comma = colorText.find(',');
  // Only the first pair of the colour text counts.
  WriteAttribute(row, column, text, ParseColorPair(colorText.substr(0, comma)));
}

void Console::WriteAttribute(int row, int column, std::string_view text, std::uint8_t attribute) {
  if (row >= 0 && row < kScreenRows) {
    // The part of the text that falls on the screen; the pass writes its progress line for
    // every document header.
    const long size = static_cast<long>(text.size());
    // Skips characters left of column 0 and stops at column 80. Example: column -3 and 10
    // characters give first 3 and last 10, so text[3..9] lands on columns 0..6; cells[i] is always
    // column + i.
    const long first = std::max(0L, -static_cast<long>(column));
    const long last = std::min(size, static_cast<long>(kScreenColumns) - column);
    Cell* const cells = cells_[row] + column;
    long i = first;
    // Sixteen cells at a time: sixteen characters and sixteen copies of the attribute
    // interleaved, character first, as the cells lie in memory. A vector's lanes are in memory
    // order on every machine. A rest of a part of sixteen or more is the last sixteen cells,
    // partly written a second time with the same bytes.
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    const Bytes16 attributes = Bytes16{} + attribute;
    const auto put16 = [&](long at) {
      Bytes16 characters;
      std::memcpy(&characters, text.data() + at, sizeof characters);
      const Bytes16 low = __builtin_shufflevector(characters, attributes, 0, 16, 1, 17, 2, 18, 3, 19,
                                                  4, 20, 5, 21, 6, 22, 7, 23);
      const Bytes16 high = __builtin_shufflevector(characters, attributes, 8, 24, 9, 25, 10, 26, 11,
                                                   27, 12, 28, 13, 29, 14, 30, 15, 31);
      std::memcpy(static_cast<void*>(cells + at), &low, sizeof low);
      std::memcpy(static_cast<void*>(cells + at + 8), &high, sizeof high);
    };
    // Example: first 0, last 37 writes 0..15 and 16..31. The rest of 5 is covered by put16(21),
    // rewriting 21..31 with the same bytes.
    for (; i + 16 <= last; i += 16) put16(i);
    // Requiring sixteen visible characters keeps last - 16 at or after first, so no cell left of
    // the screen is touched; shorter texts go through the loop below.
    if (i < last && last - first >= 16) {
      put16(last - 16);
      i = last;
    }
    for (; i < last; ++i) {
      cells[i] = Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attribute};
    }
  }
  // Runs even when the row is off screen; the column counts the whole text, clipped part included,
  // before SetCursor clamps it.
  SetCursor(row, column + static_cast<int>(text.size()));
}

void Console::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 0, kScreenRows - 1);
  // The column may be 80, one past the last cell, so the cursor can stand after a text that fills
  // the row.
  cursorColumn_ = std::clamp(column, 0, kScreenColumns);
  Changed();
}

// Corners are clipped to the screen; if top is below bottom or left past right, nothing changes
// but the screen is still presented.
void Console::Clear(int top, int left, int bottom, int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenColumns - 1);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) cells_[r][c] = Cell{' ', StandardAttribute()};
  }
  Changed();
}

void Console::ClearScreen() {
  Clear(0, 0, kScreenRows - 1, kScreenColumns - 1);
  SetCursor(0, 0);
}

// at() gives a blank for each missing frame character. The fill goes first and the corners last,
// so corners win over edges. In a one-row frame the bottom edge overwrites the top edge.
void Console::Frame(int top, int left, int bottom, int right, std::string_view frameText) {
  auto at = [&](std::size_t i) -> std::uint8_t {
    return static_cast<std::uint8_t>(i < frameText.size() ? frameText[i] : ' ');
  };
  auto put = [&](int r, int c, std::uint8_t ch) {
    if (r >= 0 && r < kScreenRows && c >= 0 && c < kScreenColumns) {
      cells_[r][c] = Cell{ch, StandardAttribute()};
    }
  };
  if (frameText.size() >= 9) {
    for (int r = top + 1; r < bottom; ++r) {
      for (int c = left + 1; c < right; ++c) put(r, c, at(8));
    }
  }
  for (int c = left + 1; c < right; ++c) {
    put(top, c, at(1));
    put(bottom, c, at(5));
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, at(7));
    put(r, right, at(3));
  }
  put(top, left, at(0));
  put(top, right, at(2));
  put(bottom, right, at(4));
  put(bottom, left, at(6));
  Changed();
}

// Cells off the screen are saved as two blank bytes, so the block is always 2 bytes per cell of
// the rectangle, in row order.
std::string Console::Save(int top, int left, int bottom, int right) const {
  std::string block;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (r >= 0 && r < kScreenRows && c >= 0 && c < kScreenColumns) {
        block.push_back(static_cast<char>(cells_[r][c].character));
        block.push_back(static_cast<char>(cells_[r][c].attribute));
      } else {
        block.append("  ");
      }
    }
  }
  return block;
}

// Off-screen cells use up their two bytes without being written, mirroring Save. A short block
// stops at the first incomplete cell, and the screen is still presented.
void Console::Restore(int top, int left, int bottom, int right, std::string_view block) {
  std::size_t i = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c, i += 2) {
      if (i + 1 >= block.size()) {
        Changed();
        return;
      }
      if (r >= 0 && r < kScreenRows && c >= 0 && c < kScreenColumns) {
        cells_[r][c] = Cell{static_cast<std::uint8_t>(block[i]), static_cast<std::uint8_t>(block[i + 1])};
      }
    }
  }
  Changed();
}

CursorShape Console::SetCursorShape(CursorShape shape) {
  CursorShape previous = cursorShape_;
  cursorShape_ = shape;
  Changed();
  return previous;
}

void Console::BeginBatch() { ++batchDepth_; }

void Console::EndBatch() {
  // An unmatched EndBatch keeps the depth at zero.
  if (batchDepth_ > 0) --batchDepth_;
  if (batchDepth_ == 0 && dirty_) {
    dirty_ = false;
    Present();
  }
}

void Console::Changed() {
  if (batchDepth_ > 0) {
    dirty_ = true;
  } else {
    dirty_ = false;
    Present();
  }
}

int Console::WaitEvent() {
  // Presents pending drawing even inside an open batch, so the user sees the screen before being
  // asked for input.
  if (dirty_) {
    dirty_ = false;
    Present();
  }
  return ReadEvent();
}

void Console::ShowMouse(bool shown) { MouseShown(shown); }

std::string Console::RowText(int row) const {
  std::string text;
  for (int c = 0; c < kScreenColumns; ++c) text.push_back(static_cast<char>(cells_[row][c].character));
  return text;
}

bool Console::Alert(std::string_view message) {
  const std::string screen = SaveScreen();
  const CursorShape shape = SetCursorShape(CursorShape::kOff);
  const int cursorRow = cursorRow_, cursorColumn = cursorColumn_;
  const std::uint8_t boxAttribute = ParseColorPair("W+/R");
  const std::uint8_t buttonAttribute = ParseColorPair("W+/B");
  // The message is cut to 74 characters, so the box fits within columns 1..78. Example of 20
  // characters: width 24, left 28, right 51, button at column 38.
  const std::string text(message.substr(0, kScreenColumns - 6));
  const std::string button = " Ok ";
  const int width = std::max(static_cast<int>(text.size()), 10) + 4;
  const int left = (kScreenColumns - width) / 2, right = left + width - 1;
  const int top = 9, bottom = 14;
  const int buttonRow = 12;
  const int buttonColumn = left + (width - static_cast<int>(button.size())) / 2;

  BeginBatch();
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) cells_[r][c] = Cell{' ', boxAttribute};
  }
  // Used in the order of Frame's characters: top left, top, top right, right, bottom right,
  // bottom, bottom left, left.
  const std::uint8_t frame[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
  for (int c = left + 1; c < right; ++c) {
    cells_[top][c] = Cell{frame[1], boxAttribute};
    cells_[bottom][c] = Cell{frame[5], boxAttribute};
  }
  for (int r = top + 1; r < bottom; ++r) {
    cells_[r][left] = Cell{frame[7], boxAttribute};
    cells_[r][right] = Cell{frame[3], boxAttribute};
  }
  cells_[top][left] = Cell{frame[0], boxAttribute};
  cells_[top][right] = Cell{frame[2], boxAttribute};
  cells_[bottom][right] = Cell{frame[4], boxAttribute};
  cells_[bottom][left] = Cell{frame[6], boxAttribute};
  WriteAttribute(top + 1, left + (width - static_cast<int>(text.size())) / 2, text, boxAttribute);
  WriteAttribute(buttonRow, buttonColumn, button, buttonAttribute);
  EndBatch();

  bool chosen = false;
  // When input has ended the terminal backend gives Esc for every wait, so the loop ends with
  // false.
  for (;;) {
    const int event = WaitEvent();
    if (event == key::kEnter || event == key::kSpace || event == 'O' || event == 'o') {
      chosen = true;
      break;
    }
    if (event == key::kEsc) break;
    if (event == key::kLeftDown) {
      chosen = MouseRow() == buttonRow && MouseColumn() >= buttonColumn &&
               MouseColumn() < buttonColumn + static_cast<int>(button.size());
      break;
    }
  }
  // Batched, so the old screen, cursor shape and position reappear in one Present.
  BeginBatch();
  RestoreScreen(screen);
  SetCursorShape(shape);
  SetCursor(cursorRow, cursorColumn);
  EndBatch();
  return chosen;
}

Console& TheConsole() {
  if (!Installed()) Installed() = MakeTerminalConsole();
  return *Installed();
}

std::unique_ptr<Console> SetConsole(std::unique_ptr<Console> console) {
  // The previous console is returned, possibly null. Installing null lets the next TheConsole
  // build a terminal console.
  std::swap(Installed(), console);
  return console;
}

bool HasConsole() { return Installed() != nullptr; }

}  // namespace platform
