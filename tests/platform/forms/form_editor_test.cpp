#include "platform/forms/form_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "tests/support/scripted_console.h"

namespace platform {
namespace {

Date Ymd(int y, int m, int d) { return *Date::FromYmd(y, m, d); }

// The period form: two date fields on row 10, as the export run lays them out.
class DateFormTest : public ::testing::Test {
 protected:
  DateFormTest() : form_(console_) {
    form_.Add(10, 32, &from_);
    form_.Add(10, 47, &to_);
    console_.OnEmpty([this](ScriptedConsole&) {
      if (steps_.empty()) return;
      std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      step();
    });
  }

  // Runs when the keys pushed so far are used up: it looks at the screen and pushes more.
  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

  std::string FieldText(int column) const { return console_.RowText(10).substr(column, 8); }

  // Pushes a script: characters as keys, with named keys given by their codes.
  void Keys(std::initializer_list<int> codes) {
    for (int c : codes) console_.PushKey(c);
  }
  void Type(std::string_view text) { console_.PushKeys(text); }

  ScriptedConsole console_;
  Date from_ = Ymd(2004, 7, 1);
  Date to_ = Ymd(2004, 7, 31);
  DateForm form_;
  std::deque<std::function<void()>> steps_;
};

TEST_F(DateFormTest, FieldsAreDrawnAtOnceInTheFieldColour) {
  EXPECT_EQ(FieldText(32), "01.07.04");
  EXPECT_EQ(FieldText(47), "31.07.04");
  EXPECT_EQ(console_.CellAt(10, 32).attribute, 0x70);  // black on white
  EXPECT_EQ(console_.CellAt(10, 39).attribute, 0x70);
  EXPECT_EQ(console_.CellAt(10, 40).attribute, 0x07);

  ScriptedConsole other;
  Date empty;
  DateForm form(other);
  form.Add(3, 4, &empty);
  EXPECT_EQ(other.RowText(3).substr(4, 8), "  .  .  ");
}

TEST_F(DateFormTest, EscInTheFirstFieldUndoesTheNewDay) {
  Type("15");
  Keys({key::kEsc});
  EXPECT_EQ(form_.Read(), FormExit::kEsc);
  EXPECT_EQ(from_, Ymd(2004, 7, 1));
  EXPECT_EQ(to_, Ymd(2004, 7, 31));
  EXPECT_EQ(FieldText(32), "01.07.04");
}

TEST_F(DateFormTest, EscInTheSecondFieldKeepsWhatTheFirstStored) {
  Type("15");
  Keys({key::kEnter});
  Type("20");
  Keys({key::kEsc});
  EXPECT_EQ(form_.Read(), FormExit::kEsc);
  EXPECT_EQ(from_, Ymd(2004, 7, 15));
  EXPECT_EQ(to_, Ymd(2004, 7, 31));
  EXPECT_EQ(FieldText(47), "31.07.04");
}

TEST_F(DateFormTest, AnInvalidDateKeepsTheFocusWithoutAMessage) {
  Type("310204");  // past the end: the check fails, the focus stays
  Then([&] {
    EXPECT_EQ(FieldText(32), "31.02.04");
    EXPECT_EQ(console_.CursorRow(), 10);
    EXPECT_EQ(console_.CursorColumn(), 32);
    for (int r = 0; r < kScreenRows; ++r) {
      if (r != 10) {
        EXPECT_EQ(console_.RowText(r), std::string(kScreenColumns, ' ')) << r;
      }
    }
    Keys({key::kPgDn});  // also checked: stays
    Type("290204");      // 2004 is a leap year
    Keys({key::kEnter});
  });
  EXPECT_EQ(form_.Read(), FormExit::kLastFieldLeft);
  EXPECT_EQ(from_, Ymd(2004, 2, 29));
  EXPECT_EQ(to_, Ymd(2004, 7, 31));
}

TEST_F(DateFormTest, TwoDigitYearsMean1960To2059) {
  Type("010159");
  Type("010160");  // past the end of the last field ends the form
  EXPECT_EQ(form_.Read(), FormExit::kLastFieldLeft);
  EXPECT_EQ(from_, Ymd(2059, 1, 1));
  EXPECT_EQ(to_, Ymd(1960, 1, 1));
  EXPECT_EQ(FieldText(32), "01.01.59");
}

TEST_F(DateFormTest, BlankingGivesTheEmptyDate) {
  // End goes behind the last digit; Del blanks under the cursor, Backspace before it.
  Keys({key::kEnd, key::kDel, key::kBackspace, key::kBackspace, key::kBackspace,
        key::kBackspace, key::kBackspace, key::kEnter});
  // Ctrl-Y blanks the whole field.
  Keys({25, key::kEsc});
  EXPECT_EQ(form_.Read(), FormExit::kEsc);
  EXPECT_TRUE(from_.IsEmpty());
  EXPECT_EQ(FieldText(32), "  .  .  ");
  EXPECT_EQ(to_, Ymd(2004, 7, 31));  // Esc undid the blanking of the second field
}

TEST_F(DateFormTest, TypingPastTheEndMovesToTheNextField) {
  Type("150804");
  Then([&] {
    EXPECT_EQ(console_.CursorRow(), 10);
    EXPECT_EQ(console_.CursorColumn(), 47);
    Type("200804");
  });
  EXPECT_EQ(form_.Read(), FormExit::kLastFieldLeft);
  EXPECT_EQ(from_, Ymd(2004, 8, 15));
  EXPECT_EQ(to_, Ymd(2004, 8, 20));
}

TEST_F(DateFormTest, EnterOnTheLastFieldEndsTheForm) {
  Keys({key::kTab, key::kEnter});
  EXPECT_EQ(form_.Read(), FormExit::kLastFieldLeft);
  EXPECT_EQ(from_, Ymd(2004, 7, 1));
  EXPECT_EQ(to_, Ymd(2004, 7, 31));
}

TEST_F(DateFormTest, DownOnTheLastAndUpOnTheFirstFieldStay) {
  Keys({key::kUp});
  Type("05");
  Keys({key::kDown, key::kDown});
  Type("06");
  Keys({key::kShiftTab});  // back to the first, which keeps its stored value
  Keys({key::kTab});
  Keys({key::kCtrlW});
  EXPECT_EQ(form_.Read(), FormExit::kCtrlW);
  EXPECT_EQ(from_, Ymd(2004, 7, 5));
  EXPECT_EQ(to_, Ymd(2004, 7, 6));
}

TEST_F(DateFormTest, PageKeysEndTheFormAfterTheCheck) {
  struct Case {
    int key;
    FormExit exit;
  } cases[] = {{key::kPgUp, FormExit::kPgUp}, {key::kPgDn, FormExit::kPgDn},
               {key::kCtrlW, FormExit::kCtrlW}};
  for (const Case& c : cases) {
    ScriptedConsole console;
    Date from = Ymd(2004, 7, 1), to = Ymd(2004, 7, 31);
    DateForm form(console);
    form.Add(10, 32, &from);
    form.Add(10, 47, &to);
    console.PushKeys("3102");  // 31.02.04: the key is refused
    console.PushKey(c.key);
    console.PushKeys("30");  // 30.02.04 neither
    console.PushKey(c.key);
    console.PushKeys("28");
    console.PushKey(c.key);
    EXPECT_EQ(form.Read(), c.exit);
    EXPECT_EQ(from, Ymd(2004, 2, 28));
    EXPECT_TRUE(console.QueueEmpty());
  }
}

TEST_F(DateFormTest, OnlyDigitsGoIntoTheDigitPositions) {
  Type("a.-1 ");  // only the 1 is taken, at the first position
  Keys({key::kRight, key::kRight});  // the points are stepped over
  Type("2");
  Keys({key::kLeft, key::kLeft, key::kLeft, key::kLeft, key::kLeft});  // stops at the start
  Type("0");
  Keys({key::kHome, key::kEnter, key::kEsc});
  EXPECT_EQ(form_.Read(), FormExit::kEsc);
  EXPECT_EQ(from_, Ymd(2004, 2, 1));
}

TEST_F(DateFormTest, InsertMovesTheFollowingDigitsRight) {
  console_.SetCursorShape(CursorShape::kOff);
  Keys({key::kIns});
  Type("2");
  Then([&] {
    EXPECT_EQ(console_.GetCursorShape(), CursorShape::kInsert);
    EXPECT_EQ(FieldText(32), "20.10.70");
    Keys({key::kIns});
  });
  Then([&] {
    EXPECT_EQ(console_.GetCursorShape(), CursorShape::kNormal);
    Keys({key::kEnter, key::kEsc});
  });
  EXPECT_EQ(form_.Read(), FormExit::kEsc);
  EXPECT_EQ(from_, Ymd(1970, 10, 20));
  EXPECT_EQ(console_.GetCursorShape(), CursorShape::kOff);  // the shape from before the form
}

TEST_F(DateFormTest, TheCursorIsVisibleWhileTheFormWaits) {
  console_.SetCursorShape(CursorShape::kOff);
  console_.PushMouse(key::kLeftDown, 10, 50);  // a click does nothing
  Then([&] {
    EXPECT_EQ(console_.GetCursorShape(), CursorShape::kNormal);
    EXPECT_EQ(console_.CursorRow(), 10);
    EXPECT_EQ(console_.CursorColumn(), 32);
    Keys({key::kEsc});
  });
  EXPECT_EQ(form_.Read(), FormExit::kEsc);
  EXPECT_EQ(console_.GetCursorShape(), CursorShape::kOff);
}

}  // namespace
}  // namespace platform
