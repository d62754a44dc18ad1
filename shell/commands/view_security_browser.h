#pragma once

#include <QPointer>

#include "shell/barvane_view.h"
#include "shell/commands/security_browser.h"

namespace shell {

// The browser view as the series report and the split search see it. The view may go before a
// split-search window that uses it (both belong to the main window); from then on it offers nothing
// and changes nothing.
class ViewSecurityBrowser : public SecurityBrowser {
  public:
    explicit ViewSecurityBrowser(shell::CBarvaneView& view) : m_view(&view) {}

    std::string PortfolioDirectory() const override;
    std::vector<editing::SplitSearchSecurity> Securities() const override;
    std::optional<std::string> SelectedKey() const override;
    bool SelectSecurity(std::string_view key) override;
    bool ShowChangedSecurity(std::string_view key) override;
    bool SelectQuoteDay(qfile::DayNumber day) override;
    bool SelectQuoteBar(std::int32_t bar, qfile::DayNumber day) override;
    bool ReloadAndSelect(std::uint16_t fileNumber) override;
    bool ApplySplit(std::string_view key, qfile::DayNumber day, int newShares, int oldShares) override;
    void SetSplitSearchOpen(bool open) override;
    QStringList IndexWarnings() const override;
    void TellDone(const QString& text) override;
    void SetChartMarks(browser::MarkSource source, const std::string& directory,
                       std::vector<browser::SecurityMark> marks) override;

  private:
    QPointer<shell::CBarvaneView> m_view;
};

}  // namespace shell
