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

namespace ui_test {
namespace {

const std::int32_t kDay0 = fixtures::FileDate(1995, 1, 2);
std::int32_t Day(int index) {
    return fixtures::AddDays(kDay0, index);
}
qfile::DayNumber DayNumber(int index) {
    return qfile::DayNumberFromFileDate(static_cast<float>(Day(index)));
}
std::string Iso(int index) {
    const std::int32_t date = Day(index);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + date / 10000, date / 100 % 100, date % 100);
    return text;
}

// Each group's title and repair count, and each of its findings' texts.
QStringList TreeLines(const shell::CCheckDataDlg& dialog) {
    QStringList lines;
    const auto* tree = dialog.findChild<QTreeWidget*>("1042");
    for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree->topLevelItem(i);
        lines << group->text(0) + " | " + group->text(1);
        for (int k = 0; k < group->childCount(); ++k)
            lines << "  " + group->child(k)->text(0) + " | " + group->child(k)->text(1);
    }
    return lines;
}

// The window opened by the command over a portfolio on disk, with the seams recorded: ALPHA with a
// high below its low on bar 2 and bar 4 repeating bar 3; BETA with a negative volume on bar 3;
// GAMMA without fault; F9.DAT, which no index lists.
class CheckDataTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteDamaged(); }

    void WriteDamaged() {
        std::vector<fixtures::Bar> alpha = BarsWithCloses({10, 11, 12, 13, 14, 15});
        alpha[2].High = alpha[2].Low - 1;
        alpha[4] = alpha[3];
        std::vector<fixtures::Bar> beta = BarsWithCloses({20, 21, 22, 23, 24, 25});
        beta[3].Volume = -5;
        fixtures::Portfolio portfolio;
        portfolio.Add(MakeSecurity(1, "ALPHA", "ALPHA", alpha));
        portfolio.Add(MakeSecurity(2, "BETA", "BETA", beta));
        portfolio.Add(MakeSecurity(3, "GAMMA", "GAMMA", BarsWithCloses({30, 31, 32, 33, 34, 35})));
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
        fixtures::WriteFileBytes(m_dir / "F9.DAT", fixtures::ReadFileBytes(m_dir / "F3.DAT"));
    }

    void Open() {
        m_browser = std::make_shared<FakeSecurityBrowser>(m_dir.Text());
        m_dialog = shell::OnPortfolioCheckData(m_browser, &m_owner);
        ASSERT_NE(m_dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
    }
    void TearDown() override {
        shell::SetBeepHook({});
        delete m_dialog.data();
    }

    void ClickCheck() {
        auto* check = m_dialog->findChild<QPushButton*>("1040");
        ASSERT_NE(check, nullptr);
        QTest::mouseClick(check, Qt::LeftButton);
    }
    QTreeWidget* Tree() const { return m_dialog->findChild<QTreeWidget*>("1042"); }
    QTreeWidgetItem* Finding(editing::HealthCheck check, int k = 0) const {
        QTreeWidgetItem* group = m_dialog->GroupItem(check);
        return group != nullptr && k < group->childCount() ? group->child(k) : nullptr;
    }
    // As the desktop delivers a double click: press, release, then a second press that comes as a
    // double click.
    void DoubleClick(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        Tree()->scrollToItem(item);
        const QPoint at = Tree()->visualItemRect(item).center();
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, at);
    }

    shell::UiSeamRecorder m_seams;
    fixtures::TempDir m_dir;
    QWidget m_owner;  // stands in for the main window
    std::shared_ptr<FakeSecurityBrowser> m_browser;
    QPointer<shell::CCheckDataDlg> m_dialog;
};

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
    EXPECT_EQ(Tree()->parentWidget(), group);
    EXPECT_EQ(status->parentWidget(), group);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_LT(status->geometry().top(), Tree()->geometry().top());
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);

    const QRect expected = shell::CenterRectOnScreen(m_dialog->frameGeometry(), shell::PrimaryScreenSize());
    EXPECT_EQ(m_dialog->frameGeometry().topLeft(), expected.topLeft());

    // The command brings an open window to the front rather than opening another.
    EXPECT_EQ(shell::OnPortfolioCheckData(m_browser, &m_owner), m_dialog.data());
}

