/*
 * Tests the framed window and the message box against a scripted console, reading characters,
 * colours and the cursor back after drawing. SetUp fills the screen with one glyph in W/B+, so any
 * cell a window draws or shades stands apart from the background. Tests that need an answer either
 * push keys before the call or set an OnEmpty hook. The hook checks the screen as it stands at the
 * box's first wait and then pushes the answer.
 */
#include <gtest/gtest.h>

#include "tests/support/scripted_console.h"
#include "tests/support/scripted_console_scope.h"
#include "toolkit/message_box.h"

namespace {

using platform::key::kEnter;
using platform::key::kEsc;
using platform::key::kLeftDown;
using platform::key::kLeftUp;

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console->SetColor("W/B+");
    console->Frame(0, 0, 24, 79, std::string(9, '\xB0'));
  }

  std::uint8_t Ch(int r, int c) const { return console->CellAt(r, c).character; }
  std::uint8_t Attr(int r, int c) const { return console->CellAt(r, c).attribute; }

  testing_support::ScriptedConsoleScope console;
};

TEST_F(MessageBoxTest, WorkWindowGeometry) {
  // The frame lies one row and one column before the arguments, at rows 8 to 14 and columns 19 to
  // 59. The shadow takes row 15 and column 60.
  kvt::FENSTER(9, 20, 15, 60, "ZEL STATISTIK");
  EXPECT_EQ(Ch(8, 19), 0xC9);
  EXPECT_EQ(Ch(8, 59), 0xBB);
  EXPECT_EQ(Ch(14, 19), 0xC8);
  EXPECT_EQ(Ch(14, 59), 0xBC);
  EXPECT_EQ(Ch(11, 19), 0xBA);
  EXPECT_EQ(Ch(11, 40), ' ');
  EXPECT_EQ(console->RowText(8).substr(31, 17), "\xBA ZEL STATISTIK \xBA");
  const std::uint8_t shadow = platform::ParseColorPair("W/N");
  for (int c = 20; c <= 60; ++c) {
    EXPECT_EQ(Attr(15, c), shadow) << c;
    EXPECT_EQ(Ch(15, c), 0xB0) << "the shadow keeps the glyph";
  }
  for (int r = 9; r <= 15; ++r) EXPECT_EQ(Attr(r, 60), shadow) << r;
  // The shadow starts one column in (column 20, not 19) and ends at row 15.
  EXPECT_NE(Attr(15, 19), shadow);
  EXPECT_NE(Attr(16, 60), shadow);
  // After drawing, the cursor is left on the frame's top row.
  EXPECT_EQ(console->CursorRow(), 8);
}

TEST_F(MessageBoxTest, WindowWithoutTitleAndOddTitleColumn) {
  kvt::FENSTER(5, 10, 8, 30);
  EXPECT_EQ(console->RowText(4).substr(9, 21), "\xC9" + std::string(19, '\xCD') + "\xBB");
  kvt::FENSTER(5, 10, 8, 31, "ABC");
  // 10 + 21/2 - 3/2 - 2 = 17, fraction dropped
  EXPECT_EQ(console->RowText(4).substr(17, 7), "\xBA ABC \xBA");
}

TEST_F(MessageBoxTest, WindowOverAWindowRecoloursItsShadowOnly) {
  console->Write(12, 30, "TEXT", "GR+/B");
  // This window's shadow covers row 12 up to column 30 and column 30 down to row 12, so it ends
  // exactly on the written T.
  kvt::FENSTER(3, 5, 12, 30);
  EXPECT_EQ(Ch(12, 30), 'T');
  EXPECT_EQ(Attr(12, 30), platform::ParseColorPair("W/N"));
  // Column 31 is outside the shadow and keeps its own colour.
  EXPECT_EQ(Attr(12, 31), platform::ParseColorPair("GR+/B"));
}

struct Geometry {
  std::size_t length;
  int left;   // frame's left column
  int right;  // frame's right column
  int textColumn;
};

TEST_F(MessageBoxTest, BoxWidthFollowsTheText) {
  // The frame widens with the text and stays centred, with the text three columns inside the left
  // edge. Thirty characters give columns 22 to 59 with text at 25; 29 characters move each side in
  // by one; 68 characters reach columns 3 to 78.
  const Geometry cases[] = {{30, 22, 59, 25}, {29, 23, 58, 26}, {50, 12, 69, 15}, {68, 3, 78, 6}};
  for (const Geometry& g : cases) {
    const std::string text(g.length, 'x');
    // The hook is replaced on each pass. Its check runs at the box's first wait, and Enter then
    // lets MALERT return.
    console->OnEmpty([&](platform::ScriptedConsole& c) {
      EXPECT_EQ(c.CellAt(8, g.left).character, 0xC9) << g.length;
      EXPECT_EQ(c.CellAt(8, g.right).character, 0xBB) << g.length;
      // The SYSTEM title stays at the same columns whatever the width.
      EXPECT_EQ(c.RowText(8).substr(36, 10), "\xBA SYSTEM \xBA") << g.length;
      EXPECT_EQ(c.RowText(10).substr(static_cast<std::size_t>(g.textColumn), g.length), text);
      EXPECT_EQ(c.CellAt(10, g.textColumn).attribute, platform::ParseColorPair("W+/R"));
      c.PushKey(kEnter);
    });
    EXPECT_TRUE(kvt::MALERT(text));
  }
}

