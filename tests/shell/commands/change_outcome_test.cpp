// How the desktop commands tell a change's outcome: the command's own failure text with the reason in
// words below it, "Nothing needed changing" when no file was written, and a warning when the change is
// made but not surely on the disk.

#include <gtest/gtest.h>

#include "editing/series/series_rewrite.h"
#include "editing/series/undo_change.h"
#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/on_quotes_undo.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/quotes_view_fixture.h"

namespace shell_command_test {
namespace {

// Proceeds is the expected return value. It is true for a change made, with or without a warning,
// and also when there was nothing to change; it is false only for the failures.
TEST(ChangeOutcome, EachOutcomeIsToldAsItEnded) {
    // Detail and Icon count only where Texts holds a message, so the silent first case leaves them
    // empty. In the last case the reason is empty too, and the detail has to come from the result
    // itself.
    const struct {
        const char* Name;
        editing::RewriteResult Result;
        const char* Reason;
        const char* Warning;
        bool Proceeds;
        QStringList Texts;
        const char* Detail;
        unsigned Icon;
    } cases[] = {
        {"done", editing::RewriteResult::Done, "", "", true, {}, "", 0},
        {"done, the last flush failed",
         editing::RewriteResult::Done,
         "",
         "the change is made, but cannot flush the directory /p/: Input/output error",
         true,
         {"The change is made, with a warning"},
         "the change is made, but cannot flush the directory /p/: Input/output error",
         shell::MB_ICONEXCLAMATION},
        {"nothing to change",
         editing::RewriteResult::NothingToChange,
         "",
         "",
         true,
         {"Nothing needed changing"},
         "Every bar already holds what was asked; no file was written and the backup is kept as it was.",
         shell::MB_ICONASTERISK},
        {"another change in progress",
         editing::RewriteResult::ChangeInProgress,
         "another change of F1.DAT is in progress (another Barvane window or command); try again when it has "
         "finished",
         "",
         false,
         {"Split Edit Failed"},
         "another change of F1.DAT is in progress (another Barvane window or command); try again when it has "
         "finished",
         0},
        {"a failure without words",
         editing::RewriteResult::WriteFailed,
         "",
         "",
         false,
         {"Split Edit Failed"},
         "the changed data cannot be written",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A recorder for each case keeps the boxes apart, so front() below is the box of this
        // outcome and not of an earlier one.
        shell::UiSeamRecorder seams;
        editing::RewriteOutcome outcome;
        outcome.Result = c.Result;
        outcome.Reason = c.Reason;
        outcome.Warning = c.Warning;
        // The failure title is passed in for every outcome, but it may appear only when the result
        // is a failure; the other outcomes bring titles of their own.
        EXPECT_EQ(shell::TellRewriteOutcome(outcome, "Split Edit Failed"), c.Proceeds);
        EXPECT_EQ(seams.MessageTexts(), c.Texts);
        // The silent case records no box, and front() on an empty list would be undefined.
        if (!c.Texts.isEmpty()) {
            EXPECT_EQ(seams.MessageBoxes().front().Detail, c.Detail);
            // The type also carries bits other than the icon, so the mask leaves the icon alone to
            // compare. A plain failure is expected to have none.
            EXPECT_EQ(seams.MessageBoxes().front().Type & shell::MB_ICON_MASK, c.Icon);
        }
    }
}

TEST(ChangeOutcome, AnUndoToldAsItEnded) {
    shell::UiSeamRecorder seams;
    editing::UndoOutcome outcome;
    outcome.Result = editing::UndoResult::NoBackup;
    outcome.Reason = "there is no F1.BAK in /p/: no change to undo";
    EXPECT_FALSE(shell::TellUndoOutcome(outcome, "Undo Last Change Failed"));
    // Asserted rather than expected, because the next line reads the first box and needs it to
    // exist.
    ASSERT_EQ(seams.MessageTexts(), QStringList{"Undo Last Change Failed"});
    EXPECT_EQ(seams.MessageBoxes().front().Detail, "there is no F1.BAK in /p/: no change to undo");

    // Without this the failure box would stay in front and the checks below would read it again.
    seams.Clear();
    // The reset also clears the reason and puts Result back to its default, which has to count as
    // an undo that succeeded for the next call to return true.
    outcome = {};
    outcome.Warning = "other backups left as they are: F1.BAK (the last change wrote f1.bak)";
    EXPECT_TRUE(shell::TellUndoOutcome(outcome, "Undo Last Change Failed"));
    ASSERT_EQ(seams.MessageTexts(), QStringList{"The last change is undone, with a warning"});
    EXPECT_EQ(seams.MessageBoxes().front().Detail,
              "other backups left as they are: F1.BAK (the last change wrote f1.bak)");
}

// The undo command on files it may not restore: the failure and, below it, why.
class UndoOutcomeCommand : public CommandTest {};

TEST_F(UndoOutcomeCommand, AnUndoWithoutBackupSaysWhy) {
    Open(AcmePortfolio(Bars(4)));
    // The undo asks before it acts, so the Yes has to be queued before the command runs.
    m_seams.QueueAnswer(shell::IDYES);
    shell::OnQuotesUndo(View());
    // Two texts are expected: the question first, then the failure, which is why the next check
    // takes the last one.
    ASSERT_EQ(m_seams.MessageTexts().size(), 2);
    EXPECT_EQ(m_seams.MessageTexts().back(), "Undo Last Change Failed");
    EXPECT_EQ(LastDetail(),
              QString::fromStdString("there is no F1.BAK in " + DirText() + ": no change to undo"));
}

}  // namespace
}  // namespace shell_command_test
