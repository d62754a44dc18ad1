#pragma once

#include <QListWidgetItem>
#include <string>

namespace shell {

class CBarvaneView;

// Searches the view's current volume (its DriveLetter) for portfolios while the search window shows
// the progress, fills the portfolio list (sorted) and opens its first entry; or says that the volume
// has none. The search window's Cancel ends the walk early and keeps what it found so far. The view
// has emptied the list and grids before.
void FindPortfolios(CBarvaneView& view);

// Makes a portfolio list entry followed by "/MASTER" the current master path and its directory the
// portfolio directory; false, changing nothing, when the path is refused.
bool SetMasterPath(CBarvaneView& view, const std::string& masterPath);

// An entry of the portfolio list: it sorts without regard to case, and keeps the directory's path
// as the file system's bytes.
class PortfolioListItem : public QListWidgetItem {
  public:
    explicit PortfolioListItem(const std::string& directory);
    std::string Directory() const;
    bool operator<(const QListWidgetItem& other) const override;
};

}  // namespace shell
