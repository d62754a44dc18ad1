#include "shell/dialogs/number_edit.h"

namespace shell {

CNumberEdit::CNumberEdit(QWidget* parent) : CFilteredLineEdit(parent) {}

bool CNumberEdit::AcceptsChar(QChar c) {
    // DEL comes with the Delete key on some keyboards: a key, not a typed character.
    return c.unicode() < 32 || c.unicode() == 127 || c == u'.' || (c >= u'0' && c <= u'9');
}

}  // namespace shell
