#pragma once

#include <string>
#include <vector>

class QWidget;

namespace shell {

class CBarvaneView;
class SecurityBrowser;

// Portfolio > Copy Security To... (move false) and Move Security To... (move true): the selected
// security into the portfolio chosen from portfolios (those the view lists, its own left out).
void OnPortfolioCopySecurity(SecurityBrowser& browser, const std::vector<std::string>& portfolios, bool move,
                             QWidget* owner);
// The copy or move itself, as a drop of a symbols row on the portfolio list makes it; false when it
// failed (and said so).
bool CopySecurityTo(SecurityBrowser& browser, const std::string& target, bool move);
// Portfolio > Remove Security...: asks, then takes the selected security out of the indexes.
void OnPortfolioRemoveSecurity(SecurityBrowser& browser);
// Quotes > Convert Periodicity...: a new security of longer bars beside the selected one, shown once
// it is written.
void OnQuotesConvert(SecurityBrowser& browser, QWidget* owner);
// Quotes > History...: the states the selected security's changes replaced.
void OnQuotesHistory(SecurityBrowser& browser, QWidget* owner);

// The commands above on the view, and the drag of a symbols row onto the portfolio list (a copy;
// with Shift held, a move).
void InstallUpkeepCommands(CBarvaneView& view);

// The drag's data: the portfolio and key of a security.
inline constexpr const char* SecurityMimeType = "application/x-barvane-security";

}  // namespace shell
