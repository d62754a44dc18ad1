// The quote commands as the program runs them: started on a folder used as the only volume, the
// commands reached through the menu's actions, on the row the user clicked in the browser.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/chart_pane.h"
#include "shell/command_ids.h"
#include "shell/commands/quote_commands.h"
#include "shell/dialogs/date_edit.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/dialogs/edit_quote_dialog.h"
#include "shell/dialogs/split_dialog.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/row_on_screen.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/quotes_view_fixture.h"
#include "tests/shell/commands/started_program.h"
#include "tests/shell/commands/ui_fixtures.h"
#include "tests/support/widget_wait.h"

namespace shell_command_test {
namespace {

// Starts the program on a portfolio written for the test, clicks a row, runs a command from the
// menu or the keyboard, and compares the files, the grids and the recorded messages with what the
// command should leave. Dialog handlers are set up before the command, because a modal dialog
// blocks it. The quotes grid has its header in row 0 and the newest bar in row 1 while the file
// runs oldest first, so row r of n bars is record n - r. Securities made here keep the fixture's
// default format and fields unless a test sets them.
fixtures::Security MakeSecurity(std::uint8_t fileNumber, const char* symbol, const char* name,
                                std::vector<fixtures::Bar> bars) {
    fixtures::Security security;
    security.FileNumber = fileNumber;
    security.Symbol = symbol;
    security.IssueName = name;
    security.Bars = std::move(bars);
    return security;
}

// The quote commands are the one set installed; starting, clicking and the recorded messages come
// from the base class.
class ViewCommands : public StartedProgram {
  protected:
    ViewCommands() : StartedProgram({shell::InstallQuoteCommands}) {}
};

// Takes one change there and back: the split must reach file and grid, and its Undo must return
// the very bytes and leave nothing more to undo.
TEST_F(ViewCommands, ASplitOnTheClickedRowThenUndoWhichThenHasNothingFurtherBack) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", Bars(6, 1231228)));  // 12/28/23 to 01/02/24
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    const std::vector<std::uint8_t> original = fixtures::ReadFileBytes(Dir() / "F1.DAT");
    // A loaded security is enough for these four to be enabled, before any row has been clicked.
    for (int id :
         {shell::ID_QUOTES_EDIT, shell::ID_QUOTES_SPLIT, shell::ID_QUOTES_ADJUST, shell::ID_QUOTES_DELETE})
        EXPECT_TRUE(Enabled(id)) << id;
    // No change has been made yet, so there is no earlier state to go back to.
    EXPECT_FALSE(Enabled(shell::ID_QUOTES_UNDO));

    ClickCell(Quotes(), 2, 3);  // 01/01/24
    ASSERT_EQ(m_view->State().CurrentQuoteRow, 2);
    {
        WhenOpen<shell::CSplitDlg> open([&](shell::CSplitDlg& d) {
            // The dialog opens with the date of the clicked row, so the split date doesn't have to
            // be typed.
            EXPECT_EQ(Control<QLineEdit>(d, "1018")->text(), "01/01/24");
            TypeOver(Control<QLineEdit>(d, "1015"), "2");
            Click(d, "IDOK");
        });
        Trigger(shell::ID_QUOTES_SPLIT);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    // The bars of 2023 halved, those of 2024 as they were; the grid shows it on the same row.
    const std::vector<std::vector<float>> records = DataRecords(Dir() / "F1.DAT");
    // The same arguments give the same bars as were written, so they serve as the values from
    // before the split.
    const std::vector<fixtures::Bar> bars = Bars(6, 1231228);
    ASSERT_EQ(records.size(), bars.size());
    // Dates are held as years since 1900, month and day, so 1240101 is 1 January 2024. The bar of
    // the split date is not scaled: bars[0] to bars[3], 12/28 to 12/31, are halved, bars[4] and
    // bars[5] are not. Halving these floats is exact, so they can be compared for equality.
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i][4], bars[i].Date < 1240101 ? bars[i].Close / 2 : bars[i].Close) << i;
    EXPECT_EQ(m_view->State().CurrentQuoteRow, 2);
    EXPECT_EQ(Quotes().Row(), 2);
    EXPECT_EQ(Quotes().SelStartRow(), 2);
    // Row 3 of 6 is bars[3], the last bar before the split date, so its close in column 4 must
    // show the halved value.
    EXPECT_EQ(Quotes().CellText(3, 4), QString::asprintf("%.4f", static_cast<double>(bars[3].Close / 2)));
    EXPECT_FALSE(m_view->State().Busy);
    EXPECT_TRUE(Enabled(shell::ID_QUOTES_UNDO));

