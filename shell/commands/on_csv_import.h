#pragma once

class QWidget;

namespace shell {

class CBarvaneView;
class SecurityBrowser;

// Portfolio > New Security from CSV: the dialog of that name on the portfolio on display; once the
// security is written, the symbols list is read again with the new security selected and its bars
// shown.
void OnPortfolioNewSecurityFromCsv(SecurityBrowser& browser, QWidget* owner);

// Quotes > Append from CSV: the dialog of that name on the selected security; once the bars are
// written, the lists are read again with that security selected.
void OnQuotesAppendFromCsv(SecurityBrowser& browser, QWidget* owner);

// Registers them and Portfolio > Update from CSV Files with the view.
void InstallCsvCommands(CBarvaneView& view);

}  // namespace shell
