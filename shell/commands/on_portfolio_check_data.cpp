#include "shell/commands/on_portfolio_check_data.h"

#include <QWidget>

#include "shell/dialogs/check_data_dialog.h"

namespace shell {

CCheckDataDlg* OnPortfolioCheckData(std::shared_ptr<SecurityBrowser> browser, QWidget* owner) {
    if (owner != nullptr) {
        // A window closed a moment ago is still a child until its deletion runs.
        for (auto* open : owner->findChildren<CCheckDataDlg*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!open->isVisible()) continue;
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* dialog = new CCheckDataDlg(std::move(browser), owner);
    dialog->show();
    return dialog;
}

}  // namespace shell