// The window opens beside the main window where the screen leaves room, so that the grids it jumps
// to stay in sight; with no room on either side, centred.
TEST_F(CheckDataTest, TheWindowOpensBesideTheMainWindowWhereThereIsRoom) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    m_owner.setGeometry(room.left(), room.top(), 60, 200);
    m_owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_owner));
    Open();
    ASSERT_LE(m_dialog->frameGeometry().width() + m_owner.frameGeometry().width(), room.width())
        << "the screen is too narrow for this test";
    EXPECT_FALSE(m_dialog->frameGeometry().intersects(m_owner.frameGeometry()));
    // Just right of it, level with its top.
    EXPECT_EQ(m_dialog->frameGeometry().left(), m_owner.frameGeometry().right() + 5);
    EXPECT_EQ(m_dialog->frameGeometry().top(), m_owner.frameGeometry().top());
    EXPECT_TRUE(room.contains(m_dialog->frameGeometry()));
    delete m_dialog.data();

    m_owner.setGeometry(room);
    Open();
    const QRect expected = shell::CenterRectOnScreen(m_dialog->frameGeometry(), shell::PrimaryScreenSize());
    EXPECT_EQ(m_dialog->frameGeometry().topLeft(), expected.topLeft());
}

TEST_F(CheckDataTest, FindingsAreGroupedByCheckInTheChecksOrderWithCounts) {
    Open();
    ClickCheck();
    const QString d2 = QString::fromStdString(Iso(2));
    const QString d3 = QString::fromStdString(Iso(3));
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
    EXPECT_EQ(m_dialog->StatusText(), "Checked 3 securities and 18 bars: 4 findings, 1 repairable");
    EXPECT_EQ(m_dialog->findChild<QLabel*>("1043")->text(), m_dialog->StatusText());
    EXPECT_EQ(m_seams.Beeps(), QList<unsigned>{shell::MB_ICONASTERISK});
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
    EXPECT_TRUE(m_dialog->isVisible());
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) EXPECT_TRUE(Tree()->topLevelItem(i)->isExpanded());

    // A second check starts from an empty list.
    ClickCheck();
    EXPECT_EQ(TreeLines(*m_dialog).size(), 8);
    EXPECT_EQ(m_dialog->Findings().size(), 4U);
}

TEST_F(CheckDataTest, ACleanPortfolioSaysNothingWasFound) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "GAMMA", "GAMMA", BarsWithCloses({30, 31, 32})));
    fixtures::TempDir clean;
    fixtures::WritePortfolio(clean.Path(), portfolio);
    Open();
    m_browser->SetDirectory(clean.Text());
    ClickCheck();
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_dialog->StatusText(), "Checked 1 security and 3 bars: nothing found");
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
}

TEST_F(CheckDataTest, NamesShowInTheChosenCodePage) {
    std::vector<fixtures::Bar> bars = BarsWithCloses({30, 31, 32});
    bars[1].Volume = -1;
    fixtures::TempDir other;
    fixtures::WritePortfolio(other.Path(),
                             fixtures::Portfolio().Add(MakeSecurity(1, "CAF\xC9", "CAF\xC9", bars)));
    Open();
    m_browser->SetDirectory(other.Text());
    ClickCheck();
    ASSERT_EQ(TreeLines(*m_dialog).size(), 2);
    EXPECT_EQ(TreeLines(*m_dialog)[1], QString::fromUtf8("  CAF\u00C9 ") + QString::fromStdString(Iso(1)) +
                                           ": below zero: volume -1 | ");
}

TEST_F(CheckDataTest, APortfolioThatCannotBeReadIsReported) {
    fixtures::TempDir empty;
    Open();
    m_browser->SetDirectory(empty.Text());
    ClickCheck();
    EXPECT_EQ(m_dialog->StatusText(), "Check failed");
    ASSERT_EQ(m_seams.MessageTexts().size(), 1);
    EXPECT_TRUE(m_seams.MessageTexts()[0].startsWith("The portfolio cannot be checked: "));
    EXPECT_TRUE(m_dialog->isVisible());
}

// Paints of the status line, with the findings listed at each.
class StatusPaints : public QObject {
  public:
    StatusPaints(QLabel* label, const shell::CCheckDataDlg& dialog) : m_label(label), m_dialog(dialog) {
        label->installEventFilter(this);
    }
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
    QCoreApplication::processEvents();
    StatusPaints paints(status, *m_dialog);
    QStringList atBeep;
    shell::SetBeepHook([&](unsigned) { atBeep = paints.Seen; });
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
        m_seams.Clear();
    }
};

