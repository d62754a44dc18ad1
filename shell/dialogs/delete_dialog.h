#pragma once

#include <QString>

#include "shell/dialogs/centered_dialog.h"

class QLabel;

namespace shell {

// "Delete Data": shows the date to delete; OK asks "You are about to delete the data for date ...
// Are you sure?" and closes only on Yes.
class CDeleteDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    enum : int { IDC_DELETE_DATE = 1022 };

    explicit CDeleteDlg(QWidget* parent = nullptr);

    // Set before the dialog runs.
    QString DateText;

    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_date = nullptr;
};

}  // namespace shell
