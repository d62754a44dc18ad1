// The view's grids: emptying them, the symbols of the current MASTER and the bars of the selected
// security, newest first.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "browser/chart_series.h"
#include "browser/master_symbols.h"
#include "browser/quote_row_text.h"
#include "editing/engine/change_recovery.h"
#include "editing/keys/security_key.h"
#include "qfile/file_names.h"
#include "qfile/opened_security.h"
#include "shell/barvane_view.h"
#include "shell/chart_pane.h"
#include "shell/display_options.h"
#include "shell/grid_adapter.h"
#include "shell/quote_rows.h"
#include "shell/status_panes.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

// Removes every row the grid lets go of (not the header), from the last up.
void RemoveAllRows(CGridAdapter& grid) {
    for (int k = grid.Rows(); k >= 0; --k) grid.RemoveItem(k);
}

const QString kBlankSymbolsRow = QStringLiteral(" \t ");
const QString kBlankQuotesRow = QStringLiteral(" \t \t \t \t \t \t ");

}  // namespace

void CBarvaneView::ClearGrids(int level) {
    ViewState& state = MutableState();
    state.Busy = true;
    switch (level) {
        case 1:
            state.PortfolioListed = false;
            state.SymbolCount = 0;
            state.QuoteCount = 0;
            [[fallthrough]];
        case 2: {
            const QSignalBlocker blocker(m_portfolioList);
            m_portfolioList->clear();
            state.SymbolCount = 0;
            state.QuoteCount = 0;
        }
            [[fallthrough]];
        case 3:
            RemoveAllRows(*m_symbolsGrid);
            m_symbolsGrid->AddItem(kBlankSymbolsRow, 1);
            state.SymbolCount = 0;
            SetShownSymbolRows({});
            state.QuoteCount = 0;
            [[fallthrough]];
        case 4:
            RemoveAllRows(*m_quotesGrid);
            m_quoteRows.reset();
            m_quotesGrid->AddItem(kBlankQuotesRow, 1);
            m_chartPane->Clear();
            state.QuoteCount = 0;
            state.QuotesProblem.clear();
            m_symbolsGrid->Refresh();
            m_quotesGrid->Refresh();
            break;
        default:
            break;
    }
}

int CBarvaneView::ReadSymbols() {
    m_entries.clear();
    m_rawNames.clear();
    m_rowKeys.clear();
    if (!m_state.IndexWarnings.isEmpty() || !m_state.LastAction.isEmpty()) {
        MutableState().IndexWarnings.clear();
        MutableState().LastAction.clear();
    }
    // Another portfolio: its first security that cannot be read is told of.
    m_quotesErrorShown = false;
    if (!m_state.MasterPathSet) return 1;
    // Opening a portfolio completes the changes interrupted in it, so the dates shown agree with the
    // data files.
    (void)editing::RecoverDirectory(PortfolioDirectory());
    const std::string directory = PortfolioDirectory();
    ViewState& state = MutableState();
    std::vector<browser::SymbolRow> rows;
    if (browser::HasExtendedIndexes(directory)) {
        // MASTER with EMASTER's long names, then XMASTER's securities: read as far as sound.
        browser::PortfolioSymbols symbols = browser::ReadPortfolioSymbols(directory);
        if (symbols.Outcome == browser::SymbolsRead::NotOpened) return 1;
        if (symbols.MasterEntryCount > browser::kMaxSymbols) {
            BarvaneMessageBox(
                tr("File has %1 symbols.\nWill only display the first %2 symbols")
                    .arg(GroupedNumber(symbols.MasterEntryCount), GroupedNumber(browser::kMaxSymbols)),
                MB_OK);
        }
        // Warnings go to the message pane and Check Data; a box only when they leave nothing to
        // show, and once per portfolio in a run.
        for (const std::string& warning : symbols.Warnings)
            state.IndexWarnings << QString::fromLocal8Bit(warning.data(),
                                                          static_cast<qsizetype>(warning.size()));
        if (!state.IndexWarnings.isEmpty() && symbols.Rows.empty() &&
            !m_warnedPortfolios.contains(state.PortfolioDir)) {
            m_warnedPortfolios.insert(state.PortfolioDir);
            BarvaneMessageBox(tr("Damaged index files, read as far as they are sound:"),
                              MB_OK | MB_ICONEXCLAMATION, nullptr, state.IndexWarnings.join(u'\n'));
        }
        rows = std::move(symbols.Rows);
    } else {
        // The marker was found in any letter case; open the file under its own name.
        const std::optional<std::string> master = qfile::FindMasterFile(directory);
        if (!master) return 1;
        browser::MasterSymbols symbols = browser::ReadMasterSymbols(*master);
        if (symbols.Outcome == browser::SymbolsRead::NotOpened) return 1;
        if (symbols.EntryCount > browser::kMaxSymbols) {
            BarvaneMessageBox(
                tr("File has %1 symbols.\nWill only display the first %2 symbols")
                    .arg(GroupedNumber(symbols.EntryCount), GroupedNumber(browser::kMaxSymbols)),
                MB_OK);
        }
        if (symbols.Outcome != browser::SymbolsRead::Ok) {
            BarvaneMessageBox(tr("File read failed"), MB_OK | MB_ICONSTOP);
            state.SymbolCount = 0;
            return 1;
        }
        rows = std::move(symbols.Rows);
    }
    state.Symbols.clear();
    state.Names.clear();
    m_entries.reserve(rows.size());
    for (const browser::SymbolRow& row : rows) {
        state.Symbols << DecodeName(row.Symbol);
        state.Names << DecodeName(row.Name);
        m_entries.push_back(row.Security);
        m_rawNames.emplace_back(row.Symbol, row.Name);
    }
    m_rowKeys.resize(m_entries.size());
    state.SymbolCount = static_cast<int>(rows.size());
    return 0;
}

