// The chart pane under the quotes grid, in the running program: it follows the grid, picks rows,
// zooms and pans, shows every bar at every zoom, marks what searches found, and keeps its settings.
#include "shell/chart_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/commands/on_view_chart.h"
#include "shell/commands/quote_commands.h"
#include "shell/commands/view_security_browser.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/dialogs/split_search_dialog.h"
#include "shell/grid_adapter.h"
#include "shell/ini_format.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/ui_fixtures.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/spike_fixture.h"
#include "tests/support/widget_wait.h"

namespace shell {
namespace {

// Grid rows count from 1 at the newest bar, chart bars from 0 at the oldest, so row = 3000 - bar:
// the spike, bar 1234, is in row 1766.
constexpr int kBars = 3000;
constexpr int kSpike = 1234;

// Bars drawn in ink; the chart's grid lines, day marks, frame and current-bar band are all lighter.
bool IsInk(QRgb pixel) {
    // Well below the 140 to 210 that the intraday test takes for the dashes of a day mark, so no
    // pixel counts as both.
    return qGray(pixel) < 110;
}

// 1200 daily bars whose level halves at 300, doubles back at 799 and falls to a third at 1000: three
// split candidates.
fixtures::Security JumpySecurity() {
    std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(1200);
    for (int i = 0; i < 1200; ++i) {
        fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
        // The steps are 100 to 50 at bar 300, 50 to 100 at 799 and 100 to 33.33 at 1000: ratios of
        // 2 for 1, 1 for 2 and 3 for 1. Elsewhere the level does not move.
        const float level = i < 300 ? 100.0F : i < 799 ? 50.0F : i < 1000 ? 100.0F : 100.0F / 3.0F;
        bar.Open = level;
        bar.Close = level;
        bar.High = level * 1.01F;
        bar.Low = level * 0.99F;
    }
    fixtures::Security security = fixtures::MakeSecurity(2, "JUMPY", "JUMPY INC", bars);
    return security;
}

// Runs the real program on a portfolio in a temporary folder. A test calls Start or StartWithSpike
// first, since the pointers below are null until Launch has filled them in, and may call Launch
// again to see what a restart remembers.
class ChartPaneTest : public ::testing::Test {
  protected:
    // The portfolio is written and its folder named as the only volume before the program starts,
    // so that the program finds both as it comes up.
    void Start(const fixtures::Portfolio& portfolio) {
        fixtures::WritePortfolio(drive.Path() / "P", portfolio);
        const QString volume = QString::fromStdString(drive.Path().string());
        seams.SetVolumes({volume}, volume);
        // A fatal assertion only leaves the function it stands in; this wrapper makes the caller
        // stop as well instead of going on with null pointers.
        ASSERT_NO_FATAL_FAILURE(Launch());
    }
    // A (new) program on the same volume and settings.
    void Launch() {
        // The old program is destroyed before the new one is built. With assignment alone the new
        // one would be constructed while the old still existed. Until they are set again below,
        // frame and view point into the destroyed program.
        pane = nullptr;
        app.reset();
        app = std::make_unique<CBarvaneApp>(std::vector<ViewCommandInstaller>{
            InstallQuoteCommands, InstallReportAndSearchCommands, InstallChartCommands});
        ASSERT_TRUE(app->InitInstance());
        frame = app->MainFrame();
        view = app->View();
        pane = view->ChartPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // The portfolio is listed and its quotes loaded through the event loop, so the test waits
        // for both. The start is complete when the newest bar, at index QuoteCount - 1, is current
        // in the chart.
        ASSERT_EVENTUALLY(view->State().PortfolioListed);
        ASSERT_EVENTUALLY(view->State().QuoteCount > 0 && pane->CurrentBar() == view->State().QuoteCount - 1);
        // Drops what the start itself recorded, leaving only what the test causes.
        seams.Clear();
    }
    // The spike security takes row 1 of the symbols grid and JUMPY row 2, the row the tests click
    // to switch to it.
    void StartWithSpike() {
        fixtures::Portfolio portfolio = fixtures::SpikePortfolio(kBars, kSpike);
        portfolio.Add(JumpySecurity());
        ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    }
    CGridAdapter& Quotes() const { return *view->QuotesGrid(); }
    const ChartLayout& Layout() const { return pane->Layout(); }
    // The point of the price plot over a bar, at a price.
    QPoint PointAt(std::int32_t bar, double price) const {
        // Uses the stretch in view at this moment, so a point must be computed after the zoom or
        // pan it is meant for.
        return {static_cast<int>(Layout().XOfBar(pane->Viewport(), bar)),
                static_cast<int>(std::lround(Layout().YOfPrice(price)))};
    }
    // Delivered straight to the pane, so its handler has run when this returns. A move with no
    // buttons held stands for the pointer hovering over the chart.
    void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, pane->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pane, &event);
    }
    // The row counts from 1, the model from 0. The grid is scrolled first because a cell out of
    // view has no place in the viewport where a click could land.
    void ClickRow(CGridControl& grid, int row) {
        grid.scrollTo(grid.model()->index(row - 1, 0));
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // Read through a separate QSettings object, so a test compares what was stored and not what
    // the pane holds in memory. A missing key gives an empty string.
    QString Setting(const QString& key) const {
        return QSettings(seams.SettingsPath(), PlainIniFormat()).value(key).toString();
    }
    // The check marks are brought up to date only by UpdateCommandUI, so it comes first. A missing
    // action, or one that can't be checked, counts as not checked.
    bool Checked(int id) {
        frame->UpdateCommandUI();
        QAction* action = frame->CommandAction(id);
        return action != nullptr && action->isCheckable() && action->isChecked();
    }

    // The spike is drawn as a line of ink from near its high down to the quiet bars, at its column;
    // nothing else of the plot reaches that high.
    void ExpectSpikeDrawn(const char* where, std::int32_t spike = kSpike) {
        SCOPED_TRACE(testing::Message()
                     << where << ": bars " << pane->Viewport().First() << " + " << pane->Viewport().Count());
        // Fatal, because the column computed below means nothing for a bar outside the stretch in
        // view.
        ASSERT_TRUE(pane->Viewport().Shows(spike));
        const QImage image = pane->grab().toImage();
        const ChartLayout& layout = Layout();
        const int x = static_cast<int>(layout.XOfBar(pane->Viewport(), spike));
        // The spike's high is 100 and the quiet bars lie near 10, so from 90 down to 20 only the
        // spike can leave ink. Rows grow downward, so the higher price gives the smaller y.
        const int top = static_cast<int>(std::lround(layout.YOfPrice(90.0)));
        const int bottom = static_cast<int>(std::lround(layout.YOfPrice(20.0)));
        ASSERT_LT(top + 20, bottom) << "the plot is too low to tell";
        int inkRows = 0;
        for (int y = top; y <= bottom; ++y) {
            bool ink = false;
            // One column to each side is looked at too, which absorbs the rounding of x to a whole
            // pixel.
            for (int dx = -1; dx <= 1; ++dx) ink = ink || IsInk(image.pixel(x + dx, y));
            inkRows += ink ? 1 : 0;
        }
        // Both ends belong to the range, hence the + 1: from row 40 to row 139, all 100 rows must
        // have ink.
        EXPECT_EQ(inkRows, bottom - top + 1) << "the spike's column at x " << x;
        int strays = 0;
        // The other half of the check: the frame at both edges and two columns around the spike
        // are left out, and every other pixel of the band must be free of ink.
        for (int px = layout.Price.left() + 1; px < layout.Price.right() - 1; ++px) {
            if (std::abs(px - x) <= 2) continue;
            for (int y = top; y <= bottom; ++y) strays += IsInk(image.pixel(px, y)) ? 1 : 0;
        }
        EXPECT_EQ(strays, 0) << "ink where no bar reaches";
    }

    // Members are destroyed in reverse order, so the program goes before the folder and the
    // recorder it works with. Keep app declared after both.
    UiSeamRecorder seams;
    fixtures::TempDir drive;
    std::unique_ptr<CBarvaneApp> app;
    // These three are borrowed from app and are valid only until the next Launch, which sets them
    // anew.
    CMainFrame* frame = nullptr;
    CBarvaneView* view = nullptr;
    CChartPane* pane = nullptr;
};

TEST_F(ChartPaneTest, ShowsTheGridsBarsAndFollowsItsCurrentRow) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_GT(pane->height(), 100);
    ASSERT_EQ(pane->Series().Count(), kBars);
    EXPECT_TRUE(pane->Viewport().ShowsAll());
    // Bar i of the chart is the grid's row kBars - i.
    for (int row : {1, 2, 1766, kBars}) {
        // Row 1766 is the spike's, row 1 the newest bar (index 2999) and row 3000 the oldest
        // (index 0).
        EXPECT_EQ(pane->Series().Bars[kBars - row].Day, view->QuoteRowDay(row)) << row;
    }
    EXPECT_EQ(pane->CurrentBar(), kBars - 1) << "row 1, the newest bar";
    EXPECT_EQ(pane->Series().MemoryBytes(), 0U) << "the chart draws from the grid's bars, not a copy";

