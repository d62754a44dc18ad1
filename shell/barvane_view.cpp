#include "shell/barvane_view.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/master_symbols.h"
#include "browser/quote_row_text.h"
#include "browser/volume_list.h"
#include "qfile/file_names.h"
#include "shell/chart_pane.h"
#include "shell/chart_settings.h"
#include "shell/command_ids.h"
#include "shell/dialogs/master_search_dlg.h"
#include "shell/display_options.h"
#include "shell/grid_adapter.h"
#include "shell/portfolio_discovery.h"
#include "shell/row_on_screen.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

// The form's proportions: the portfolios group takes 168 of the top row's 370 units, the symbols
// group the rest; the quotes group below takes every pixel of height the window gains.
constexpr int kPortfoliosStretch = 168;
constexpr int kSymbolsStretch = 202;

QString CleanFolder(const QString& folder) {
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

CBarvaneView::CBarvaneView(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this)) {
    setObjectName(QStringLiteral("101"));
    m_layout->setContentsMargins(6, 6, 6, 6);
    BuildForm();

    m_setUpTimer.setObjectName(QString::number(kSetUpTimerId));
    m_setUpTimer.setSingleShot(true);
    m_setUpTimer.setInterval(kSetUpDelayMs);
    connect(&m_setUpTimer, &QTimer::timeout, this, &CBarvaneView::OnTimer);
}

CBarvaneView::~CBarvaneView() {
    delete m_searchDlg;
    m_searchDlg = nullptr;
}

