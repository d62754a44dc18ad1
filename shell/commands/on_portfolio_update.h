#pragma once

class QWidget;

namespace shell {

class SecurityBrowser;

// Portfolio > Update from CSV Files: the dialog of that name on the portfolio on display; once the
// update is written, the symbols list is read again with the first security it wrote selected.
void OnPortfolioUpdateFromCsv(SecurityBrowser& browser, QWidget* owner);

}  // namespace shell
