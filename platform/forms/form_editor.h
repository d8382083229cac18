#pragma once
// The form editor for date fields: each field shows and edits its date in the form "dd.mm.yy"
// in the console's field colour; only digits go into the digit positions, the points stay. The
// editor starts in overstrike mode, typing past a field's end moves on without a confirming key,
// Esc ends the input, and no bell sounds.
#include <vector>

#include "platform/console/console.h"
#include "platform/dates/date.h"

namespace platform {

// How a form ended.
enum class FormExit {
  kLastFieldLeft,  // Enter on the last field, or typing past its end
  kPgUp,
  kPgDn,
  kCtrlW,
  kEsc,
};

class DateForm {
 public:
  // The console must outlive the form.
  explicit DateForm(Console& console);
  DateForm(const DateForm&) = delete;
  DateForm& operator=(const DateForm&) = delete;

  // Adds a date field at (row, column) editing *value, and draws it at once in the field colour
  // (console.FieldAttribute()). *value must outlive the form's Read.
  void Add(int row, int column, Date* value);

  // Reads the fields modally, the first having the focus, until the form ends. The cursor is
  // visible (normal shape; insert shape in insert mode) while waiting; the previous shape is
  // restored at the end.
  //
  // Leaving a field by any key but Esc checks it first: a field that is neither all blank nor a
  // valid date keeps the focus (no message, cursor back at its start); an all-blank field is the
  // empty date; a changed valid date is stored into its value. Enter, typing past the end, Tab
  // and Down go to the next field (Enter and typing end the form on the last field; Tab and Down
  // stay there); Shift-Tab and Up go to the previous one (they stay on the first). PgUp, PgDn and
  // Ctrl-W end the form after the check. Esc ends it at once and undoes the edits of the field
  // with the focus; values stored before stay. Mouse events are ignored.
  //
  // Within a field: Left, Right, Home, End move over the digits; Backspace blanks the digit
  // before the cursor, Del the one under it, Ctrl-Y the whole field; Ins switches between
  // overstrike and insert (which moves the following digits of the field to the right).
  // With no fields Read returns kLastFieldLeft at once.
  FormExit Read();

 private:
  struct Field {
    int row, column;
    Date* value;
  };
  Console& console_;
  std::vector<Field> fields_;
};

}  // namespace platform
