// Portfolio > Copy Security To..., Move Security To..., Remove Security..., Quotes > Convert
// Periodicity..., Quotes > History... and the Undo named for its change, reached through the menu's
// actions on a program with two portfolios; and a symbols row dropped on the portfolio list.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "editing/engine/kept_states.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/on_portfolio_upkeep.h"
#include "shell/commands/quote_commands.h"
#include "shell/dialogs/convert_dialog.h"
#include "shell/dialogs/history_dialog.h"
#include "shell/dialogs/target_portfolio_dialog.h"
#include "shell/display_options.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/portfolio_discovery.h"
#include "shell/ui_seam_recorder.h"
#include "tests/editing/support/appended_fixture.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

// Runs menu commands and a drop against a whole program started on a temporary folder, then checks
// the indexes and data files on disk as well as the view. Start writes the portfolios and waits
// for the first quotes, and tests that need a history edit A beforehand and call Start(false) to
// keep it. A modal dialog holds up the action that opens it, so its handler is set up before
// Trigger and Ran is checked after. Messages go to the seam recorder, which also supplies the
// answers. Both securities made here have 40 daily bars and the file numbers 1 and 2, hence names
// such as F1.DAT.
fixtures::Portfolio TwoSecurities(const std::string& first, const std::string& second) {
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.Add(fixtures::MakeSecurity(1, first, first + " CORP", fixtures::MakeDailyBars(40, 2024, 1, 2)));
    portfolio.Add(
        fixtures::MakeSecurity(2, second, second + " INC", fixtures::MakeDailyBars(40, 2024, 1, 2)));
    return portfolio;
}

// Lists the securities of an index as "symbol" strings, in list order.
std::vector<std::string> Symbols(const std::filesystem::path& directory) {
    qfile::PortfolioIndex index;
    std::vector<std::string> symbols;
    // The folder is passed with its closing slash. A read that fails leaves the list empty, so the
    // comparison in the calling test fails and no stale symbols are seen.
    if (!qfile::Failed(qfile::ReadPortfolioIndex(directory.string() + "/", index))) {
        for (const qfile::SecurityEntry& security : index.Securities) symbols.push_back(security.Symbol);
    }
    return symbols;
}

// Each test gets its own folder and its own program, so nothing written by one is there for the
// next.
class UpkeepCommandTest : public ::testing::Test {
  protected:
    // With writeA false, A stays as the test prepared it, edits and backups included. The ASSERTs
    // here return from Start alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too.
    void Start(bool writeA = true) {
        if (writeA) fixtures::WritePortfolio(A(), TwoSecurities("ACME", "ZED"));
        fixtures::WritePortfolio(B(), TwoSecurities("BETA", "GAMMA"));
        const QString volume = QString::fromStdString(drive.Path().string());
        // The temporary folder is the one volume listed, so the search for portfolios can be
        // expected to find exactly A and B.
        seams.SetVolumes({volume}, volume);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // Quotes and portfolio list may still be loading when InitInstance returns, so both are
        // waited for before a test touches the grids.
        ASSERT_EVENTUALLY(view->State().QuotesLoaded);
        ASSERT_EVENTUALLY_EQ(view->PortfolioList()->count(), 2);
        QCoreApplication::processEvents();
        // Portfolio A on display, its first security selected.
        ASSERT_EQ(view->SymbolsGrid()->CellText(1, 0), "ACME");
        // Messages from starting up are dropped, so that a test counts those of its own commands.
        seams.Clear();
    }
    std::filesystem::path A() const { return drive.Path() / "A"; }
    std::filesystem::path B() const { return drive.Path() / "B"; }
    // Pending events go first, then the command states are refreshed; without the refresh the
    // action could still show the state from before the last change.
    bool Enabled(int id) {
        QCoreApplication::processEvents();
        frame->UpdateCommandUI();
        return frame->CommandAction(id)->isEnabled();
    }
    void Trigger(int id) { frame->CommandAction(id)->trigger(); }

    // Members are destroyed in reverse order, so the recorder and the folder declared ahead of the
    // app outlive it.
    shell::UiSeamRecorder seams;
    fixtures::TempDir drive;
    shell::CBarvaneApp app{{shell::InstallQuoteCommands, shell::InstallUpkeepCommands}};
    // Both pointers are borrowed from the app and stay null until Start has run.
    shell::CMainFrame* frame = nullptr;
    shell::CBarvaneView* view = nullptr;
};