void CBarvaneView::BuildForm() {
    m_portfoliosGroup = new QGroupBox(tr("Portfolios"), this);
    m_driveCombo = new QComboBox(m_portfoliosGroup);
    m_driveCombo->setObjectName(QStringLiteral("1000"));
    // The edit field takes a folder to search as a volume; Enter searches it.
    m_driveCombo->setEditable(true);
    m_driveCombo->setInsertPolicy(QComboBox::NoInsert);
    m_driveCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_driveCombo->setMinimumContentsLength(16);
    m_driveCombo->setMaxVisibleItems(12);
    m_portfolioList = new QListWidget(m_portfoliosGroup);
    m_portfolioList->setObjectName(QStringLiteral("1001"));
    m_portfolioList->setSortingEnabled(true);
    m_portfolioList->setUniformItemSizes(true);
    m_portfolioList->setTextElideMode(Qt::ElideMiddle);
    auto* portfolios = new QVBoxLayout(m_portfoliosGroup);
    portfolios->setContentsMargins(6, 6, 6, 6);
    portfolios->addWidget(m_driveCombo);
    portfolios->addWidget(m_portfolioList, 1);

    m_symbolsGroup = new QGroupBox(tr("Symbols"), this);
    m_symbolsFilter = new QLineEdit(m_symbolsGroup);
    m_symbolsFilter->setObjectName(QStringLiteral("SymbolsFilter"));
    m_symbolsFilter->setPlaceholderText(tr("Filter by symbol or name"));
    m_symbolsFilter->setClearButtonEnabled(true);
    m_symbolsCount = new QLabel(m_symbolsGroup);
    m_symbolsCount->setObjectName(QStringLiteral("SymbolsCount"));
    m_symbolsCount->setTextFormat(Qt::PlainText);
    m_symbolsGrid = new CGridAdapter(m_symbolsGroup);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(m_symbolsFilter, 1);
    filterRow->addWidget(m_symbolsCount);
    auto* symbols = new QVBoxLayout(m_symbolsGroup);
    symbols->setContentsMargins(2, 6, 2, 2);
    symbols->addLayout(filterRow);
    symbols->addWidget(m_symbolsGrid, 1);

    m_quotesGroup = new QGroupBox(tr("Quotes"), this);
    // The chart lies under the grid, in a splitter the user can move.
    m_quotesSplitter = new QSplitter(Qt::Vertical, m_quotesGroup);
    m_quotesGrid = new CGridAdapter(m_quotesSplitter);
    m_chartPane = new CChartPane(m_quotesSplitter);
    m_quotesSplitter->addWidget(m_quotesGrid);
    m_quotesSplitter->addWidget(m_chartPane);
    PlaceChartPane(*m_quotesSplitter, *m_chartPane);
    auto* quotes = new QVBoxLayout(m_quotesGroup);
    quotes->setContentsMargins(2, 6, 2, 2);
    quotes->addWidget(m_quotesSplitter);

    // Splitters between the portfolios and the symbols, and between them and the quotes, which the
    // user moves; the sizes are kept (SplitterSizes).
    m_topSplitter = new QSplitter(Qt::Horizontal, this);
    m_topSplitter->setObjectName(QStringLiteral("TopSplitter"));
    m_topSplitter->addWidget(m_portfoliosGroup);
    m_topSplitter->addWidget(m_symbolsGroup);
    m_topSplitter->setChildrenCollapsible(false);
    m_topSplitter->setStretchFactor(0, kPortfoliosStretch);
    m_topSplitter->setStretchFactor(1, kSymbolsStretch);
    m_topSplitter->setSizes({kPortfoliosStretch * 4, kSymbolsStretch * 4});
    m_mainSplitter = new QSplitter(Qt::Vertical, this);
    m_mainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    m_mainSplitter->addWidget(m_topSplitter);
    m_mainSplitter->addWidget(m_quotesGroup);
    m_mainSplitter->setChildrenCollapsible(false);
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    // At first the top row is as high as the form's 111 units: about eleven list lines.
    const int topHeight = fontMetrics().height() * 13 + 24;
    m_mainSplitter->setSizes({topHeight, topHeight * 3});
    m_layout->addWidget(m_mainSplitter, 0, 0);

    setTabOrder(m_driveCombo, m_portfolioList);
    setTabOrder(m_portfolioList, m_symbolsGrid);
    setTabOrder(m_symbolsGrid, m_quotesGrid);
    setTabOrder(m_quotesGrid, m_chartPane);

    connect(m_driveCombo, &QComboBox::currentIndexChanged, this, &CBarvaneView::OnDriveChange);
    connect(m_driveCombo->lineEdit(), &QLineEdit::returnPressed, this, &CBarvaneView::OnDriveTyped);
    connect(m_portfolioList, &QListWidget::currentRowChanged, this, [this] { OnPortfolioSelect(); });
    connect(m_symbolsGrid, &CGridControl::ROWCOLCHANGE, this, &CBarvaneView::OnSymbolsRowColChange);
    connect(m_symbolsFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_symbolsOrder.SetFilter(text);
        ApplySymbolsOrder();
    });
    // A click on a heading sorts by it, the next the other way, the third back to the file's order.
    m_symbolsGrid->horizontalHeader()->setSectionsClickable(true);
    connect(m_symbolsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_symbolsOrder.ClickHeading(column);
        ApplySymbolsOrder();
    });
    connect(m_quotesGrid, &CGridControl::ROWCOLCHANGE, this, &CBarvaneView::OnQuotesRowColChange);
    connect(m_chartPane, &CChartPane::BarClicked, this, &CBarvaneView::OnChartBarClicked);
    // A double-click on a bar opens it in Quotes > Edit, as Enter does.
    connect(m_quotesGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_state.Busy) RunIfEnabled(ID_QUOTES_EDIT);
    });
    m_quotesGrid->installEventFilter(this);
    m_symbolsGrid->installEventFilter(this);
    connect(this, &CBarvaneView::StateChanged, this, &CBarvaneView::ShowCurrentBarInChart);
}

ViewState& CBarvaneView::MutableState() {
    if (!m_notifyPending) {
        m_notifyPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_notifyPending) NotifyStateChanged();
            },
            Qt::QueuedConnection);
    }
    return m_state;
}

void CBarvaneView::NotifyStateChanged() {
    m_notifyPending = false;
    emit StateChanged();
}

void CBarvaneView::OnInitialUpdate() {
    OnUpdate();
    if (m_state.FirstUpdate) {
        m_symbolsGrid->AttachToFormControl(m_symbolsGroup, kSymbolsGridDesign);
        m_quotesGrid->AttachToFormControl(m_quotesSplitter, kQuotesGridDesign);
        // A click picks a whole security or bar, as the view highlights it; the last column takes the
        // width the others leave, so no grid ends in an empty band.
        for (CGridAdapter* grid : {m_symbolsGrid, m_quotesGrid}) {
            grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            grid->horizontalHeader()->setStretchLastSection(true);
        }
        MutableState().FirstUpdate = false;
    }
}

