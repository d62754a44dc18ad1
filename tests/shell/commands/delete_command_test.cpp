/*
 * Runs the delete command on a small data file and checks what is left on disk, in the log and in
 * the grid. A test opens a portfolio, usually picks a grid row, and registers a callback that
 * works the dialog; that must happen before the command runs, because the command returns after
 * the dialog has closed. Grid rows run from newest to oldest and the file from oldest to newest,
 * so row r of n bars is bars[n - r]. One test runs the split command too, since both take their
 * date from the selected row.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "shell/command_ids.h"
#include "shell/commands/on_quotes_delete.h"
#include "shell/commands/on_quotes_split.h"
#include "shell/dialogs/delete_dialog.h"
#include "tests/shell/commands/quotes_view_fixture.h"

namespace shell_command_test {
namespace {

using shell::CDeleteDlg;

class DeleteCommand : public CommandTest {};

// Picks one end of the date range in the first MASTER entry; at(0) throws if the file has no
// entry, which fails the test.
float MasterDate(const std::filesystem::path& dir, bool first) {
    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    return first ? master.Entries.at(0).FirstDate : master.Entries.at(0).LastDate;
}

TEST_F(DeleteCommand, AnsweredNoTheDialogStaysOpenAndCancelChangesNothing) {
    Open(AcmePortfolio(Bars(5)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    SelectRow(2);
    // Queued before the command runs, as the question comes up during the click on IDOK. The tests
    // below that queue no answer see the delete go ahead.
    m_seams.QueueAnswer(shell::IDNO);
    WhenOpen<shell::CDeleteDlg> open([&](CDeleteDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Delete Data");
        EXPECT_EQ(d.objectName(), "108");
        EXPECT_EQ(d.findChild<QGroupBox*>()->title(), "Selected Date to Delete:");
        EXPECT_EQ(Control<QLabel>(d, "1022")->text(), "01/06/95");
        Click(d, "IDOK");
        // After a No the same dialog is still up, so it takes a further click to end it and let
        // the command return.
        EXPECT_TRUE(d.isVisible());
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesDelete(View());
    ASSERT_TRUE(open.Ran());
    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    EXPECT_EQ(m_seams.MessageBoxes()[0].Text,
              "You are about to delete the data for date\n01/06/95\nAre you sure?");
    EXPECT_EQ(m_seams.MessageBoxes()[0].Type & shell::MB_BUTTON_MASK, shell::MB_YESNO);
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_FALSE(Exists("F1.BAK"));
    // The one fill comes from opening the portfolio: without a delete there is no reload.
    EXPECT_EQ(View().Fills(), 1);
    EXPECT_EQ(View().EventsWhileIdle(), 0);
    EXPECT_FALSE(View().Busy());
}

TEST_F(DeleteCommand, DeleteAndSplitTakeTheRowsDateAndLeaveTheCurrentCellOnIt) {
    const struct {
        const char* Name;
        void (*Run)(shell::QuotesContext&);
        const char* DateId;
    } commands[] = {{"delete", shell::OnQuotesDelete, "1022"}, {"split", shell::OnQuotesSplit, "1018"}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Name);
        Open(AcmePortfolio(Bars(5)));
        const std::vector<std::uint8_t> before = Bytes("F1.DAT");
        SelectRow(3);
        shell::CGridControl& grid = View().QuotesGrid();
        grid.SetCurrentCell(3, 4);  // a click on another cell of the row
        QString shownDate;
        WhenOpen<QDialog> open([&](QDialog& d) {
            // The lookup with the wrong widget type is expected to give null, so one callback
            // serves both dialogs, and "missing" fails the date comparison if neither type fits.
            auto* label = Control<QLabel>(d, c.DateId);
            auto* field = Control<QLineEdit>(d, c.DateId);
            shownDate = label ? label->text() : field ? field->text() : QString("missing");
            Click(d, "IDCANCEL");
        });
        c.Run(View());
        ASSERT_TRUE(open.Ran());
        EXPECT_EQ(shownDate, "01/05/95");
        EXPECT_EQ(grid.Row(), 3);
        EXPECT_EQ(grid.Col(), 0);
        EXPECT_EQ(Bytes("F1.DAT"), before);
        EXPECT_FALSE(View().Busy());
    }
}

TEST_F(DeleteCommand, AnsweredYesTheDayGoesAndTheGridShowsTheNextOlderBar) {
    Open(AcmePortfolio(Bars(5)));
    const std::vector<std::vector<float>> before = Records();
    SelectRow(2);  // 01/06/95, the fourth bar
    WhenOpen<shell::CDeleteDlg> open([&](CDeleteDlg& d) { Click(d, "IDOK"); });
    shell::OnQuotesDelete(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_EQ(m_seams.MessageTexts().size(), 1);
    const std::vector<std::vector<float>> after = Records();
    // Row 2 of five is bars[3], so before[3] is the record that is gone, and the older before[2]
    // moves up into row 2.
    EXPECT_EQ(after, (std::vector<std::vector<float>>{before[0], before[1], before[2], before[4]}));
    // LastRecord counts the header record as well: 4 bars + 1 = 5.
    EXPECT_EQ(fixtures::DecodeDataFile(Bytes("F1.DAT"), 28, 7).LastRecord, 5);
    EXPECT_EQ(Logged("Delete/Date"), "01/06/95");
    EXPECT_EQ(View().QuoteCount(), 4);
    EXPECT_EQ(View().CurrentQuoteRow(), 2);
    EXPECT_EQ(View().QuotesGrid().CellText(2, 0), "01/05/95");
}

TEST_F(DeleteCommand, DeletesOfTheFirstAndLastBarFrom2000OnFollowTheMasterDates) {
    struct Case {
        const char* Name;
        int Row;
        bool First;
        // Dates are stored as (year - 1900) * 10000 + month * 100 + day, so 1240101 is 01/01/24. A
        // float holds numbers of this size exactly.
        std::int32_t NewDate;
        // Deleting row 4 of four leaves three rows, so the view falls back to row 3. When row 1
        // goes, the next older bar takes its place in row 1.
        int RowAfter;
    };
    for (const Case& c :
         {Case{"the newest bar", 1, false, 1240101, 1}, Case{"the oldest bar", 4, true, 1231231, 3}}) {
        SCOPED_TRACE(c.Name);
        Open(AcmePortfolio(Bars(4, 1231230)));  // 12/30/23 to 01/02/24
        SelectRow(c.Row);
        WhenOpen<shell::CDeleteDlg> open([&](CDeleteDlg& d) { Click(d, "IDOK"); });
        shell::OnQuotesDelete(View());
        ASSERT_TRUE(open.Ran());
        EXPECT_EQ(m_seams.MessageTexts().size(), 1) << m_seams.MessageTexts().join("|").toStdString();
        EXPECT_EQ(Records().size(), 3U);
        EXPECT_EQ(MasterDate(Dir(), c.First), static_cast<float>(c.NewDate));
        EXPECT_EQ(View().CurrentQuoteRow(), c.RowAfter);
    }
}

TEST_F(DeleteCommand, InAFileWithTimesTheBarShownGoesWithItsTimeInTheQuestion) {
    // Four bars a day, at 09:00, 11:00, 13:00 and 15:00, on 2, 3 and 4 January 2003.
    Open(AcmePortfolio(fixtures::MakeIntradayBars(12, 2003, 1, 2, 7200), fixtures::StandardFields(7, true)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    SelectRow(6);  // 01/03/03 at 13:00, bars[6]
    WhenOpen<shell::CDeleteDlg> open([&](CDeleteDlg& d) {
        EXPECT_EQ(Control<QLabel>(d, "1022")->text(), "01/03/03 13:00:00");
        Click(d, "IDOK");
    });
    shell::OnQuotesDelete(View());
    ASSERT_TRUE(open.Ran());
    ASSERT_EQ(m_seams.MessageTexts().size(), 1);
    EXPECT_EQ(m_seams.MessageTexts()[0],
              "You are about to delete the data for date\n01/03/03 13:00:00\nAre you sure?");
    // That one record of 32 bytes is gone, the header counts one bar less, the rest is as it was.
    const std::vector<std::uint8_t> after = Bytes("F1.DAT");
    ASSERT_EQ(after.size(), before.size() - 32);
    std::vector<std::uint8_t> expected = before;
    // The header fills the first 32 bytes, so bars[6] starts at 32 * 7 = 224 and ends before 256.
    expected.erase(expected.begin() + 32 * 7, expected.begin() + 32 * 8);
    // The header's count includes itself, so 12 bars give 13, and 12 after the delete; one byte is
    // enough as nothing is borrowed from the next.
    expected[2] = static_cast<std::uint8_t>(expected[2] - 1);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(View().QuoteCount(), 11);
    EXPECT_EQ(Logged("Delete/Date"), "01/03/03 13:00:00");
}

TEST_F(DeleteCommand, ABarAtAnOddSecondGoesAloneAndTheOthersKeepTheirTimes) {
    Open(AcmePortfolio(OddSecondBars(), fixtures::StandardFields(7, true)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    SelectRow(3);  // 01/02/03 at 17:05:17, bars[2]; 17:05:16 shares its two-second step
    WhenOpen<shell::CDeleteDlg> open([&](CDeleteDlg& d) {
        EXPECT_EQ(Control<QLabel>(d, "1022")->text(), "01/02/03 17:05:17");
        Click(d, "IDOK");
    });
    shell::OnQuotesDelete(View());
    ASSERT_TRUE(open.Ran());
    std::vector<std::uint8_t> expected = before;
    expected.erase(expected.begin() + 32 * 3, expected.begin() + 32 * 4);
    expected[2] = static_cast<std::uint8_t>(expected[2] - 1);
    EXPECT_EQ(Bytes("F1.DAT"), expected);
    EXPECT_EQ(View().QuoteCount(), 4);
    // With bars[2] gone, row 3 of four is bars[1]. Its time shows that the neighbour in the same
    // two-second step was not the one removed.
    EXPECT_EQ(View().QuoteRowTime(3), 170516);
}

TEST_F(DeleteCommand, OnASeriesOfTwoBarsTheDeleteFailsAndRemovesNothing) {
    Open(AcmePortfolio(Bars(2)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    WhenOpen<shell::CDeleteDlg> open([&](CDeleteDlg& d) { Click(d, "IDOK"); });
    shell::OnQuotesDelete(View());
    ASSERT_TRUE(open.Ran());
    // The question asked on IDOK is recorded too, so the failure is looked for at the end of the
    // list.
    EXPECT_EQ(m_seams.MessageTexts().last(), "Delete Edit Failed");
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_EQ(View().Fills(), 1);
    EXPECT_EQ(View().QuoteCount(), 2);
    EXPECT_EQ(Logged("Delete/Date"), "");
}

}  // namespace
}  // namespace shell_command_test
