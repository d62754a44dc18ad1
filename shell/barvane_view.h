#pragma once

#include <QSet>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qfile/date_time.h"
#include "qfile/master_directory.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_index.h"
#include "shell/command_map.h"
#include "shell/symbols_order.h"
#include "shell/view_state.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;

namespace shell {

class CChartPane;
class CGridAdapter;
class QuoteRows;
class CMasterSearchDlg;

// The one view of the main window: the form that fills the frame's client area and holds the
// browser (volume list, portfolio list, symbols and quotes grids), and the browsing state the
// program's commands work on. It decides when the quote and portfolio commands are enabled.
//
// Whenever the state changes the view emits StateChanged, and the main frame refreshes its command
// enabling and its status panes from it. MutableState() schedules that signal for the next idle
// moment (as many changes as happen until then give one signal); NotifyStateChanged() sends it now.
//
// For the editing, report and search commands: the portfolio directory (PortfolioDirectory()), the
// key that opens a row of the symbols grid (RowKey(), CurrentKey()), the day number behind a row of
// the quotes grid (QuoteRowDay()), the first and last days on display (State().FirstDay, LastDay),
// the current rows and the busy flag (State(), MutableState()), the quotes grid itself
// (QuotesGrid()), and FillQuotesGrid() to show the data again after a change.
class CBarvaneView : public QWidget {
    Q_OBJECT
  public:
    // The set-up timer's id and delay after the first paint.
    static constexpr int kSetUpTimerId = 102;
    static constexpr int kSetUpDelayMs = 100;
    // Bars read per slice of a quotes fill; after this many rows the grids are repainted once.
    static constexpr int kSliceBars = 400;
    static constexpr int kFirstScreenRows = 30;

    explicit CBarvaneView(QWidget* parent = nullptr);
    ~CBarvaneView() override;

    const ViewState& State() const { return m_state; }
    ViewState& MutableState();
    void NotifyStateChanged();

    // The form's layout, in which the browser places its controls.
    QGridLayout* FormLayout() const { return m_layout; }

    // Called after the document's new-document step, at start-up and again after Ctrl+N or Ctrl+O;
    // a second call changes nothing the user works with.
    void OnInitialUpdate();
    // Re-highlights the selected rows; does nothing before quotes are loaded.
    void OnUpdate();

    // The commands the view handles (the quote and portfolio commands are registered here by the
    // parts of the program that implement them) and whether each is enabled now; nullopt for a
    // command the view does not decide.
    CommandMap& Commands() { return m_commands; }
    bool OnCmdMsg(int id) { return m_commands.Dispatch(id); }
    std::optional<bool> CommandEnabled(int id) const;

    // The browser. ClearGrids empties the portfolio list and grids from a level down (1: also the
    // portfolio-list flag, 2: the portfolio list, 3: the symbols grid, 4: the quotes grid) and leaves
    // the busy flag set for the fill that follows. ReadSymbols returns 0 on success, 1 otherwise.
    void SetUpGrids();
    void FillDriveList();
    void ClearGrids(int level);
    int ReadSymbols();
    void FillSymbolsGrid();
    void FillQuotesGrid();
    // Shows the grids again in the date layout and code page now chosen (display_options.h), with
    // the same security and bar current.
    void ShowDisplayOptionsChanged();

    // The portfolio directory as the library takes it.
    std::string PortfolioDirectory() const;
    // The key that opens data row `symbolRow` (1 = the first security) of the symbols grid: its symbol
    // when the lookup with it finds the row's own entry, else its trimmed issue name when that does,
    // else "@N" of its file number; nullopt for a sub-directory's row or no such row. Chosen once per
    // row and kept until the next ReadSymbols.
    std::optional<std::string> RowKey(int symbolRow);
    std::optional<std::string> CurrentKey() { return RowKey(m_state.CurrentSymbolRow); }
    // Chooses the keys of all rows not chosen yet in one go (from one read of the MASTER), for those
    // who ask for every row's key, as the split search does.
    void ChooseAllRowKeys();
    // The entry behind a symbols row (for an XMASTER or EMASTER security, in MASTER's terms), or null.
    const qfile::MasterEntry* RowEntry(int symbolRow) const;
    // The security behind a symbols row as the portfolio's list holds it, or null.
    const qfile::SecurityEntry* RowSecurity(int symbolRow) const;
    // The day number of the bar shown in data row `quoteRow` of the quotes grid (1 = newest); 0 for
    // no such row.
    qfile::DayNumber QuoteRowDay(int quoteRow) const;
    // The time of day of that bar; nullopt for no such row or when the security's data file has no
    // TIME field (one bar a day, which its day names).
    std::optional<qfile::TimeOfDay> QuoteRowTime(int quoteRow) const;

