/*
 * Drives the split search window from the command that opens it to the security browser it reports
 * to, over small portfolios written to a temporary folder. A test builds bars whose closes jump by
 * a known ratio, opens the window through SplitSearchTest::Open, clicks Search and compares the
 * list, the status line, the beeps and the message boxes with what those bars must give. ListLines
 * reads the actual lines and Line builds the expected ones, so both depend on the wording of a
 * result. JumpTest starts where a search has ended, to test what happens when a found line is
 * chosen.
 */
#include "shell/dialogs/split_search_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "shell/commands/on_portfolio_split_search.h"
#include "shell/screen_geometry.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/fake_security_browser.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

// Goes over the items and not over what is visible, so lines hidden by the ratio filter are
// returned too. A window without the list gives an empty result instead of a crash.
QStringList ListLines(const shell::CSplitSearchDlg& dialog) {
    QStringList lines;
    const auto* list = dialog.findChild<QListWidget*>("1023");
    for (int i = 0; list != nullptr && i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// The wording must match the dialog's result line exactly, since tests compare whole strings.
// Line("SPLT", 2, 1, Day(2)) reads "SPLT possible 2 for 1 split on" followed by the date of bar 2.
QString Line(const char* symbol, int p, int i, std::int32_t fileDate) {
    return QStringLiteral("%1 possible %2 for %3 split on %4")
        .arg(QString::fromLatin1(symbol))
        .arg(p)
        .arg(i)
        .arg(QString::fromStdString(DateText(fileDate)));
}

// Tests expect bar k of BarsWithCloses to be dated Day(k), so this first day has to stay the one
// those bars start from.
const std::int32_t kDay0 = fixtures::FileDate(1995, 1, 2);
std::int32_t Day(int index) {
    return fixtures::AddDays(kDay0, index);
}

// The window opened by the command over a portfolio on disk, with the seams recorded.
class SplitSearchTest : public ::testing::Test {
  protected:
    // The portfolio has to be on disk before the command runs, because the browser is given only
    // its folder. ASSERT macros need a function returning void, so the window is handed over
    // through m_dialog and not as a result.
    void Open(const fixtures::Portfolio& portfolio) {
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
        m_browser = std::make_shared<FakeSecurityBrowser>(m_dir.Text());
        m_dialog = shell::OnPortfolioSplitSearch(m_browser, &m_owner);
        ASSERT_NE(m_dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
    }
    // A window that has already deleted itself has left the QPointer null, and deleting null does
    // nothing. Otherwise the window goes here, while the browser, the owner and the seams still
    // exist.
    void TearDown() override { delete m_dialog.data(); }

    // Tests read the results straight after this call without running the event loop, so they rely
    // on the whole search running inside the click.
    void ClickSearch() {
        auto* search = m_dialog->findChild<QPushButton*>("1024");
        ASSERT_NE(search, nullptr);
        QTest::mouseClick(search, Qt::LeftButton);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    shell::UiSeamRecorder m_seams;
    fixtures::TempDir m_dir;
    QWidget m_owner;  // stands in for the main window
    std::shared_ptr<FakeSecurityBrowser> m_browser;
    // A QPointer becomes null when the window is deleted, which is how the closing tests tell a
    // deleted window from a hidden one.
    QPointer<shell::CSplitSearchDlg> m_dialog;
};

// Two equal closes make a portfolio that can be searched but holds no candidate, enough for
// checking the controls and the change of default button.
TEST_F(SplitSearchTest, TheWindowAndItsControls) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "A", "A", BarsWithCloses({10, 10})));
    Open(portfolio);
    EXPECT_EQ(m_dialog->windowTitle(), "Split Search");
    EXPECT_FALSE(m_dialog->isModal());
    const auto* search = m_dialog->findChild<QPushButton*>("1024");
    const auto* close = m_dialog->findChild<QPushButton*>("IDCANCEL");
    ASSERT_NE(search, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(search->text(), "Search");
    EXPECT_EQ(close->text(), "Close");
    // Search is the default button until a search has run, then Close.
    EXPECT_TRUE(search->isDefault());
    EXPECT_FALSE(close->isDefault());
    const auto* apply = m_dialog->findChild<QPushButton*>("ApplySplit");
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->text(), "Apply Split...");
    // There is no line to apply before a search, so the button has to start disabled.
    EXPECT_FALSE(apply->isEnabled());

    const auto* group = m_dialog->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Search Results");
    const auto* list = m_dialog->findChild<QListWidget*>("1023");
    const auto* status = m_dialog->findChild<QLabel*>("1028");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(list->parentWidget(), group);
    EXPECT_EQ(status->parentWidget(), group);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_TRUE(status->alignment() & Qt::AlignHCenter);
    // Both rectangles are relative to the group box, the shared parent checked above, which is
    // what makes their tops comparable.
    EXPECT_LT(status->geometry().top(), list->geometry().top());  // the status line above the list

    QStringList labels;
    for (const QLabel* label : m_dialog->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Search results should be confirmed before editing data."));

    // The expected position is worked out from the primary screen's size with no offset added, so
    // it holds for a primary screen whose corner is at (0, 0).
    const QRect expected = shell::CenterRectOnScreen(m_dialog->frameGeometry(), shell::PrimaryScreenSize());
    EXPECT_EQ(m_dialog->frameGeometry().topLeft(), expected.topLeft());
    // Enter searches, and then Close is the default.
    QTest::keyClick(m_dialog, Qt::Key_Return);
    EXPECT_EQ(m_dialog->StatusText(), "Done search");
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_FALSE(search->isDefault());
    EXPECT_TRUE(close->isDefault());
}

// The two securities have the same closes and differ in one high, so the ratio is 2 for 1 in both
// and the gap alone decides. The limit is 0.8 x (100 - 50) = 40: a gap of 98 - 52 = 46 passes, one
// of 98 - 70 = 28 does not.
TEST_F(SplitSearchTest, FindsTheTwoForOneButNotThePairWhoseGapIsTooSmall) {
    // Old bar high 102, low 98, close 100; new bar high 52, low 49, close 50: the gap 98 - 52 = 46
    // is above 0.8 x 50. With the new high at 70 the gap is 28, too small.
    fixtures::Portfolio portfolio;
    // The numbers after the day are high, low and close. The pairs before and after the jump stay
    // at one price level, so the pair of Day(1) and Day(2) is the one candidate, and its line
    // carries the later day.
    portfolio.Add(MakeSecurity(1, "SPLT", "SPLIT CO",
                               {PricedBar(Day(0), 101, 99, 100), PricedBar(Day(1), 102, 98, 100),
                                PricedBar(Day(2), 52, 49, 50), PricedBar(Day(3), 51, 49, 50)}));
    portfolio.Add(MakeSecurity(2, "SMALL", "SMALL GAP",
                               {PricedBar(Day(0), 101, 99, 100), PricedBar(Day(1), 102, 98, 100),
                                PricedBar(Day(2), 70, 49, 50), PricedBar(Day(3), 51, 49, 50)}));
    Open(portfolio);
    ClickSearch();
    EXPECT_EQ(ListLines(*m_dialog), QStringList{Line("SPLT", 2, 1, Day(2))});
    EXPECT_EQ(m_dialog->StatusText(), "Done search");
    EXPECT_EQ(m_dialog->findChild<QLabel*>("1028")->text(), "Done search");
    EXPECT_EQ(m_seams.Beeps(), QList<unsigned>{shell::MB_ICONASTERISK});
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
    EXPECT_TRUE(m_dialog->isVisible());
}

// 0.7 lies between 2/3 (0.667) and 3/4 (0.75), 0.033 from the first and 0.05 from the second. Both
// are accepted, so a single pair of bars gives two lines with the same date.
TEST_F(SplitSearchTest, ARatioOfSevenTenthsListsTwoForThreeBeforeThreeForFour) {
    // Close 70 to 100: R = 0.7; the price rose, gap |72 - 98| = 26 above 0.8 x 30 = 24.
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "SEVEN", "SEVEN TENTHS",
                               {PricedBar(Day(0), 72, 68, 70), PricedBar(Day(1), 102, 98, 100)}));
    Open(portfolio);
    ClickSearch();
    EXPECT_EQ(ListLines(*m_dialog), (QStringList{Line("SEVEN", 2, 3, Day(1)), Line("SEVEN", 3, 4, Day(1))}));
}

