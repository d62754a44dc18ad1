#pragma once

#include "shell/dialogs/filtered_line_edit.h"

namespace shell {

// The number field of the edit, split and adjust dialogs. Typed digits, "." and control characters
// (Backspace, Enter, the clipboard shortcuts) pass; any other typed character beeps and is dropped,
// so a minus sign, a comma, an exponent or a blank cannot be typed. Keys that type nothing (Delete,
// the arrows) and pasted text are not filtered.
class CNumberEdit : public CFilteredLineEdit {
    Q_OBJECT
  public:
    explicit CNumberEdit(QWidget* parent = nullptr);

    static bool AcceptsChar(QChar c);

  protected:
    bool AcceptsTyped(QChar c) const override { return AcceptsChar(c); }
};

}  // namespace shell