void CBarvaneView::FillSymbolsGrid() {
    ClearGrids(3);
    const bool read = ReadSymbols() == 0;
    ViewState& state = MutableState();
    // The filter and order stay from one portfolio to the next, unless they would hide every row.
    SetShownSymbolRows(m_symbolsOrder.ShownRows(state.Symbols, state.Names, state.SymbolCount));
    if (m_shownRows.empty() && state.SymbolCount > 0 && !m_symbolsOrder.Filter().isEmpty()) {
        const QSignalBlocker blocker(m_symbolsFilter);
        m_symbolsFilter->clear();
        m_symbolsOrder.SetFilter(QString());
        SetShownSymbolRows(m_symbolsOrder.ShownRows(state.Symbols, state.Names, state.SymbolCount));
    }
    AddShownSymbolRows();
    // With no securities the blank row stays, as the grid keeps at least one data row.
    if (!m_shownRows.empty()) {
        m_symbolsGrid->SetRows(static_cast<int>(m_shownRows.size()) + 1);
        // The first security is the one whose quotes follow: it is the current, highlighted row.
        m_symbolsGrid->SetCurrentCell(1, 0);
        m_symbolsGrid->SetSelection(1, 0, 1, state.SymbolsColCount - 1);
        m_symbolsGrid->SetTopRow(1);
        m_symbolsGrid->FitColumnsToContents();
    }
    state.CurrentSymbolRow = m_shownRows.empty() ? 1 : m_shownRows.front();
    if (!read || state.SymbolCount == 0) {
        // Nothing to show: the quotes grid stays blank rather than showing a security of another
        // portfolio.
        state.Busy = false;
        return;
    }
    FillQuotesGrid();
}

