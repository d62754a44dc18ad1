// The repair from the Check Data window: what it offers, its progress and Cancel, its summary.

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

// Keeps a copy of the files as they were before the window opened, and leaves the first check to
// each test. A test can therefore look at the window before a check, or change the files first.
class CheckRepairTest : public CheckDataTest {
  protected:
    void SetUp() override {
        CheckDataTest::SetUp();
        m_before = fixtures::ReadDirectoryFiles(m_dir.Path());
        Open();
    }
    QPushButton* RepairButton() const { return m_dialog->findChild<QPushButton*>("1041"); }
    // The summary is a child of the check window, so it is looked up there; null means that none
    // has been shown.
    shell::CRepairSummaryDlg* Summary() const { return m_dialog->findChild<shell::CRepairSummaryDlg*>(); }
    // Makes the item the whole selection. Null leaves nothing selected, which the window takes as
    // all that can be repaired, not as nothing to repair.
    void Select(QTreeWidgetItem* item) {
        Tree()->clearSelection();
        if (item != nullptr) item->setSelected(true);
    }

    // The bytes of the portfolio's files by name, taken after the damage was written; tests
    // compare against it to show what a repair did and did not touch.
    fixtures::DirectoryFiles m_before;
};

TEST_F(CheckRepairTest, RepairIsThereForFindingsWithOneRightAnswer) {
    ASSERT_NE(RepairButton(), nullptr);
    EXPECT_EQ(RepairButton()->text(), "Repair");
    EXPECT_FALSE(RepairButton()->isEnabled());  // nothing checked yet
    ClickCheck();
    // Nothing selected: all that can be repaired, the one repeated bar.
    EXPECT_TRUE(RepairButton()->isEnabled());
    EXPECT_EQ(m_dialog->FindingsToRepair().size(), 1U);
    // A selection narrows the repair to itself. With only a finding that cannot be repaired
    // selected there is nothing to do, and the window does not fall back to repairing all.
    Select(Finding(editing::HealthCheck::HighBelowLow));
    EXPECT_FALSE(RepairButton()->isEnabled());
    EXPECT_TRUE(m_dialog->FindingsToRepair().empty());
    // A selected heading stands for the findings under it.
    Select(m_dialog->GroupItem(editing::HealthCheck::Duplicate));
    EXPECT_TRUE(RepairButton()->isEnabled());
    // Added to the selection without clearing it. In a mixed selection the finding that cannot be
    // repaired is left out and does not block the other.
    Finding(editing::HealthCheck::NegativeVolume)->setSelected(true);
    EXPECT_EQ(m_dialog->FindingsToRepair().size(), 1U);
}

