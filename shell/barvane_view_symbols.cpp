// The view's symbols list: which securities it shows and in what order (the filter box and the
// column headings), the grid row of each, and the splitters' sizes.
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <algorithm>

#include "shell/barvane_view.h"
#include "shell/grid_adapter.h"
#include "shell/row_on_screen.h"

namespace shell {

// Keeps two maps that must change together: m_shownRows gives the symbol row of each grid row, and
// m_gridRowOf is its inverse, where 0 means hidden. Both count from 1, so slot 0 is unused. With
// four symbols and rows {3, 1}, m_gridRowOf becomes {0, 2, 0, 1, 0}. SymbolCount must be set
// before the call, since it sizes the inverse.
void CBarvaneView::SetShownSymbolRows(std::vector<int> rows) {
    m_shownRows = std::move(rows);
    m_gridRowOf.assign(static_cast<std::size_t>(std::max(0, m_state.SymbolCount)) + 1, 0);
    for (std::size_t i = 0; i < m_shownRows.size(); ++i) {
        const int row = m_shownRows[i];
        if (row >= 1 && row < static_cast<int>(m_gridRowOf.size()))
            m_gridRowOf[static_cast<std::size_t>(row)] = static_cast<int>(i) + 1;
    }
    UpdateSymbolsCount();
}

// Relies on m_shownRows holding only rows that exist in Symbols and Names, as nothing is checked
// here. Grid rows start at 1, below the header.
void CBarvaneView::AddShownSymbolRows() {
    const ViewState& state = m_state;
    for (std::size_t i = 0; i < m_shownRows.size(); ++i) {
        const int at = m_shownRows[i] - 1;
        m_symbolsGrid->AddItem(state.Symbols[at] + u'\t' + state.Names[at], static_cast<int>(i) + 1);
    }
}

void CBarvaneView::UpdateSymbolsCount() {
    const bool filtered = !m_symbolsOrder.Filter().isEmpty();
    // An empty list still gets its count text while a filter is set; without either the label is
    // blank.
    m_symbolsCount->setText(
        m_state.SymbolCount > 0 || filtered
            ? SymbolsCountText(static_cast<int>(m_shownRows.size()), m_state.SymbolCount, filtered)
            : QString());
    QHeaderView* header = m_symbolsGrid->horizontalHeader();
    header->setSortIndicatorShown(m_symbolsOrder.SortColumn() >= 0);
    if (m_symbolsOrder.SortColumn() >= 0)
        header->setSortIndicator(m_symbolsOrder.SortColumn(),
                                 m_symbolsOrder.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int CBarvaneView::SymbolGridRow(int symbolRow) const {
    if (symbolRow < 1 || symbolRow >= static_cast<int>(m_gridRowOf.size())) return 0;
    return m_gridRowOf[static_cast<std::size_t>(symbolRow)];
}

// The inverse of SymbolGridRow, with 0 again for a row that is not there.
int CBarvaneView::GridSymbolRow(int gridRow) const {
    if (gridRow < 1 || gridRow > static_cast<int>(m_shownRows.size())) return 0;
    return m_shownRows[static_cast<std::size_t>(gridRow - 1)];
}

int CBarvaneView::ShowSymbolRow(int symbolRow) {
    if (symbolRow >= 1 && symbolRow <= m_state.SymbolCount && SymbolGridRow(symbolRow) == 0 &&
        !m_symbolsOrder.Filter().isEmpty()) {
        // A security the filter hides is asked for: the filter goes, so that its row can show.
        const QSignalBlocker blocker(m_symbolsFilter);
        m_symbolsFilter->clear();
        m_symbolsOrder.SetFilter(QString());
        // ApplySymbolsOrder moves the grid's cursor to CurrentSymbolRow, so the requested row
        // stands in for it during the call. The old value then returns, because the quotes of the
        // requested security are not loaded here.
        const int current = m_state.CurrentSymbolRow;
        MutableState().CurrentSymbolRow = symbolRow;
        ApplySymbolsOrder();
        MutableState().CurrentSymbolRow = current;
    }
    return SymbolGridRow(symbolRow);
}

void CBarvaneView::ApplySymbolsOrder() {
    ViewState& state = MutableState();
    // The earlier value is kept rather than assumed false, since a caller may already be busy.
    const bool busyWas = state.Busy;
    state.Busy = true;
    SetShownSymbolRows(m_symbolsOrder.ShownRows(state.Symbols, state.Names, state.SymbolCount));
    for (int k = m_symbolsGrid->Rows(); k >= 0; --k) m_symbolsGrid->RemoveItem(k);
    if (m_shownRows.empty()) {
        m_symbolsGrid->AddItem(QStringLiteral(" \t "), 1);
    } else {
        AddShownSymbolRows();
        m_symbolsGrid->SetRows(static_cast<int>(m_shownRows.size()) + 1);
    }
    // CurrentSymbolRow names a security, not a grid position, so it survives a new order: with
    // rows {3, 1} shown, current row 1 is found at grid row 2.
    int gridRow = SymbolGridRow(state.CurrentSymbolRow);
    const bool another = gridRow == 0 && !m_shownRows.empty() && state.PortfolioListed;
    if (another) gridRow = 1;
    if (gridRow > 0) {
        m_symbolsGrid->SetCurrentCell(gridRow, 0);
        PutRowOnScreen(*m_symbolsGrid, gridRow, -1);
    }
    m_symbolsGrid->Refresh();
    state.Busy = busyWas;
    if (another) {
        // The security shown is filtered out: the first one listed is shown instead.
        state.CurrentSymbolRow = m_shownRows.front();
        state.LastAction.clear();
        FillQuotesGrid();
    }
    OnUpdate();
}

QByteArray CBarvaneView::SplitterSizes() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // RestoreSplitterSizes reads the two states in this same order, main first.
    out << m_mainSplitter->saveState() << m_topSplitter->saveState();
    return bytes;
}

bool CBarvaneView::RestoreSplitterSizes(const QByteArray& sizes) {
    if (sizes.isEmpty()) return false;
    QDataStream in(sizes);
    QByteArray main;
    QByteArray top;
    in >> main >> top;
    // Both states are read before either splitter is touched, so truncated bytes change nothing.
    if (in.status() != QDataStream::Ok) return false;
    return m_mainSplitter->restoreState(main) && m_topSplitter->restoreState(top);
}

}  // namespace shell