TEST_F(SplitSearchTest, EveryPairOfA1000BarSecurityIsTestedOnceAcrossTheChunkBorders) {
    // Read as bars 0-399, 399-798 and 798-999: splits on the pairs at both sides of each border
    // are found once each; a chunk that did not overlap would miss one, one overlapping by more
    // would list one twice.
    const std::vector<int> splitPairs = {0, 398, 399, 797, 798, 998};
    // Pair k is bars k and k + 1, and the price flips between 100 and 50 after bar k. That gives
    // 100 at bar 0, 50 at bars 1-398, 100 at bar 399 alone, 50 at bars 400-797, 100 at bar 798
    // alone, 50 at bars 799-998 and 100 at bar 999. The exact comparison with 100 works because
    // both values are exact as floats.
    std::vector<float> closes;
    float close = 100;
    for (int k = 0; k < 1000; ++k) {
        closes.push_back(close);
        if (std::find(splitPairs.begin(), splitPairs.end(), k) != splitPairs.end())
            close = close == 100 ? 50 : 100;
    }
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "LONG", "LONG SERIES", BarsWithCloses(closes)));
    Open(portfolio);
    ClickSearch();
    QStringList expected;
    for (int k : splitPairs) {
        // The flips alternate, so pairs 0, 399 and 798 fall and are 2 for 1, while 398, 797 and
        // 998 rise and are 1 for 2. The line is dated by the second bar of the pair.
        const bool fell = closes[static_cast<std::size_t>(k + 1)] < closes[static_cast<std::size_t>(k)];
        expected << (fell ? Line("LONG", 2, 1, Day(k + 1)) : Line("LONG", 1, 2, Day(k + 1)));
    }
    EXPECT_EQ(ListLines(*m_dialog), expected);
}