TEST_F(CheckRepairTest, RepairAsksThenChangesTheFilesSaysWhatAndChecksAgain) {
    ClickCheck();
    // The repair changes the bars the grids are showing, so the security on display has to be
    // shown again afterwards. The fake browser records that as a selection of ALPHA.
    m_browser->Selected = "ALPHA";  // on display
    Select(Finding(editing::HealthCheck::Duplicate));
    m_seams.Clear();
    // The question comes up inside the click below, so its answer must be queued beforehand.
    m_seams.QueueAnswer(shell::IDYES);
    QTest::mouseClick(RepairButton(), Qt::LeftButton);

    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    EXPECT_EQ(
        m_seams.MessageBoxes()[0].Text,
        "You are about to repair 1 finding of 1 security.\nThe data of each as it was is kept in its backup: "
        "Quotes > Undo Last Change puts it back.\nAre you sure?");
    // Only the bits for the buttons are compared; the rest of the box's type is left open.
    EXPECT_EQ(m_seams.MessageBoxes()[0].Type & shell::MB_BUTTON_MASK, shell::MB_YESNO);
    const shell::CRepairSummaryDlg* summary = Summary();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->SummaryText(),
              "Repaired 1 security.\nduplicate: 1 of 1 repaired\nThe data of each changed security as it was "
              "is kept beside its data file as F<n>.BAK (an index replaced as MASTER.BAK, EMASTER.BAK or "
              "XMASTER.BAK) in " +
                  QString::fromStdString(m_dir.Text()) +
                  ".\nTo undo the repair of a security, show it and choose Quotes > Undo Last Change.");
    EXPECT_EQ(summary->ListText(), "ALPHA: removed 1 bar that repeated the bar before it byte for byte");

    // Byte for byte: the bars without the repeated one, and the data as it was in F1.BAK.
    std::vector<fixtures::Bar> alpha = BarsWithCloses({10, 11, 12, 13, 14, 15});
    // The bad high stays in the expected data: the repair may take out the repeated bar and
    // nothing else. Five bars remain, those first at places 0 to 3 and 5.
    alpha[2].High = alpha[2].Low - 1;
    alpha.erase(alpha.begin() + 4);
    fixtures::TempDir oracle;
    // The expected portfolio holds ALPHA alone, as file 1, so only its F1.DAT can be compared; its
    // index files list fewer securities.
    fixtures::WritePortfolio(oracle.Path(),
                             fixtures::Portfolio().Add(MakeSecurity(1, "ALPHA", "ALPHA", alpha)));
    const fixtures::DirectoryFiles after = fixtures::ReadDirectoryFiles(m_dir.Path());
    EXPECT_EQ(after.at("F1.DAT"), fixtures::ReadFileBytes(oracle / "F1.DAT"));
    EXPECT_EQ(after.at("F1.BAK"), m_before.at("F1.DAT"));
    // Apart from the repaired file and its backup, the directory must be the same byte for byte.
    // This covers the index files, and it would also show any extra file the repair left behind.
    // F1.BAK is removed from one side only, because it did not exist before.
    fixtures::DirectoryFiles rest = after;
    rest.erase("F1.DAT");
    rest.erase("F1.BAK");
    fixtures::DirectoryFiles restBefore = m_before;
    restBefore.erase("F1.DAT");
    EXPECT_EQ(rest, restBefore);

    // Checked again: the repeat is gone, the rest is still listed; the grids show the repaired bars.
    EXPECT_EQ(m_dialog->GroupItem(editing::HealthCheck::Duplicate), nullptr);
    EXPECT_NE(m_dialog->GroupItem(editing::HealthCheck::HighBelowLow), nullptr);
    // One bar and one finding fewer than the 18 and 4 of the first check. Nothing that is left can
    // be repaired, so the line ends without a repairable count.
    EXPECT_EQ(m_dialog->StatusText(), "Checked 3 securities and 17 bars: 3 findings");
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"ALPHA"});
    EXPECT_FALSE(RepairButton()->isEnabled());

    // Undo puts the data back as it was.
    ASSERT_EQ(editing::UndoLastChange(m_dir.Text(), "ALPHA").Result, editing::UndoResult::Done);
    // The undo reads the backup the repair left, so equal bytes show that the two work together.
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "F1.DAT"), m_before.at("F1.DAT"));
}

TEST_F(CheckRepairTest, AnsweredNoNothingChanges) {
    ClickCheck();
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDNO);
    QTest::mouseClick(RepairButton(), Qt::LeftButton);
    EXPECT_EQ(m_seams.MessageBoxes().size(), 1);
    // The whole directory is compared, so not even a backup may be written before the answer is
    // yes.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), m_before);
    EXPECT_EQ(m_dialog->Findings().size(), 4U);
}