    // Zoomed in at the newest bars, a row far back comes into view when it becomes current.
    pane->ZoomAround(kBars, 100.0 / kBars);
    // Makes the next step mean something: only the newest 100 bars are in view, so bar 1000 can
    // appear only if the pane moves its stretch.
    ASSERT_FALSE(pane->Viewport().Shows(1000));
    ClickRow(Quotes(), 2000);
    ASSERT_EQ(view->State().CurrentQuoteRow, 2000);
    EXPECT_EVENTUALLY_EQ(pane->CurrentBar(), 1000);
    EXPECT_TRUE(pane->Viewport().Shows(1000));
    EXPECT_NEAR(pane->Viewport().Count(), 100.0, 1e-6) << "the zoom stays";

    // The arrow keys in the grid move the chart's current bar with them; the stretch stays while
    // the bar is in it.
    const double first = pane->Viewport().First();
    Quotes().setFocus();
    // Down goes to the older neighbor, row 2001 and so bar 999; the two Ups that follow end in row
    // 1999, bar 1001.
    QTest::keyClick(&Quotes(), Qt::Key_Down);
    EXPECT_EVENTUALLY_EQ(pane->CurrentBar(), 999);
    QTest::keyClick(&Quotes(), Qt::Key_Up);
    QTest::keyClick(&Quotes(), Qt::Key_Up);
    EXPECT_EVENTUALLY_EQ(pane->CurrentBar(), 1001);
    // Compared exactly, since the stretch must not be moved at all, not even there and back with a
    // rounding error.
    EXPECT_EQ(pane->Viewport().First(), first);

