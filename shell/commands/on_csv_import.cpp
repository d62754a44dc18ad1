/*
 * Runs the dialogs that bring CSV bars into the portfolio on display, then has the browser read
 * its lists again at the file number the dialog reports. Each handler here first checks what its
 * dialog depends on, an open portfolio or a selected security, and otherwise ends with a failure
 * message. InstallCsvCommands binds them, together with OnPortfolioUpdateFromCsv, to their command
 * ids.
 */
#include "shell/commands/on_csv_import.h"

#include <QCoreApplication>

#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/on_portfolio_update.h"
#include "shell/commands/security_browser.h"
#include "shell/commands/view_security_browser.h"
#include "shell/dialogs/csv_import_dialog.h"

namespace shell {

void OnPortfolioNewSecurityFromCsv(SecurityBrowser& browser, QWidget* owner) {
    const std::string directory = browser.PortfolioDirectory();
    if (directory.empty()) {
        ShowCommandFailure(QCoreApplication::translate("shell::OnCsvImport", "New Security from CSV Failed"),
                           QCoreApplication::translate("shell::OnCsvImport", "No portfolio is open."));
        return;
    }
    CCsvImportDlg dialog(CCsvImportDlg::Kind::NewSecurity, directory, {}, owner);
    if (dialog.exec() != QDialog::Accepted) return;
    browser.ReloadAndSelect(dialog.FileNumber());
}

void OnQuotesAppendFromCsv(SecurityBrowser& browser, QWidget* owner) {
    // Taken as a copy before the dialog opens, so the bars go to the security selected at that
    // moment.
    const std::optional<std::string> key = browser.SelectedKey();
    if (!key) {
        ShowCommandFailure(
            QCoreApplication::translate("shell::OnCsvImport", "Append from CSV Failed"),
            QCoreApplication::translate("shell::OnCsvImport",
                                        "The selected row names no security that can be opened."));
        return;
    }
    CCsvImportDlg dialog(CCsvImportDlg::Kind::Append, browser.PortfolioDirectory(), *key, owner);
    if (dialog.exec() != QDialog::Accepted) return;
    browser.ReloadAndSelect(dialog.FileNumber());
}

void InstallCsvCommands(CBarvaneView& view) {
    // The handlers run after this function has returned, so they capture a pointer to the view by
    // value, and each builds its own browser when invoked. The view must outlive its command
    // table.
    CBarvaneView* target = &view;
    view.Commands().Set(ID_PORTFOLIO_NEW_FROM_CSV, [target] {
        ViewSecurityBrowser browser(*target);
        OnPortfolioNewSecurityFromCsv(browser, target->window());
    });
    view.Commands().Set(ID_PORTFOLIO_UPDATE_FROM_CSV, [target] {
        ViewSecurityBrowser browser(*target);
        OnPortfolioUpdateFromCsv(browser, target->window());
    });
    view.Commands().Set(ID_QUOTES_APPEND_FROM_CSV, [target] {
        ViewSecurityBrowser browser(*target);
        OnQuotesAppendFromCsv(browser, target->window());
    });
}

}  // namespace shell