// Covers the series that have no pair to test, with no bar and with one bar, beside a long one
// without jumps. A security without bars is not a failure to read, so it must not leave a line in
// the list.
TEST_F(SplitSearchTest, ACleanPortfolioEndsWithNoCandidateSplitsFound) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "EMPTY", "NO BARS", {}));
    portfolio.Add(MakeSecurity(2, "ONE", "ONE BAR", BarsWithCloses({100})));
    // 900 bars are more than two chunks of the reading, so the chunk borders are also shown to
    // raise no false candidate.
    portfolio.Add(MakeSecurity(3, "CLEAN", "CLEAN DATA", fixtures::MakeDailyBars(900)));
    Open(portfolio);
    ClickSearch();
    EXPECT_TRUE(ListLines(*m_dialog).isEmpty());
    EXPECT_EQ(m_dialog->StatusText(), "Done search");
    EXPECT_EQ(m_seams.Beeps(), QList<unsigned>{shell::MB_ICONASTERISK});
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"No candidate splits found"});
}

// The unreadable security stands between two good ones: the line after it proves that the search
// went on, and its own line keeps its place in the order of the portfolio.
TEST_F(SplitSearchTest, ASecurityThatCannotBeReadIsListedAndTheSearchGoesOn) {
    const std::vector<fixtures::Bar> split = BarsWithCloses({100, 50});
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", split));
    fixtures::Security broken = MakeSecurity(2, "BROKEN", "NO DATA FILE", split);
    // The security stays in the portfolio but its data file is not written, so opening that file
    // is what fails.
    broken.WriteDat = false;
    portfolio.Add(broken);
    portfolio.Add(MakeSecurity(3, "LAST", "LAST", split));
    Open(portfolio);
    ClickSearch();
    EXPECT_EQ(ListLines(*m_dialog),
              (QStringList{Line("FIRST", 2, 1, Day(1)), "BROKEN could not be read: File Open",
                           Line("LAST", 2, 1, Day(1))}));
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty());
    EXPECT_EQ(m_dialog->StatusText(), "Done search");
    EXPECT_EQ(m_seams.Beeps(), QList<unsigned>{shell::MB_ICONASTERISK});
}