    // Another security is shown whole, its newest bar current.
    ClickRow(*view->SymbolsGrid(), 2);
    EXPECT_EVENTUALLY_EQ(pane->Series().Count(), 1200);
    EXPECT_TRUE(pane->Viewport().ShowsAll());
    EXPECT_EVENTUALLY_EQ(pane->CurrentBar(), 1199);
    EXPECT_TRUE(pane->Layout().Title.isValid());
}

TEST_F(ChartPaneTest, AClickOnTheChartMakesItsBarsRowCurrentAndADragPans) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    // A position of 1500.5 is the middle of bar 1500. The factor multiplies the number of bars in
    // view, here all 3000, and leaves 200.
    pane->ZoomAround(1500.5, 200.0 / kBars);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, PointAt(1500, 10.5));
    EXPECT_EQ(Quotes().Row(), kBars - 1500);
    EXPECT_EQ(view->State().CurrentQuoteRow, kBars - 1500);
    // The status bar counts from the oldest bar and from 1, so bar 1500 reads as 1,501, although
    // its grid row is 3000 - 1500 = 1500.
    EXPECT_EVENTUALLY_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), QStringLiteral("Quote 1,501 of 3,000"));
    EXPECT_EVENTUALLY_EQ(pane->CurrentBar(), 1500);
    EXPECT_EQ(Quotes().SelStartRow(), kBars - 1500) << "the row is highlighted, as after a click on it";
    EXPECT_LE(Quotes().TopRow(), kBars - 1500);
    EXPECT_GT(Quotes().TopRow() + Quotes().verticalScrollBar()->pageStep(), kBars - 1500) << "and in view";

    // With every bar in view a pixel column holds several bars; pointing at the spike's top picks it.
    pane->ShowAll();
    // Price 95 is a height only the spike reaches, so the choice among the bars sharing the column
    // has to take the price into account and not just x.
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, PointAt(kSpike, 95.0));
    EXPECT_EQ(view->State().CurrentQuoteRow, kBars - kSpike);
    EXPECT_EQ(Quotes().CellText(kBars - kSpike, 2), QStringLiteral("100.0000"));

    // A click outside the plots picks nothing.
    const int row = Quotes().Row();
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, Layout().Title.center());
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, Layout().PriceAxis.center());
    EXPECT_EQ(Quotes().Row(), row);

    // A drag moves the bars with the pointer and picks nothing.
    pane->ZoomAround(2000.5, 300.0 / kBars);
    const double first = pane->Viewport().First();
    const QPoint from = PointAt(2000, 10.5);
    // Taken before the drag, like first, as the scale the result is measured by. On a plot 600
    // pixels wide, 300 bars would make half a bar a pixel, and the drag of 60 pixels would move 30
    // bars.
    const double barsPerPixel = pane->Viewport().Count() / Layout().Price.width();
    SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, from + QPoint(-30, 2), Qt::LeftButton);
    // Measured from the press, not from the move before: the two moves together must shift the
    // bars by 60 pixels and not by 30 + 60.
    SendMouse(QEvent::MouseMove, from + QPoint(-60, 5), Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, from + QPoint(-60, 5), Qt::NoButton);
    EXPECT_NEAR(pane->Viewport().First(), first + 60 * barsPerPixel, 1e-6);
    // The release ended a drag, so it must not count as a click on the bar below it.
    EXPECT_EQ(Quotes().Row(), row);
}

