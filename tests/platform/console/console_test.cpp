#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/scripted_console.h"

namespace platform {
namespace {

TEST(ColorPair, LettersBrightAndIgnoredCharacters) {
  struct Case {
    const char* pair;
    int attribute;
  } cases[] = {
      {"W/N", 0x07},   {"N/W", 0x70},  {"W/R+", 0x4F},  {"W+/R", 0x4F}, {"+W/R", 0x4F},
      {"GR+/B", 0x1E}, {"W/B+", 0x1F}, {"BG/N", 0x03},  {"RB/GR", 0x65}, {"N/N", 0x00},
      {"N+/N", 0x08},  {"w/b", 0x17},  {"x W / R", 0x47}, {"", 0x00},    {"G", 0x02},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColorPair(c.pair), c.attribute) << c.pair;
}

TEST(ConsoleColor, SettingReturnsThePreviousTextAndEmptyRestores) {
  ScriptedConsole console;
  const std::string initial = console.Color();
  EXPECT_EQ(console.StandardAttribute(), 0x07);
  EXPECT_EQ(console.FieldAttribute(), 0x70);

  EXPECT_EQ(console.SetColor("W/B+"), initial);
  EXPECT_EQ(console.StandardAttribute(), 0x1F);
  EXPECT_EQ(console.FieldAttribute(), 0x70);  // pairs not given keep their value

  EXPECT_EQ(console.SetColor("GR+/B,W/R"), "W/B+,N/W,N/N,N/N,N/W");
  EXPECT_EQ(console.StandardAttribute(), 0x1E);
  EXPECT_EQ(console.FieldAttribute(), 0x47);
  EXPECT_EQ(console.Color(), "GR+/B,W/R,N/N,N/N,N/W");
  console.SetColor("");
  EXPECT_EQ(console.Color(), initial);
  EXPECT_EQ(console.StandardAttribute(), 0x07);
  EXPECT_EQ(console.FieldAttribute(), 0x70);
}

TEST(ConsoleDrawing, WriteClipsAndMovesTheCursor) {
  ScriptedConsole console;
  console.SetColor("W/B+");
  console.Write(3, 76, "ABCDEF");
  EXPECT_EQ(console.RowText(3).substr(76), "ABCD");
  EXPECT_EQ(console.CellAt(3, 76).attribute, 0x1F);
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.CursorColumn(), 80);

  console.Write(4, 10, "xy", "R/W,N/N");
  EXPECT_EQ(console.CellAt(4, 10).attribute, 0x74);
  EXPECT_EQ(console.CursorColumn(), 12);
  EXPECT_EQ(console.StandardAttribute(), 0x1F);  // a colour given with the text is not kept
}

// Every cell of a text that falls on the row carries its character and the attribute, whatever
// part of the row it covers; the cells beside it keep what they held.
TEST(ConsoleDrawing, WriteFillsEveryCellItCovers) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+,-./:;<=>?@[]^_{|}~";
  for (int column : {-17, -16, -6, -1, 0, 1, 3, 44, 63, 64, 65, 70, 76, 79, 80}) {
    for (std::size_t size : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 81u, 90u}) {
      ScriptedConsole console;
      console.SetColor("W/B+");
      console.Write(2, 0, std::string(kScreenColumns, '.'));
      const std::string text = letters.substr(0, size);
      console.Write(2, column, text, "R/W,N/N");
      SCOPED_TRACE("column " + std::to_string(column) + " size " + std::to_string(size));
      for (int c = 0; c < kScreenColumns; ++c) {
        const bool covered = c >= column && c < column + static_cast<int>(size);
        const char expected = covered ? text[static_cast<std::size_t>(c - column)] : '.';
        ASSERT_EQ(console.CellAt(2, c).character, static_cast<std::uint8_t>(expected)) << "at " << c;
        ASSERT_EQ(console.CellAt(2, c).attribute, covered ? 0x74 : 0x1F) << "at " << c;
      }
      EXPECT_EQ(console.RowText(1), std::string(kScreenColumns, ' '));
      EXPECT_EQ(console.RowText(3), std::string(kScreenColumns, ' '));
    }
  }
}

// Code page 850 bytes from 0x80 up keep their value in every cell, at every place of a text that
// cells are filled a block at a time, and a rewrite of the same row (the pass's progress line)
// leaves exactly the newer text.
TEST(ConsoleDrawing, WriteKeepsHighBytesInEveryCell) {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
  for (int column : {-9, -4, 0, 2, 43, 72}) {
    for (std::size_t size : {11u, 12u, 15u, 16u, 17u, 36u, 100u}) {
      ScriptedConsole console;
      const std::string text = bytes.substr(size % 7, size);
      console.WriteAttribute(7, column, std::string(size, 'x'), 0x1E);
      console.WriteAttribute(7, column, text, 0xF1);
      SCOPED_TRACE("column " + std::to_string(column) + " size " + std::to_string(size));
      for (int c = 0; c < kScreenColumns; ++c) {
        const bool covered = c >= column && c < column + static_cast<int>(size);
        const std::uint8_t expected =
            covered ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - column)]) : ' ';
        ASSERT_EQ(console.CellAt(7, c).character, expected) << "at " << c;
        ASSERT_EQ(console.CellAt(7, c).attribute, covered ? 0xF1 : 0x07) << "at " << c;
      }
    }
  }
}