    Trigger(shell::ID_QUOTES_UNDO);
    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    // The type holds more than the buttons, so the mask picks those out before the comparison.
    EXPECT_EQ(m_seams.MessageBoxes()[0].Type & shell::MB_BUTTON_MASK, shell::MB_YESNO);
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F1.DAT"), original);
    EXPECT_EQ(Quotes().CellText(3, 4), QString::asprintf("%.4f", static_cast<double>(bars[3].Close)));
    // The split was the only change: there is nothing further back.
    EXPECT_FALSE(Enabled(shell::ID_QUOTES_UNDO));
    // With no change left to name, the menu falls back to its general text.
    EXPECT_EQ(m_frame->CommandAction(shell::ID_QUOTES_UNDO)->text(), "&Undo Last Change");
}

// Two securities with nearly the same symbol and different bar counts, so that a change reaching
// the wrong one shows up.
TEST_F(ViewCommands, CommandsChangeTheClickedRowsOwnSecurity) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "BRK A", "BERKSHIRE A", Bars(4)));
    portfolio.Add(MakeSecurity(2, "BRK B", "BERKSHIRE B", Bars(5)));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    const std::vector<std::uint8_t> first = fixtures::ReadFileBytes(Dir() / "F1.DAT");
    ClickCell(*m_view->SymbolsGrid(), 2, 0);
    // Five bars, not four: the click has brought the second security on display.
    ASSERT_EQ(m_view->State().QuoteCount, 5);

    // Row 3 of 5 is record 2, the one checked in F2.DAT below.
    ClickCell(Quotes(), 3, 0);
    WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
        TypeOver(Control<QLineEdit>(d, "1010"), "11.25");
        Click(d, "IDOK");
    });
    Trigger(shell::ID_QUOTES_EDIT);
    ASSERT_TRUE(open.Ran());
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F1.DAT"), first);
    // A change to the first security would have left a backup, so its absence shows that the file
    // wasn't touched at all.
    EXPECT_FALSE(std::filesystem::exists(Dir() / "F1.BAK"));
    EXPECT_EQ(DataRecords(Dir() / "F2.DAT")[2][4], 11.25F);
    EXPECT_EQ(Quotes().CellText(3, 4), "11.2500");
    // The second security is still the current one; the reload after the edit did not send the
    // view back to the first row.
    EXPECT_EQ(m_view->State().CurrentSymbolRow, 2);
}

// The deleted bar is that of 29 February, so the leap day has to come through the grid, the
// question and the file correctly.
TEST_F(ViewCommands, ADeleteOfA2024BarThroughTheView) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", Bars(5, 1240227)));  // 02/27/24 to 03/02/24
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    ClickCell(Quotes(), 3, 0);  // 02/29/24
    WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
    Trigger(shell::ID_QUOTES_DELETE);
    ASSERT_TRUE(open.Ran());
    ASSERT_EQ(m_seams.MessageTexts().size(), 1);
    EXPECT_EQ(m_seams.MessageTexts()[0],
              "You are about to delete the data for date\n02/29/24\nAre you sure?");
    std::vector<float> dates;
    for (const std::vector<float>& record : DataRecords(Dir() / "F1.DAT")) dates.push_back(record[0]);
    // Dates are stored as floats, which hold whole numbers of this size exactly, so the list can
    // be compared directly.
    EXPECT_EQ(dates, (std::vector<float>{1240227, 1240228, 1240301, 1240302}));
    EXPECT_EQ(m_view->State().QuoteCount, 4);
    // The selection passes to the next older bar, 02/28/24, now that the clicked one is gone.
    EXPECT_EQ(Quotes().CellText(m_view->State().CurrentQuoteRow, 0), "02/28/24");
}

