#pragma once

#include <QString>
#include <string>
#include <vector>

#include "shell/dialogs/centered_dialog.h"

class QListWidget;

namespace shell {

// "Copy Security To" and "Move Security To": the portfolio to take the security into, chosen from the
// portfolios the view lists (the one it is in left out).
class CTargetPortfolioDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    CTargetPortfolioDlg(const QString& title, const QString& prompt, std::vector<std::string> portfolios,
                        QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // The portfolio chosen once the dialog is accepted.
    std::string Chosen() const;

  private:
    std::vector<std::string> m_portfolios;
    QListWidget* m_list = nullptr;
};

}  // namespace shell