void CBarvaneView::FillQuotesGrid() {
    ClearGrids(4);
    ViewState& state = MutableState();
    const std::string directory = PortfolioDirectory();
    // One operation however many slices are read: each directory on the way is listed at most once.
    const qfile::DirectoryListingScope listings;
    const std::optional<std::string> key = RowKey(state.CurrentSymbolRow);
    if (key) {
        (void)editing::RecoverSecurity(directory, *key);
    }
    if (!key) {
        // No row there (no securities listed), or a row no lookup finds: its data cannot be shown.
        if (state.CurrentSymbolRow >= 1 && state.CurrentSymbolRow <= state.SymbolCount)
            QuotesUnreadable(tr("neither its symbol nor its name opens it alone"));
        state.Busy = false;
        return;
    }

    // The security is found once and its bars read from the open file in slices, newest slice first;
    // the grid then shows them all in one go, each cell's text made when it is shown.
    qfile::OpenedSecurity security;
    const qfile::QfStatus status = security.Open(directory, *key);
    const std::int32_t total = qfile::Failed(status) ? 0 : security.Bars();
    m_quotesHaveTime = !qfile::Failed(status) && security.Layout().Has(qfile::FieldTime);
    state.QuoteCount = total;
    if (qfile::Failed(status)) {
        QuotesUnreadable(QString::fromLatin1(qfile::QfStatusText(status)));
        state.Busy = false;
        return;
    }
    SetQuotesColumns(m_quotesHaveTime);
    std::vector<qfile::SeriesBar> bars;
    std::vector<qfile::SeriesBar> slice;
    try {
        bars.reserve(static_cast<size_t>(total));
        slice.resize(kSliceBars);
    } catch (const std::bad_alloc&) {
        BarvaneMessageBox(tr("Too many bars"), MB_OK);
        state.Busy = false;
        return;
    }

    // Within a slice newest bar first, so row 1 is the newest bar. A file that turns out shorter than
    // it was when it was opened shows the bars it gave, and counts only those.
    std::int32_t loaded = 0;
    while (loaded != total) {
        MessageBeep(MB_DEFAULT_BEEP);
        const std::int32_t n = std::min<std::int32_t>(kSliceBars, total - loaded);
        const std::int32_t start = total - loaded - n;
        const std::int32_t got = security.ReadBars(start, n, slice.data());
        bars.insert(bars.end(), slice.rbegin() + (kSliceBars - got), slice.rend());
        if (got < n) {
            BarvaneMessageBox(tr("Error in FillQuotesGrid"), MB_OK);
            state.QuotesProblem =
                UnreadableText(QString::fromLatin1(qfile::QfStatusText(qfile::QfStatus::FileRead)));
            break;
        }
        loaded += n;
    }
    security.Close();
    // Times show their seconds when any bar has some.
    browser::QuoteRowLayout rowLayout{ShownDateLayout(), m_quotesHaveTime, false};
    if (m_quotesHaveTime) {
        rowLayout.Seconds = std::any_of(bars.begin(), bars.end(), [](const qfile::SeriesBar& bar) {
            return browser::TimeHasSeconds(bar.Time);
        });
    }
    const auto shown = static_cast<std::int32_t>(bars.size());
    // The chart draws from the grid's bars: the file is read once, and the bars kept once, for both.
    const qfile::FieldLayout layout = security.Layout();
    m_quoteRows = std::make_shared<QuoteRows>(
        std::make_shared<const std::vector<qfile::SeriesBar>>(std::move(bars)), rowLayout);
    m_quotesGrid->AddSourceRows(m_quoteRows, 1);
    // A security of more than a screenful shows its first screenful at once, as when its rows came in
    // one by one.
    if (shown >= kFirstScreenRows) {
        m_symbolsGrid->Refresh();
        m_quotesGrid->Refresh();
    }
    state.QuoteCount = shown;
    // A readable security: the next one that cannot be read is told of again.
    if (state.QuotesProblem.isEmpty()) m_quotesErrorShown = false;
    const int symbol = state.CurrentSymbolRow - 1;
    const QString title = symbol >= 0 && symbol < state.Symbols.size()
                              ? (state.Symbols[symbol] + QStringLiteral("  ") + state.Names[symbol]).trimmed()
                              : QString();
    m_chartPane->SetSeries(browser::ChartSeriesOver(m_quoteRows->Bars(), layout), directory, *key, title);

    if (shown > 0) {
        state.LastDateText = m_quotesGrid->CellText(1, 0);
        state.LastDay = QuoteRowDay(1);
        state.FirstDateText = m_quotesGrid->CellText(shown, 0);
        state.FirstDay = QuoteRowDay(shown);
        m_quotesGrid->SetRows(shown + 1);
        // The current cell and the highlight are on the newest bar, where the view's current quote
        // row is.
        m_quotesGrid->SetCurrentCell(1, 0);
        m_quotesGrid->SetSelection(1, 0, 1, state.QuotesColCount - 1);
        m_quotesGrid->SetTopRow(1);
    } else {
        state.LastDateText.clear();
        state.FirstDateText.clear();
        state.LastDay = 0;
        state.FirstDay = 0;
    }
    if (shown > 0) m_quotesGrid->FitColumnsToContents();
    state.QuotesLoaded = true;
    state.CurrentQuoteRow = 1;
    state.Busy = false;
    MessageBeep(MB_ICONASTERISK);
}

