#pragma once

#include <QString>

#include "qfile/date_time.h"
#include "shell/dialogs/centered_dialog.h"

namespace shell {

class CDateEdit;
class CNumberEdit;

// "Adjust Data": a date range and the multipliers for prices and for volume and open interest. OK
// checks the texts' lengths, then that both dates are whole dates within the series on display and
// that both multipliers are numbers above 0; otherwise "Invalid Data Entered" and the dialog stays
// open. A from date after the to date is accepted: the range is then empty.
class CAdjustDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    enum : int { IDC_TO_DATE = 1020, IDC_FROM_DATE = 1019, IDC_VOLUME_MULT = 1021, IDC_PRICE_MULT = 1022 };

    CAdjustDlg(qfile::DayNumber firstDay, qfile::DayNumber lastDay, QWidget* parent = nullptr);

    // The texts; set before the dialog runs, read after OK.
    QString FromDateText;
    QString ToDateText;
    QString PriceMultText;
    QString VolumeMultText;

    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    qfile::DayNumber m_firstDay;
    qfile::DayNumber m_lastDay;
    bool m_initialised = false;
    CNumberEdit* m_volume = nullptr;
    CNumberEdit* m_price = nullptr;
    CDateEdit* m_to = nullptr;
    CDateEdit* m_from = nullptr;
};

}  // namespace shell