// The steps build on each other: B goes from BETA, GAMMA to three securities with the copy, stays
// so when the second copy is refused, and reaches four with the move.
TEST_F(UpkeepCommandTest, CopyAndMoveTakeTheSecurityIntoThePortfolioChosen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_COPY_SECURITY));
    {
        WhenModalOpens<shell::CTargetPortfolioDlg> open([&](shell::CTargetPortfolioDlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Copy Security To");
            // The portfolio on display is not offered.
            ASSERT_EQ(dialog->List()->count(), 1);
            EXPECT_EQ(dialog->List()->item(0)->text().toStdString(), B().string() + "/");
            QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
        });
        Trigger(shell::ID_PORTFOLIO_COPY_SECURITY);
        // Without this check a dialog that failed to open would skip the expectations in its
        // handler unnoticed.
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(Symbols(B()), (std::vector<std::string>{"BETA", "GAMMA", "ACME"}));
    // B already holds files 1 and 2, so the copy becomes number 3: A's F1.DAT arrives as F3.DAT,
    // byte for byte.
    EXPECT_EQ(fixtures::ReadFileBytes(B() / "F3.DAT"), fixtures::ReadFileBytes(A() / "F1.DAT"));
    EXPECT_EQ(Symbols(A()), (std::vector<std::string>{"ACME", "ZED"}));

    // Again: B has ACME now, so the copy is refused and says why.
    {
        WhenModalOpens<shell::CTargetPortfolioDlg> open(
            [&](shell::CTargetPortfolioDlg* dialog) { QTest::mouseClick(Ok(*dialog), Qt::LeftButton); });
        Trigger(shell::ID_PORTFOLIO_COPY_SECURITY);
        ASSERT_TRUE(open.Ran());
    }
    // The message text says which command failed, and the reason stands in the box's detail.
    ASSERT_EQ(seams.MessageTexts(), QStringList{"Copy Security Failed"});
    EXPECT_TRUE(seams.MessageBoxes().front().Detail.contains("the symbol ACME is listed already"))
        << seams.MessageBoxes().front().Detail.toStdString();
    // The refusal is forgotten here, so the empty check after the move sees messages of the move
    // alone.
    seams.Clear();

    // Move ZED: in B, no longer in A, whose list is read again.
    view->SymbolsGrid()->SetRow(2);
    // Row 0 is the header, so row 2 is the second security, ZED. The events let the view take up
    // the new row before the command acts on it.
    QCoreApplication::processEvents();
    {
        WhenModalOpens<shell::CTargetPortfolioDlg> open([&](shell::CTargetPortfolioDlg* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Move Security To");
            QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
        });
        Trigger(shell::ID_PORTFOLIO_MOVE_SECURITY);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(Symbols(A()), std::vector<std::string>{"ACME"});
    EXPECT_EQ(Symbols(B()), (std::vector<std::string>{"BETA", "GAMMA", "ACME", "ZED"}));
    EXPECT_EQ(view->State().SymbolCount, 1);
}

// Asks twice: the first answer is No and must leave the index alone, the second lets the removal
// go ahead.
TEST_F(UpkeepCommandTest, RemoveAsksThenTakesTheSecurityOutAndKeepsItsFiles) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The queued answer serves one question. The second Trigger has none queued, and the recorder
    // then answers so that the command proceeds.
    seams.QueueAnswer(shell::IDNO);
    Trigger(shell::ID_PORTFOLIO_REMOVE_SECURITY);
    ASSERT_EQ(seams.MessageTexts().size(), 1);
    EXPECT_EQ(
        seams.MessageTexts()[0],
        "You are about to remove ACME from this portfolio's indexes; its files stay, and barvane-cli undo "
        "lists it again\nAre you sure?");
    EXPECT_EQ(Symbols(A()), (std::vector<std::string>{"ACME", "ZED"}));
    seams.Clear();
    Trigger(shell::ID_PORTFOLIO_REMOVE_SECURITY);
    EXPECT_EQ(seams.MessageTexts().size(), 1);
    EXPECT_EQ(Symbols(A()), std::vector<std::string>{"ZED"});
    // Removal changes the index but not the bars: F1.DAT is still there, with an F1.RMV beside it.
    EXPECT_TRUE(std::filesystem::exists(A() / "F1.DAT"));
    EXPECT_TRUE(std::filesystem::exists(A() / "F1.RMV"));
    EXPECT_EQ(view->State().SymbolCount, 1);
    // ZED moves up from row 2 to row 1, which shows that the grid was filled again from the
    // shortened index.
    EXPECT_EQ(view->SymbolsGrid()->CellText(1, 0), "ZED");
}

TEST_F(UpkeepCommandTest, ConvertMakesMonthlyBarsBesideAndShowsThem) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_CONVERT));
    {
        WhenModalOpens<shell::CConvertDlg> open([&](shell::CConvertDlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            // A daily security: no days or minutes offered.
            EXPECT_EQ(dialog->Periods()->count(), 4);
            // The period is found by its text, so the test doesn't depend on the order of the
            // list.
            dialog->Periods()->setCurrentIndex(dialog->Periods()->findText("Monthly"));
            QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
        });
        Trigger(shell::ID_QUOTES_CONVERT);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    // The monthly bars become a security of their own, named with the suffix -M and listed last;
    // ACME keeps its place.
    EXPECT_EQ(Symbols(A()), (std::vector<std::string>{"ACME", "ZED", "ACME-M"}));
    // 40 days from 2 January 2024: January and February.
    EXPECT_EQ(view->State().CurrentSymbolRow, 3);
    // The view has gone to the new security in row 3, so the count is its 2 monthly bars and no
    // longer ACME's 40.
    EXPECT_EQ(view->State().QuoteCount, 2);
}