void CBarvaneView::OnUpdate() {
    if (m_state.CurrentSymbolRow <= 0 || m_state.CurrentQuoteRow <= 0 || !m_state.QuotesLoaded) return;
    ViewState& state = MutableState();
    state.Busy = true;
    if (const int symbolRow = SymbolGridRow(state.CurrentSymbolRow); symbolRow > 0)
        m_symbolsGrid->SetSelection(symbolRow, 0, symbolRow, state.SymbolsColCount - 1);
    m_quotesGrid->SetSelection(state.CurrentQuoteRow, 0, state.CurrentQuoteRow, state.QuotesColCount - 1);
    m_symbolsGrid->Refresh();
    m_quotesGrid->Refresh();
    state.Busy = false;
}

std::optional<bool> CBarvaneView::CommandEnabled(int id) const {
    switch (id) {
        case ID_QUOTES_EDIT:
        case ID_QUOTES_SPLIT:
        case ID_QUOTES_ADJUST:
        case ID_QUOTES_ABOUT:
        case ID_QUOTES_DELETE:
            return m_state.PortfolioListed;
        case ID_PORTFOLIO_NEW_FROM_CSV:
        case ID_PORTFOLIO_UPDATE_FROM_CSV:
            return m_state.PortfolioListed;
        case ID_QUOTES_APPEND_FROM_CSV:
        case ID_PORTFOLIO_COPY_SECURITY:
        case ID_PORTFOLIO_MOVE_SECURITY:
        case ID_PORTFOLIO_REMOVE_SECURITY:
        case ID_QUOTES_CONVERT:
        case ID_QUOTES_HISTORY:
            return m_state.PortfolioListed && m_state.SymbolCount > 0;
        case ID_PORTFOLIO_SPLIT_SEARCH:
            return m_state.PortfolioListed && !m_state.SplitSearchOpen;
        case ID_PORTFOLIO_CHECK_DATA:
            // An open check window is brought to the front rather than opened twice.
            return m_state.PortfolioListed;
        case ID_QUOTES_UNDO:
            // Only while the security shown has a backup to restore.
            return m_state.PortfolioListed && m_commands.Enabled(id).value_or(false);
        default:
            return std::nullopt;
    }
}

// Start-up: the form paints itself; its first paint starts the set-up, which runs once the window
// is on the screen.
void CBarvaneView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!m_state.TimerStarted) {
        m_setUpTimer.start();
        MutableState().TimerStarted = true;
    }
}

void CBarvaneView::OnTimer() {
    m_setUpTimer.stop();
    MutableState().Busy = true;
    SetUpGrids();
    MutableState().Busy = false;
    for (CGridAdapter* grid : {m_symbolsGrid, m_quotesGrid}) grid->SetSelection(1, 0, 1, 0);
    FillDriveList();
}

void CBarvaneView::SetUpGrids() {
    // The headings are written in the header row, whose last heading is then each grid's current
    // cell, where the keys start from until a fill picks a row.
    CGridAdapter& symbols = *m_symbolsGrid;
    symbols.SetCellText(0, 0, tr("Symbol"));
    symbols.SetCellText(0, 1, tr("Name"));
    symbols.SetCurrentCell(0, 1);
    symbols.SetColWidth(0, 1000);
    symbols.SetColWidth(1, 2000);
    symbols.SetSelection(1, 0, symbols.Rows() - 1, symbols.Cols() - 1);
    symbols.SetFontName(QStringLiteral("arial"));
    symbols.SetFontSize(10.0F);
    symbols.SetFontBold(false);
    symbols.SetSelStartRow(0);
    symbols.SetSelEndRow(0);
    MutableState().SymbolsColCount = symbols.Cols();

    CGridAdapter& quotes = *m_quotesGrid;
    const QString headings[] = {tr("Date"),  tr("Open"),   tr("High"),         tr("Low"),
                                tr("Close"), tr("Volume"), tr("Open Interest")};
    for (int col = 0; col < 7; ++col) quotes.SetCellText(0, col, headings[col]);
    quotes.SetCurrentCell(0, 6);
    quotes.SetSelection(1, 0, quotes.Rows() - 1, quotes.Cols() - 1);
    quotes.SetFontName(QStringLiteral("arial"));
    quotes.SetFontSize(10.0F);
    quotes.SetFontBold(false);
    static const int kWidths[] = {1000, 1200, 1200, 1200, 1200, 1000, 1500};
    for (int col = 0; col < 7; ++col) quotes.SetColWidth(col, kWidths[col]);
    quotes.SetCols(7);
    // Numbers line up on their last digit.
    for (int col = 1; col < 7; ++col) quotes.SetColAlignment(col, CGridControl::kAlignRight);
    MutableState().QuotesColCount = quotes.Cols();
}