// The results sort by security, date or ratio (and back to the order found), filter to one ratio,
// and say how many candidates show.
TEST_F(SplitSearchTest, TheResultsSortFilterByRatioAndAreCounted) {
    // The symbols, dates and ratios are chosen so that the sort orders differ from one another and
    // from the order found: ZETA comes first in the portfolio but last by name, and ALPHA has the
    // largest ratio but the middle date.
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ZETA", "ZETA", BarsWithCloses({100, 50})));
    fixtures::Security broken = MakeSecurity(2, "BROKEN", "NO DATA FILE", BarsWithCloses({100, 50}));
    broken.WriteDat = false;
    portfolio.Add(broken);
    portfolio.Add(MakeSecurity(3, "ALPHA", "ALPHA", BarsWithCloses({30, 30, 10})));
    portfolio.Add(MakeSecurity(4, "MIDDLE", "MIDDLE", BarsWithCloses({60, 60, 60, 30})));
    Open(portfolio);
    ClickSearch();
    auto* order = m_dialog->findChild<QComboBox*>("SplitOrder");
    auto* ratio = m_dialog->findChild<QComboBox*>("SplitRatio");
    ASSERT_NE(order, nullptr);
    ASSERT_NE(ratio, nullptr);
    const QString zeta = Line("ZETA", 2, 1, Day(1));
    const QString alpha = Line("ALPHA", 3, 1, Day(2));
    const QString middle = Line("MIDDLE", 2, 1, Day(3));
    const QString unread = "BROKEN could not be read: File Open";
    // A security that could not be read keeps its place here, but goes to the end in the sorted
    // orders below and is not counted as a candidate. By ratio, ZETA and MIDDLE tie at 2 for 1 and
    // ZETA stays ahead, so the tie is not broken by name.
    const QStringList found{zeta, unread, alpha, middle};
    ASSERT_EQ(ListLines(*m_dialog), found);
    EXPECT_EQ(m_dialog->CountText(), "3 candidates");

    const struct {
        const char* By;
        QStringList Lines;
    } orders[] = {
        {"security", {alpha, middle, zeta, unread}},
        {"date", {zeta, alpha, middle, unread}},
        {"ratio", {alpha, zeta, middle, unread}},
        {"as found", found},
    };
    // The last entry puts the list back to the order found, and the filter checks below depend on
    // that for their row numbers.
    for (const auto& by : orders) {
        SCOPED_TRACE(by.By);
        order->setCurrentIndex(order->findText(by.By));
        EXPECT_EQ(ListLines(*m_dialog), by.Lines);
        EXPECT_EQ(m_dialog->CountText(), "3 candidates");
    }

    QStringList ratios;
    for (int i = 0; i < ratio->count(); ++i) ratios << ratio->itemText(i);
    // The choices are the ratios that occur in the results, without repeats and with the larger
    // first, although a 2 for 1 was found before the 3 for 1.
    EXPECT_EQ(ratios, (QStringList{"all", "3 for 1", "2 for 1"}));
    ratio->setCurrentIndex(ratio->findText("2 for 1"));
    QStringList shown;
    auto* list = m_dialog->findChild<QListWidget*>("1023");
    // ListLines would return the filtered lines as well, since the filter hides items and leaves
    // them in the list. The visible ones have to be picked out here.
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden()) shown << list->item(i)->text();
    // The unread line belongs to no ratio, yet stays visible under the filter; the count leaves it
    // out, so three visible lines make "2 of 3".
    EXPECT_EQ(shown, (QStringList{zeta, unread, middle}));
    EXPECT_EQ(m_dialog->CountText(), "2 of 3 candidates");
    // A line keeps doing what it did: Enter shows its security.
    list->setCurrentRow(3);
    // Hidden items keep their row numbers: ZETA is 0, BROKEN 1, the hidden ALPHA 2 and MIDDLE 3.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"MIDDLE"});
}

