/*
 * Drives the window that checks a portfolio's files for damage, using simulated clicks and keys,
 * and compares what it lists, says and paints with the damage put on disk. A check reads the
 * directory the fake browser names at the moment of the click, so a test can point the browser
 * elsewhere after opening. Showing a finding goes the other way: the window calls the browser,
 * which records the securities and bars it was asked for. Beeps and message boxes end up in the
 * seam recorder instead of on the desktop. The jump tests start from a finished check with the
 * recorder cleared, so what they count comes from the jump alone.
 */
#include "shell/dialogs/check_data_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "editing/series/undo_change.h"
#include "shell/command_ids.h"
#include "shell/commands/on_portfolio_check_data.h"
#include "shell/dialogs/repair_progress_dlg.h"
#include "shell/dialogs/repair_summary_dlg.h"
#include "shell/screen_geometry.h"
#include "shell/ui_seam_recorder.h"
#include "shell/ui_seams.h"
#include "tests/shell/commands/fake_security_browser.h"
#include "tests/shell/commands/ui_fixtures.h"
#include "tests/shell/dialogs/check_data_fixture.h"

namespace ui_test {
namespace {

TEST_F(CheckDataTest, TheWindowAndItsControls) {
    Open();
    EXPECT_EQ(m_dialog->objectName(), "111");
    EXPECT_EQ(m_dialog->windowTitle(), "Check Data");
    EXPECT_FALSE(m_dialog->isModal());
    const auto* check = m_dialog->findChild<QPushButton*>("1040");
    const auto* close = m_dialog->findChild<QPushButton*>("IDCANCEL");
    ASSERT_NE(check, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(check->text(), "Check");
    EXPECT_EQ(close->text(), "Close");
    EXPECT_TRUE(close->isDefault());

    const auto* group = m_dialog->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Check Results");
    const auto* status = m_dialog->findChild<QLabel*>("1043");
    ASSERT_NE(Tree(), nullptr);
    ASSERT_NE(status, nullptr);
    // Both widgets must have the same parent, because geometry() is relative to the parent: only
    // then does comparing their tops further down say that the status line stands above the list.
    EXPECT_EQ(Tree()->parentWidget(), group);
    EXPECT_EQ(status->parentWidget(), group);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_LT(status->geometry().top(), Tree()->geometry().top());
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);

    // The main window is never shown in this test, and the dialog is expected centred. The frame
    // is taken with its title bar, so the expected corner follows the real size on any platform.
    const QRect expected = shell::CenterRectOnScreen(m_dialog->frameGeometry(), shell::PrimaryScreenSize());
    EXPECT_EQ(m_dialog->frameGeometry().topLeft(), expected.topLeft());

    // The command brings an open window to the front rather than opening another.
    EXPECT_EQ(shell::OnPortfolioCheckData(m_browser, &m_owner), m_dialog.data());
}

// The window opens beside the main window where the screen leaves room, so that the grids it jumps
// to stay in sight; with no room on either side, centred.
TEST_F(CheckDataTest, TheWindowOpensBesideTheMainWindowWhereThereIsRoom) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // A narrow main window at the left edge leaves free room on its right only, so there is just
    // one side the dialog can take.
    m_owner.setGeometry(room.left(), room.top(), 60, 200);
    m_owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_owner));
    Open();
    ASSERT_LE(m_dialog->frameGeometry().width() + m_owner.frameGeometry().width(), room.width())
        << "the screen is too narrow for this test";
    // QRect::right() is the last column inside the rectangle, not the first one beyond it. A frame
    // over columns 0 to 59 has right() 59, so the dialog expected at right() + 5 starts at 64 and
    // columns 60 to 63 stay free.
    EXPECT_FALSE(m_dialog->frameGeometry().intersects(m_owner.frameGeometry()));
    // Just right of it, level with its top.
    EXPECT_EQ(m_dialog->frameGeometry().left(), m_owner.frameGeometry().right() + 5);
    EXPECT_EQ(m_dialog->frameGeometry().top(), m_owner.frameGeometry().top());
    EXPECT_TRUE(room.contains(m_dialog->frameGeometry()));
    // The command returns a window that is already open, so the first one must go before Open()
    // can give a newly placed one. Deleting it also sets the QPointer to null.
    delete m_dialog.data();

    // A main window that fills the available screen leaves no room on either side, which forces
    // the centred position.
    m_owner.setGeometry(room);
    Open();
    const QRect expected = shell::CenterRectOnScreen(m_dialog->frameGeometry(), shell::PrimaryScreenSize());
    EXPECT_EQ(m_dialog->frameGeometry().topLeft(), expected.topLeft());
}

