/*
 * Checks how the started program reports damaged index files while the user moves between
 * portfolios. SetUp writes the folders, starts the program on them and waits for the list; Show
 * then switches portfolio as a change of row in that list does. Damage that still leaves
 * securities to show belongs in the message pane and the Check Data window, while a portfolio with
 * nothing to show gets one message box. The recorder collects the boxes, so both tests end by
 * counting them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/dialogs/check_data_dialog.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

// The program on a temporary volume of three portfolios: D, whose XMASTER is cut short in its
// second record; E, whose only index is an XMASTER cut short in its first record, so nothing of it
// can be listed; S, sound.
class QuietOpenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio damaged = fixtures::ModernPortfolio(3, 2, 5);
        // 340 bytes: the header and the first record, 150 each, then 40 bytes of the second
        // record.
        damaged.Xmaster.CutTo = 150 * 2 + 40;
        fixtures::WritePortfolio(drive.Path() / "D", damaged);
        fixtures::Portfolio empty = fixtures::ModernPortfolio(0, 2, 5);
        // Without a MASTER there is no other index to fall back on, and 190 bytes end 40 bytes
        // into the first record.
        empty.WriteMaster = false;
        empty.Xmaster.CutTo = 150 + 40;
        fixtures::WritePortfolio(drive.Path() / "E", empty);
        fixtures::Portfolio sound;
        sound.Add(MakeSecurity(1, "SOUND", "SOUND", fixtures::MakeDailyBars(5)));
        fixtures::WritePortfolio(drive.Path() / "S", sound);
        const QString volume = QString::fromStdString(drive.Path().string());
        // The folders and the volume have to be in place before InitInstance, so that the
        // program's first listing finds them.
        seams.SetVolumes({volume}, volume);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_EVENTUALLY(view->State().PortfolioListed);
        QCoreApplication::processEvents();
    }
    void Show(const std::string& name) {
        const QString path = QString::fromStdString((drive.Path() / name).string());
        for (int i = 0; i < view->PortfolioList()->count(); ++i) {
            if (view->PortfolioList()->item(i)->text() == path) view->PortfolioList()->setCurrentRow(i);
        }
        // A name missing from the list leaves the old portfolio showing and fails here. The
        // assertion only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(view->State().PortfolioDir, path) << view->PortfolioList()->count();
        QCoreApplication::processEvents();
    }
    QString MessagePane() const { return frame->Pane(0)->text(); }

    // Declared before the program and so destroyed after it: the recorder and the folder outlive
    // the app that uses them.
    shell::UiSeamRecorder seams;
    fixtures::TempDir drive;
    shell::CBarvaneApp app{std::vector<shell::ViewCommandInstaller>{shell::InstallReportAndSearchCommands}};
    shell::CMainFrame* frame = nullptr;
    shell::CBarvaneView* view = nullptr;
};

TEST_F(QuietOpenTest, IndexWarningsGoToTheMessagePaneAndCheckDataNotToABox) {
    const QString warning = QString::fromStdString((drive.Path() / "D").string()) +
                            "/XMASTER: the header lists 2 records but the file holds 1; those are read";
    // The second round shows that coming back to D brings the warning back to the pane, and that S
    // clears it each time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Show("D"));
        // Three securities from the MASTER and the one whole XMASTER record.
        EXPECT_EQ(view->State().SymbolCount, 4);
        EXPECT_EQ(view->State().IndexWarnings, QStringList{warning});
        EXPECT_EQ(MessagePane(), "1 index warning: Portfolio > Check Data");
        ASSERT_NO_FATAL_FAILURE(Show("S"));
        EXPECT_EQ(MessagePane(), "For Help, press F1");
    }
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join(" | ").toStdString();

    // Check Data lists them before any check, and again after one.
    ASSERT_NO_FATAL_FAILURE(Show("D"));
    frame->CommandAction(shell::ID_PORTFOLIO_CHECK_DATA)->trigger();
    auto* window = frame->findChild<shell::CCheckDataDlg*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(window, nullptr);
    for (int checked = 0; checked < 2; ++checked) {
        SCOPED_TRACE(checked);
        // Fetched anew in each pass rather than kept across the check, which may rebuild the tree.
        const QTreeWidgetItem* group = window->IndexWarningsItem();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(window->findChild<QTreeWidget*>("1042")->topLevelItem(0), group);
        EXPECT_EQ(group->text(0), "index files (1)");
        ASSERT_EQ(group->childCount(), 1);
        EXPECT_EQ(group->child(0)->text(0), warning);
        if (checked == 0) {
            EXPECT_EQ(window->StatusText(), "The index files gave 1 warning; Check checks the data too");
            // The click ends the first pass, so the second looks at the window after a check.
            QTest::mouseClick(window->findChild<QPushButton*>("1040"), Qt::LeftButton);
        }
    }
    // The group offers nothing to repair and selecting it breaks nothing.
    window->IndexWarningsItem()->setSelected(true);
    EXPECT_TRUE(window->FindingsToRepair().empty());
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join(" | ").toStdString();
}

TEST_F(QuietOpenTest, APortfolioItsIndexesLeaveNothingToShowOfIsToldOfOncePerRun) {
    for (int round = 0; round < 3; ++round) {
        // S in between makes every visit to E a real change of selection; three visits must still
        // give one box.
        ASSERT_NO_FATAL_FAILURE(Show("E"));
        ASSERT_NO_FATAL_FAILURE(Show("S"));
    }
    // Asserted rather than expected, because the lines below index the first box.
    ASSERT_EQ(seams.MessageBoxes().size(), 1) << seams.MessageTexts().join(" | ").toStdString();
    EXPECT_EQ(seams.MessageBoxes()[0].Text, "Damaged index files, read as far as they are sound:");
    EXPECT_TRUE(seams.MessageBoxes()[0].Detail.startsWith(
        QString::fromStdString((drive.Path() / "E").string()) + "/XMASTER: "))
        << seams.MessageBoxes()[0].Detail.toStdString();
}

}  // namespace
}  // namespace ui_test