void CBarvaneView::SetQuotesColumns(bool withTime) {
    CGridAdapter& quotes = *m_quotesGrid;
    QStringList headings = {tr("Date"),  tr("Open"),   tr("High"),         tr("Low"),
                            tr("Close"), tr("Volume"), tr("Open Interest")};
    if (withTime) headings.insert(1, tr("Time"));
    const int cols = static_cast<int>(headings.size());
    if (quotes.Cols() == cols) return;
    quotes.SetCols(cols);
    for (int col = 0; col < cols; ++col) {
        quotes.SetCellText(0, col, headings[col]);
        quotes.SetColAlignment(
            col, col == 0 || (withTime && col == 1) ? CGridControl::kAlignLeft : CGridControl::kAlignRight);
    }
    // The default widths, the Time column as wide as the date; a width the user chose stays.
    std::vector<int> widths = {1000, 1200, 1200, 1200, 1200, 1000, 1500};
    if (withTime) widths.insert(widths.begin() + 1, 1000);
    for (int col = 0; col < cols; ++col) {
        if (!quotes.IsColumnSizedByUser(col)) quotes.SetColWidth(col, widths[static_cast<std::size_t>(col)]);
    }
    MutableState().QuotesColCount = cols;
}

void CBarvaneView::ShowDisplayOptionsChanged() {
    ViewState& state = MutableState();
    if (!state.QuotesLoaded || !state.PortfolioListed) return;
    // Names in the new code page, in place from the bytes read (long names included): the rows, their
    // keys and the scroll position stay.
    const int names = std::min(state.SymbolCount, static_cast<int>(m_rawNames.size()));
    for (int i = 0; i < names; ++i) {
        const auto& [symbol, name] = m_rawNames[static_cast<std::size_t>(i)];
        state.Symbols[i] = DecodeName(symbol);
        state.Names[i] = DecodeName(name);
        const int gridRow = SymbolGridRow(i + 1);
        if (gridRow == 0) continue;
        m_symbolsGrid->SetCellText(gridRow, 0, state.Symbols[i]);
        m_symbolsGrid->SetCellText(gridRow, 1, state.Names[i]);
    }
    if (names > 0) m_symbolsGrid->FitColumnsToContents();
    // Dates in the new layout: the bars again, with the same bar current where it was on screen.
    const int row = state.CurrentQuoteRow;
    const int place = RowOnScreen(*m_quotesGrid, row);
    const int count = state.QuoteCount;
    const bool errorShown = m_quotesErrorShown;
    m_quotesErrorShown = true;  // a security that cannot be read was told of already
    FillQuotesGrid();
    m_quotesErrorShown = m_quotesErrorShown && errorShown;
    if (row >= 1 && row <= m_state.QuoteCount && m_state.QuoteCount == count) {
        MutableState().Busy = true;
        m_quotesGrid->SetCurrentCell(row, 0);
        PutRowOnScreen(*m_quotesGrid, row, place);
        MutableState().CurrentQuoteRow = row;
        MutableState().Busy = false;
        OnUpdate();
    }
}

// Volumes stand in for drives. The combo lists them by mount path, a folder given on the command
// line first; the current one is the volume of the working directory (or that folder).
void CBarvaneView::FillDriveList() {
    const browser::VolumeList volumes = browser::ListVolumes();
    QStringList entries;
    QString current = QFile::decodeName(QByteArray::fromStdString(volumes.Current));
    if (!m_state.StartFolder.isEmpty()) {
        current = CleanFolder(m_state.StartFolder);
        entries << current;
    }
    for (const std::string& volume : volumes.Volumes) {
        const QString entry = QFile::decodeName(QByteArray::fromStdString(volume));
        if (!entries.contains(entry)) entries << entry;
    }
    {
        const QSignalBlocker blocker(m_driveCombo);
        m_driveCombo->clear();
        m_driveCombo->addItems(entries);
        m_driveCombo->setCurrentIndex(static_cast<int>(entries.indexOf(current)));
    }
    if (current.isEmpty() || !entries.contains(current)) return;  // nothing to search
    MutableState().DriveLetter = current;
    ClearGrids(2);
    FindPortfolios(*this);
}

void CBarvaneView::OnDriveChange(int index) {
    if (index < 0) return;
    const QString volume = m_driveCombo->itemText(index);
    if (volume == m_state.DriveLetter) return;  // the current volume again: nothing to do
    MutableState().DriveLetter = volume;
    ClearGrids(1);
    FindPortfolios(*this);
}