TEST_F(CheckRepairTest, ARepairThatFailsSaysWhyAndChangesNothing) {
    // F1.DAT is a link to a file elsewhere: the check reads through it, a change never writes through
    // one.
    fixtures::TempDir elsewhere;
    std::filesystem::rename(m_dir / "F1.DAT", elsewhere / "F1.DAT");
    std::filesystem::create_symlink(elsewhere / "F1.DAT", m_dir / "F1.DAT");
    // Taken after the link is in place, because the directory itself is now different from the one
    // in m_before.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(m_dir.Path());
    ClickCheck();
    // The finding is still offered for repair: the link does not matter to the check, and the
    // failure comes only when the file is to be changed.
    ASSERT_EQ(m_dialog->FindingsToRepair().size(), 1U);
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDYES);
    QTest::mouseClick(RepairButton(), Qt::LeftButton);
    // The one box is the question. The failure is told in the summary and not in a second box.
    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    const shell::CRepairSummaryDlg* summary = Summary();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->SummaryText().startsWith(
        "Repaired 0 securities.\n1 security could not be repaired; their files are as they were.\n"
        "duplicate: 0 of 1 repaired"))
        << summary->SummaryText().toStdString();
    EXPECT_TRUE(summary->ListText().startsWith("ALPHA: not repaired: ")) << summary->ListText().toStdString();
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), before);
    // Equal contents would not tell a link from a plain file put in its place, so the link itself
    // is tested, and then the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "F1.DAT"));
    EXPECT_EQ(fixtures::ReadFileBytes(elsewhere / "F1.DAT"), m_before.at("F1.DAT"));
}

// Six securities, each with its fourth bar repeating its third: a repair changes each in turn.
class RepairProgressTest : public CheckDataTest {
  protected:
    static constexpr int kSecurities = 6;
    // Does not call the base SetUp, so the portfolio with mixed damage is never written. Each
    // security has exactly one repairable finding, which makes the number of securities done equal
    // to the number of findings repaired.
    void SetUp() override {
        fixtures::Portfolio portfolio;
        for (int n = 1; n <= kSecurities; ++n) {
            std::vector<fixtures::Bar> bars = BarsWithCloses({10, 11, 12, 13, 14});
            bars[3] = bars[2];
            const std::string symbol = "S" + std::to_string(n);
            portfolio.Add(MakeSecurity(n, symbol, symbol, bars));
        }
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
        m_before = fixtures::ReadDirectoryFiles(m_dir.Path());
        Open();
        // Lets every step repaint, so progress does not depend on how fast the machine is.
        m_dialog->SetRepaintInterval(std::chrono::milliseconds(0));
        ClickCheck();
        ASSERT_EQ(m_dialog->FindingsToRepair().size(), static_cast<std::size_t>(kSecurities));
    }
    using During = std::function<void(shell::CRepairProgressDlg&, int)>;
    // What a progress window showed: that it came, modal, its title, and its text as each security was
    // done.
    struct ProgressSeen {
        bool Seen = false;
        bool Modal = false;
        QString Title;
        QStringList Texts;
    };
    // Notes in seen what the progress windows the signal announces show, and calls during(progress,
    // done) each time a security is done.
    QMetaObject::Connection Watch(void (shell::CCheckDataDlg::*signal)(shell::CRepairProgressDlg*),
                                  ProgressSeen& seen, During during) {
        // Connects in two steps, because the progress window does not exist until the signal
        // announces it. The inner connection has that window as its context and ends with it; the
        // outer one lasts until the caller disconnects it or the check window is deleted. seen is
        // held by reference and must outlive both, while during is copied.
        return QObject::connect(
            m_dialog.data(), signal, [&seen, during](shell::CRepairProgressDlg* progress) {
                seen.Seen = true;
                // True only if the window is already visible when it is announced, so the signal
                // has to come after it is shown.
                seen.Modal = progress->isVisible() && progress->windowModality() == Qt::ApplicationModal;
                seen.Title = progress->windowTitle();
                QObject::connect(progress, &shell::CRepairProgressDlg::SecurityDone, progress,
                                 [&seen, during, progress](int done, int total) {
                                     EXPECT_EQ(total, kSecurities);
                                     seen.Texts << progress->Text();
                                     during(*progress, done);
                                 });
            });
    }
    // Clicks Repair, answers Yes, and calls during(progress, done) each time a security is repaired.
    void Repair(const During& during) {
        m_seams.Clear();
        m_seams.QueueAnswer(shell::IDYES);
        // The repair and the check after it run inside the click, so the watch must be in place
        // before it, and both are over when the click returns. It is disconnected afterwards
        // because during may refer to locals of the test, while the check window lives on until
        // TearDown.
        const QMetaObject::Connection shown =
            Watch(&shell::CCheckDataDlg::RepairProgressShown, m_repair, during);
        QTest::mouseClick(m_dialog->findChild<QPushButton*>("1041"), Qt::LeftButton);
        QObject::disconnect(shown);
    }
    // Compares the bytes on disk now with the copy from SetUp. It says that the file differs, not
    // that the repair was right.
    bool Changed(int n) const {
        const std::string name = "F" + std::to_string(n) + ".DAT";
        return fixtures::ReadFileBytes(m_dir / name) != m_before.at(name);
    }