QString CBarvaneView::UnreadableText(const QString& reason) const {
    const int row = m_state.CurrentSymbolRow;
    QString name = row >= 1 && row <= m_state.Symbols.size() ? m_state.Symbols[row - 1] : QString();
    if (name.isEmpty() && row >= 1 && row <= m_state.Names.size()) name = m_state.Names[row - 1].trimmed();
    return tr("%1 could not be read: %2").arg(name, reason);
}

void CBarvaneView::QuotesUnreadable(const QString& reason) {
    // Told once: moving on over rows whose data cannot be read either shows only the reason.
    MutableState().QuotesProblem = UnreadableText(reason);
    if (m_quotesErrorShown) return;
    m_quotesErrorShown = true;
    BarvaneMessageBox(tr("Error in FillQuotesGrid"), MB_OK);
}

std::string CBarvaneView::PortfolioDirectory() const {
    return QFile::encodeName(m_state.PortfolioDir).toStdString();
}

std::optional<std::string> CBarvaneView::RowKey(int symbolRow) {
    if (symbolRow < 1 || symbolRow > static_cast<int>(m_entries.size())) return std::nullopt;
    auto& cached = m_rowKeys[static_cast<size_t>(symbolRow - 1)];
    if (!cached)
        cached =
            editing::ChooseSecurityKey(PortfolioDirectory(), m_entries[static_cast<size_t>(symbolRow - 1)]);
    return *cached;
}

void CBarvaneView::ChooseAllRowKeys() {
    if (std::all_of(m_rowKeys.begin(), m_rowKeys.end(), [](const auto& key) { return key.has_value(); }))
        return;
    std::vector<std::optional<std::string>> keys =
        editing::ChooseSecurityKeys(PortfolioDirectory(), m_entries);
    for (size_t i = 0; i < keys.size() && i < m_rowKeys.size(); ++i) {
        if (!m_rowKeys[i]) m_rowKeys[i] = std::move(keys[i]);
    }
}

const qfile::MasterEntry* CBarvaneView::RowEntry(int symbolRow) const {
    const qfile::SecurityEntry* security = RowSecurity(symbolRow);
    return security ? &security->Entry : nullptr;
}

const qfile::SecurityEntry* CBarvaneView::RowSecurity(int symbolRow) const {
    if (symbolRow < 1 || symbolRow > static_cast<int>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<size_t>(symbolRow - 1)];
}

const qfile::SeriesBar* CBarvaneView::QuoteRowBar(int quoteRow) const {
    if (quoteRow < 1 || quoteRow > m_state.QuoteCount || !m_quoteRows) return nullptr;
    return m_quoteRows->Bar(m_quotesGrid->SourceIndex(quoteRow));
}

qfile::DayNumber CBarvaneView::QuoteRowDay(int quoteRow) const {
    const qfile::SeriesBar* bar = QuoteRowBar(quoteRow);
    return bar != nullptr ? bar->Date : 0;
}

std::optional<qfile::TimeOfDay> CBarvaneView::QuoteRowTime(int quoteRow) const {
    const qfile::SeriesBar* bar = QuoteRowBar(quoteRow);
    if (!m_quotesHaveTime || bar == nullptr) return std::nullopt;
    return bar->Time;
}

}  // namespace shell