TEST_F(CheckJumpTest, DoubleClickingAFindingShowsItsSecurityAndBarAndTheWindowStaysOpen) {
    DoubleClick(Finding(editing::HealthCheck::HighBelowLow));
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(m_browser->SelectedBars,
              (std::vector<std::pair<std::int32_t, qfile::DayNumber>>{{2, DayNumber(2)}}));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());

    // The repeated bar is the later of the two with that date.
    DoubleClick(Finding(editing::HealthCheck::Duplicate));
    EXPECT_EQ(m_browser->SelectedBars.back(), (std::pair<std::int32_t, qfile::DayNumber>{4, DayNumber(3)}));
}

TEST_F(CheckJumpTest, EnterOnAFindingShowsItWithoutClosingTheWindow) {
    Tree()->setFocus();
    Tree()->setCurrentItem(Finding(editing::HealthCheck::NegativeVolume));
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
    m_browser->SetDirectory(other.Text());
    DoubleClick(Finding(editing::HealthCheck::HighBelowLow));
    EXPECT_TRUE(m_browser->SelectedSecurities.empty());
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"ALPHA is not listed in the portfolio on display."});
}

TEST_F(CheckJumpTest, ABarNoLongerThereIsReported) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ALPHA", "ALPHA", BarsWithCloses({10, 11})));
    fixtures::WritePortfolio(m_dir.Path(), portfolio);
    DoubleClick(Finding(editing::HealthCheck::HighBelowLow));
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"ALPHA"});
    EXPECT_TRUE(m_browser->SelectedBars.empty());
    EXPECT_EQ(m_seams.MessageTexts(),
              QStringList{QString::fromStdString("ALPHA has no bar dated " + DateText(Day(2)) +
                                                 " at that place any more; check again.")});
}

class CheckRepairTest : public CheckDataTest {
  protected:
    void SetUp() override {
        CheckDataTest::SetUp();
        m_before = fixtures::ReadDirectoryFiles(m_dir.Path());
        Open();
    }
    QPushButton* RepairButton() const { return m_dialog->findChild<QPushButton*>("1041"); }
    shell::CRepairSummaryDlg* Summary() const { return m_dialog->findChild<shell::CRepairSummaryDlg*>(); }
    void Select(QTreeWidgetItem* item) {
        Tree()->clearSelection();
        if (item != nullptr) item->setSelected(true);
    }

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
    Select(Finding(editing::HealthCheck::HighBelowLow));
    EXPECT_FALSE(RepairButton()->isEnabled());
    EXPECT_TRUE(m_dialog->FindingsToRepair().empty());
    Select(m_dialog->GroupItem(editing::HealthCheck::Duplicate));
    EXPECT_TRUE(RepairButton()->isEnabled());
    Finding(editing::HealthCheck::NegativeVolume)->setSelected(true);
    EXPECT_EQ(m_dialog->FindingsToRepair().size(), 1U);
}

TEST_F(CheckRepairTest, RepairAsksThenChangesTheFilesSaysWhatAndChecksAgain) {
    ClickCheck();
    m_browser->Selected = "ALPHA";  // on display
    Select(Finding(editing::HealthCheck::Duplicate));
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDYES);
    QTest::mouseClick(RepairButton(), Qt::LeftButton);

    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    EXPECT_EQ(
        m_seams.MessageBoxes()[0].Text,
        "You are about to repair 1 finding of 1 security.\nThe data of each as it was is kept in its backup: "
        "Quotes > Undo Last Change puts it back.\nAre you sure?");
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
    alpha[2].High = alpha[2].Low - 1;
    alpha.erase(alpha.begin() + 4);
    fixtures::TempDir oracle;
    fixtures::WritePortfolio(oracle.Path(),
                             fixtures::Portfolio().Add(MakeSecurity(1, "ALPHA", "ALPHA", alpha)));
    const fixtures::DirectoryFiles after = fixtures::ReadDirectoryFiles(m_dir.Path());
    EXPECT_EQ(after.at("F1.DAT"), fixtures::ReadFileBytes(oracle / "F1.DAT"));
    EXPECT_EQ(after.at("F1.BAK"), m_before.at("F1.DAT"));
    fixtures::DirectoryFiles rest = after;
    rest.erase("F1.DAT");
    rest.erase("F1.BAK");
    fixtures::DirectoryFiles restBefore = m_before;
    restBefore.erase("F1.DAT");
    EXPECT_EQ(rest, restBefore);

    // Checked again: the repeat is gone, the rest is still listed; the grids show the repaired bars.
    EXPECT_EQ(m_dialog->GroupItem(editing::HealthCheck::Duplicate), nullptr);
    EXPECT_NE(m_dialog->GroupItem(editing::HealthCheck::HighBelowLow), nullptr);
    EXPECT_EQ(m_dialog->StatusText(), "Checked 3 securities and 17 bars: 3 findings");
    EXPECT_EQ(m_browser->SelectedSecurities, std::vector<std::string>{"ALPHA"});
    EXPECT_FALSE(RepairButton()->isEnabled());

    // Undo puts the data back as it was.
    ASSERT_EQ(editing::UndoLastChange(m_dir.Text(), "ALPHA").Result, editing::UndoResult::Done);
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "F1.DAT"), m_before.at("F1.DAT"));
}

