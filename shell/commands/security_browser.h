#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/split_search.h"
#include "qfile/date_time.h"

// What the series report and the split search need of the browser: where the portfolio on display
// lies, its securities in list order with the key that opens each, the selected row's key, and a way
// to show a security's bars with a given day's row current. The view implements it; tests give a
// stand-in.
namespace shell {

class SecurityBrowser {
  public:
    virtual ~SecurityBrowser() = default;

    // The directory of the portfolio on display, ending with "/"; empty when none is open.
    virtual std::string PortfolioDirectory() const = 0;
    // The securities of the symbols list, in list order, each named and keyed as its row is;
    // sub-directory entries are left out.
    virtual std::vector<editing::SplitSearchSecurity> Securities() const = 0;
    // The key of the selected symbols row; nullopt when that row cannot be opened or there is none.
    virtual std::optional<std::string> SelectedKey() const = 0;

    // Makes the row that key opens the selected one and shows its bars; false when no row of the
    // list is opened by key.
    virtual bool SelectSecurity(std::string_view key) = 0;
    // Makes the row of the bar dated day current in the quotes grid; false when no shown bar has
    // that date.
    virtual bool SelectQuoteDay(qfile::DayNumber day) = 0;

    // Shows the security and day as SelectSecurity and SelectQuoteDay do, then runs Quotes > Split
    // there with the ratio filled in, for the user to confirm; false, with nothing run, when either
    // cannot be shown.
    virtual bool ApplySplit(std::string_view key, qfile::DayNumber day, int newShares, int oldShares) = 0;

    // Raised while the split search's window is open; the view disables the command meanwhile.
    virtual void SetSplitSearchOpen(bool open) = 0;
};

}  // namespace shell