TEST(ConsoleDrawing, FrameSaveAndRestoreRoundTrip) {
  ScriptedConsole console;
  console.SetColor("W/B+");
  console.Frame(2, 3, 5, 8, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\xB0");
  EXPECT_EQ(console.RowText(2).substr(3, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(console.RowText(3).substr(3, 6), "\xBA\xB0\xB0\xB0\xB0\xBA");
  EXPECT_EQ(console.RowText(5).substr(3, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(console.CellAt(3, 4).attribute, 0x1F);

  const std::string block = console.Save(2, 3, 5, 8);
  ASSERT_EQ(block.size(), 4u * 6u * 2u);
  EXPECT_EQ(block.substr(0, 4), "\xC9\x1F\xCD\x1F");  // character, then attribute
  const std::string screen = console.SaveScreen();

  console.SetColor("");
  console.ClearScreen();
  EXPECT_EQ(console.RowText(2), std::string(80, ' '));
  EXPECT_EQ(console.CellAt(2, 3).attribute, 0x07);
  console.Restore(2, 3, 5, 8, block);
  EXPECT_EQ(console.SaveScreen(), screen);

  // A frame text without the fill leaves the inside as it is.
  console.Write(3, 5, "Q");
  console.Frame(2, 3, 5, 8, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3");
  EXPECT_EQ(console.RowText(3)[5], 'Q');
}

TEST(ConsoleDrawing, BatchedOutputIsShownAtTheEnd) {
  ScriptedConsole console;
  const int before = console.Presents();
  console.BeginBatch();
  console.Write(0, 0, "a");
  console.BeginBatch();
  console.Clear(0, 0, 3, 3);
  console.EndBatch();
  EXPECT_EQ(console.Presents(), before);
  console.EndBatch();
  EXPECT_EQ(console.Presents(), before + 1);
}

// The alert box, answered by one event after the box is drawn.
class AlertTest : public ::testing::Test {
 protected:
  AlertTest() {
    console_.SetColor("W/B+");
    console_.Frame(0, 0, 24, 79, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\xB0");
    console_.SetCursor(7, 11);
    console_.SetCursorShape(CursorShape::kInsert);
    screen_ = console_.SaveScreen();
  }

  // The Ok button as drawn: row and first column of " Ok ".
  std::pair<int, int> Button() const {
    for (int r = 0; r < kScreenRows; ++r) {
      const std::size_t c = console_.RowText(r).find(" Ok ");
      if (c != std::string::npos) return {r, static_cast<int>(c)};
    }
    return {-1, -1};
  }

  // Runs an alert, the hook answering it once the box stands; checks what it gives back.
  bool Answer(std::function<void(ScriptedConsole&)> answer) {
    console_.OnEmpty([this, answer](ScriptedConsole& c) {
      if (answered_) return;
      answered_ = true;
      EXPECT_NE(c.RowText(10).find("Daten nicht gefunden..."), std::string::npos);
      EXPECT_EQ(c.GetCursorShape(), CursorShape::kOff);
      answer(c);
    });
    const bool chosen = console_.Alert("Daten nicht gefunden...");
    EXPECT_TRUE(answered_);
    EXPECT_EQ(console_.SaveScreen(), screen_);
    EXPECT_EQ(console_.CursorRow(), 7);
    EXPECT_EQ(console_.CursorColumn(), 11);
    EXPECT_EQ(console_.GetCursorShape(), CursorShape::kInsert);
    return chosen;
  }

  ScriptedConsole console_;
  std::string screen_;
  bool answered_ = false;
};

TEST_F(AlertTest, BoxAndButtonColours) {
  Answer([this](ScriptedConsole& c) {
    const auto [row, column] = Button();
    ASSERT_GE(row, 0);
    EXPECT_EQ(c.CellAt(row, column + 1).attribute, 0x1F);  // bright white on blue
    const std::size_t text = c.RowText(10).find("Daten");
    EXPECT_EQ(c.CellAt(10, static_cast<int>(text)).attribute, 0x4F);  // bright white on red
    // Centred: as many columns left of the frame as right of it.
    const std::string row10 = c.RowText(10);
    const std::size_t left = row10.find('\xB3');
    const std::size_t right = row10.rfind('\xB3');
    EXPECT_LE(std::max(left, 79 - right) - std::min(left, 79 - right), 1u);
    c.PushKey(key::kEnter);
  });
}

TEST_F(AlertTest, KeysThatChooseAndKeysThatClose) {
  struct Case {
    int key;
    bool chosen;
  } cases[] = {{key::kEnter, true}, {key::kSpace, true}, {'o', true},
               {'O', true},         {key::kEsc, false}};
  for (const Case& k : cases) {
    answered_ = false;
    EXPECT_EQ(Answer([&](ScriptedConsole& c) { c.PushKey(k.key); }), k.chosen) << k.key;
  }
}

TEST_F(AlertTest, OtherEventsAreIgnored) {
  EXPECT_TRUE(Answer([](ScriptedConsole& c) {
    c.PushKey('x');
    c.PushKey('J');
    c.PushMouse(key::kMouseMove, 0, 0);
    c.PushMouse(key::kRightDown, 0, 0);
    c.PushMouse(key::kLeftUp, 0, 0);
    c.PushKey(key::kEnter);
  }));
}

TEST_F(AlertTest, LeftPressOnTheButtonChoosesElsewhereCloses) {
  EXPECT_TRUE(Answer([this](ScriptedConsole& c) {
    const auto [row, column] = Button();
    c.PushMouse(key::kLeftDown, row, column + 2);  // on the "k"
  }));
  answered_ = false;
  EXPECT_FALSE(Answer([this](ScriptedConsole& c) {
    const auto [row, column] = Button();
    c.PushMouse(key::kLeftDown, row, column - 1);  // just left of the button
  }));
  answered_ = false;
  EXPECT_FALSE(Answer([](ScriptedConsole& c) { c.PushMouse(key::kLeftDown, 2, 2); }));
}

}  // namespace
}  // namespace platform