TEST_F(CheckRepairTest, AnsweredNoNothingChanges) {
    ClickCheck();
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDNO);
    QTest::mouseClick(RepairButton(), Qt::LeftButton);
    EXPECT_EQ(m_seams.MessageBoxes().size(), 1);
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), m_before);
    EXPECT_EQ(m_dialog->Findings().size(), 4U);
}

TEST_F(CheckRepairTest, ARepairThatFailsSaysWhyAndChangesNothing) {
    // F1.DAT is a link to a file elsewhere: the check reads through it, a change never writes through
    // one.
    fixtures::TempDir elsewhere;
    std::filesystem::rename(m_dir / "F1.DAT", elsewhere / "F1.DAT");
    std::filesystem::create_symlink(elsewhere / "F1.DAT", m_dir / "F1.DAT");
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(m_dir.Path());
    ClickCheck();
    ASSERT_EQ(m_dialog->FindingsToRepair().size(), 1U);
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDYES);
    QTest::mouseClick(RepairButton(), Qt::LeftButton);
    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    const shell::CRepairSummaryDlg* summary = Summary();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->SummaryText().startsWith(
        "Repaired 0 securities.\n1 security could not be repaired; their files are as they were.\n"
        "duplicate: 0 of 1 repaired"))
        << summary->SummaryText().toStdString();
    EXPECT_TRUE(summary->ListText().startsWith("ALPHA: not repaired: ")) << summary->ListText().toStdString();
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), before);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "F1.DAT"));
    EXPECT_EQ(fixtures::ReadFileBytes(elsewhere / "F1.DAT"), m_before.at("F1.DAT"));
}

// Six securities, each with its fourth bar repeating its third: a repair changes each in turn.
class RepairProgressTest : public CheckDataTest {
  protected:
    static constexpr int kSecurities = 6;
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
        m_dialog->SetRepaintInterval(std::chrono::milliseconds(0));
        ClickCheck();
        ASSERT_EQ(m_dialog->FindingsToRepair().size(), static_cast<std::size_t>(kSecurities));
    }
    // Clicks Repair, answers Yes, and calls during(progress, done) each time a security is done.
    void Repair(const std::function<void(shell::CRepairProgressDlg&, int)>& during) {
        m_seams.Clear();
        m_seams.QueueAnswer(shell::IDYES);
        const QMetaObject::Connection shown = QObject::connect(
            m_dialog.data(), &shell::CCheckDataDlg::RepairProgressShown,
            [&](shell::CRepairProgressDlg* progress) {
                m_progressSeen = true;
                m_progressModal = progress->isVisible() && progress->windowModality() == Qt::ApplicationModal;
                m_progressTitle = progress->windowTitle();
                QObject::connect(progress, &shell::CRepairProgressDlg::SecurityDone, progress,
                                 [&, progress](int done, int total) {
                                     EXPECT_EQ(total, kSecurities);
                                     m_texts << progress->Text();
                                     during(*progress, done);
                                 });
            });
        QTest::mouseClick(m_dialog->findChild<QPushButton*>("1041"), Qt::LeftButton);
        QObject::disconnect(shown);
    }
    bool Changed(int n) const {
        const std::string name = "F" + std::to_string(n) + ".DAT";
        return fixtures::ReadFileBytes(m_dir / name) != m_before.at(name);
    }

    fixtures::DirectoryFiles m_before;
    bool m_progressSeen = false;
    bool m_progressModal = false;
    QString m_progressTitle;
    QStringList m_texts;
};

