#include "shell/commands/view_security_browser.h"

#include <QScrollBar>
#include <algorithm>

#include "editing/keys/security_key.h"
#include "qfile/master_directory.h"
#include "shell/chart_pane.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/on_quotes_split.h"
#include "shell/commands/view_quotes_context.h"
#include "shell/grid_adapter.h"

namespace shell {
namespace {

// Scrolls a data row into view, to the middle of the grid, unless it is in view already.
void ShowRowInView(shell::CGridAdapter& grid, int row) {
    const int top = grid.TopRow();
    const int visible = std::max(1, grid.verticalScrollBar()->pageStep());
    if (row >= top && row < top + visible) return;
    grid.SetTopRow(std::max(1, row - visible / 2));
}

// Makes a data row the grid's current cell in column 0 without the view reacting to it.
void MoveCurrentCell(shell::CBarvaneView& view, shell::CGridAdapter& grid, int row) {
    shell::ViewState& state = view.MutableState();
    const bool busyWas = state.Busy;
    state.Busy = true;
    grid.SetCurrentCell(row, 0);
    ShowRowInView(grid, row);
    state.Busy = busyWas;
}

// A MASTER entry marked as a sub-directory.
bool IsDirectoryRow(const qfile::SecurityEntry& security) {
    return security.Index == qfile::SecurityIndex::Master && qfile::HasDirectoryMark(security.Entry);
}

// Whether key can be the row's key at all: its symbol text, its name or its "@N". Saves a lookup for
// every other row of a long list.
bool MayBeKeyOf(const qfile::SecurityEntry& security, std::string_view key) {
    return key == editing::EntrySymbolText(security.Entry) || key == security.Name ||
           key == qfile::EntryIssueName(security.Entry) ||
           key == qfile::FileNumberKeyText(security.FileNumber());
}

}  // namespace

std::string ViewSecurityBrowser::PortfolioDirectory() const {
    return m_view ? m_view->PortfolioDirectory() : std::string();
}

void ViewSecurityBrowser::TellDone(const QString& text) {
    if (m_view) m_view->MutableState().LastAction = text;
}

QStringList ViewSecurityBrowser::IndexWarnings() const {
    return m_view ? m_view->State().IndexWarnings : QStringList();
}

std::vector<editing::SplitSearchSecurity> ViewSecurityBrowser::Securities() const {
    std::vector<editing::SplitSearchSecurity> securities;
    if (!m_view) return securities;
    m_view->ChooseAllRowKeys();
    for (int row = 1; row <= m_view->State().SymbolCount; ++row) {
        const qfile::SecurityEntry* security = m_view->RowSecurity(row);
        // A sub-directory's entry is listed like a security but has no data of its own.
        if (security == nullptr || IsDirectoryRow(*security)) continue;
        std::optional<std::string> key = m_view->RowKey(row);
        std::string name = key.value_or(editing::EntrySymbolText(security->Entry));
        if (name.empty()) name = security->Name;
        // A symbol or name opens this very row, which the search then opens as listed.
        std::optional<qfile::SecurityEntry> listed;
        if (key && !qfile::FileNumberKey(*key)) listed = *security;
        securities.push_back({std::move(name), std::move(key), std::move(listed)});
    }
    return securities;
}

std::optional<std::string> ViewSecurityBrowser::SelectedKey() const {
    return m_view ? m_view->CurrentKey() : std::nullopt;
}

bool ViewSecurityBrowser::SelectSecurity(std::string_view key) {
    if (!m_view || m_view->SymbolsGrid() == nullptr) return false;
    shell::CBarvaneView& view = *m_view;
    for (int row = 1; row <= view.State().SymbolCount; ++row) {
        const qfile::SecurityEntry* security = view.RowSecurity(row);
        if (security == nullptr || IsDirectoryRow(*security) || !MayBeKeyOf(*security, key) ||
            view.RowKey(row) != key)
            continue;
        // As a click on the row does: it becomes current and highlighted, and its bars are read.
        MoveCurrentCell(view, *view.SymbolsGrid(), view.ShowSymbolRow(row));
        view.MutableState().CurrentSymbolRow = row;
        view.MutableState().SymbolsCol = 0;
        view.OnUpdate();
        view.FillQuotesGrid();
        return true;
    }
    return false;
}

bool ViewSecurityBrowser::ShowChangedSecurity(std::string_view key) {
    if (!m_view || m_view->QuotesGrid() == nullptr || m_view->CurrentKey() != key) return SelectSecurity(key);
    // As after a change made from the Quotes menu: the same bar current, at the same place.
    CViewQuotesContext quotes(*m_view);
    const int row = quotes.CurrentQuoteRow();
    const int place = CurrentRowPlace(quotes);
    const bool hasBar = row >= 1 && row <= quotes.QuoteCount();
    const qfile::DayNumber day = hasBar ? quotes.QuoteRowDay(row) : qfile::NoDate;
    const std::optional<qfile::TimeOfDay> time = hasBar ? quotes.QuoteRowTime(row) : std::nullopt;
    if (day == qfile::NoDate) {
        quotes.FillQuotesGrid();
        return true;
    }
    ReloadAt(quotes, day, time, QString(), place);
    return true;
}

bool ViewSecurityBrowser::ReloadAndSelect(std::uint16_t fileNumber) {
    if (!m_view || m_view->SymbolsGrid() == nullptr) return false;
    shell::CBarvaneView& view = *m_view;
    view.MutableState().Busy = true;
    view.FillSymbolsGrid();
    view.MutableState().Busy = false;
    for (int row = 1; row <= view.State().SymbolCount; ++row) {
        const qfile::SecurityEntry* security = view.RowSecurity(row);
        if (security == nullptr || IsDirectoryRow(*security) || security->FileNumber() != fileNumber)
            continue;
        MoveCurrentCell(view, *view.SymbolsGrid(), view.ShowSymbolRow(row));
        view.MutableState().CurrentSymbolRow = row;
        view.MutableState().SymbolsCol = 0;
        view.OnUpdate();
        view.FillQuotesGrid();
        return true;
    }
    return false;
}

bool ViewSecurityBrowser::SelectQuoteDay(qfile::DayNumber day) {
    if (!m_view || m_view->QuotesGrid() == nullptr || day == 0) return false;
    shell::CBarvaneView& view = *m_view;
    // Newest first: the last row of the day is its first bar, the one a split on that day starts
    // with.
    for (int row = view.State().QuoteCount; row >= 1; --row) {
        if (view.QuoteRowDay(row) != day) continue;
        MoveCurrentCell(view, *view.QuotesGrid(), row);
        view.MutableState().CurrentQuoteRow = row;
        view.MutableState().QuotesCol = 0;
        view.OnUpdate();
        return true;
    }
    return false;
}

bool ViewSecurityBrowser::SelectQuoteBar(std::int32_t bar, qfile::DayNumber day) {
    if (!m_view || m_view->QuotesGrid() == nullptr || bar < 0) return false;
    shell::CBarvaneView& view = *m_view;
    // Newest first: the oldest bar is the last row.
    const std::int32_t count = view.State().QuoteCount;
    if (bar >= count) return false;
    const int row = static_cast<int>(count - bar);
    if (day != 0 && view.QuoteRowDay(row) != day) return false;
    MoveCurrentCell(view, *view.QuotesGrid(), row);
    view.MutableState().CurrentQuoteRow = row;
    view.MutableState().QuotesCol = 0;
    view.OnUpdate();
    return true;
}

bool ViewSecurityBrowser::ApplySplit(std::string_view key, qfile::DayNumber day, int newShares,
                                     int oldShares) {
    if (!m_view || !SelectSecurity(key) || !SelectQuoteDay(day)) return false;
    CViewQuotesContext context(*m_view);
    OnQuotesSplit(context, newShares, oldShares);
    return true;
}

void ViewSecurityBrowser::SetSplitSearchOpen(bool open) {
    if (m_view) m_view->MutableState().SplitSearchOpen = open;
}

void ViewSecurityBrowser::SetChartMarks(browser::MarkSource source, const std::string& directory,
                                        std::vector<browser::SecurityMark> marks) {
    if (m_view && m_view->ChartPane() != nullptr)
        m_view->ChartPane()->SetMarks(source, directory, std::move(marks));
}

}  // namespace shell