TEST_F(CheckDataTest, FindingsAreGroupedByCheckInTheChecksOrderWithCounts) {
    Open();
    ClickCheck();
    const QString d2 = Shown(2);
    const QString d3 = Shown(3);
    // The text after the bar is the second column, so a line that ends in "| " has nothing
    // repairable. Groups follow the order of the checks, not of the bars: the repeated bar is
    // ALPHA's bar 4 and the bad high its bar 2, yet duplicate comes first. The high is the low
    // less one, 11.76 - 1 = 10.76.
    EXPECT_EQ(TreeLines(*m_dialog),
              (QStringList{
                  "duplicate (1) | 1 repairable",
                  "  ALPHA " + d3 + ": repeats the bar before it byte for byte | repairable",
                  "high-below-low (1) | ",
                  "  ALPHA " + d2 + ": high 10.7600 is below low 11.7600 | ",
                  "negative-volume (1) | ",
                  "  BETA " + d3 + ": below zero: volume -5 | ",
                  "orphan-data-file (1) | ",
                  "  F9.DAT: no index lists F9.DAT | ",
              }));
    // Three securities of six bars give 18. The damaged and repeated bars count too.
    EXPECT_EQ(m_dialog->StatusText(), "Checked 3 securities and 18 bars: 4 findings, 1 repairable");
    EXPECT_EQ(m_dialog->findChild<QLabel*>("1043")->text(), m_dialog->StatusText());
    EXPECT_EQ(m_seams.Beeps(), QList<unsigned>{shell::MB_ICONASTERISK});
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
    EXPECT_TRUE(m_dialog->isVisible());
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) EXPECT_TRUE(Tree()->topLevelItem(i)->isExpanded());

    // A second check starts from an empty list.
    ClickCheck();
    // Four headings and four findings make eight lines; results added to those of the first check
    // would make more.
    EXPECT_EQ(TreeLines(*m_dialog).size(), 8);
    EXPECT_EQ(m_dialog->Findings().size(), 4U);
}

TEST_F(CheckDataTest, ACleanPortfolioSaysNothingWasFound) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "GAMMA", "GAMMA", BarsWithCloses({30, 31, 32})));
    fixtures::TempDir clean;
    fixtures::WritePortfolio(clean.Path(), portfolio);
    Open();
    // The directory changes after the window is open, so this also shows that the check asks the
    // browser for it at the click and does not keep the one it opened with.
    m_browser->SetDirectory(clean.Text());
    ClickCheck();
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_dialog->StatusText(), "Checked 1 security and 3 bars: nothing found");
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
}

TEST_F(CheckDataTest, NamesShowInTheChosenCodePage) {
    std::vector<fixtures::Bar> bars = BarsWithCloses({30, 31, 32});
    // A security is named in the list only if something is wrong with it, so one bar is damaged to
    // bring the name up.
    bars[1].Volume = -1;
    fixtures::TempDir other;
    // The name is stored with the single byte C9, which has to appear as the character U+00C9 and
    // not as a broken UTF-8 sequence.
    fixtures::WritePortfolio(other.Path(),
                             fixtures::Portfolio().Add(MakeSecurity(1, "CAF\xC9", "CAF\xC9", bars)));
    Open();
    m_browser->SetDirectory(other.Text());
    ClickCheck();
    ASSERT_EQ(TreeLines(*m_dialog).size(), 2);
    EXPECT_EQ(TreeLines(*m_dialog)[1],
              QString::fromUtf8("  CAF\u00C9 ") + Shown(1) + ": below zero: volume -1 | ");
}