TEST_F(ViewCommands, AnEditOfOneIntradayBarThroughTheView) {
    // Four bars a day, at 09:00, 11:00, 13:00 and 15:00, on 2, 3 and 4 January 2003.
    fixtures::Security tick =
        MakeSecurity(1, "TICK", "TICK", fixtures::MakeIntradayBars(12, 2003, 1, 2, 7200));
    // Intraday data has to be set up by hand: the format letter, and fields that include a time,
    // which makes eight values to a record.
    tick.DataFormat = 'I';
    tick.Fields = fixtures::StandardFields(7, true);
    fixtures::Portfolio portfolio;
    portfolio.Add(tick);
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    const std::vector<std::vector<float>> before = DataRecords(Dir() / "F1.DAT", 8);
    const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(Dir() / "F1.DAT");
    ClickCell(Quotes(), 7, 0);  // 01/03/03 at 11:00, bars[5]
    WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
        // Control 1007 is the open, the value checked as the third field of the record below.
        TypeOver(Control<QLineEdit>(d, "1007"), "61.5");
        Click(d, "IDOK");
    });
    Trigger(shell::ID_QUOTES_EDIT);
    ASSERT_TRUE(open.Ran());
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    const std::vector<std::uint8_t> now = fixtures::ReadFileBytes(Dir() / "F1.DAT");
    ASSERT_EQ(now.size(), bytes.size());
    // Eight fields of 4 bytes make a 32-byte record, and the header takes up one record's space.
    // So bars[5] starts at 32 * 6 = 192 and its open at 200: bytes 200 to 203 may change.
    const std::size_t openField = 32 * 6 + 4 * 2;  // the header, then bars[5]'s OPEN, its third field
    // Bars of one day share their date, so a match on the date alone could change the wrong one.
    // Comparing the other bytes shows that neither a neighbour nor the header was altered.
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < openField || i >= openField + 4) {
            ASSERT_EQ(now[i], bytes[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(DataRecords(Dir() / "F1.DAT", 8)[5][2], 61.5F);
    // The value was not there before, so finding it now proves that the edit wrote it.
    EXPECT_NE(before[5][2], 61.5F);
    EXPECT_EQ(m_view->State().CurrentQuoteRow, 7);
    // The grid's Time column tells the bars of a day apart.
    EXPECT_EQ(Quotes().CellText(0, 1), "Time");
    EXPECT_EQ(Quotes().CellText(7, 0), "01/03/03");
    EXPECT_EQ(Quotes().CellText(7, 1), "11:00");
    // Time stands in column 1, so the open is found in column 2.
    EXPECT_EQ(Quotes().CellText(7, 2), "61.5000");
}

// The portfolio of 300 securities (255 in MASTER and EMASTER, 45 in XMASTER): a delete of the oldest
// bar on row 300 shortens F300.MWD and moves XMASTER's first date, MASTER and EMASTER as they were;
// Undo puts both back.
// After each change the row the user worked on stands where it stood on screen, and the message pane
// says what was done.
TEST_F(ViewCommands, TheChangedRowStaysWhereItWasOnScreenAndThePaneSaysWhatWasDone) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", Bars(400)));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    // Row 300 of 400 is bars[100], which leaves 100 older bars. That is the number the split
    // reports as scaled.
    ClickCell(Quotes(), 300, 0);
    ASSERT_EQ(m_view->State().CurrentQuoteRow, 300);
    const int place = shell::RowOnScreen(Quotes(), 300);
    // The row must have others above it on screen and the list must be scrolled down. With the
    // list at its top the row could keep its place without the view doing anything for it.
    ASSERT_GT(place, 0);
    ASSERT_GT(Quotes().TopRow(), 1);
    const QString date = Quotes().CellText(300, 0);
    // The next older bar, which moves up into row 300 once the clicked one is deleted.
    const QString older = Quotes().CellText(301, 0);

    // The entries run in this order and each starts from the data the one before it left, so they
    // can't be reordered or run singly.
    const struct {
        const char* What;
        std::function<void()> Run;
        QString Done;
        QString RowDate;  // of the current row after the change
        int Row;          // the current row after the change
    } changes[] = {
        {"split",
         [&] {
             WhenOpen<shell::CSplitDlg> open([&](shell::CSplitDlg& d) {
                 TypeOver(Control<QLineEdit>(d, "1015"), "2");
                 Click(d, "IDOK");
             });
             Trigger(shell::ID_QUOTES_SPLIT);
             EXPECT_TRUE(open.Ran());
         },
         "Split 2 for 1 on " + date + ": 100 bars scaled. Undo restores them.", date, 300},
        {"edit",
         [&] {
             WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
                 TypeOver(Control<QLineEdit>(d, "1010"), "11.25");
                 Click(d, "IDOK");
             });
             Trigger(shell::ID_QUOTES_EDIT);
             EXPECT_TRUE(open.Ran());
         },
         "Changed the bar of " + date + ". Undo restores it.", date, 300},
        {"delete",
         [&] {
             WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
             Trigger(shell::ID_QUOTES_DELETE);
             EXPECT_TRUE(open.Ran());
         },
         // The next older bar takes the deleted one's row.
         "Deleted the bar of " + date + ". Undo restores it.", older, 300},
        {"undo",
         [&] {
             // The newest change is the delete, so that alone is taken back; the split and the
             // edit before it remain.
             m_seams.QueueAnswer(shell::IDYES);
             Trigger(shell::ID_QUOTES_UNDO);
         },
         // The bar back above it: the row shown stays on its place, one row further down the list.
         "Undid Delete of 04/13/95 on ACME: its data is as it was before.", older, 301},
    };
    for (const auto& change : changes) {
        // Names the change in a failure message, as all four share the checks below.
        SCOPED_TRACE(change.What);
        change.Run();
        // Events still waiting could scroll the grid, so they are handled before the place on
        // screen is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_view->State().CurrentQuoteRow, change.Row);
        EXPECT_EQ(Quotes().CellText(change.Row, 0), change.RowDate);
        // For the first three changes row 300 keeps its place. After the undo row 301 must stand
        // there, so the list has to have scrolled by one row.
        EXPECT_EQ(shell::RowOnScreen(Quotes(), change.Row), place);
        EXPECT_EQ(m_frame->Pane(0)->text(), change.Done);
    }
}

