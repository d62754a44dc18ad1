/*
 * Runs the quote commands' functions directly on an opened portfolio and checks what undo does to
 * the files on disk and to the refilled grid. Each test opens ACME with a few bars and compares
 * the bytes of the data file before and after. Edits and deletes go through their modal dialogs,
 * so the action that fills in and confirms the dialog is set up before the command is called. Undo
 * takes back one change per call, newest first.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "shell/command_ids.h"
#include "shell/commands/on_quotes_delete.h"
#include "shell/commands/on_quotes_edit.h"
#include "shell/commands/on_quotes_undo.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/dialogs/edit_quote_dialog.h"
#include "tests/shell/commands/quotes_view_fixture.h"

namespace shell_command_test {
namespace {

class UndoCommand : public CommandTest {};

TEST_F(UndoCommand, UndoGoesBackOneChangeAtATimeAndNamesEach) {
    Open(AcmePortfolio(Bars(4)));
    const std::vector<std::uint8_t> original = Bytes("F1.DAT");
    EXPECT_FALSE(shell::QuotesUndoEnabled(View()));
    // Edits one row through the dialog and its OK button. The open object has to exist before
    // OnQuotesEdit, which returns only once the dialog has closed.
    const auto edit = [&](int row, const char* value) {
        SelectRow(row);
        WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
            TypeOver(Control<QLineEdit>(d, "1010"), value);
            Click(d, "IDOK");
        });
        shell::OnQuotesEdit(View());
        ASSERT_TRUE(open.Ran());
    };
    edit(2, "99.5");
    // The state between the two edits, which the first undo has to bring back. The ASSERT_NE
    // checks prove that both edits changed the file, as otherwise the comparisons below would show
    // nothing.
    const std::vector<std::uint8_t> edited = Bytes("F1.DAT");
    ASSERT_NE(edited, original);
    edit(3, "77.5");
    ASSERT_NE(Bytes("F1.DAT"), edited);
    EXPECT_TRUE(shell::QuotesUndoEnabled(View()));
    // Rows run newest first: with four bars row 1 is 01/06/95, so row 3, edited last, is 01/04/95.
    EXPECT_EQ(shell::QuotesUndoText(View()), "&Undo Edit of 01/04/95");

    // Answered No: nothing happens.
    m_seams.Clear();
    m_seams.QueueAnswer(shell::IDNO);
    SelectRow(2);
    const std::vector<std::uint8_t> twice = Bytes("F1.DAT");
    shell::OnQuotesUndo(View());
    ASSERT_EQ(m_seams.MessageBoxes().size(), 1);
    EXPECT_EQ(m_seams.MessageBoxes()[0].Text,
              "You are about to restore the data of ACME as it was before Edit of 01/04/95\nAre you sure?");
    // The mask keeps only the button bits, so other flags in Type do not matter here.
    EXPECT_EQ(m_seams.MessageBoxes()[0].Type & shell::MB_BUTTON_MASK, shell::MB_YESNO);
    EXPECT_EQ(Bytes("F1.DAT"), twice);

    // Counted after the refused undo, so that exactly one more fill belongs to the undo that goes
    // through.
    const int fills = View().Fills();
    shell::OnQuotesUndo(View());
    EXPECT_EQ(Bytes("F1.DAT"), edited);
    EXPECT_EQ(View().Fills(), fills + 1);
    EXPECT_EQ(View().QuotesGrid().CellText(2, 4), "99.5000");
    EXPECT_EQ(View().CurrentQuoteRow(), 2);
    // Again: one change further back, named for the first edit.
    EXPECT_EQ(shell::QuotesUndoText(View()), "&Undo Edit of 01/05/95");
    shell::OnQuotesUndo(View());
    EXPECT_EQ(Bytes("F1.DAT"), original);
    EXPECT_EQ(View().QuotesGrid().CellText(2, 4), "44.5000");
    // Nothing further back: the item goes grey.
    EXPECT_FALSE(shell::QuotesUndoEnabled(View()));
    EXPECT_EQ(shell::QuotesUndoText(View()), "&Undo Last Change");
    EXPECT_EQ(m_seams.MessageTexts().filter("Failed").size(), 0);
    EXPECT_EQ(View().EventsWhileIdle(), 0);
    EXPECT_FALSE(View().Busy());
}

TEST_F(UndoCommand, UndoOfADeleteBringsTheBarAndTheMasterDateBack) {
    Open(AcmePortfolio(Bars(4)));
    // The delete also changes MASTER, so undo has to restore two files that must agree on the last
    // date.
    const std::vector<std::uint8_t> master = Bytes("MASTER");
    WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
    shell::OnQuotesDelete(View());
    ASSERT_TRUE(open.Ran());
    ASSERT_EQ(View().QuoteCount(), 3);
    ASSERT_NE(Bytes("MASTER"), master);

    shell::OnQuotesUndo(View());
    EXPECT_EQ(View().QuoteCount(), 4);
    EXPECT_EQ(View().QuotesGrid().CellText(1, 0), "01/06/95");
    const fixtures::DecodedMaster restored = fixtures::DecodeMaster(Bytes("MASTER"));
    // On-file dates are (year - 1900) * 10000 + month * 100 + day, so 6 January 1995 is 950106.
    EXPECT_EQ(restored.Entries.at(0).LastDate, 950106.0F);
    EXPECT_EQ(restored.Entries.at(0).Bytes, fixtures::DecodeMaster(master).Entries.at(0).Bytes);
}

TEST_F(UndoCommand, AfterARefusedCommandUndoStillRestoresTheStateBeforeTheLastChange) {
    Open(AcmePortfolio(Bars(2)));
    const std::vector<std::uint8_t> original = Bytes("F1.DAT");
    {
        WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
            TypeOver(Control<QLineEdit>(d, "1010"), "12.5");
            Click(d, "IDOK");
        });
        shell::OnQuotesEdit(View());
        ASSERT_TRUE(open.Ran());
    }
    const std::vector<std::uint8_t> edited = Bytes("F1.DAT");
    {
        // Two bars: the delete is refused.
        WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
        shell::OnQuotesDelete(View());
        ASSERT_TRUE(open.Ran());
        ASSERT_EQ(m_seams.MessageTexts().last(), "Delete Edit Failed");
    }
    EXPECT_EQ(Bytes("F1.DAT"), edited);
    // The refused delete must not replace the backup: F1.BAK still holds the bars from before the
    // edit, which is what the undo below restores.
    EXPECT_EQ(Bytes("F1.BAK"), original);
    EXPECT_FALSE(Exists("F1.TMB"));
    shell::OnQuotesUndo(View());
    EXPECT_EQ(Bytes("F1.DAT"), original);
}

TEST_F(UndoCommand, WithoutABackupOrAKeyTheUndoFailsAndChangesNothing) {
    Open(AcmePortfolio(Bars(4)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    // Nothing has been changed since Open, so there is no earlier state to go back to. The one
    // fill is the one from opening.
    shell::OnQuotesUndo(View());
    EXPECT_EQ(m_seams.MessageTexts().last(), "Undo Last Change Failed");
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_EQ(View().Fills(), 1);

    Reopen(std::nullopt);
    EXPECT_FALSE(shell::QuotesUndoEnabled(View()));
    shell::OnQuotesUndo(View());
    // Comparing the whole list shows that the failure is the only message recorded.
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Undo Last Change Failed"});
}

}  // namespace
}  // namespace shell_command_test
