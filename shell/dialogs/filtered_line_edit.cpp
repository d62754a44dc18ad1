/*
 * Tests typed and composed text with the subclass's AcceptsTyped before QLineEdit sees it; one
 * refused character drops the whole key or commit.
 */
#include "shell/dialogs/filtered_line_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "shell/ui_seams.h"

namespace shell {

bool CFilteredLineEdit::AllAccepted(const QString& text) const {
    for (const QChar c : text) {
        if (!AcceptsTyped(c)) return false;
    }
    return true;
}

void CFilteredLineEdit::keyPressEvent(QKeyEvent* event) {
    // Arrow keys carry no text and pass unfiltered, but Backspace carries a control character,
    // which AcceptsTyped must accept.
    const bool typing =
        !event->text().isEmpty() &&
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (typing && !AllAccepted(event->text())) {
        MessageBeep(MB_DEFAULT_BEEP);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CFilteredLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Characters composed by an input method are typed characters too.
    if (!AllAccepted(event->commitString())) {
        MessageBeep(MB_DEFAULT_BEEP);
        // Without a commit string the refused text is dropped, while the composition state still
        // reaches QLineEdit.
        QInputMethodEvent dropped(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&dropped);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

}  // namespace shell