TEST_F(CheckDataTest, APortfolioThatCannotBeReadIsReported) {
    fixtures::TempDir empty;
    Open();
    m_browser->SetDirectory(empty.Text());
    ClickCheck();
    EXPECT_EQ(m_dialog->StatusText(), "Check failed");
    ASSERT_EQ(m_seams.MessageTexts().size(), 1);
    // Only the start of the message is compared; the reason after the colon is left open.
    EXPECT_TRUE(m_seams.MessageTexts()[0].startsWith("The portfolio cannot be checked: "));
    EXPECT_TRUE(m_dialog->isVisible());
}

// Paints of the status line, with the findings listed at each.
class StatusPaints : public QObject {
  public:
    StatusPaints(QLabel* label, const shell::CCheckDataDlg& dialog) : m_label(label), m_dialog(dialog) {
        label->installEventFilter(this);
    }
    // Runs before the label handles the event and returns false, so the label still paints itself.
    // The text and the number of findings are noted together, which shows whether a finding was
    // already listed when the line was painted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint) {
            const QString seen =
                QStringLiteral("%1 [%2]").arg(m_label->text()).arg(m_dialog.Findings().size());
            // A repaint of what is already on the screen shows nothing new.
            if (Seen.isEmpty() || Seen.last() != seen) Seen << seen;
        }
        return false;
    }
    QStringList Seen;

  private:
    QLabel* m_label;
    const shell::CCheckDataDlg& m_dialog;
};

TEST_F(CheckDataTest, TheListAndStatusLineFillAsTheCheckGoes) {
    Open();
    auto* status = m_dialog->findChild<QLabel*>("1043");
    // Delivers paints left over from opening the window before the watcher is installed; otherwise
    // one of them could be noted as an empty line with no findings.
    QCoreApplication::processEvents();
    StatusPaints paints(status, *m_dialog);
    QStringList atBeep;
    // The beep marks the end of a check, so the copy holds only what was painted by then, not what
    // a later event loop paints. The hook refers to locals of this test; TearDown removes it
    // before it deletes the window.
    shell::SetBeepHook([&](unsigned) { atBeep = paints.Seen; });
    // With no interval between repaints, no step is skipped for being quick, and the sequence can
    // be compared whole. ALPHA's two findings come before its name, BETA's one while ALPHA's name
    // still stands, and the unlisted file after the last security.
    m_dialog->SetRepaintInterval(std::chrono::milliseconds(0));
    ClickCheck();
    // Painted as each finding is listed and each security is done, so what the check found so far is
    // on the screen while it goes on; the summary last.
    EXPECT_EQ(atBeep, (QStringList{" [1]", " [2]", "Checking ALPHA (1 of 3) [2]",
                                   "Checking ALPHA (1 of 3) [3]", "Checking BETA (2 of 3) [3]",
                                   "Checking GAMMA (3 of 3) [3]", "Checking GAMMA (3 of 3) [4]",
                                   "Checked 3 securities and 18 bars: 4 findings, 1 repairable [4]"}))
        << atBeep.join(" | ").toStdString();

    // With the usual limit a quick check still ends on the screen with its summary.
    paints.Seen.clear();
    // How many steps are painted now depends on the speed of the machine, so only the last one is
    // compared.
    m_dialog->SetRepaintInterval(shell::CCheckDataDlg::kDefaultRepaintInterval);
    ClickCheck();
    ASSERT_FALSE(atBeep.isEmpty());
    EXPECT_EQ(atBeep.last(), "Checked 3 securities and 18 bars: 4 findings, 1 repairable [4]");
}

