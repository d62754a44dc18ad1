#pragma once

#include <memory>

class QWidget;

namespace shell {

class CSplitSearchDlg;
class SecurityBrowser;

// Portfolio > Split Search: opens the split search's window beside owner (the main window) and
// returns; the window raises the view's split-search flag while it is open. When one is open
// already, it is brought to the front instead.
CSplitSearchDlg* OnPortfolioSplitSearch(std::shared_ptr<SecurityBrowser> browser, QWidget* owner);

}  // namespace shell