// A line has to carry its security, day and ratio as data for the browser, beside the text it
// shows.
TEST_F(SplitSearchTest, ApplySplitOpensTheSplitForTheLinesSecurityDayAndRatio) {
    fixtures::Portfolio portfolio;
    fixtures::Security broken = MakeSecurity(1, "BROKEN", "NO DATA FILE", BarsWithCloses({100, 50}));
    broken.WriteDat = false;
    portfolio.Add(broken);
    portfolio.Add(MakeSecurity(2, "SPLT", "SPLIT CO", BarsWithCloses({30, 30, 10})));
    Open(portfolio);
    ClickSearch();
    auto* list = m_dialog->findChild<QListWidget*>("1023");
    auto* apply = m_dialog->findChild<QPushButton*>("ApplySplit");
    ASSERT_EQ(ListLines(*m_dialog),
              (QStringList{"BROKEN could not be read: File Open", Line("SPLT", 3, 1, Day(2))}));
    // The line of a security that could not be read offers nothing.
    list->setCurrentRow(0);
    EXPECT_FALSE(apply->isEnabled());
    list->setCurrentRow(1);
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    using Applied = FakeSecurityBrowser::AppliedSplit;
    // Closes of 30, 30 and 10 put the jump on the third bar, so the browser must receive Day(2)
    // with 3 and 1. The day arrives as a day number, not as the file date the line was built from.
    EXPECT_EQ(
        m_browser->AppliedSplits,
        (std::vector<Applied>{{"SPLT", qfile::DayNumberFromFileDate(static_cast<float>(Day(2))), 3, 1}}));
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty());
}

// Searching twice over the same portfolio would list the line twice if the second search added to
// the results of the first.
TEST_F(SplitSearchTest, EachSearchStartsWithAnEmptyList) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "SPLT", "SPLIT CO", BarsWithCloses({100, 50})));
    Open(portfolio);
    ClickSearch();
    ClickSearch();
    EXPECT_EQ(ListLines(*m_dialog), QStringList{Line("SPLT", 2, 1, Day(1))});
}

// Records the texts the status line was painted with, and what it last showed when the beep sounds.
class StatusPaints : public QObject {
  public:
    explicit StatusPaints(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    // The filter sees the paint event before the label does, when the label already holds the text
    // about to be drawn. Repaints of an unchanged text are folded into one entry. Returning false
    // lets the event go on, so the label is still painted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint &&
            (Texts.isEmpty() || Texts.last() != m_label->text()))
            Texts << m_label->text();
        return false;
    }
    QStringList Texts;

  private:
    // Not owned: the label belongs to the dialog.
    QLabel* m_label;
};

