#include "shell/dialogs/date_edit.h"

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
        if (!CDateEdit::AcceptsChar(c)) return false;
    }
    return true;
}

}  // namespace

CDateEdit::CDateEdit(QWidget* parent) : QLineEdit(parent) {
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

void CDateEdit::keyPressEvent(QKeyEvent* event) {
    if (IsTyping(*event) && !AllAccepted(event->text())) {
        shell::MessageBeep(shell::MB_DEFAULT_BEEP);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CDateEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!AllAccepted(event->commitString())) {
        shell::MessageBeep(shell::MB_DEFAULT_BEEP);
        QInputMethodEvent dropped(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&dropped);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

}  // namespace shell