TEST_F(ChartPaneTest, KeysAndTheWheelZoomAndPan) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    // A reference to the pane's own viewport, so each check after a key press reads the new
    // stretch.
    const browser::ChartViewport& viewport = pane->Viewport();
    ClickRow(Quotes(), kBars - 2200);
    // The keys zoom around the current bar, so the chart must have caught up with the clicked row
    // 800 before the first key is sent.
    ASSERT_EVENTUALLY_EQ(pane->CurrentBar(), 2200);
    pane->setFocus();

    // + and - zoom around the current bar, which stays where it is on the screen.
    const double before = Layout().XOfBar(viewport, 2200);
    QTest::keyClick(pane, Qt::Key_Plus);
    EXPECT_NEAR(viewport.Count(), kBars / CChartPane::kZoomStep, 1e-6);
    EXPECT_NEAR(Layout().XOfBar(viewport, 2200), before, 1.5);
    QTest::keyClick(pane, Qt::Key_Equal);  // + without Shift
    QTest::keyClick(pane, Qt::Key_Plus);
    EXPECT_NEAR(viewport.Count(), kBars / std::pow(CChartPane::kZoomStep, 3), 1e-6);
    EXPECT_NEAR(Layout().XOfBar(viewport, 2200), before, 1.5);
    QTest::keyClick(pane, Qt::Key_Minus);
    EXPECT_NEAR(viewport.Count(), kBars / std::pow(CChartPane::kZoomStep, 2), 1e-6);
    // Far more presses than are needed; the extra ones show that the count stops exactly at
    // kMinBars and does not shrink past it.
    for (int i = 0; i < 60; ++i) QTest::keyClick(pane, Qt::Key_Plus);
    EXPECT_EQ(viewport.Count(), browser::ChartViewport::kMinBars) << "zoomed in as far as it goes";
    EXPECT_TRUE(viewport.Shows(2200));
    for (int i = 0; i < 60; ++i) QTest::keyClick(pane, Qt::Key_Minus);
    EXPECT_TRUE(viewport.ShowsAll());

    // Left and Right pan by a tenth of the bars in view; Home and End go to the ends.
    pane->ZoomAround(1500, 0.1);
    // The factor works on what is in view, so 0.1 gives 300 only because the loop above ended with
    // all 3000 bars showing. A pan by a tenth is then 30 bars.
    ASSERT_NEAR(viewport.Count(), 300.0, 1e-6);
    const double first = viewport.First();
    QTest::keyClick(pane, Qt::Key_Left);
    EXPECT_NEAR(viewport.First(), first - 30, 1e-6);
    QTest::keyClick(pane, Qt::Key_Right);
    QTest::keyClick(pane, Qt::Key_Right);
    // One Left and two Rights leave a single step to the right, 30 bars past the start.
    EXPECT_NEAR(viewport.First(), first + 30, 1e-6);
    QTest::keyClick(pane, Qt::Key_Home);
    EXPECT_EQ(viewport.First(), 0.0);
    QTest::keyClick(pane, Qt::Key_Left);
    EXPECT_EQ(viewport.First(), 0.0) << "no further than the oldest bar";
    QTest::keyClick(pane, Qt::Key_End);
    // The stretch ends with the newest bar: 2700 + 300 = 3000.
    EXPECT_NEAR(viewport.First() + viewport.Count(), kBars, 1e-6);
    EXPECT_NEAR(viewport.Count(), 300.0, 1e-6);

    // With the pointer over the chart, the keys and the wheel zoom around the bar under it.
    const QPoint at = PointAt(2850, 10.5);
    SendMouse(QEvent::MouseMove, at, Qt::NoButton);
    ASSERT_EVENTUALLY(pane->Scene().Pointer.has_value());
    // The position under the pointer as a fraction of a bar, not just its index; it must stay the
    // same through the key and wheel steps below.
    const double under =
        browser::XToBarPosition(viewport, Layout().Price.width(), at.x() - Layout().Price.left());
    QTest::keyClick(pane, Qt::Key_Plus);
    EXPECT_NEAR(browser::XToBarPosition(viewport, Layout().Price.width(), at.x() - Layout().Price.left()),
                under, 1e-6);
    EXPECT_NEAR(viewport.Count(), 300.0 / CChartPane::kZoomStep, 1e-6);
    // A wheel notch is 120 units in Qt, so 240 is two steps in. With the key press before it that
    // makes three, and the single notch back leaves two.
    QWheelEvent wheel(at, pane->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &wheel);
    EXPECT_NEAR(viewport.Count(), 300.0 / std::pow(CChartPane::kZoomStep, 3), 1e-6) << "two notches in";
    EXPECT_NEAR(browser::XToBarPosition(viewport, Layout().Price.width(), at.x() - Layout().Price.left()),
                under, 1e-6);
    QWheelEvent back(at, pane->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &back);
    EXPECT_NEAR(viewport.Count(), 300.0 / std::pow(CChartPane::kZoomStep, 2), 1e-6);

    // A double-click shows everything.
    QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(viewport.ShowsAll());
}

