#include "shell/commands/on_portfolio_split_search.h"

#include <QWidget>

#include "shell/dialogs/split_search_dialog.h"

namespace shell {

CSplitSearchDlg* OnPortfolioSplitSearch(std::shared_ptr<SecurityBrowser> browser, QWidget* owner) {
    if (owner != nullptr) {
        // A window closed a moment ago is still a child until its deletion runs.
        for (auto* open : owner->findChildren<CSplitSearchDlg*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!open->isVisible()) continue;
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* dialog = new CSplitSearchDlg(std::move(browser), owner);
    dialog->show();
    return dialog;
}

}  // namespace shell
