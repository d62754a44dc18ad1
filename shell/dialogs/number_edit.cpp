#include "shell/dialogs/number_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "shell/ui_seams.h"

namespace shell {
namespace {

// A typed character is one without Ctrl, Alt or Meta held; those keys are shortcuts and mnemonics.
bool IsTyping(const QKeyEvent& event) {
    return !event.text().isEmpty() &&
           (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

bool AllAccepted(const QString& text) {
    for (const QChar c : text) {
        if (!CNumberEdit::AcceptsChar(c)) return false;
    }
    return true;
}

}  // namespace

CNumberEdit::CNumberEdit(QWidget* parent) : QLineEdit(parent) {}

bool CNumberEdit::AcceptsChar(QChar c) {
    // DEL comes with the Delete key on some keyboards: a key, not a typed character.
    return c.unicode() < 32 || c.unicode() == 127 || c == u'.' || (c >= u'0' && c <= u'9');
}

void CNumberEdit::keyPressEvent(QKeyEvent* event) {
    if (IsTyping(*event) && !AllAccepted(event->text())) {
        shell::MessageBeep(shell::MB_DEFAULT_BEEP);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CNumberEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Characters composed by an input method are typed characters too.
    if (!AllAccepted(event->commitString())) {
        shell::MessageBeep(shell::MB_DEFAULT_BEEP);
        QInputMethodEvent dropped(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&dropped);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

}  // namespace shell
