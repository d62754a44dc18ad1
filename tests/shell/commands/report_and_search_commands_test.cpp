#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/dialogs/about_series_dialog.h"
#include "shell/dialogs/check_data_dialog.h"
#include "shell/dialogs/split_search_dialog.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

// The program with its report and search commands, started on a temporary folder as its only
// volume, holding one portfolio.
class CommandsTest : public ::testing::Test {
  protected:
    // The volume list has to be set before InitInstance, so that the program starts on the
    // temporary folder. The recorder is cleared last, which leaves a test only the messages of its
    // own actions. A failing ASSERT returns from Start alone, so a caller that must stop as well
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Start(const fixtures::Portfolio& portfolio) {
        fixtures::WritePortfolio(drive.Path() / "P", portfolio);
        const QString volume = QString::fromStdString(drive.Path().string());
        seams.SetVolumes({volume}, volume);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_EVENTUALLY(view->State().PortfolioListed);
        QCoreApplication::processEvents();
        seams.Clear();
    }
    // Processing events here also runs whatever is already queued. An interaction meant for a
    // dialog would fire now, with no dialog open, if it were queued before this call.
    bool Enabled(int id) {
        QCoreApplication::processEvents();  // the view tells the frame of its changes when idle
        frame->UpdateCommandUI();
        return frame->CommandAction(id)->isEnabled();
    }
    // The command from its menu item; check that it is enabled first, before queuing any
    // interaction with what it opens.
    void Run(int id) { frame->CommandAction(id)->trigger(); }
    // A click on a data row of a grid, as the user does it.
    void ClickRow(shell::CGridControl& grid, int row) {
        // Grid rows count from 1 below the header and model rows from 0, so grid row 301 is model
        // row 300. The row is scrolled into view first, because the rectangle of a row out of view
        // lies outside the viewport and the click would miss it.
        grid.scrollTo(grid.model()->index(row - 1, 0));
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // Returns null when no such window is open. Only direct children of the frame are searched, so
    // the window has to be parented to the frame itself.
    shell::CCheckDataDlg* CheckWindow() const {
        return frame->findChild<shell::CCheckDataDlg*>(QString(), Qt::FindDirectChildrenOnly);
    }
    shell::CSplitSearchDlg* SearchWindow() const {
        return frame->findChild<shell::CSplitSearchDlg*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Members are destroyed in reverse order, so the program goes first, while the recorder and
    // the folder it works on still exist. Keep app declared after both.
    shell::UiSeamRecorder seams;
    fixtures::TempDir drive;
    shell::CBarvaneApp app{std::vector<shell::ViewCommandInstaller>{shell::InstallReportAndSearchCommands}};
    // Null until Start has run, and not owned here.
    shell::CMainFrame* frame = nullptr;
    shell::CBarvaneView* view = nullptr;
};

// Two securities share the first word of their symbol: the second row opens by its name, and its
// report is its own.
TEST_F(CommandsTest, AboutReportsOnTheSelectedRowsOwnSecurity) {
    fixtures::Portfolio portfolio;
    // A lookup by BRK alone would fit both securities. The differing bar counts, 4 and 9, show
    // which of the two the report was made from.
    portfolio.Add(MakeSecurity(1, "BRK A", "BERKSHIRE A", fixtures::MakeDailyBars(4)));
    portfolio.Add(MakeSecurity(2, "BRK B", "BERKSHIRE B", fixtures::MakeDailyBars(9)));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    ClickRow(*view->SymbolsGrid(), 2);
    ASSERT_EQ(view->State().CurrentSymbolRow, 2);

    ASSERT_TRUE(Enabled(shell::ID_QUOTES_ABOUT));
    QString report;
    QWidget* parent = nullptr;
    // Queued before Run, because the modal dialog holds Run until it is closed; the click on IDOK
    // is what lets the test go on. Parent and text are copied out here for the checks made after
    // the dialog has closed.
    WhenModalOpens<shell::CAboutSeriesDlg> about([&](shell::CAboutSeriesDlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        parent = dialog->parentWidget();
        report = dialog->findChild<QPlainTextEdit*>("1005")->toPlainText();
        QTest::mouseClick(dialog->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    });
    Run(shell::ID_QUOTES_ABOUT);
    ASSERT_TRUE(about.Ran());
    EXPECT_EQ(parent, frame);
    EXPECT_TRUE(
        report.startsWith("Path      " + view->State().PortfolioDir + "\nFile number                 2\n"))
        << report.toStdString();
    // The name is expected padded with blanks to 16 characters: 11 for BERKSHIRE B and 5 blanks.
    EXPECT_TRUE(report.contains("Num quotes                9\nName of issue             BERKSHIRE B     \n"));
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
}

TEST_F(CommandsTest, AboutSaysSoWhenTheSelectedSecuritysDataFileIsMissing) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "GOOD", "GOOD", fixtures::MakeDailyBars(4)));
    fixtures::Security gone = MakeSecurity(2, "GONE", "NO DATA", fixtures::MakeDailyBars(4));
    gone.WriteDat = false;
    portfolio.Add(gone);
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    ClickRow(*view->SymbolsGrid(), 2);
    seams.Clear();  // the browser's own message about the bars
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_ABOUT));
    Run(shell::ID_QUOTES_ABOUT);
    // The whole list is compared, so this message must be the only one since the recorder was
    // cleared. The leading blank belongs to the expected text.
    EXPECT_EQ(seams.MessageTexts(), QStringList{" about data failed"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CommandsTest, SplitSearchIsDisabledWhileItsWindowIsOpenAndEnabledAfterClose) {
    fixtures::Portfolio portfolio;
    // A close that halves from 100 to 50 is one possible 2 for 1 split, the single result expected
    // in the list below.
    portfolio.Add(MakeSecurity(1, "A", "A", BarsWithCloses({100, 50})));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_SPLIT_SEARCH));
    Run(shell::ID_PORTFOLIO_SPLIT_SEARCH);
    // A QPointer turns null when its object is deleted, which lets the last check see that closing
    // really destroys the window.
    QPointer<shell::CSplitSearchDlg> window = SearchWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(view->State().SplitSearchOpen);
    EXPECT_FALSE(Enabled(shell::ID_PORTFOLIO_SPLIT_SEARCH));
    // The open search window blocks only its own command: these still depend on nothing but
    // whether a portfolio is listed.
    for (int id : {shell::ID_QUOTES_EDIT, shell::ID_QUOTES_SPLIT, shell::ID_QUOTES_ADJUST,
                   shell::ID_QUOTES_ABOUT, shell::ID_QUOTES_DELETE})
        EXPECT_EQ(Enabled(id), view->State().PortfolioListed) << id;

    QTest::mouseClick(window->findChild<QPushButton*>("1024"), Qt::LeftButton);
    EXPECT_EQ(window->findChild<QListWidget*>("1023")->count(), 1);
    QTest::mouseClick(window->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    // Checked before the deferred deletion is delivered: closing the window must free the command
    // without waiting for the object to go.
    EXPECT_FALSE(view->State().SplitSearchOpen);
    EXPECT_TRUE(Enabled(shell::ID_PORTFOLIO_SPLIT_SEARCH));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(CommandsTest, DoubleClickingAResultShowsThatSecurityWithTheDaysBarCurrentAndInView) {
    // The split of SECOND lies between bars 299 and 300 of 600, far from the newest bar at the top.
    std::vector<float> closes(600, 40.0F);
    // Bars 0 to 299 close at 40 and bars 300 to 599 at 20, so the only drop is at bar 300 and its
    // ratio 40 / 20 gives 2 for 1.
    std::fill(closes.begin() + 300, closes.end(), 20.0F);
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", fixtures::MakeDailyBars(50)));
    portfolio.AddSubDirectory("OLDER");  // listed, but holds no data of its own
    portfolio.Add(MakeSecurity(2, "SECOND", "SECOND", BarsWithCloses(closes)));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    ASSERT_EQ(view->State().CurrentSymbolRow, 1);

    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_SPLIT_SEARCH));
    Run(shell::ID_PORTFOLIO_SPLIT_SEARCH);
    shell::CSplitSearchDlg* window = SearchWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>("1024"), Qt::LeftButton);
    auto* list = window->findChild<QListWidget*>("1023");
    // Bar 0 falls on 2 January 1995 and each bar is one calendar day later, so bar 300 is 29
    // October 1995.
    const std::int32_t splitDate = fixtures::AddDays(fixtures::FileDate(1995, 1, 2), 300);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "SECOND possible 2 for 1 split on " + DateText(splitDate));
    EXPECT_EQ(window->StatusText(), "Done search");
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << "the sub-directory entry is passed over";

    // Item rectangles are in viewport coordinates, so the mouse events go to the viewport and not
    // to the list itself.
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);

    // The third row of the symbols grid (after FIRST and the sub-directory), with its 600 bars.
    EXPECT_EQ(view->State().CurrentSymbolRow, 3);
    EXPECT_EQ(view->SymbolsGrid()->Row(), 3);
    EXPECT_EQ(view->SymbolsGrid()->SelStartRow(), 3);
    EXPECT_EQ(view->State().QuoteCount, 600);
    // Newest first: bar 300 is row 300.
    shell::CGridAdapter& quotes = *view->QuotesGrid();
    // With bars numbered from 0, the row is the bar count less the bar number: bar 599 is row 1,
    // and bar 300 is row 600 - 300 = 300.
    EXPECT_EQ(view->State().CurrentQuoteRow, 300);
    EXPECT_EQ(quotes.Row(), 300);
    EXPECT_EQ(quotes.SelStartRow(), 300);
    EXPECT_EQ(quotes.SelEndRow(), 300);
    EXPECT_EQ(quotes.CellText(300, 0).toStdString(), DateText(splitDate));
    EXPECT_EQ(view->QuoteRowDay(300), qfile::DayNumberFromFileDate(static_cast<float>(splitDate)));
    // The row is in view when it is not above the top row and lies less than one page below it,
    // the page step being taken as the number of rows that fit.
    EXPECT_LE(quotes.TopRow(), 300);
    EXPECT_GT(quotes.TopRow() + quotes.verticalScrollBar()->pageStep(), 300);
    EXPECT_FALSE(view->State().Busy);

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
    // The user can now look at the bars and run Quotes > Split.
    EXPECT_TRUE(Enabled(shell::ID_QUOTES_SPLIT));

    // A click on the quotes grid still moves the current row as usual.
    ClickRow(quotes, 301);
    EXPECT_EQ(view->State().CurrentQuoteRow, 301);
}

