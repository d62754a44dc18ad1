#pragma once

#include <QLineEdit>
#include <array>

namespace shell {

// The date field of the split and adjust dialogs: an MM/DD/YY text typed over in place. A digit is
// written at the position the selection names and the selection moves on to the next digits to
// type; any other character beeps, and keys that type nothing are swallowed, so the text always
// keeps its eight-character NN/NN/NN shape. Tab, Enter and Escape go on to the dialog.
class CDateEdit : public QLineEdit {
    Q_OBJECT
  public:
    static constexpr int kLength = 8;

    explicit CDateEdit(QWidget* parent = nullptr);

    // The initial text; one that is not eight characters (a security without bars) gives "00/00/00".
    void SetDateText(const QString& text);
    QString DateText() const;

    // Where a digit typed with the selection (start, end) goes and which selection follows; false
    // for a selection that takes no digit.
    struct DigitStep {
        int Position;
        int NewStart;
        int NewEnd;
    };
    static bool StepForSelection(int start, int end, DigitStep& step);
    // The digits selected after a refused digit.
    static std::pair<int, int> SelectionAfterRefusal(int start);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void TypeDigit(char digit);
    void ShowBuffer();
    void SetSelection(int start, int end);

    // Eight characters and a terminating zero.
    std::array<char, kLength + 1> m_buffer{};
};

}  // namespace shell
