#include "shell/dialogs/date_edit.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "shell/ui_seams.h"

namespace shell {
namespace {

constexpr char kEmptyDate[] = "00/00/00";

void Beep() {
    shell::MessageBeep(shell::MB_DEFAULT_BEEP);
}

}  // namespace

CDateEdit::CDateEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    SetDateText(QString());
    // Any change that does not come through the typing below (an input method, a paste from the
    // window system's selection) is put back, so the text always is the buffer.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != DateText()) ShowBuffer();
    });
}

void CDateEdit::SetDateText(const QString& text) {
    const QByteArray latin = text.toLatin1();
    const bool usable = text.size() == kLength && QString::fromLatin1(latin) == text;
    const char* source = usable ? latin.constData() : kEmptyDate;
    for (int i = 0; i < kLength; ++i) m_buffer[static_cast<std::size_t>(i)] = source[i];
    m_buffer[kLength] = '\0';
    ShowBuffer();
}

QString CDateEdit::DateText() const {
    return QString::fromLatin1(m_buffer.data());
}

bool CDateEdit::StepForSelection(int start, int end, DigitStep& step) {
    static constexpr struct {
        int Start, End;
        DigitStep Step;
    } table[] = {
        {0, 0, {0, 1, 2}}, {0, 1, {0, 1, 2}}, {0, 2, {0, 1, 2}}, {0, 8, {0, 1, 2}},
        {1, 2, {1, 3, 5}}, {3, 4, {3, 4, 5}}, {3, 5, {3, 4, 5}}, {4, 5, {4, 6, 8}},
        {6, 7, {6, 7, 8}}, {6, 8, {6, 7, 8}}, {7, 8, {7, 0, 2}},
    };
    for (const auto& row : table) {
        if (row.Start == start && row.End == end) {
            step = row.Step;
            return true;
        }
    }
    return false;
}

std::pair<int, int> CDateEdit::SelectionAfterRefusal(int start) {
    if (start == 7) return {6, 8};
    if (start == 4) return {3, 5};
    return {0, 2};
}

void CDateEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // The dialog's keys: the next field, the default button, Cancel.
            event->ignore();
            return;
        default:
            break;
    }
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();  // mnemonics and the window system's shortcuts
        return;
    }
    event->accept();
    const QString text = event->text();
    // A key that types nothing (arrows, Home, End, Delete) does nothing at all.
    if (text.isEmpty() || text == QStringLiteral("\x7f")) return;
    const QChar c = text.at(0);
    if (text.size() == 1 && c >= u'0' && c <= u'9') {
        TypeDigit(static_cast<char>(c.unicode()));
        return;
    }
    Beep();
}

void CDateEdit::TypeDigit(char digit) {
    int start = cursorPosition();
    int end = start;
    if (hasSelectedText()) {
        start = selectionStart();
        end = selectionEnd();
    }
    DigitStep step{};
    if (!StepForSelection(start, end, step)) {
        const auto [newStart, newEnd] = SelectionAfterRefusal(start);
        SetSelection(newStart, newEnd);
        Beep();
        return;
    }
    m_buffer[static_cast<std::size_t>(step.Position)] = digit;
    ShowBuffer();
    SetSelection(step.NewStart, step.NewEnd);
}

void CDateEdit::ShowBuffer() {
    const QString text = DateText();
    if (QLineEdit::text() != text) setText(text);
}

void CDateEdit::SetSelection(int start, int end) {
    setSelection(start, end - start);
}

void CDateEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) Beep();
    QInputMethodEvent dropped(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&dropped);
}

void CDateEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Its paste, cut and delete would break the shape.
    event->accept();
}

void CDateEdit::mouseReleaseEvent(QMouseEvent* event) {
    // A middle click pastes the window system's selection.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CDateEdit::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void CDateEdit::dropEvent(QDropEvent* event) {
    event->ignore();
}

}  // namespace shell
