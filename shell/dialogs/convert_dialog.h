#pragma once

#include "editing/upkeep/series_convert.h"
#include "shell/dialogs/centered_dialog.h"

class QComboBox;
class QSpinBox;

namespace shell {

// "Convert Periodicity": the period of the new security's bars. Weeks, months, quarters and years
// for any security; for an intraday one also days and bars of a number of minutes.
class CConvertDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    CConvertDlg(const QString& security, bool intraday, QWidget* parent = nullptr);

    QComboBox* Periods() const { return m_periods; }
    QSpinBox* Minutes() const { return m_minutes; }
    // The request the choice makes, once the dialog is accepted.
    editing::ConvertRequest Request() const;

  private:
    QComboBox* m_periods = nullptr;
    QSpinBox* m_minutes = nullptr;
};

}  // namespace shell
