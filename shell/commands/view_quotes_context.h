/*
 * Lets the editing commands work on the main view through the QuotesContext interface; it keeps no
 * copy of the current row, busy flag or security, so several instances over one view agree with
 * each other.
 */
#pragma once

#include "shell/commands/quotes_context.h"

namespace shell {
class CBarvaneView;
}

namespace shell {

// The browser view as the editing commands see it.
class CViewQuotesContext : public QuotesContext {
  public:
    explicit CViewQuotesContext(shell::CBarvaneView& view) : m_view(view) {}

    shell::CGridControl& QuotesGrid() override;
    int QuoteCount() const override;
    int CurrentQuoteRow() const override;
    void SetCurrentQuoteRow(int row) override;
    void SetBusy(bool busy) override;
    bool HasTimeColumn() const override;
    qfile::DayNumber QuoteRowDay(int row) const override;
    std::optional<qfile::TimeOfDay> QuoteRowTime(int row) const override;
    qfile::DayNumber FirstDay() const override;
    qfile::DayNumber LastDay() const override;
    QString FirstDateText() const override;
    QString LastDateText() const override;
    std::string PortfolioDirectory() const override;
    std::optional<std::string> SecurityKey() override;
    void FillQuotesGrid() override;
    void SelectQuoteRow(int row) override;
    void TellDone(const QString& text) override;

  private:
    // Not owned: the view must outlive this object, including the shared instance held by the menu
    // handlers.
    shell::CBarvaneView& m_view;
};

}  // namespace shell