TEST_F(ChartPaneTest, TheCrossHairShowsTheBarUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    // Forty bars in view make each one wide enough for the pointer to be over the spike and no
    // neighbor.
    pane->ZoomAround(kSpike + 0.5, 40.0 / kBars);
    const QPoint at = PointAt(kSpike, 47.3);
    SendMouse(QEvent::MouseMove, at, Qt::NoButton);
    ASSERT_EVENTUALLY(pane->Scene().Pointer.has_value());
    const ChartScene scene = pane->Scene();
    EXPECT_EQ(Layout().BarAt(scene, at), kSpike);
    const QString text = ChartBarText(pane->Series(), kSpike);
    // The read-out starts with the same date text as the first column of the bar's grid row, so
    // the two can be matched by eye.
    EXPECT_TRUE(text.startsWith(Quotes().CellText(kBars - kSpike, 0))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("H 100.0000"))) << text.toStdString();
    // The cross-hair's lines cross at the pointer; they go with it.
    const QImage with = pane->grab().toImage();
    // Leaving removes the pointer from the scene and changes nothing else, so the pixels that
    // differ between the two pictures are those of the cross-hair.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pane, &leave);
    EXPECT_FALSE(pane->Scene().Pointer.has_value());
    const QImage without = pane->grab().toImage();
    int across = 0;
    for (int x = Layout().Price.left() + 1; x < Layout().Price.right() - 1; ++x)
        across += with.pixel(x, at.y()) != without.pixel(x, at.y()) ? 1 : 0;
    EXPECT_GT(across, Layout().Price.width() / 4) << "a dotted line across the plot at the pointer";
    int down = 0;
    for (int y = Layout().Price.top() + 1; y < Layout().Price.bottom() - 1; ++y) {
        // The upright line is placed by the bar and may be a pixel off the pointer, so three
        // columns are tried. The break keeps a row from being counted twice.
        for (int dx = -1; dx <= 1; ++dx) {
            if (with.pixel(at.x() + dx, y) != without.pixel(at.x() + dx, y)) {
                ++down;
                break;
            }
        }
    }
    EXPECT_GT(down, Layout().Price.height() / 4) << "a dotted line down the plot at the bar";
}

// The read-out shows a bar's own time: seconds when it has them, so 17:05:16 and 17:05:17 differ.
TEST(ChartBarText, ABarsTimeToTheSecond) {
    // Built by hand, without the program: the text depends only on the series and the index passed
    // in.
    browser::ChartSeries series;
    series.HasTime = true;
    // Times are numbers read as HHMMSS: 93000 is 09:30:00 and 170516 is 17:05:16. The first has no
    // seconds and is shown as 09:30.
    for (qfile::TimeOfDay time : {93000, 170516, 170517}) {
        browser::ChartBar bar;
        bar.Day = qfile::MakeDayNumber(2003, 1, 2);
        bar.Time = time;
        bar.Close = 10.0F;
        series.Bars.push_back(bar);
    }
    const QString day = ChartDateText(series.Bars[0].Day) + QLatin1Char(' ');
    EXPECT_TRUE(ChartBarText(series, 0).startsWith(day + QStringLiteral("09:30  O")))
        << ChartBarText(series, 0).toStdString();
    EXPECT_TRUE(ChartBarText(series, 1).startsWith(day + QStringLiteral("17:05:16  O")));
    EXPECT_TRUE(ChartBarText(series, 2).startsWith(day + QStringLiteral("17:05:17  O")));
    // This function stops at the minute, unlike the read-out, so 17:05:17 becomes 17:05.
    EXPECT_EQ(ChartTimeText(170517), QStringLiteral("17:05"));
}

TEST_F(ChartPaneTest, TheSpikeBarShowsAtEveryZoomAndPlace) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    // A precondition: on a plot of 3000 pixels or more each bar would have its own column, and the
    // merging of bars would go untested.
    ASSERT_GT(kBars, Layout().Price.width()) << "the whole series puts several bars on a pixel";
    // The spike becomes the current bar: the keys zoom around it.
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, PointAt(kSpike, 95.0));
    ASSERT_EVENTUALLY_EQ(pane->CurrentBar(), kSpike);
    // Both styles go through the whole range of zooms, each starting again from all bars in view.
    for (ChartStyle style : {ChartStyle::Bars, ChartStyle::Candlesticks}) {
        pane->SetStyle(style);
        pane->ShowAll();
        ExpectSpikeDrawn("all bars");
        // The limit of 60 steps keeps a zoom that stops changing from looping forever; the check
        // after the loop makes sure it ended at the closest zoom and not at the limit.
        for (int steps = 0; steps < 60 && pane->Viewport().Count() > browser::ChartViewport::kMinBars;
             ++steps) {
            QTest::keyClick(pane, Qt::Key_Plus);
            ExpectSpikeDrawn("zooming in");
        }
        EXPECT_EQ(pane->Viewport().Count(), browser::ChartViewport::kMinBars);
        for (int steps = 0; steps < 60 && !pane->Viewport().ShowsAll(); ++steps) {
            QTest::keyClick(pane, Qt::Key_Minus);
            ExpectSpikeDrawn("zooming out");
        }
        EXPECT_TRUE(pane->Viewport().ShowsAll());
    }
    // At a zoom of two bars a pixel, the spike at every place across the plot.
    pane->ZoomAround(kSpike, 1200.0 / kBars);
    // From the oldest bar, 0 to 1200 are in view and the spike at 1234 is not yet. Each Right then
    // moves on by 120.
    QTest::keyClick(pane, Qt::Key_Home);
    int checked = 0;
    for (int steps = 0; steps < 30 && pane->Viewport().First() + pane->Viewport().Count() < kBars; ++steps) {
        if (pane->Viewport().Shows(kSpike)) {
            ExpectSpikeDrawn("panned");
            ++checked;
        }
        QTest::keyClick(pane, Qt::Key_Right);
    }
    // Stretches starting at 120, 240 and so on up to 1200 include bar 1234, which makes ten
    // places; asking for eight leaves some room. Without this count the loop could pass without
    // having looked at the spike once.
    EXPECT_GE(checked, 8);
}