    CGridAdapter* SymbolsGrid() const { return m_symbolsGrid; }
    // The symbols list: the filter box above it and the count beside it ("12 of 2,846"); which
    // securities it shows and in what order (a click on a column heading sorts by it).
    QLineEdit* SymbolsFilter() const { return m_symbolsFilter; }
    QLabel* SymbolsCount() const { return m_symbolsCount; }
    const SymbolsOrder& Order() const { return m_symbolsOrder; }
    // The grid row that shows security row symbolRow (1 = the first security), 0 when the list does
    // not show it; and the security row of a grid row, 0 for none.
    int SymbolGridRow(int symbolRow) const;
    int GridSymbolRow(int gridRow) const;
    // The grid row of security row symbolRow, after clearing the filter when it hides that row.
    int ShowSymbolRow(int symbolRow);
    // Lists the securities again as the filter and order now say, keeping the security shown when
    // it is listed, else showing the first listed.
    void ApplySymbolsOrder();
    // The splitters between the portfolios, symbols and quotes, as the settings file keeps them.
    QSplitter* MainSplitter() const { return m_mainSplitter; }
    QSplitter* TopSplitter() const { return m_topSplitter; }
    QByteArray SplitterSizes() const;
    bool RestoreSplitterSizes(const QByteArray& sizes);
    CGridAdapter* QuotesGrid() const { return m_quotesGrid; }
    QListWidget* PortfolioList() const { return m_portfolioList; }
    QComboBox* DriveCombo() const { return m_driveCombo; }
    // The price chart under the quotes grid, which shows the bars each quotes fill reads, and the
    // splitter between the two.
    CChartPane* ChartPane() const { return m_chartPane; }
    QSplitter* QuotesSplitter() const { return m_quotesSplitter; }

    // The progress window of a running search; null otherwise.
    CMasterSearchDlg* SearchDialog() const { return m_searchDlg; }
    void SetSearchDialog(CMasterSearchDlg* dialog) { m_searchDlg = dialog; }

  signals:
    void StateChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Keys of the grids: Enter on a quote row edits it, Delete deletes it, + and - zoom the chart.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The quotes grid's columns: Date, [Time,] Open ... Open Interest.
    void SetQuotesColumns(bool withTime);
    // The selected security's data cannot be shown: the reason goes to the status bar, and the
    // message box is shown unless it was for the last security shown.
    void QuotesUnreadable(const QString& reason);
    QString UnreadableText(const QString& reason) const;
    void BuildForm();
    void OnTimer();
    void OnDriveChange(int index);
    void OnDriveTyped();
    void OnPortfolioSelect();
    void OnSymbolsRowColChange();
    void OnQuotesRowColChange();
    // The chart marks the quotes grid's current bar; a click on the chart makes its bar's row current.
    void ShowCurrentBarInChart();
    void OnChartBarClicked(std::int32_t bar);
    void SetShownSymbolRows(std::vector<int> rows);
    void AddShownSymbolRows();
    void UpdateSymbolsCount();
    // Runs a command of the view when it is enabled now; false otherwise.
    bool RunIfEnabled(int id);

    ViewState m_state;
    CommandMap m_commands;
    QGridLayout* m_layout;
    bool m_notifyPending = false;

    QGroupBox* m_portfoliosGroup = nullptr;
    QGroupBox* m_symbolsGroup = nullptr;
    QGroupBox* m_quotesGroup = nullptr;
    QListWidget* m_portfolioList = nullptr;
    QComboBox* m_driveCombo = nullptr;
    CGridAdapter* m_quotesGrid = nullptr;
    CGridAdapter* m_symbolsGrid = nullptr;
    QSplitter* m_quotesSplitter = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_topSplitter = nullptr;
    QLineEdit* m_symbolsFilter = nullptr;
    QLabel* m_symbolsCount = nullptr;
    SymbolsOrder m_symbolsOrder;
    // The security rows the symbols grid shows, in its order, and the grid row of each security row
    // (0: not shown).
    std::vector<int> m_shownRows;
    std::vector<int> m_gridRowOf;
    CChartPane* m_chartPane = nullptr;
    CMasterSearchDlg* m_searchDlg = nullptr;
    QTimer m_setUpTimer;

    // The bar shown in a quotes row, or null.
    const qfile::SeriesBar* QuoteRowBar(int quoteRow) const;

    // The bars of the quotes grid, newest first; the grid's rows show them.
    std::shared_ptr<QuoteRows> m_quoteRows;
    // Per security of the current portfolio's list, in its order: the security and, once asked for,
    // its key.
    std::vector<qfile::SecurityEntry> m_entries;
    // Their symbols and names as the files hold them, for another code page.
    std::vector<std::pair<std::string, std::string>> m_rawNames;
    std::vector<std::optional<std::optional<std::string>>> m_rowKeys;
    // The security in the quotes grid has a TIME field: its rows' times address single bars.
    bool m_quotesHaveTime = false;
    // Portfolios whose damaged indexes were told of in a box in this run.
    QSet<QString> m_warnedPortfolios;
    // "Error in FillQuotesGrid" was shown, and no readable security since.
    bool m_quotesErrorShown = false;
};

}  // namespace shell
