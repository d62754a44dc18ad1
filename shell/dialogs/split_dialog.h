#pragma once

#include <QString>

#include "qfile/date_time.h"
#include "shell/dialogs/centered_dialog.h"

namespace shell {

class CDateEdit;
class CNumberEdit;

// "Split Data": the split date and the share ratio. OK checks the texts' lengths, then that the date
// is a whole date within the series on display and that both share counts are numbers above 0;
// otherwise "Invalid Data Entered" and the dialog stays open.
class CSplitDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    enum : int { IDC_NEW_SHARES = 1015, IDC_OLD_SHARES = 1016, IDC_SPLIT_DATE = 1018 };

    // firstDay and lastDay: the oldest and newest bar on display, the bounds of the split date.
    CSplitDlg(qfile::DayNumber firstDay, qfile::DayNumber lastDay, QWidget* parent = nullptr);

    // The texts; set before the dialog runs, read after OK.
    QString NewSharesText;
    QString OldSharesText;
    QString SplitDateText;

    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    qfile::DayNumber m_firstDay;
    qfile::DayNumber m_lastDay;
    bool m_initialised = false;
    CDateEdit* m_date = nullptr;
    CNumberEdit* m_newShares = nullptr;
    CNumberEdit* m_oldShares = nullptr;
};

}  // namespace shell
