#include "shell/commands/on_portfolio_update.h"

#include <QCoreApplication>

#include "shell/commands/edit_command.h"
#include "shell/commands/security_browser.h"
#include "shell/dialogs/update_dialog.h"

namespace shell {

void OnPortfolioUpdateFromCsv(SecurityBrowser& browser, QWidget* owner) {
    const std::string directory = browser.PortfolioDirectory();
    if (directory.empty()) {
        ShowCommandFailure(
            QCoreApplication::translate("shell::OnPortfolioUpdate", "Update from CSV Files Failed"),
            QCoreApplication::translate("shell::OnPortfolioUpdate", "No portfolio is open."));
        return;
    }
    const std::optional<std::string> shown = browser.SelectedKey();
    CUpdateDlg dialog(directory, owner);
    if (dialog.exec() != QDialog::Accepted) return;
    // The list again, for new securities and dates; the security shown stays shown when the update
    // wrote none of the top folder.
    const std::uint16_t first = dialog.FirstFileNumber();
    if (first != 0 || !shown) {
        browser.ReloadAndSelect(first);
    } else {
        browser.ReloadAndSelect(0);
        browser.SelectSecurity(*shown);
    }
}

}  // namespace shell
