#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/chart_marks.h"
#include "editing/analysis/split_search.h"
#include "qfile/date_time.h"

// What the series report, the split search and the data check need of the browser: where the
// portfolio on display lies, its securities in list order with the key that opens each, the selected
// row's key, and a way to show a security's bars with a given day's or bar's row current. The view implements
// it; tests give a stand-in.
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
    // Makes the row of bar number bar (0 the oldest of the security shown) current in the quotes
    // grid; false when the security shown has no such bar, or (day not 0) its day is another.
    virtual bool SelectQuoteBar(std::int32_t bar, qfile::DayNumber day) = 0;

    // Shows the bars of the security key opens again after a change made from another window. When it
    // is the one on display, its row in the symbols list and its current bar stay where they were on
    // screen; otherwise as SelectSecurity.
    virtual bool ShowChangedSecurity(std::string_view key) { return SelectSecurity(key); }
    // Reads the portfolio's list of securities again (after a change of its indexes) and makes the row
    // of file number fileNumber the selected one, showing its bars; false when no row lists it.
    virtual bool ReloadAndSelect(std::uint16_t fileNumber) = 0;
    // Shows the security and day as SelectSecurity and SelectQuoteDay do, then runs Quotes > Split
    // there with the ratio filled in, for the user to confirm; false, with nothing run, when either
    // cannot be shown.
    virtual bool ApplySplit(std::string_view key, qfile::DayNumber day, int newShares, int oldShares) = 0;

    // What a change made from another window did, in words, for the message pane.
    virtual void TellDone(const QString& text) { (void)text; }

    // What the portfolio's index files warned of when its list was read, one line each.
    virtual QStringList IndexWarnings() const { return {}; }

    // Raised while the split search's window is open; the view disables the command meanwhile.
    virtual void SetSplitSearchOpen(bool open) = 0;

    // What a search or check found, as marks on the charts of the portfolio in directory; replaces
    // the marks the same source gave before. A browser without a chart keeps none.
    virtual void SetChartMarks(browser::MarkSource source, const std::string& directory,
                               std::vector<browser::SecurityMark> marks) {
        (void)source;
        (void)directory;
        (void)marks;
    }
};

}  // namespace shell