TEST_F(RepairProgressTest, TheRepairShowsHowFarItHasComeAndLetsTheWindowsPaint) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    int ticksAtFirst = -1;
    int ticksAtLast = -1;
    Repair([&](shell::CRepairProgressDlg&, int done) {
        if (done == 1) ticksAtFirst = ticks;
        if (done == kSecurities) ticksAtLast = ticks;
    });
    EXPECT_TRUE(m_progressSeen);
    EXPECT_TRUE(m_progressModal);
    EXPECT_EQ(m_progressTitle, "Repairing Data");
    EXPECT_EQ(m_texts.first(), "Repairing S1 (1 of 6)");
    EXPECT_EQ(m_texts.last(), "Repairing S6 (6 of 6)");
    // Events ran between the securities: timers fired, so the windows were painted.
    EXPECT_GT(ticksAtLast, ticksAtFirst);
    // The progress window is gone; the summary stands instead.
    EXPECT_EQ(m_dialog->findChild<shell::CRepairProgressDlg*>(), nullptr);
    for (int n = 1; n <= kSecurities; ++n) EXPECT_TRUE(Changed(n)) << n;
    EXPECT_EQ(m_dialog->LastRepair().Changed, kSecurities);
    EXPECT_TRUE(m_dialog->Findings().empty());
}

// Cancel, Escape and closing the window each stop the repair before the next security; what was
// repaired stays repaired and is listed, the rest is untouched and named.
TEST_F(RepairProgressTest, CancelStopsBeforeTheNextSecurityKeepingWhatWasRepaired) {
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
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            std::filesystem::remove_all(entry.path());
        TearDown();
        SetUp();
        m_texts.clear();
        Repair([&](shell::CRepairProgressDlg& progress, int done) {
            if (done == 2) way.Stop(progress);
        });
        EXPECT_TRUE(Changed(1));
        EXPECT_TRUE(Changed(2));
        for (int n = 3; n <= kSecurities; ++n) {
            const std::string name = "F" + std::to_string(n) + ".DAT";
            EXPECT_EQ(fixtures::ReadFileBytes(m_dir / name), m_before.at(name)) << name;
            EXPECT_FALSE(std::filesystem::exists(m_dir / ("F" + std::to_string(n) + ".BAK"))) << n;
        }
        EXPECT_EQ(m_texts.size(), 2);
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

TEST(RepairSummaryTest, ThousandsOfSecuritiesFitTheScreenAndTheListScrolls) {
    std::vector<editing::HealthFinding> findings;
    std::vector<editing::SecurityRepair> repairs;
    for (int n = 1; n <= 2846; ++n) {
        editing::HealthFinding finding;
        finding.Check = n % 2 == 0 ? editing::HealthCheck::CountMismatch : editing::HealthCheck::IndexDates;
        finding.Repairable = true;
        finding.Directory = "/data/big/";
        finding.FileNumber = static_cast<std::uint16_t>(n);
        finding.Key = "SYM" + std::to_string(n);
        findings.push_back(finding);
        editing::SecurityRepair repair{
            finding.Directory, finding.FileNumber, finding.Key, editing::HealthCheckSet::None(), {}};
        repair.Checks.Add(finding.Check);
        repair.Outcome.Changes = {"set the header's count of bars to 40, the bars the file holds"};
        repairs.push_back(repair);
    }
    const shell::RepairReport report =
        shell::MakeRepairReport(findings, repairs, repairs.size(), "/data/big/");
    EXPECT_EQ(report.Changed, 2846);
    EXPECT_EQ(report.Summary.count(u'\n'), 4) << report.Summary.toStdString();
    EXPECT_TRUE(report.Summary.contains("count-mismatch: 1,423 of 1,423 repaired"))
        << report.Summary.toStdString();

    QWidget owner;
    auto* dialog = new shell::CRepairSummaryDlg(report, &owner);
    const QPointer<shell::CRepairSummaryDlg> alive(dialog);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QRect room = dialog->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(dialog->frameGeometry()));
    auto* ok = dialog->findChild<QPushButton*>("IDOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(dialog->rect().contains(ok->geometry()));
    const auto* list = dialog->findChild<QPlainTextEdit*>("RepairSummaryList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->document()->blockCount(), 2846);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(widget_test::Eventually("the summary deleted", [&] { return alive.isNull(); }));
}

}  // namespace
}  // namespace ui_test