TEST_F(UpkeepCommandTest, HistoryListsTheChangesAndUndoIsNamedForEach) {
    // Two changes made as the desktop makes them, each with its words.
    fixtures::WritePortfolio(A(), TwoSecurities("ACME", "ZED"));
    // The edits are made before the program starts, so the menu and the list must find a history
    // that this run of the program did not make.
    for (const int shares : {2, 3}) {
        // The label lasts for one turn of the loop, so each rewrite is recorded under its own
        // words.
        const editing::ScopedChangeLabel label(
            {"split", "Split " + std::to_string(shares) + " for 1 on 01/10/24"});
        const editing::EditRequest split =
            editing::MakeSplitRequest(qfile::MakeDayNumber(2024, 1, 10), shares, 1);
        ASSERT_EQ(editing::RewriteSeriesDetailed(split, A().string() + "/", "ACME", 40).Result,
                  editing::RewriteResult::Done);
    }
    // Writing A again would replace the edited files, so this start leaves it alone.
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    EXPECT_EQ(frame->CommandAction(shell::ID_QUOTES_UNDO)->text(), "&Undo Split 3 for 1 on 01/10/24");
    {
        WhenModalOpens<shell::CHistoryDlg> open([&](shell::CHistoryDlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            // The newest change comes first: the 3 for 1 split made last is item 0, the 2 for 1
            // split item 1.
            ASSERT_EQ(dialog->List()->topLevelItemCount(), 2);
            EXPECT_EQ(dialog->List()->topLevelItem(0)->text(2), "Split 3 for 1 on 01/10/24");
            EXPECT_EQ(dialog->List()->topLevelItem(1)->text(2), "Split 2 for 1 on 01/10/24");
            EXPECT_EQ(dialog->List()->topLevelItem(1)->text(3), "40");
            // When, in View > Date Format's layout: made just now (today, or yesterday past midnight).
            const auto shown = [](const QDate& day) {
                // The space at the end makes the match cover the whole date up to the gap before
                // the time.
                return shell::FormatShownDate(qfile::MakeDayNumber(day.year(), day.month(), day.day())) + " ";
            };
            const QString when = dialog->List()->topLevelItem(0)->text(1);
            const QDate today = QDate::currentDate();
            EXPECT_TRUE(when.startsWith(shown(today)) || when.startsWith(shown(today.addDays(-1))))
                << when.toStdString();
            // Eight characters of date such as 01/10/24, one space and eight more for the time: 17
            // in all.
            EXPECT_EQ(when.size(), 8 + 1 + 8) << when.toStdString();
        });
        Trigger(shell::ID_QUOTES_HISTORY);
        ASSERT_TRUE(open.Ran());
    }
    // Undo twice goes down the history, each time named for the change it takes back.
    Trigger(shell::ID_QUOTES_UNDO);
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    // The 3 for 1 split is taken back, so the name moves on to the older change.
    EXPECT_EQ(frame->CommandAction(shell::ID_QUOTES_UNDO)->text(), "&Undo Split 2 for 1 on 01/10/24");
    Trigger(shell::ID_QUOTES_UNDO);
    EXPECT_FALSE(Enabled(shell::ID_QUOTES_UNDO));
    // No copy of the unedited file was kept, so the same portfolio is written again elsewhere to
    // give the bytes expected after both undos.
    fixtures::TempDir fresh;
    fixtures::WritePortfolio(fresh.Path(), TwoSecurities("ACME", "ZED"));
    EXPECT_EQ(fixtures::ReadFileBytes(A() / "F1.DAT"), fixtures::ReadFileBytes(fresh / "F1.DAT"));
}