TEST_F(ChartPaneTest, AnIntradaySpikeShowsAtEveryZoomWithItsDaysMarked) {
    constexpr int kIntradayBars = 6000;  // 85 five-minute bars a day
    constexpr std::int32_t kIntradaySpike = 4321;
    ASSERT_NO_FATAL_FAILURE(Start(fixtures::SpikePortfolio(kIntradayBars, kIntradaySpike, true)));
    // The rest relies on bars with times: day marks within a series of daily bars would have
    // nothing to separate.
    ASSERT_TRUE(pane->Series().HasTime);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, PointAt(kIntradaySpike, 95.0));
    ASSERT_EVENTUALLY_EQ(pane->CurrentBar(), kIntradaySpike);
    for (int steps = 0; steps < 60; ++steps) {
        ExpectSpikeDrawn("intraday", kIntradaySpike);
        // Tested after the drawing check, so the closest zoom is looked at as well before the loop
        // ends.
        if (pane->Viewport().Count() <= browser::ChartViewport::kMinBars) break;
        QTest::keyClick(pane, Qt::Key_Plus);
    }
    EXPECT_EQ(pane->Viewport().Count(), browser::ChartViewport::kMinBars);

    // A few days in view: a dashed line where each day begins, and none inside a day.
    pane->ZoomAround(kIntradaySpike + 0.5, 300.0 / pane->Viewport().Count());
    // Dividing by the current count turns the factor into an absolute width, here zooming out from
    // kMinBars to 300 bars.
    ASSERT_NEAR(pane->Viewport().Count(), 300.0, 1e-6);
    const QImage image = pane->grab().toImage();
    const ChartLayout& layout = Layout();
    // Above the quiet bars again, where only the spike, the grid lines and the day marks are
    // drawn.
    const int top = static_cast<int>(std::lround(layout.YOfPrice(90.0)));
    const int bottom = static_cast<int>(std::lround(layout.YOfPrice(20.0)));
    const int spikeX = static_cast<int>(layout.XOfBar(pane->Viewport(), kIntradaySpike));
    // Lighter than a bar, darker than a grid line.
    const auto dashRows = [&](int x) {
        // Counts the rows whose gray is that of a dash; horizontal grid lines are lighter than 210
        // and bars darker than 140, so neither adds to it.
        int rows = 0;
        for (int y = top; y <= bottom; ++y) {
            const int gray = qGray(image.pixel(x, y));
            rows += gray >= 140 && gray <= 210 ? 1 : 0;
        }
        return rows;
    };
    // Only bars wholly in view are asked for. With a first position of 4171.5 and 300 bars, that
    // is 4172 to 4470; a day starting in a bar cut off at the edge is left out.
    const std::vector<std::int32_t> starts = browser::DayStarts(
        pane->Series(), static_cast<std::int32_t>(std::ceil(pane->Viewport().First())),
        static_cast<std::int32_t>(pane->Viewport().First() + pane->Viewport().Count()) - 1);
    // At 85 bars a day, 300 bars cover a little over three and a half days, so at least three days
    // begin in them.
    ASSERT_GE(starts.size(), 3u);
    std::vector<int> markXs;
    for (std::int32_t start : starts) {
        // The line stands at the position where the day's first bar begins, not at its middle, so
        // the bar position is converted directly instead of through XOfBar.
        const int x = layout.Price.left() + static_cast<int>(std::floor(browser::BarPositionToX(
                                                pane->Viewport(), layout.Price.width(), start)));
        // A mark this close to the spike can be hidden by its ink, so it is neither tested nor
        // listed.
        if (std::abs(x - spikeX) <= 2) continue;
        markXs.push_back(x);
        // A dashed line has gaps, so a quarter of the rows is enough.
        EXPECT_GT(dashRows(x), (bottom - top) / 4) << "no dashes where bar " << start << " begins its day";
    }
    for (int x = layout.Price.left() + 2; x < layout.Price.right() - 2; ++x) {
        // The spike's surroundings and one column on either side of each mark are passed over;
        // every remaining column must have no dash at all.
        bool nearMark = std::abs(x - spikeX) <= 2;
        for (int mark : markXs) nearMark = nearMark || std::abs(x - mark) <= 1;
        if (!nearMark) {
            EXPECT_EQ(dashRows(x), 0) << "a dashed line inside a day, at x " << x;
        }
    }
}

