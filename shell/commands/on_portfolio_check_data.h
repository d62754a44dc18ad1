#pragma once

#include <memory>

class QWidget;

namespace shell {

class CCheckDataDlg;
class SecurityBrowser;

// Portfolio > Check Data: opens the data check's window beside owner (the main window) and returns.
// When one is open already, it is brought to the front instead.
CCheckDataDlg* OnPortfolioCheckData(std::shared_ptr<SecurityBrowser> browser, QWidget* owner);

}  // namespace shell