TEST_F(CheckDataTest, CloseAndEscapeEndTheWindow) {
    for (const bool escape : {false, true}) {
        Open();
        if (escape)
            QTest::keyClick(m_dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(m_dialog->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
        EXPECT_FALSE(m_dialog->isVisible());
        // The window is deleted by a posted event, and no event loop runs here to deliver it.
        // Sending it by hand makes the QPointer null, so the next pass opens a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_dialog.isNull());
    }
}

class CheckJumpTest : public CheckDataTest {
  protected:
    void SetUp() override {
        CheckDataTest::SetUp();
        Open();
        ClickCheck();
        ASSERT_EQ(m_dialog->Findings().size(), 4U);
        // Drops the beep and anything else the check recorded, so the tests can compare whole
        // lists of messages.
        m_seams.Clear();
    }
};

TEST_F(CheckJumpTest, DoubleClickingAFindingShowsItsSecurityAndBarAndTheWindowStaysOpen) {
    DoubleClick(Finding(editing::HealthCheck::HighBelowLow));
    // The list has exactly one entry although a single click comes before the double click, so the
    // single click shows nothing.
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(m_browser->SelectedBars,
              (std::vector<std::pair<std::int32_t, qfile::DayNumber>>{{2, DayNumber(2)}}));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());

    // The repeated bar is the later of the two with that date.
    DoubleClick(Finding(editing::HealthCheck::Duplicate));
    // Bars 3 and 4 have the same date, so the date alone could not tell them apart; the place in
    // the series, counted from zero, does.
    EXPECT_EQ(m_browser->SelectedBars.back(), (std::pair<std::int32_t, qfile::DayNumber>{4, DayNumber(3)}));
}

TEST_F(CheckJumpTest, EnterOnAFindingShowsItWithoutClosingTheWindow) {
    Tree()->setFocus();
    Tree()->setCurrentItem(Finding(editing::HealthCheck::NegativeVolume));
    // Close is the default button, so a Return that the list let through to the dialog would close
    // the window.
    QTest::keyClick(Tree(), Qt::Key_Return);
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"BETA"});
    EXPECT_EQ(m_browser->SelectedBars,
              (std::vector<std::pair<std::int32_t, qfile::DayNumber>>{{3, DayNumber(3)}}));
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(CheckJumpTest, DoubleClickingAGroupOpensOrClosesItAndShowsNothing) {
    QTreeWidgetItem* group = m_dialog->GroupItem(editing::HealthCheck::NegativeVolume);
    ASSERT_NE(group, nullptr);
    DoubleClick(group);
    // A check leaves its groups open, so the double click closes this one.
    EXPECT_FALSE(group->isExpanded());
    EXPECT_TRUE(m_browser->SelectedSecurities.empty());
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
}

TEST_F(CheckJumpTest, AFileThatIsNoSecurityHasNoBarsToShow) {
    DoubleClick(Finding(editing::HealthCheck::OrphanDataFile));
    EXPECT_TRUE(m_browser->SelectedSecurities.empty());
    EXPECT_EQ(m_seams.MessageTexts(),
              QStringList{"F9.DAT is a file of the portfolio, not a security: there are no bars to show."});
}

TEST_F(CheckJumpTest, AFindingOfAnotherPortfolioThanTheOneOnDisplayIsNotShown) {
    fixtures::TempDir other;
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ALPHA", "ALPHA", BarsWithCloses({10, 11, 12})));
    fixtures::WritePortfolio(other.Path(), portfolio);
    // The other portfolio has an ALPHA with a bar at the same place too. A jump that matched by
    // symbol alone would show the wrong data, so the finding's own portfolio has to be compared as
    // well.
    m_browser->SetDirectory(other.Text());
    DoubleClick(Finding(editing::HealthCheck::HighBelowLow));
    EXPECT_TRUE(m_browser->SelectedSecurities.empty());
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"ALPHA is not listed in the portfolio on display."});
}

TEST_F(CheckJumpTest, ABarNoLongerThereIsReported) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ALPHA", "ALPHA", BarsWithCloses({10, 11})));
    // Overwrites the portfolio on display, so the security is still found. ALPHA now has places 0
    // and 1 only, and the finding points at place 2.
    fixtures::WritePortfolio(m_dir.Path(), portfolio);
    DoubleClick(Finding(editing::HealthCheck::HighBelowLow));
    // The security is shown before its bar is looked for, so it stays selected when the bar is
    // missing.
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"ALPHA"});
    EXPECT_TRUE(m_browser->SelectedBars.empty());
    EXPECT_EQ(m_seams.MessageTexts(),
              QStringList{QString::fromStdString("ALPHA has no bar dated " + DateText(Day(2)) +
                                                 " at that place any more; check again.")});
}

}  // namespace
}  // namespace ui_test