    fixtures::DirectoryFiles m_before;
    ProgressSeen m_repair;
};

TEST_F(RepairProgressTest, TheRepairShowsHowFarItHasComeAndLetsTheWindowsPaint) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A timer of zero fires whenever the event loop gets a turn, so the count rises only if the
    // repair lets events through.
    ticker.start(0);
    // Both start at -1, so if the notices never came the comparison below would fail and not pass
    // by chance.
    int ticksAtFirst = -1;
    int ticksAtLast = -1;
    Repair([&](shell::CRepairProgressDlg&, int done) {
        if (done == 1) ticksAtFirst = ticks;
        if (done == kSecurities) ticksAtLast = ticks;
    });
    EXPECT_TRUE(m_repair.Seen);
    EXPECT_TRUE(m_repair.Modal);
    EXPECT_EQ(m_repair.Title, "Repairing Data");
    EXPECT_EQ(m_repair.Texts.first(), "Repairing S1 (1 of 6)");
    EXPECT_EQ(m_repair.Texts.last(), "Repairing S6 (6 of 6)");
    // Events ran between the securities: timers fired, so the windows were painted.
    EXPECT_GT(ticksAtLast, ticksAtFirst);
    // The progress window is gone; the summary stands instead.
    EXPECT_EQ(m_dialog->findChild<shell::CRepairProgressDlg*>(), nullptr);
    for (int n = 1; n <= kSecurities; ++n) EXPECT_TRUE(Changed(n)) << n;
    // The report of the repair and the check after it have to agree: six securities changed, and
    // no repeated bar left to find.
    EXPECT_EQ(m_dialog->LastRepair().Changed, kSecurities);
    EXPECT_TRUE(m_dialog->Findings().empty());
}