// Two kinds of change are mixed: a split that leaves F1.BAK behind and a later update that does
// not. Undo must still go back newest first.
TEST_F(UpkeepCommandTest, AnUpdateThatAddedBarsInPlaceIsListedAndUndoneFirst) {
    fixtures::WritePortfolio(A(), TwoSecurities("ACME", "ZED"));
    const std::vector<std::uint8_t> original = fixtures::ReadFileBytes(A() / "F1.DAT");
    {
        // The block ends the split's label before the update runs, which is given words of its
        // own.
        const editing::ScopedChangeLabel label({"split", "Split 2 for 1 on 01/10/24"});
        const editing::EditRequest split = editing::MakeSplitRequest(qfile::MakeDayNumber(2024, 1, 10), 2, 1);
        ASSERT_EQ(editing::RewriteSeriesDetailed(split, A().string() + "/", "ACME", 40).Result,
                  editing::RewriteResult::Done);
    }
    // The state between the two changes, which the first Undo has to bring back.
    const std::vector<std::uint8_t> split = fixtures::ReadFileBytes(A() / "F1.DAT");
    // Written in place: no F1.BAK of its own, the state before recorded.
    ASSERT_TRUE(editing_test::UpdateDays(A().string() + "/", {"ACME,20240301,30,31,29,30.5,1000"},
                                         "Update from day.csv"));
    // F1.BAK still holds the bytes from before the split. Undoing from it straight away would skip
    // the update and take back both changes at once.
    ASSERT_EQ(fixtures::ReadFileBytes(A() / "F1.BAK"), original);
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    EXPECT_EQ(frame->CommandAction(shell::ID_QUOTES_UNDO)->text(), "&Undo Update from day.csv");
    {
        WhenModalOpens<shell::CHistoryDlg> open([&](shell::CHistoryDlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->List()->topLevelItemCount(), 2);
            EXPECT_EQ(dialog->List()->topLevelItem(0)->text(2), "Update from day.csv");
            // The count is that of the state before the change: 40 bars, not the 41 there are once
            // the bar of 1 March is added.
            EXPECT_EQ(dialog->List()->topLevelItem(0)->text(3), "40");
            EXPECT_EQ(dialog->List()->topLevelItem(1)->text(2), "Split 2 for 1 on 01/10/24");
        });
        Trigger(shell::ID_QUOTES_HISTORY);
        ASSERT_TRUE(open.Ran());
    }
    Trigger(shell::ID_QUOTES_UNDO);
    // Undo may ask its question here, so just the messages that report a failure are looked for.
    EXPECT_TRUE(seams.MessageTexts().filter("Failed").isEmpty())
        << seams.MessageTexts().join("|").toStdString();
    // One step back gives the split data, not the original, so the update alone was undone.
    EXPECT_EQ(fixtures::ReadFileBytes(A() / "F1.DAT"), split);
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    EXPECT_EQ(frame->CommandAction(shell::ID_QUOTES_UNDO)->text(), "&Undo Split 2 for 1 on 01/10/24");
    Trigger(shell::ID_QUOTES_UNDO);
    EXPECT_EQ(fixtures::ReadFileBytes(A() / "F1.DAT"), original);
}

TEST_F(UpkeepCommandTest, ASymbolsRowDroppedOnAPortfolioIsCopiedAndWithShiftMoved) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QListWidget* list = view->PortfolioList();
    // B's row is found by its folder, as its place in the list isn't assumed. The -1 remains if B
    // is not listed, and the assertion below stops the test.
    int targetRow = -1;
    for (int row = 0; row < list->count(); ++row) {
        const auto* item = static_cast<const shell::PortfolioListItem*>(list->item(row));
        if (std::filesystem::path(item->Directory()) == B()) targetRow = row;
    }
    ASSERT_GE(targetRow, 0);
    // The point is in viewport coordinates, which suits the events since they are sent to the
    // viewport.
    const QPoint at = list->visualItemRect(list->item(targetRow)).center();
    // A drag's enter and drop, as the drag from the symbols grid brings them.
    const auto drop = [&](const std::string& key, Qt::KeyboardModifiers modifiers) {
        QMimeData data;
        // The dragged data is the source folder with its slash, a line break, then the symbol: A's
        // path, and ACME on the second line.
        data.setData(shell::SecurityMimeType, QByteArray::fromStdString(A().string() + "/\n" + key));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(list->viewport(), &event);
        // True when both events were accepted and the drop settled on the right action: Move with
        // Shift held, Copy without. Both actions are offered each time, so the choice is the
        // list's own.
        return enter.isAccepted() && event.isAccepted() &&
               event.dropAction() == (modifiers & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
    };
    EXPECT_TRUE(drop("ACME", Qt::NoModifier));
    EXPECT_EQ(Symbols(B()), (std::vector<std::string>{"BETA", "GAMMA", "ACME"}));
    EXPECT_EQ(Symbols(A()), (std::vector<std::string>{"ACME", "ZED"}));
    // With Shift, a move: ZED selected and dropped.
    view->SymbolsGrid()->SetRow(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(drop("ZED", Qt::ShiftModifier));
    EXPECT_EQ(Symbols(A()), std::vector<std::string>{"ACME"});
    EXPECT_EQ(Symbols(B()), (std::vector<std::string>{"BETA", "GAMMA", "ACME", "ZED"}));
    // Nothing was cleared between the drops, so this covers the copy and the move together.
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
}

}  // namespace
}  // namespace ui_test