TEST_F(SplitSearchTest, TheStatusLineIsPaintedAsTheSearchGoesAndDoneSearchBeforeTheBeep) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ALPHA", "ALPHA", BarsWithCloses({100, 50})));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA", BarsWithCloses({100, 100})));
    portfolio.Add(MakeSecurity(3, "GAMMA", "GAMMA", BarsWithCloses({100, 100})));
    Open(portfolio);
    auto* status = m_dialog->findChild<QLabel*>("1028");
    ASSERT_NE(status, nullptr);
    // Paints still due from opening the window are worked off before the recorder is installed, so
    // that they are not taken for paints of the search.
    QCoreApplication::processEvents();
    StatusPaints paints(status);
    QStringList paintedAtBeep;
    int listLinesAtBeep = -1;
    // The hook copies the record at the moment of the beep, so a "Done search" painted afterwards
    // would not count. It holds references to locals of this test, so no search may run once the
    // body has returned.
    shell::SetBeepHook([&](unsigned) {
        paintedAtBeep = paints.Texts;
        listLinesAtBeep = static_cast<int>(ListLines(*m_dialog).size());
    });

    // Without a limit on how often it paints, every security's name reaches the screen in turn.
    m_dialog->SetRepaintInterval(std::chrono::milliseconds(0));
    ClickSearch();
    EXPECT_EQ(paintedAtBeep, (QStringList{"", "ALPHA", "BETA", "GAMMA", "Done search"}));
    // The single line is ALPHA's, already in the list when the beep sounds.
    EXPECT_EQ(listLinesAtBeep, 1);

    // With the usual limit a quick search still ends on the screen with "Done search".
    paints.Texts.clear();
    m_dialog->SetRepaintInterval(shell::CSplitSearchDlg::kDefaultRepaintInterval);
    ClickSearch();
    // With the limit on, names may be skipped, so the last text alone is checked. The assertion
    // comes first because last() must not be called on an empty list.
    ASSERT_FALSE(paintedAtBeep.isEmpty());
    EXPECT_EQ(paintedAtBeep.last(), "Done search");
}

// Close, Escape and the title bar's close each lower the flag and delete the window; the command
// then opens a new one.
TEST_F(SplitSearchTest, TheFlagIsRaisedWhileTheWindowIsOpenAndLoweredWhenItCloses) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "A", "A", BarsWithCloses({10, 10})));
    // Each entry closes the window by a different route, and the loop below expects the same
    // outcome from them.
    const std::vector<std::pair<const char*, std::function<void(shell::CSplitSearchDlg*)>>> closings = {
        {"Close",
         [](shell::CSplitSearchDlg* d) {
             QTest::mouseClick(d->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
         }},
        {"Escape", [](shell::CSplitSearchDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"title bar", [](shell::CSplitSearchDlg* d) { d->close(); }},
    };
    Open(portfolio);
    for (const auto& [name, closeIt] : closings) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_dialog);
        EXPECT_EQ(m_browser->FlagChanges, std::vector<bool>{true});
        // While it is open the command brings the same window to the front.
        EXPECT_EQ(shell::OnPortfolioSplitSearch(m_browser, &m_owner), m_dialog.data());
        EXPECT_EQ(m_browser->FlagChanges, std::vector<bool>{true});

        closeIt(m_dialog);
        EXPECT_FALSE(m_dialog->isVisible());
        EXPECT_EQ(m_browser->FlagChanges, (std::vector<bool>{true, false}));
        // Closing hides the window and leaves its deletion to a posted event, which is why
        // isVisible() could still be asked above. No event loop is running here, so the deletion
        // has to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_dialog.isNull());

        // Cleared before the reopening, so that the next pass again starts from a single true. The
        // window opened in the last pass is left to TearDown.
        m_browser->FlagChanges.clear();
        m_dialog = shell::OnPortfolioSplitSearch(m_browser, &m_owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
    }
}

// Open is not used because the owner has to be one that the test can destroy. Destroying it
// deletes the child window at once, without a click or key on the window, and the flag must come
// down on that path too.
TEST_F(SplitSearchTest, ClosingTheMainWindowLowersTheFlag) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "A", "A", BarsWithCloses({10, 10})));
    auto owner = std::make_unique<QWidget>();
    fixtures::WritePortfolio(m_dir.Path(), portfolio);
    m_browser = std::make_shared<FakeSecurityBrowser>(m_dir.Text());
    m_dialog = shell::OnPortfolioSplitSearch(m_browser, owner.get());
    owner.reset();
    EXPECT_TRUE(m_dialog.isNull());
    EXPECT_EQ(m_browser->FlagChanges, (std::vector<bool>{true, false}));
}