// Cancel, Escape and closing the window each stop the repair before the next security; what was
// repaired stays repaired and is listed, the rest is untouched and named.
TEST_F(RepairProgressTest, CancelStopsBeforeTheNextSecurityKeepingWhatWasRepaired) {
    // Three ways to ask for the same stop. close() is expected to return false: the progress
    // window refuses to close there and then, and takes it as a request to stop.
    const struct {
        const char* How;
        std::function<void(shell::CRepairProgressDlg&)> Stop;
    } ways[] = {
        {"Cancel",
         [](shell::CRepairProgressDlg& p) {
             QTest::mouseClick(p.findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
         }},
        {"Escape", [](shell::CRepairProgressDlg& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"close", [](shell::CRepairProgressDlg& p) { EXPECT_FALSE(p.close()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.How);
        // Clears out the previous way's files, above all its backups, which would make the later
        // test for missing .BAK files fail.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            std::filesystem::remove_all(entry.path());
        // The window must be deleted before SetUp opens the next one, because the command returns
        // one that is already open. SetUp also writes the six damaged securities again and takes a
        // new copy of them.
        TearDown();
        SetUp();
        // SetUp does not reset this, and the texts would add up from one way to the next; two are
        // expected in each.
        m_repair = {};
        Repair([&](shell::CRepairProgressDlg& progress, int done) {
            // The stop is asked for while the second security is being reported. That one is
            // already written, so the repair ends with 1 and 2 changed and 3 to 6 not begun.
            if (done == 2) way.Stop(progress);
        });
        EXPECT_TRUE(Changed(1));
        EXPECT_TRUE(Changed(2));
        for (int n = 3; n <= kSecurities; ++n) {
            const std::string name = "F" + std::to_string(n) + ".DAT";
            EXPECT_EQ(fixtures::ReadFileBytes(m_dir / name), m_before.at(name)) << name;
            // A missing backup shows that the security was never started, which equal data alone
            // would not prove.
            EXPECT_FALSE(std::filesystem::exists(m_dir / ("F" + std::to_string(n) + ".BAK"))) << n;
        }
        EXPECT_EQ(m_repair.Texts.size(), 2);
        const shell::CRepairSummaryDlg* summary = m_dialog->findChild<shell::CRepairSummaryDlg*>();
        ASSERT_NE(summary, nullptr);
        EXPECT_TRUE(summary->SummaryText().startsWith(
            "Repaired 2 of 6 securities: Cancel stopped the repair before the other 4.\nduplicate: 2 of 6 "
            "repaired\n"))
            << summary->SummaryText().toStdString();
        EXPECT_TRUE(
            summary->ListText().endsWith("Not repaired, stopped before them:\n  S3\n  S4\n  S5\n  S6"))
            << summary->ListText().toStdString();
        // Checked again: the four not reached still have their repeated bar.
        EXPECT_EQ(m_dialog->FindingsToRepair().size(), 4U);
    }
}

// The check after the repair has the same progress window; Cancel or Escape stop it, and the list is
// then as it was before that check, saying so.
TEST_F(RepairProgressTest, TheCheckAfterARepairShowsProgressAndCancelKeepsTheList) {
    const struct {
        const char* How;
        std::function<void(shell::CRepairProgressDlg&)> Stop;  // empty: let it run to its end
    } ways[] = {
        {"to the end", {}},
        {"Cancel",
         [](shell::CRepairProgressDlg& p) {
             QTest::mouseClick(p.findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
         }},
        {"Escape", [](shell::CRepairProgressDlg& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.How);
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            std::filesystem::remove_all(entry.path());
        TearDown();
        SetUp();
        // The list as SetUp's check left it, with all six repeated bars; a stopped check has to
        // bring back exactly this.
        const QStringList listBefore = TreeLines(*m_dialog);
        ProgressSeen check;
        // Watches the window of the check, while Repair watches that of the repair with a callback
        // that does nothing. It has to be connected first, because the check starts before Repair
        // returns.
        const QMetaObject::Connection shown = Watch(&shell::CCheckDataDlg::CheckProgressShown, check,
                                                    [&](shell::CRepairProgressDlg& progress, int done) {
                                                        // An empty function converts to false, so the first
                                                        // way never stops the check.
                                                        if (done == 2 && way.Stop) way.Stop(progress);
                                                    });
        Repair([](shell::CRepairProgressDlg&, int) {});
        QObject::disconnect(shown);

        EXPECT_TRUE(check.Seen);
        EXPECT_TRUE(check.Modal);
        EXPECT_EQ(check.Title, "Checking Data");
        EXPECT_EQ(m_dialog->findChild<shell::CRepairProgressDlg*>(), nullptr);
        ASSERT_FALSE(check.Texts.isEmpty());
        EXPECT_EQ(check.Texts.first(), "Checking S1 (1 of 6)");
        // The repair itself is done whatever becomes of the check.
        for (int n = 1; n <= kSecurities; ++n) EXPECT_TRUE(Changed(n)) << n;
        ASSERT_NE(m_dialog->findChild<shell::CRepairSummaryDlg*>(), nullptr);
        if (!way.Stop) {
            EXPECT_EQ(check.Texts.last(), "Checking S6 (6 of 6)");
            EXPECT_TRUE(m_dialog->Findings().empty());
            // Six securities of five bars make 30, and the repair took one from each, leaving 24.
            EXPECT_EQ(m_dialog->StatusText(), "Checked 6 securities and 24 bars: nothing found");
            continue;
        }
        EXPECT_EQ(check.Texts.size(), 2);
        // The old findings come back although the files are already repaired, so the list no
        // longer matches the disk; the status line compared below tells the user so.
        EXPECT_EQ(TreeLines(*m_dialog), listBefore);
        EXPECT_EQ(m_dialog->Findings().size(), static_cast<std::size_t>(kSecurities));
        // TreeLines does not record whether a group is open, so that is tested separately.
        EXPECT_TRUE(m_dialog->GroupItem(editing::HealthCheck::Duplicate)->isExpanded());
        EXPECT_EQ(m_dialog->StatusText(),
                  "The check after the repair was stopped: the list is as it was before the repair. Check "
                  "checks again.");
        // Check runs again, whole, and finds what the repair left.
        ClickCheck();
        // A stopped check must not hinder the next one. All six securities were repaired before
        // the stop, so a whole check finds nothing.
        EXPECT_TRUE(m_dialog->Findings().empty());
    }
}

// Builds the findings and repairs in memory and touches no files, so the size of the report is all
// that is tested.
TEST(RepairSummaryTest, ThousandsOfSecuritiesFitTheScreenAndTheListScrolls) {
    std::vector<editing::HealthFinding> findings;
    std::vector<editing::SecurityRepair> repairs;
    for (int n = 1; n <= 2846; ++n) {
        editing::HealthFinding finding;
        // Even numbers get one kind of finding and odd ones the other. From 1 to 2846 that is
        // 1,423 of each, the count the summary has to show, with its thousands separator.
        finding.Check = n % 2 == 0 ? editing::HealthCheck::CountMismatch : editing::HealthCheck::IndexDates;
        finding.Repairable = true;
        finding.Directory = "/data/big/";
        finding.FileNumber = static_cast<std::uint16_t>(n);
        finding.Key = "SYM" + std::to_string(n);
        findings.push_back(finding);
        editing::SecurityRepair repair{
            finding.Directory, finding.FileNumber, finding.Key, editing::HealthCheckSet::None(), {}};
        repair.Checks.Add(finding.Check);
        // Each repair lists a change, and the report counts all 2,846 as changed.
        repair.Outcome.Changes = {"set the header's count of bars to 40, the bars the file holds"};
        repairs.push_back(repair);
    }
    const shell::RepairReport report =
        shell::MakeRepairReport(findings, repairs, repairs.size(), "/data/big/");
    EXPECT_EQ(report.Changed, 2846);
    // The summary grows with the kinds of finding, not with the securities. Its five lines are the
    // total, one for each of the two kinds, the backups and the undo, so there are four line
    // breaks.
    EXPECT_EQ(report.Summary.count(u'\n'), 4) << report.Summary.toStdString();
    EXPECT_TRUE(report.Summary.contains("count-mismatch: 1,423 of 1,423 repaired"))
        << report.Summary.toStdString();

    QWidget owner;
    auto* dialog = new shell::CRepairSummaryDlg(report, &owner);
    // The dialog is expected to delete itself when it is closed, and the QPointer lets the test
    // see that without touching freed memory.
    const QPointer<shell::CRepairSummaryDlg> alive(dialog);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QRect room = dialog->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(dialog->frameGeometry()));
    auto* ok = dialog->findChild<QPushButton*>("IDOK");
    ASSERT_NE(ok, nullptr);
    // The long list must not push the button out of the dialog, or the user could not reach it.
    EXPECT_TRUE(dialog->rect().contains(ok->geometry()));
    const auto* list = dialog->findChild<QPlainTextEdit*>("RepairSummaryList");
    ASSERT_NE(list, nullptr);
    // A plain text document has one block per line, so this shows one line for each security with
    // none cut off; the scroll range above zero then shows that they do not all fit at once.
    EXPECT_EQ(list->document()->blockCount(), 2846);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    QTest::mouseClick(ok, Qt::LeftButton);
    // The deletion may come only after the click has returned, so the test waits for it.
    EXPECT_TRUE(widget_test::Eventually("the summary deleted", [&] { return alive.isNull(); }));
}

}  // namespace
}  // namespace ui_test