TEST_F(CommandsTest, CheckDataShowsAFindingsSecurityAndBarInTheGridsAndStaysOpen) {
    // SECOND's close spikes on bar 450 of 600: row 150, newest first.
    std::vector<float> closes(600, 40.0F);
    // One bar at five times the close of both its neighbours, after which the series returns to
    // 40, so exactly one finding is expected.
    closes[450] = 200.0F;
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", fixtures::MakeDailyBars(50)));
    portfolio.AddSubDirectory("OLDER");
    portfolio.Add(MakeSecurity(2, "SECOND", "SECOND", BarsWithCloses(closes)));
    Start(portfolio);
    ASSERT_EQ(view->State().CurrentSymbolRow, 1);

    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_CHECK_DATA));
    Run(shell::ID_PORTFOLIO_CHECK_DATA);
    QPointer<shell::CCheckDataDlg> window = CheckWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), frame);
    QTest::mouseClick(window->findChild<QPushButton*>("1040"), Qt::LeftButton);
    ASSERT_EQ(window->Findings().size(), 1U);
    const std::int32_t spikeDate = fixtures::AddDays(fixtures::FileDate(1995, 1, 2), 450);
    QTreeWidgetItem* group = window->GroupItem(editing::HealthCheck::Spike);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), "spike (1)");
    ASSERT_EQ(group->childCount(), 1);

    auto* tree = window->findChild<QTreeWidget*>("1042");
    // An item under a collapsed group has no rectangle to click. The test does not expand the
    // group, so it relies on the dialog showing its findings expanded.
    const QPoint at = tree->visualItemRect(group->child(0)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(view->State().CurrentSymbolRow, 3);
    EXPECT_EQ(view->SymbolsGrid()->Row(), 3);
    EXPECT_EQ(view->State().QuoteCount, 600);
    shell::CGridAdapter& quotes = *view->QuotesGrid();
    EXPECT_EQ(view->State().CurrentQuoteRow, 150);
    EXPECT_EQ(quotes.Row(), 150);
    EXPECT_EQ(quotes.SelStartRow(), 150);
    EXPECT_EQ(quotes.SelEndRow(), 150);
    EXPECT_EQ(quotes.CellText(150, 0).toStdString(), DateText(spikeDate));
    // Column 4 shows the close with four decimals, so this confirms that the row is the spike
    // itself and not a neighbour.
    EXPECT_EQ(quotes.CellText(150, 4), "200.0000");
    EXPECT_LE(quotes.TopRow(), 150);
    EXPECT_GT(quotes.TopRow() + quotes.verticalScrollBar()->pageStep(), 150);
    EXPECT_FALSE(view->State().Busy);
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
    EXPECT_TRUE(window->isVisible());
    // The bar can be corrected by hand right away.
    EXPECT_TRUE(Enabled(shell::ID_QUOTES_EDIT));

    // The command again brings the same window to the front; Close ends it.
    Run(shell::ID_PORTFOLIO_CHECK_DATA);
    // All matching windows are counted, because findChild would return the first of two and hide a
    // duplicate.
    EXPECT_EQ(frame->findChildren<shell::CCheckDataDlg*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QTest::mouseClick(window->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(Enabled(shell::ID_PORTFOLIO_CHECK_DATA));
}

TEST_F(CommandsTest, CheckDataRepairsAndTheGridsShowTheRepairedBars) {
    // SECOND repeats its bar 100 byte for byte: 601 records, 600 bars once repaired.
    std::vector<fixtures::Bar> bars = BarsWithCloses(std::vector<float>(600, 40.0F));
    bars.insert(bars.begin() + 101, bars[100]);
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", fixtures::MakeDailyBars(50)));
    portfolio.Add(MakeSecurity(2, "SECOND", "SECOND", bars));
    Start(portfolio);
    ClickRow(*view->SymbolsGrid(), 2);
    ASSERT_EQ(view->State().QuoteCount, 601);

    Run(shell::ID_PORTFOLIO_CHECK_DATA);
    shell::CCheckDataDlg* window = CheckWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>("1040"), Qt::LeftButton);
    ASSERT_EQ(window->FindingsToRepair().size(), 1U);
    seams.Clear();
    seams.QueueAnswer(shell::IDYES);
    QTest::mouseClick(window->findChild<QPushButton*>("1041"), Qt::LeftButton);

    EXPECT_EQ(seams.MessageTexts().size(), 1);
    EXPECT_EQ(window->LastRepair().Changed, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        frame->Pane(0)->text(),
        "Repaired 1 security: Check Data lists what was done; Quotes > Undo Last Change puts a security "
        "back.");
    EXPECT_EQ(view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(view->State().QuoteCount, 600);
    EXPECT_TRUE(window->Findings().empty());
    // The repair is the security's last change: its backup holds the bars as they were.
    EXPECT_EQ(fixtures::ReadFileBytes(drive / "P" / "F2.BAK").size(), 602U * 28U);
}

// A long list scrolled down to the security shown, a bar of it current well down its grid: after the
// repair of another security, and after its own, its row is still the selected one and its bar the
// current one, each at the same place on screen.
TEST_F(CommandsTest, CheckDataRepairKeepsTheRowsShownWhereTheyWere) {
    constexpr int kSecurities = 200;
    constexpr int kShown = 150;
    constexpr int kBars = 300;
    constexpr int kQuoteRow = 120;  // newest first: the 181st bar, after the repeat the repair removes
    fixtures::Portfolio portfolio;
    for (int n = 1; n <= kSecurities; ++n) {
        std::vector<fixtures::Bar> bars = BarsWithCloses(std::vector<float>(n == kShown ? kBars : 5, 40.0F));
        if (n == kShown || n == 20) bars.insert(bars.begin() + 3, bars[2]);
        const std::string symbol = "S" + std::to_string(n);
        portfolio.Add(MakeSecurity(n, symbol, symbol, bars));
    }
    Start(portfolio);
    shell::CGridAdapter& symbols = *view->SymbolsGrid();
    ClickRow(symbols, kShown);
    ASSERT_EQ(view->State().CurrentSymbolRow, kShown);
    ASSERT_EQ(view->State().QuoteCount, kBars + 1);
    // Neither at the top of its grid: a row brought into view afresh would stand elsewhere.
    symbols.SetTopRow(kShown - 3);
    shell::CGridAdapter& quotes = *view->QuotesGrid();
    ClickRow(quotes, kQuoteRow);
    quotes.SetTopRow(kQuoteRow - 4);
    QCoreApplication::processEvents();
    const int top = symbols.TopRow();
    ASSERT_EQ(top, kShown - 3);
    ASSERT_EQ(view->State().CurrentQuoteRow, kQuoteRow);
    ASSERT_EQ(quotes.TopRow(), kQuoteRow - 4);
    const qfile::DayNumber day = view->QuoteRowDay(kQuoteRow);

    Run(shell::ID_PORTFOLIO_CHECK_DATA);
    shell::CCheckDataDlg* window = CheckWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>("1040"), Qt::LeftButton);
    ASSERT_EQ(window->FindingsToRepair().size(), 2U);
    const auto* tree = window->findChild<QTreeWidget*>("1042");
    const QTreeWidgetItem* group = window->GroupItem(editing::HealthCheck::Duplicate);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 2);
    // First the other security alone, then the one shown.
    for (const int k : {0, 1}) {
        SCOPED_TRACE(k);
        const_cast<QTreeWidget*>(tree)->clearSelection();
        group = window->GroupItem(editing::HealthCheck::Duplicate);
        ASSERT_NE(group, nullptr);
        group->child(0)->setSelected(true);
        seams.Clear();
        seams.QueueAnswer(shell::IDYES);
        QTest::mouseClick(window->findChild<QPushButton*>("1041"), Qt::LeftButton);
        ASSERT_EQ(window->LastRepair().Changed, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->State().CurrentSymbolRow, kShown);
        EXPECT_EQ(symbols.Row(), kShown);
        EXPECT_EQ(symbols.TopRow(), top);
        EXPECT_EQ(view->State().CurrentQuoteRow, kQuoteRow);
        EXPECT_EQ(quotes.Row(), kQuoteRow);
        EXPECT_EQ(view->QuoteRowDay(kQuoteRow), day);
        EXPECT_EQ(quotes.TopRow(), kQuoteRow - 4);
    }
    EXPECT_EQ(view->State().QuoteCount, kBars);
    EXPECT_TRUE(window->Findings().empty());
}