// A folder typed into the combo's edit field is searched as a volume of its own.
void CBarvaneView::OnDriveTyped() {
    const QString typed = m_driveCombo->currentText().trimmed();
    if (typed.isEmpty() || !QFileInfo(typed).isDir()) {
        MessageBeep(MB_DEFAULT_BEEP);
        const int index = m_driveCombo->findText(m_state.DriveLetter);
        if (index >= 0) m_driveCombo->setEditText(m_driveCombo->itemText(index));
        return;
    }
    const QString folder = CleanFolder(typed);
    int index = m_driveCombo->findText(folder);
    if (index < 0) {
        const QSignalBlocker blocker(m_driveCombo);
        m_driveCombo->insertItem(0, folder);
        index = 0;
    }
    if (index == m_driveCombo->currentIndex())
        OnDriveChange(index);
    else
        m_driveCombo->setCurrentIndex(index);
}

void CBarvaneView::OnPortfolioSelect() {
    if (!m_state.PortfolioListed) return;
    const auto* item = static_cast<const PortfolioListItem*>(m_portfolioList->currentItem());
    if (!item) return;
    // A refused path keeps the portfolio that was open; its symbols are read again.
    SetMasterPath(*this, item->Directory() + "/MASTER");
    FillSymbolsGrid();
}

void CBarvaneView::OnSymbolsRowColChange() {
    if (m_state.Busy) return;
    ViewState& state = MutableState();
    // The grid's row stands for the security the list shows there.
    const int row = GridSymbolRow(std::max(1, m_symbolsGrid->Row()));
    if (row == 0) return;
    // What the last change did is said of the security it changed, not of the next one shown.
    if (state.CurrentSymbolRow != row) state.LastAction.clear();
    state.CurrentSymbolRow = row;
    state.SymbolsCol = m_symbolsGrid->Col();
    OnUpdate();
    if (state.PortfolioListed) FillQuotesGrid();
}

bool CBarvaneView::RunIfEnabled(int id) {
    if (!CommandEnabled(id).value_or(false)) return false;
    return OnCmdMsg(id);
}

bool CBarvaneView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_quotesGrid || watched == m_symbolsGrid) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
            case Qt::Key_Minus:
            case Qt::Key_Underscore:
                // The chart zooms whichever grid has the focus.
                if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && m_chartPane->isVisible()) {
                    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                    QCoreApplication::sendEvent(m_chartPane, &copy);
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (watched == m_quotesGrid && modifiers == Qt::NoModifier && !m_state.Busy) {
                    RunIfEnabled(ID_QUOTES_EDIT);
                    return true;
                }
                break;
            case Qt::Key_Delete:
                if (watched == m_quotesGrid && modifiers == Qt::NoModifier && !m_state.Busy) {
                    RunIfEnabled(ID_QUOTES_DELETE);
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBarvaneView::OnQuotesRowColChange() {
    if (m_state.Busy) return;
    ViewState& state = MutableState();
    const int row = m_quotesGrid->Row();
    state.CurrentQuoteRow = row == 0 ? 1 : row;
    state.QuotesCol = m_quotesGrid->Col();
    OnUpdate();
}

// Row 1 is the newest bar, the last bar of the chart's series.
void CBarvaneView::ShowCurrentBarInChart() {
    const int count = m_state.QuoteCount;
    if (count <= 0 || m_chartPane->Series().Count() != count) return;
    m_chartPane->SetCurrentBar(count - std::clamp(m_state.CurrentQuoteRow, 1, count));
}

void CBarvaneView::OnChartBarClicked(std::int32_t bar) {
    const int count = m_state.QuoteCount;
    if (m_state.Busy || count <= 0 || m_chartPane->Series().Count() != count || bar < 0 || bar >= count)
        return;
    // As a click on the row would: the grid's event makes it the current, highlighted row. The grid
    // leaves scrolling to the program: the row is brought to the middle unless it is in view.
    const int row = count - bar;
    m_quotesGrid->SetCurrentCell(row, std::max(0, m_quotesGrid->Col()));
    const int top = m_quotesGrid->TopRow();
    const int visible = std::max(1, m_quotesGrid->verticalScrollBar()->pageStep());
    if (row < top || row >= top + visible) m_quotesGrid->SetTopRow(std::max(1, row - visible / 2));
}

}  // namespace shell