TEST_F(MessageBoxTest, ButtonsStandAtFixedPlaces) {
  console->OnEmpty([](platform::ScriptedConsole& c) {
    // Each button is followed by one edge cell on its right and a row of edge cells below it,
    // shifted one column right.
    EXPECT_EQ(c.RowText(12).substr(32, 7), "  JA  \xDC");
    EXPECT_EQ(c.RowText(12).substr(42, 7), " NEIN \xDC");
    EXPECT_EQ(c.RowText(13).substr(33, 6), std::string(6, '\xDF'));
    EXPECT_EQ(c.RowText(13).substr(43, 6), std::string(6, '\xDF'));
    EXPECT_EQ(c.CellAt(12, 32).attribute, platform::ParseColorPair("W+/B"));
    EXPECT_EQ(c.CellAt(12, 38).attribute, platform::ParseColorPair("N/R"));
    // The cursor is switched off while the box waits.
    EXPECT_EQ(c.GetCursorShape(), platform::CursorShape::kOff);
    c.PushKey('n');
  });
  // 'n' answers the second button, so MALERT gives false.
  EXPECT_FALSE(kvt::MALERT("Daten als Email an ZEL senden?", {"JA", "NEIN"}));
}

struct Answer {
  bool yesNo;
  std::vector<std::pair<int, int>> events;  // code, column (row 12 for mouse)
  bool expected;
};

// With one button, other letters, a space, a press without release, and releases at 36 or 43 are
// ignored; releases at 37 and 42 answer. With two buttons, releases at 32 and 37 mean yes, and at
// 42 and 47 mean no. Releases at 38, 41 and 48, and mouse code 1005, hit nothing.
TEST_F(MessageBoxTest, AnswersByKeyAndByMouse) {
  const Answer cases[] = {
      {false, {{kEnter, 0}}, true},
      {false, {{'J', 0}}, true},
      {false, {{'j', 0}}, true},
      {false, {{kEsc, 0}}, false},
      {false, {{'N', 0}}, false},
      {false, {{'n', 0}}, false},
      {false, {{'x', 0}, {' ', 0}, {kLeftDown, 38}, {kLeftUp, 36}, {kLeftUp, 43}, {kLeftUp, 37}}, true},
      {false, {{kLeftUp, 42}}, true},
      {true, {{kLeftUp, 38}, {kLeftUp, 41}, {kLeftUp, 32}}, true},
      {true, {{kLeftUp, 37}}, true},
      {true, {{kLeftUp, 42}}, false},
      {true, {{kLeftUp, 47}}, false},
      {true, {{1005, 32}, {kLeftUp, 48}, {kEnter, 0}}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Answer& a = cases[i];
    for (auto [code, column] : a.events) {
      if (code > 1000) {
        console->PushMouse(code, 12, column);
      } else {
        console->PushKey(code);
      }
    }
    const bool answer = a.yesNo ? kvt::MALERT("Daten als Email an ZEL senden?", {"JA", "NEIN"})
                                : kvt::MALERT("Email an ZEL wurden gesendet!");
    EXPECT_EQ(answer, a.expected) << "case " << i;
    // An answer given before the last event fails here. An answer that needs more events than were
    // pushed ends the process in ReadEvent.
    EXPECT_TRUE(console->QueueEmpty()) << "case " << i << " answered too early";
  }
}

TEST_F(MessageBoxTest, TheBoxGivesBackScreenColourAndCursor) {
  console->SetColor("GR+/B,N/W");
  console->SetCursorShape(platform::CursorShape::kInsert);
  console->SetCursor(3, 4);
  const std::string before = console->SaveScreen();
  console->PushKey(kEsc);
  kvt::MALERT("Achtung keine Daten exportiert!");
  EXPECT_EQ(console->SaveScreen(), before);
  // The colour reads back in the console's full form, beginning with the two pairs that were set.
  EXPECT_EQ(console->Color(), "GR+/B,N/W,N/N,N/N,N/W");
  EXPECT_EQ(console->GetCursorShape(), platform::CursorShape::kInsert);
}

TEST_F(MessageBoxTest, MouseStateAndTheUnchangedConversions) {
  console->PushMouse(platform::key::kMouseMove, 7, 11);
  // WaitEvent takes the mouse move, so MSTATE reports row 7 and column 11 in its last two entries.
  console->WaitEvent();
  EXPECT_EQ(kvt::MSTATE(), (std::vector<int>{0, 0, 7, 11}));
  // Both conversions return their argument as it is.
  EXPECT_EQ(kvt::DECTOOCTAL(17), 17);
  EXPECT_EQ(kvt::OCTALTODEC(std::string("17")), "17");
}

}  // namespace