class JumpTest : public SplitSearchTest {
  protected:
    // FIRST falls from 100 to 50 at its fourth bar and SECOND rises from 30 to 90 at its second,
    // which gives row 0 a 2 for 1 on Day(3) and row 1 a 1 for 3 on Day(1). The seams are cleared
    // last, so the tests see only what choosing a line causes and not the beep of this search.
    void SetUp() override {
        fixtures::Portfolio portfolio;
        portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", BarsWithCloses({100, 100, 100, 50, 50})));
        portfolio.Add(MakeSecurity(2, "SECOND", "SECOND", BarsWithCloses({30, 90, 90})));
        Open(portfolio);
        ClickSearch();
        m_list = m_dialog->findChild<QListWidget*>("1023");
        ASSERT_NE(m_list, nullptr);
        ASSERT_EQ(ListLines(*m_dialog),
                  (QStringList{Line("FIRST", 2, 1, Day(3)), Line("SECOND", 1, 3, Day(1))}));
        m_seams.Clear();
    }
    // The rectangle is in the coordinates of the list's viewport, so the mouse events have to be
    // sent to the viewport and not to the list.
    QRect LineRect(int row) const { return m_list->visualItemRect(m_list->item(row)); }
    // As the desktop delivers a double click: press, release, then a second press that comes as a
    // double click.
    void DoubleClick(int row) {
        const QPoint at = LineRect(row).center();
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, at);
    }

    QListWidget* m_list = nullptr;
};

// The gesture contains a plain click before the double click, so exactly one entry in each record
// also shows that the plain click does not jump.
TEST_F(JumpTest, DoubleClickingALineShowsThatSecurityAndDayAndTheWindowStaysOpen) {
    DoubleClick(1);
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"SECOND"});
    EXPECT_EQ(m_browser->SelectedDays,
              std::vector<qfile::DayNumber>{qfile::DayNumberFromFileDate(static_cast<float>(Day(1)))});
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
}

// After a search Close is the default button, so an Enter that got past the list to the dialog
// would close the window. The flag record still holding a single true shows that it did not.
TEST_F(JumpTest, EnterOnALineShowsItWithoutClosingTheWindow) {
    m_list->setFocus();
    m_list->setCurrentRow(0);
    QTest::keyClick(m_list, Qt::Key_Return);
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"FIRST"});
    EXPECT_EQ(m_browser->SelectedDays,
              std::vector<qfile::DayNumber>{qfile::DayNumberFromFileDate(static_cast<float>(Day(3)))});
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_browser->FlagChanges, std::vector<bool>{true});
}

// The other portfolio also has a security called FIRST, so matching the symbol is not enough: the
// line must be refused because the folder on display is not the one that was searched.
TEST_F(JumpTest, ALineOfAnotherPortfolioThanTheOneOnDisplayIsNotShown) {
    fixtures::TempDir other;
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", BarsWithCloses({100, 100})));
    fixtures::WritePortfolio(other.Path(), portfolio);
    m_browser->SetDirectory(other.Text());
    DoubleClick(0);
    EXPECT_TRUE(m_browser->SelectedSecurities.empty());
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"FIRST is not listed in the portfolio on display."});
}

// The files are rewritten under the open window, leaving SECOND with its first bar alone, while
// row 1 still points to Day(1). The security is selected all the same, and the message reports the
// missing day.
TEST_F(JumpTest, ADayNoLongerInTheDataIsReported) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "FIRST", "FIRST", BarsWithCloses({100, 100})));
    portfolio.Add(MakeSecurity(2, "SECOND", "SECOND", BarsWithCloses({30})));
    fixtures::WritePortfolio(m_dir.Path(), portfolio);
    DoubleClick(1);
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"SECOND"});
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{QString::fromStdString("SECOND has no bar dated " +
                                                                         DateText(Day(1)) + " any more.")});
}

}  // namespace
}  // namespace ui_test