// The keys and mouse a user tries first on the quotes grid: Enter and a double-click edit the row,
// Delete deletes it, Ctrl+Z undoes the last change, + and - zoom the chart; each as its command does.
TEST_F(ViewCommands, KeysAndDoubleClickOnTheQuotesGridRunTheirCommands) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", Bars(200)));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    // Shortcuts and focus depend on an active window, so the test waits for it before sending
    // keys.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    ClickCell(Quotes(), 5, 0);
    Quotes().setFocus();
    const QString date = Quotes().CellText(5, 0);
    // Three ways to open the edit dialog on the same row. Each one is cancelled, so the next finds
    // the data and the row unchanged.
    const struct {
        const char* What;
        std::function<void()> Act;
    } edits[] = {
        {"Enter", [&] { QTest::keyClick(&Quotes(), Qt::Key_Return); }},
        {"keypad Enter", [&] { QTest::keyClick(&Quotes(), Qt::Key_Enter, Qt::KeypadModifier); }},
        {"double-click",
         [&] {
             // The model does not count the header, so its row 4 is row 5 of the grid, the row
             // clicked above.
             const QRect cell = Quotes().visualRect(Quotes().model()->index(4, 2));
             QTest::mouseClick(Quotes().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
             QTest::mouseDClick(Quotes().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
         }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.What);
        // Declared afresh on each turn: it stays empty if no dialog opens, and a date from the
        // turn before can't pass the check.
        QString shown;
        WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
            shown = Control<QLabel>(d, "1006")->text();
            Click(d, "IDCANCEL");
        });
        edit.Act();
        EXPECT_TRUE(open.Ran());
        EXPECT_EQ(shown, date);
    }
    {
        QString shown;
        WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) {
            shown = d.DateText;
            Click(d, "IDCANCEL");
        });
        QTest::keyClick(&Quotes(), Qt::Key_Delete);
        EXPECT_TRUE(open.Ran());
        // The delete dialog is about the current row as well, and cancelling it leaves all 200
        // bars for the steps that follow.
        EXPECT_EQ(shown, date);
    }
    // Ctrl+Z: nothing changed yet, so Undo is disabled and nothing asks; after a change it asks.
    m_seams.Clear();
    QTest::keyClick(&Quotes(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(m_seams.MessageBoxes().isEmpty());
    {
        WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
        QTest::keyClick(&Quotes(), Qt::Key_Delete);
        ASSERT_TRUE(open.Ran());
    }
    ASSERT_EQ(m_view->State().QuoteCount, 199);
    // Drops the question asked by the delete, so the count below is of Undo's alone.
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDYES);
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    // The offscreen platform gives the window back no activation when a dialog closes.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    // The grid needs the focus again too, so that the key is sent as a user working in it would
    // send it.
    Quotes().setFocus();
    QTest::keyClick(&Quotes(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    EXPECT_TRUE(m_seams.MessageBoxes()[0].Text.startsWith("You are about to restore the data of ACME"));
    EXPECT_EQ(m_view->State().QuoteCount, 200);

    // + and - zoom the chart while the grid keeps the focus.
    const double shown = m_view->ChartPane()->Viewport().Count();
    // Zooming in shows fewer bars, so the viewport's count goes down with + and up with -.
    QTest::keyClick(&Quotes(), Qt::Key_Plus);
    const double zoomedIn = m_view->ChartPane()->Viewport().Count();
    EXPECT_LT(zoomedIn, shown);
    QTest::keyClick(&Quotes(), Qt::Key_Minus);
    EXPECT_GT(m_view->ChartPane()->Viewport().Count(), zoomedIn);
    // The symbols grid passes the zoom keys on in the same way, though the chart belongs to
    // neither grid.
    QTest::keyClick(m_view->SymbolsGrid(), Qt::Key_Plus);
    EXPECT_LT(m_view->ChartPane()->Viewport().Count(), shown);
    // Zooming must not move the focus to the chart, or the next arrow key would no longer move
    // through a grid.
    EXPECT_TRUE(Quotes().hasFocus() || m_view->SymbolsGrid()->hasFocus());
}

TEST_F(ViewCommands, ADeleteOnRow300ChangesF300AndXmaster) {
    // 255 + 45 gives 300 securities with 6 bars each. Number 300 is among the last 45, so its
    // entry is in XMASTER.
    Start(fixtures::ModernPortfolio(255, 45, 6));
    const std::vector<std::uint8_t> data = fixtures::ReadFileBytes(Dir() / "F300.MWD");
    const std::vector<std::uint8_t> xmaster = fixtures::ReadFileBytes(Dir() / "XMASTER");
    const std::vector<std::uint8_t> master = fixtures::ReadFileBytes(Dir() / "MASTER");
    const std::vector<std::uint8_t> emaster = fixtures::ReadFileBytes(Dir() / "EMASTER");
    // Works out the bars of security 300 again: 300 % 12 is 0 and 300 % 28 is 20, so they start in
    // month 1 on day 21. That is the 01/21/05 named in the Undo question.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(6, 2005, 1 + 300 % 12, 1 + 300 % 28);

    ClickCell(*m_view->SymbolsGrid(), 300, 0);
    ASSERT_EQ(m_view->State().CurrentSymbolRow, 300);
    ASSERT_EQ(m_view->State().QuoteCount, 6);
    // Deleting the oldest bar changes the security's first date, so the index has to be rewritten
    // along with the data file.
    ClickCell(Quotes(), 6, 0);  // the oldest bar
    WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
    Trigger(shell::ID_QUOTES_DELETE);
    ASSERT_TRUE(open.Ran());
    ASSERT_EQ(m_seams.MessageTexts().size(), 1) << m_seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(m_seams.MessageTexts()[0],
              QString::fromStdString("You are about to delete the data for date\n" +
                                     ui_test::DateText(bars[0].Date) + "\nAre you sure?"));

    std::vector<float> dates;
    for (const std::vector<float>& record : DataRecords(Dir() / "F300.MWD")) dates.push_back(record[0]);
    ASSERT_EQ(dates.size(), 5U);
    EXPECT_EQ(dates.front(), static_cast<float>(bars[1].Date));
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F300.BAK"), data);
    const fixtures::DecodedXmaster after =
        fixtures::DecodeXmaster(fixtures::ReadFileBytes(Dir() / "XMASTER"));
    // The 45 entries of XMASTER start at number 256, so 300 is the last of them, at index 44.
    EXPECT_EQ(after.Records.at(44).FileNumber, 300);
    EXPECT_EQ(after.Records.at(44).FirstDate, fixtures::FullDate(bars[1].Date));
    // The index gets a backup of its own, holding its bytes from before the delete.
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "XMASTER.BAK"), xmaster);
    // Security 300 is not listed in MASTER or EMASTER, so a change to it must leave both as they
    // were.
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "MASTER"), master);
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "EMASTER"), emaster);
    EXPECT_EQ(m_view->State().CurrentSymbolRow, 300);
    EXPECT_EQ(m_view->State().QuoteCount, 5);

    m_seams.Clear();
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    Trigger(shell::ID_QUOTES_UNDO);
    ASSERT_EQ(m_seams.MessageTexts().size(), 1);
    // The question names the security and the change to be undone, with the date of the deleted
    // bar.
    EXPECT_EQ(m_seams.MessageTexts()[0],
              "You are about to restore the data of X300 as it was before Delete of 01/21/05\nAre you sure?");
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F300.MWD"), data);
    // Data and index must go back together. With the data alone restored, XMASTER would still give
    // the second bar's date as the first.
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "XMASTER"), xmaster);
    EXPECT_EQ(m_view->State().QuoteCount, 6);
}

}  // namespace
}  // namespace shell_command_test
