#include "platform/forms/form_editor.h"

#include <optional>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr int kWidth = 8;  // "dd.mm.yy"
constexpr int kDigitPositions[] = {0, 1, 3, 4, 6, 7};
constexpr int kCtrlY = 25;

bool IsDigitPosition(int pos) { return pos >= 0 && pos < kWidth && pos != 2 && pos != 5; }

int NextDigitPosition(int pos) {
  for (int p : kDigitPositions) {
    if (p > pos) return p;
  }
  return kWidth;  // past the end
}

int PreviousDigitPosition(int pos) {
  for (int i = 5; i >= 0; --i) {
    if (kDigitPositions[i] < pos) return kDigitPositions[i];
  }
  return -1;
}

// What a field holds, checked: the date, or nothing when the text is neither blank nor valid.
std::optional<Date> Check(const std::string& text) { return Date::FromText(text); }

// One field being edited: its text, the cursor's position in it and the insert switch.
class FieldEditor {
 public:
  FieldEditor(Console& console, int row, int column, const Date& value, bool& insert)
      : console_(console), row_(row), column_(column), text_(value.ToText()), insert_(insert) {}

  const std::string& Text() const { return text_; }

  void Show() {
    console_.BeginBatch();
    console_.WriteAttribute(row_, column_, text_, console_.FieldAttribute());
    console_.SetCursor(row_, column_ + pos_);
    console_.SetCursorShape(insert_ ? CursorShape::kInsert : CursorShape::kNormal);
    console_.EndBatch();
  }

  void SetText(std::string text) { text_ = std::move(text); }
  void Home() { pos_ = 0; }

  // Puts a digit at the cursor and moves on; true when that moved past the field's end.
  bool Type(char digit) {
    if (insert_) {
      // The digits from the cursor on move one digit position to the right; the last drops off.
      for (int i = 5; i > 0 && kDigitPositions[i] > pos_; --i) {
        text_[static_cast<std::size_t>(kDigitPositions[i])] =
            text_[static_cast<std::size_t>(kDigitPositions[i - 1])];
      }
    }
    text_[static_cast<std::size_t>(pos_)] = digit;
    pos_ = NextDigitPosition(pos_);
    if (pos_ >= kWidth) {
      pos_ = kDigitPositions[5];
      return true;
    }
    return false;
  }

  // The moving and blanking keys; false for a key that is not one of them.
  bool Edit(int event) {
    switch (event) {
      case key::kLeft: {
        const int p = PreviousDigitPosition(pos_);
        if (p >= 0) pos_ = p;
        return true;
      }
      case key::kRight: {
        const int p = NextDigitPosition(pos_);
        if (p < kWidth) pos_ = p;
        return true;
      }
      case key::kHome:
        pos_ = 0;
        return true;
      case key::kEnd: {
        // After the last digit typed, as far as there is a digit position.
        int last = -1;
        for (int p : kDigitPositions) {
          if (text_[static_cast<std::size_t>(p)] != ' ') last = p;
        }
        const int p = NextDigitPosition(last);
        pos_ = p < kWidth ? p : kDigitPositions[5];
        return true;
      }
      case key::kBackspace: {
        const int p = PreviousDigitPosition(pos_);
        if (p >= 0) {
          pos_ = p;
          text_[static_cast<std::size_t>(pos_)] = ' ';
        }
        return true;
      }
      case key::kDel:
        if (IsDigitPosition(pos_)) text_[static_cast<std::size_t>(pos_)] = ' ';
        return true;
      case kCtrlY:
        text_ = Date().ToText();
        pos_ = 0;
        return true;
      case key::kIns:
        insert_ = !insert_;
        return true;
      default:
        return false;
    }
  }

 private:
  Console& console_;
  int row_, column_;
  std::string text_;
  int pos_ = 0;
  bool& insert_;
};

}  // namespace

DateForm::DateForm(Console& console) : console_(console) {}

void DateForm::Add(int row, int column, Date* value) {
  fields_.push_back(Field{row, column, value});
  console_.WriteAttribute(row, column, value->ToText(), console_.FieldAttribute());
}

FormExit DateForm::Read() {
  if (fields_.empty()) return FormExit::kLastFieldLeft;
  const CursorShape previousShape = console_.GetCursorShape();
  const int last = static_cast<int>(fields_.size()) - 1;
  bool insert = false;
  int index = 0;
  FormExit exit = FormExit::kEsc;
  bool ended = false;
  while (!ended) {
    Field& field = fields_[static_cast<std::size_t>(index)];
    // Edits collect in the editor; the value changes only when the field is left after a check,
    // so Esc's undo is simply not storing them.
    FieldEditor editor(console_, field.row, field.column, *field.value, insert);
    int next = index;
    for (;;) {
      editor.Show();
      const int event = console_.WaitEvent();
      if (event == key::kEsc) {
        editor.SetText(field.value->ToText());
        editor.Home();
        editor.Show();
        exit = FormExit::kEsc;
        ended = true;
        break;
      }
      bool leave = false;
      if (event >= '0' && event <= '9') {
        leave = editor.Type(static_cast<char>(event));
        if (leave) {
          next = index + 1;
          exit = FormExit::kLastFieldLeft;
        }
      } else if (event == key::kEnter) {
        leave = true;
        next = index + 1;
        exit = FormExit::kLastFieldLeft;
      } else if (event == key::kTab || event == key::kDown) {
        if (index < last) {
          leave = true;
          next = index + 1;
        }
      } else if (event == key::kShiftTab || event == key::kUp) {
        if (index > 0) {
          leave = true;
          next = index - 1;
        }
      } else if (event == key::kPgUp || event == key::kPgDn || event == key::kCtrlW) {
        leave = true;
        next = -1;
        exit = event == key::kPgUp   ? FormExit::kPgUp
               : event == key::kPgDn ? FormExit::kPgDn
                                     : FormExit::kCtrlW;
      } else {
        editor.Edit(event);  // other keys and the mouse do nothing
      }
      if (!leave) continue;
      const std::optional<Date> checked = Check(editor.Text());
      if (!checked) {
        editor.Home();  // an invalid date keeps the focus
        continue;
      }
      if (*checked != *field.value) *field.value = *checked;
      editor.SetText(checked->ToText());
      editor.Show();
      if (next < 0 || next > last) {
        ended = true;
      } else {
        index = next;
      }
      break;
    }
  }
  console_.SetCursorShape(previousShape);
  return exit;
}

}  // namespace platform
