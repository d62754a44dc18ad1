/*
 * Reads and writes the view's own state for the editing commands, so a value set here is at once
 * the one the view works with. Selecting a row does more than forward a value: state, grid cell,
 * scroll position and view update change together under the busy flag.
 */
#include "shell/commands/view_quotes_context.h"

#include "shell/barvane_view.h"
#include "shell/grid_adapter.h"

namespace shell {

shell::CGridControl& CViewQuotesContext::QuotesGrid() {
    return *m_view.QuotesGrid();
}

int CViewQuotesContext::QuoteCount() const {
    return m_view.State().QuoteCount;
}

int CViewQuotesContext::CurrentQuoteRow() const {
    return m_view.State().CurrentQuoteRow;
}

void CViewQuotesContext::SetCurrentQuoteRow(int row) {
    m_view.MutableState().CurrentQuoteRow = row;
}

void CViewQuotesContext::SetBusy(bool busy) {
    m_view.MutableState().Busy = busy;
}

bool CViewQuotesContext::HasTimeColumn() const {
    // The date and the six values take 7 columns, so an eighth means the Time column is there.
    return m_view.State().QuotesColCount > 7;
}

qfile::DayNumber CViewQuotesContext::QuoteRowDay(int row) const {
    return m_view.QuoteRowDay(row);
}

std::optional<qfile::TimeOfDay> CViewQuotesContext::QuoteRowTime(int row) const {
    return m_view.QuoteRowTime(row);
}

qfile::DayNumber CViewQuotesContext::FirstDay() const {
    return m_view.State().FirstDay;
}

qfile::DayNumber CViewQuotesContext::LastDay() const {
    return m_view.State().LastDay;
}

QString CViewQuotesContext::FirstDateText() const {
    return m_view.State().FirstDateText;
}

QString CViewQuotesContext::LastDateText() const {
    return m_view.State().LastDateText;
}

std::string CViewQuotesContext::PortfolioDirectory() const {
    return m_view.PortfolioDirectory();
}

std::optional<std::string> CViewQuotesContext::SecurityKey() {
    return m_view.CurrentKey();
}

void CViewQuotesContext::FillQuotesGrid() {
    m_view.FillQuotesGrid();
}

void CViewQuotesContext::TellDone(const QString& text) {
    m_view.MutableState().LastAction = text;
}

void CViewQuotesContext::SelectQuoteRow(int row) {
    shell::ViewState& state = m_view.MutableState();
    // The flag returns to its earlier value, not to false, because OnQuotesEdit calls this while
    // its own BusyScope is in force.
    const bool wasBusy = state.Busy;
    state.Busy = true;
    state.CurrentQuoteRow = row;
    shell::CGridAdapter& grid = *m_view.QuotesGrid();
    grid.SetCurrentCell(row, 0);
    // A row already in view leaves the scroll position alone; one outside it becomes the top row.
    if (row < grid.TopRow() || grid.IsRowPastBottom(row)) grid.SetTopRow(row);
    m_view.OnUpdate();
    m_view.MutableState().Busy = wasBusy;
}

}  // namespace shell
