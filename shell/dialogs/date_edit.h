#pragma once

#include "shell/dialogs/filtered_line_edit.h"

namespace shell {

// The date field of the split and adjust dialogs: a date typed in the layout the program shows
// (View > Date Format) or as YYYY-MM-DD. Digits and the separators "/", "-" and "." can be typed; any
// other character beeps and is dropped. Editing keys and the clipboard work as in any field; the
// dialog reads the text on OK and refuses one that is no date ("Invalid Data Entered"), so a text is
// never taken for another date. Tab into the field selects its text for typing over.
class CDateEdit : public CFilteredLineEdit {
    Q_OBJECT
  public:
    static constexpr int kMaxLength = 10;

    explicit CDateEdit(QWidget* parent = nullptr);

    void SetDateText(const QString& text);
    QString DateText() const { return text(); }

    static bool AcceptsChar(QChar c);

  protected:
    bool AcceptsTyped(QChar c) const override { return AcceptsChar(c); }
};

}  // namespace shell
