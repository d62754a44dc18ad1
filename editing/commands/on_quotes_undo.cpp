/*
 * Carries out the undo command for the security of a quotes view. The user confirms first;
 * UndoLastChange then restores the data, and the day of the row that was current goes to ReloadAt.
 * A failed undo ends in a message and no reload.
 */
#include "editing/commands/on_quotes_undo.h"

#include "command_ids.h"
#include "editing/edit_command.h"
#include "editing/quotes_context.h"
#include "editing/undo_change.h"
#include "ui_seams.h"

namespace editing {
namespace {

const QString kFailure = QStringLiteral("Undo Last Change Failed");

}  // namespace

void OnQuotesUndo(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(kFailure);
        return;
    }
    const QString question = QStringLiteral(
                                 "You are about to restore the data of %1 as it was before the last "
                                 "change\nAre you sure?")
                                 .arg(QString::fromStdString(*key));
    if (shell::BarvaneMessageBox(question, shell::MB_YESNO | shell::MB_ICONQUESTION) != shell::IDYES) return;

    BusyScope busy(view);
    // Taken before the undo, since the restored data may have other rows and a row number could
    // then mean another day.
    const qfile::DayNumber rowDay = view.QuoteRowDay(view.CurrentQuoteRow());
    if (UndoLastChange(view.PortfolioDirectory(), *key).Result != UndoResult::Done) {
        ShowCommandFailure(kFailure);
        return;
    }
    ReloadAt(view, rowDay);
}

bool QuotesUndoEnabled(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    // Without a key no backup is looked for.
    return key && FindBackupFile(view.PortfolioDirectory(), *key).has_value();
}

}  // namespace editing
