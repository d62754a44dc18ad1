/*
 * Binds three commands to their functions through the view's command map. Each handler builds a
 * new ViewSecurityBrowser when its command runs and keeps a plain pointer to the view, so the view
 * must outlive the handlers.
 */
#include "shell/commands/install_report_and_search.h"

#include <memory>

#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/on_portfolio_check_data.h"
#include "shell/commands/on_portfolio_split_search.h"
#include "shell/commands/on_quotes_about.h"
#include "shell/commands/view_security_browser.h"

namespace shell {

void InstallReportAndSearchCommands(shell::CBarvaneView& view) {
    shell::CBarvaneView* target = &view;
    view.Commands().Set(shell::ID_QUOTES_ABOUT,
                        [target] { OnQuotesAbout(ViewSecurityBrowser(*target), target->window()); });
    // The window belongs to the main window and stays open beside it.
    view.Commands().Set(shell::ID_PORTFOLIO_SPLIT_SEARCH, [target] {
        // Shared ownership, since the window stays open after this handler has returned.
        OnPortfolioSplitSearch(std::make_shared<ViewSecurityBrowser>(*target), target->window());
    });
    view.Commands().Set(shell::ID_PORTFOLIO_CHECK_DATA, [target] {
        OnPortfolioCheckData(std::make_shared<ViewSecurityBrowser>(*target), target->window());
    });
}

}  // namespace shell