TEST_F(ChartPaneTest, AfterAChangeTheChartShowsTheNewDataAndKeepsItsStretch) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    pane->ZoomAround(kBars, 50.0 / kBars);
    const double first = pane->Viewport().First();
    // The bar is remembered by its day, because row and bar numbers shift when it is deleted.
    const qfile::DayNumber gone = view->QuoteRowDay(3);
    ClickRow(Quotes(), 3);
    ASSERT_EVENTUALLY_EQ(pane->CurrentBar(), kBars - 3);

    // Set up before the command is triggered: a modal dialog holds up the call that opens it, so
    // the answer must already be waiting.
    ui_test::WhenModalOpens<CDeleteDlg> confirm([](CDeleteDlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->CommandAction(ID_QUOTES_DELETE)->isEnabled());
    frame->CommandAction(ID_QUOTES_DELETE)->trigger();
    // Shows that the dialog did open; otherwise the assertions inside the callback would never
    // have been reached.
    ASSERT_TRUE(confirm.Ran());
    ASSERT_EQ(view->State().QuoteCount, kBars - 1) << seams.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(pane->Series().Count(), kBars - 1);
    for (const browser::ChartBar& bar : pane->Series().Bars) ASSERT_NE(bar.Day, gone);
    EXPECT_NEAR(pane->Viewport().Count(), 50.0, 1e-6);
    // The stretch began at 2950 of 3000 bars. With 2999 left, 50 bars can begin no later than
    // 2949, so one bar to either side of that is accepted.
    EXPECT_NEAR(pane->Viewport().First(), first - 1, 1.0 + 1e-6) << "the same stretch, one bar shorter";
    EXPECT_EVENTUALLY_EQ(pane->CurrentBar(), view->State().QuoteCount - view->State().CurrentQuoteRow);

    // Undo brings the bar back, on the chart too.
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->CommandAction(ID_QUOTES_UNDO)->isEnabled());
    frame->CommandAction(ID_QUOTES_UNDO)->trigger();
    ASSERT_EQ(pane->Series().Count(), kBars);
    // Back at its old index of 2997, not added at the end.
    EXPECT_EQ(pane->Series().Bars[kBars - 3].Day, gone);
    EXPECT_NEAR(pane->Viewport().Count(), 50.0, 1e-6);
}

TEST_F(ChartPaneTest, MarksOfTheSplitSearchAndOfAnyOtherSourceWithTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    ClickRow(*view->SymbolsGrid(), 2);
    ASSERT_EVENTUALLY_EQ(pane->Series().Count(), 1200);
    EXPECT_TRUE(pane->PlacedMarks().empty()) << "nothing searched yet";

    frame->UpdateCommandUI();
    frame->CommandAction(ID_PORTFOLIO_SPLIT_SEARCH)->trigger();
    // Found as a direct child of the main window after trigger() has returned, so this dialog does
    // not hold up the program as the delete dialog does.
    auto* search = frame->findChild<CSplitSearchDlg*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(search, nullptr);
    search->OnSearch();
    const std::vector<browser::PlacedMark> marks = pane->PlacedMarks();
    ASSERT_EQ(marks.size(), 3u);
    // The bars where JumpySecurity changes its level, in the order of the series.
    const std::int32_t bars[] = {300, 799, 1000};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(marks[i].Bar, bars[i]);
        EXPECT_EQ(marks[i].Source, browser::MarkSource::SplitSearch);
        EXPECT_TRUE(QString::fromStdString(marks[i].Text).startsWith(QStringLiteral("JUMPY possible ")))
            << marks[i].Text;
    }
    // The first six characters are "JUMPY "; the rest must name the ratio and the date of bar 300,
    // where 100 falls to 50.
    EXPECT_EQ(marks[0].Text.substr(6),
              "possible 2 for 1 split on " +
                  qfile::FormatDateText(pane->Series().Bars[300].Day, qfile::DateOrder::MM_DD_YY, '/'));
    // Closing the search does not take its marks away: the picture grabbed next must still show
    // them.
    search->reject();

    // Drawn above their bars, with their texts as tooltips.
    const QImage image = pane->grab().toImage();
    const ChartLayout& layout = Layout();
    for (std::int32_t bar : bars) {
        const int x = static_cast<int>(layout.XOfBar(pane->Viewport(), bar));
        int colored = 0;
        // Only the one column through the middle of the bar is read, over the full height of the
        // strip for marks; more than two orange pixels there make a mark.
        for (int y = layout.MarkStrip.top(); y <= layout.MarkStrip.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            colored += c.red() > 180 && c.blue() < 90 && c.green() > 90 ? 1 : 0;
        }
        EXPECT_GT(colored, 2) << "a mark above bar " << bar;
    }
    const QPoint tip(static_cast<int>(layout.XOfBar(pane->Viewport(), 799)), layout.MarkStrip.center().y());
    // Sent directly, so the test need not hover and wait for Qt's tooltip delay. The point is
    // above bar 799, the second mark.
    QHelpEvent help(QEvent::ToolTip, tip, pane->mapToGlobal(tip));
    QApplication::sendEvent(pane, &help);
    EXPECT_EVENTUALLY_EQ(QToolTip::text(), QString::fromStdString(marks[1].Text));
    QToolTip::hideText();

    // Any other source, a bar by its day and time, for this portfolio only.
    ViewSecurityBrowser browser(*view);
    browser::SecurityMark finding{"JUMPY", {pane->Series().Bars[50].Day, std::nullopt, "damaged bar"}};
    // Marks are kept by source: this adds the finding to the three of the split search, and a
    // later call for the same source replaces only the finding.
    browser.SetChartMarks(browser::MarkSource::DataCheck, view->PortfolioDirectory(), {finding});
    ASSERT_EQ(pane->PlacedMarks().size(), 4u);
    browser.SetChartMarks(browser::MarkSource::DataCheck, "/elsewhere/", {finding});
    ASSERT_EQ(pane->PlacedMarks().size(), 3u) << "another portfolio's findings replace this one's";
    browser.SetChartMarks(browser::MarkSource::DataCheck, view->PortfolioDirectory(), {finding});
    ASSERT_EQ(pane->PlacedMarks().size(), 4u);
    // Bar 50 comes first although it was added last, so the marks are ordered by bar and not by
    // when they were set.
    EXPECT_EQ(pane->PlacedMarks().front().Bar, 50);
    EXPECT_EQ(pane->PlacedMarks().front().Source, browser::MarkSource::DataCheck);

    // The marks belong to their security: another one has none, and they come back with it.
    ClickRow(*view->SymbolsGrid(), 1);
    ASSERT_EVENTUALLY_EQ(pane->Series().Count(), kBars);
    EXPECT_TRUE(pane->PlacedMarks().empty());
    ClickRow(*view->SymbolsGrid(), 2);
    ASSERT_EVENTUALLY_EQ(pane->Series().Count(), 1200);
    // Three from the search and one from the data check: showing another security hid them without
    // discarding them.
    EXPECT_EQ(pane->PlacedMarks().size(), 4u);
}