TEST_F(CommandsTest, CheckDataShowsAFindingOfAnXmasterSecurity) {
    // WIDE, in XMASTER, spikes on bar 5 of 10: the second row of the symbols grid, quote row 5.
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", fixtures::MakeDailyBars(50)));
    std::vector<float> closes(10, 40.0F);
    closes[5] = 200.0F;
    // The number 256 is one more than fits in a single byte, the size of an ordinary security's
    // file number.
    portfolio.Extended.push_back(
        fixtures::ExtendedSecurity(256, "WIDE", "WIDE WORLD", BarsWithCloses(closes)));
    Start(portfolio);

    Run(shell::ID_PORTFOLIO_CHECK_DATA);
    shell::CCheckDataDlg* window = CheckWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>("1040"), Qt::LeftButton);
    QTreeWidgetItem* group = window->GroupItem(editing::HealthCheck::Spike);
    ASSERT_NE(group, nullptr);
    auto* tree = window->findChild<QTreeWidget*>("1042");
    const QPoint at = tree->visualItemRect(group->child(0)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join(" | ").toStdString();
    EXPECT_EQ(view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(view->State().QuoteCount, 10);
    EXPECT_EQ(view->State().CurrentQuoteRow, 5);
    EXPECT_EQ(view->QuotesGrid()->CellText(5, 4), "200.0000");
}

}  // namespace
}  // namespace ui_test
