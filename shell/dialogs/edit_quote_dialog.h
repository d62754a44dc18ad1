#pragma once

#include <QString>
#include <array>

#include "shell/dialogs/centered_dialog.h"

class QLabel;
class QPushButton;

namespace shell {

class CNumberEdit;
class QuotesContext;

// "Edit Selected Quote": the date (and, in a file with times, the time) and the six numbers of the
// quotes grid's current row, with Previous, Next, First and Last to step through the rows. The view's
// current quote row follows the stepping. OK checks the texts' lengths and closes; the command then
// writes the fields the user changed.
class CEditQuoteDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    // Control ids, as each control's object name.
    enum : int {
        IDC_DATE = 1006,
        IDC_OPEN = 1007,
        IDC_HIGH = 1008,
        IDC_LOW = 1009,
        IDC_CLOSE = 1010,
        IDC_VOLUME = 1011,
        IDC_OPEN_INTEREST = 1012,
        IDC_PREVIOUS = 1013,
        IDC_NEXT = 1014,
        IDC_FIRST = 1015,
        IDC_LAST = 1016,
        IDC_TIME = 1017,
    };
    // The texts by grid column: 0 date, 1 open, 2 high, 3 low, 4 close, 5 volume, 6 open interest.
    static constexpr int kColumns = 7;

    explicit CEditQuoteDlg(QuotesContext& view, QWidget* parent = nullptr);

    const QString& Text(int column) const { return m_texts[static_cast<std::size_t>(column)]; }
    // The text the field showed for the bar, before the user typed.
    const QString& ShownText(int column) const { return m_shown[static_cast<std::size_t>(column)]; }
    // The user changed the field's text: its value is to be written; any other keeps the stored one.
    bool Changed(int column) const { return Text(column) != ShownText(column); }
    // The bar's time as shown ("09:35"); empty for a file without times.
    const QString& TimeText() const { return m_timeText; }

    // Copies the current quote row's cells into the fields and enables the stepping buttons; done
    // when the dialog opens and after each step.
    void ShowQuote();
    void OnFirst();
    void OnLast();
    void OnNext();
    void OnPrevious();

    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QuotesContext& m_view;
    bool m_initialised = false;
    std::array<QString, kColumns> m_texts;
    std::array<QString, kColumns> m_shown;
    QString m_timeText;
    QLabel* m_date = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_timeLabel = nullptr;
    std::array<CNumberEdit*, kColumns> m_fields{};  // by column; 0 unused
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_last = nullptr;
};

}  // namespace shell