TEST_F(ChartPaneTest, ViewChartAndChartStyleAreKeptAndSoIsThePanesHeight) {
    ASSERT_NO_FATAL_FAILURE(StartWithSpike());
    EXPECT_TRUE(Checked(ID_VIEW_CHART));
    EXPECT_TRUE(Checked(ID_VIEW_CHART_BARS));
    EXPECT_FALSE(Checked(ID_VIEW_CHART_CANDLES));

    // Measured with the pane showing, to tell both that the grid grows when the pane is hidden and
    // that it returns to exactly this height.
    const int gridBeside = Quotes().height();
    frame->CommandAction(ID_VIEW_CHART)->trigger();
    EXPECT_TRUE(pane->isHidden());
    EXPECT_FALSE(Checked(ID_VIEW_CHART));
    // Stored as soon as the command runs, not only when the program ends.
    EXPECT_EQ(Setting("Chart/Visible"), "0");
    EXPECT_EVENTUALLY(Quotes().height() > gridBeside + 100) << "the grid takes the pane's room";
    frame->CommandAction(ID_VIEW_CHART)->trigger();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_TRUE(Checked(ID_VIEW_CHART));
    EXPECT_EQ(Setting("Chart/Visible"), "1");
    EXPECT_EVENTUALLY_EQ(Quotes().height(), gridBeside);

    frame->CommandAction(ID_VIEW_CHART_CANDLES)->trigger();
    EXPECT_EQ(pane->Style(), ChartStyle::Candlesticks);
    EXPECT_TRUE(Checked(ID_VIEW_CHART_CANDLES));
    EXPECT_FALSE(Checked(ID_VIEW_CHART_BARS));
    EXPECT_EQ(Setting("Chart/Style"), "Candlesticks");

    // The user moves the splitter up by 40 pixels.
    QSplitter* splitter = view->QuotesSplitter();
    // Handle 1 lies between the grid and the pane; QSplitter keeps handle 0 hidden.
    QSplitterHandle* handle = splitter->handle(1);
    const int height = pane->height();
    const QPoint middle = handle->rect().center();
    // The handle moves with the pointer: the points are where the pointer is on the screen.
    const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
    // The local point is worked out anew for each event. Once the handle has followed the first
    // move up by 20 pixels, the same local point would mean a place 20 pixels higher on the
    // screen, and the drag would overshoot.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPoint global = origin + at;
        QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    send(QEvent::MouseMove, middle - QPoint(0, 20), Qt::LeftButton);
    send(QEvent::MouseMove, middle - QPoint(0, 40), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, middle - QPoint(0, 40), Qt::NoButton);
    ASSERT_EVENTUALLY_EQ(pane->height(), height + 40);
    // The pane has grown by the 40 pixels the handle went up, and that height must reach the
    // settings without the program being closed.
    EXPECT_EVENTUALLY_EQ(Setting("Chart/Height"), QString::number(height + 40));

    // The next start shows the pane as it was left.
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_FALSE(pane->isHidden());
    // A new program object has only the settings to go by, so the style and the height below must
    // have come from there.
    EXPECT_EQ(pane->Style(), ChartStyle::Candlesticks);
    EXPECT_EVENTUALLY_EQ(pane->height(), height + 40);

    // Hidden when it was left hidden.
    frame->CommandAction(ID_VIEW_CHART)->trigger();
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Tested right after the restart, so the pane must already be hidden when the program is up,
    // and the menu item must agree with it.
    EXPECT_TRUE(pane->isHidden());
    EXPECT_FALSE(Checked(ID_VIEW_CHART));
}

}  // namespace
}  // namespace shell
