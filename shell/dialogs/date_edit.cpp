#include "shell/dialogs/date_edit.h"

namespace shell {

CDateEdit::CDateEdit(QWidget* parent) : CFilteredLineEdit(parent) {
    setMaxLength(kMaxLength);
    // Room for the longest date, YYYY-MM-DD, and a little.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
}

void CDateEdit::SetDateText(const QString& text) {
    // A blank cell (a security without bars) gives an empty field.
    setText(text.trimmed().left(kMaxLength));
    selectAll();
}

bool CDateEdit::AcceptsChar(QChar c) {
    // Control characters (Backspace, Enter) and DEL are keys, not typed characters.
    return c.unicode() < 32 || c.unicode() == 127 || (c >= u'0' && c <= u'9') || c == u'/' || c == u'-' ||
           c == u'.';
}

}  // namespace shell
