#include "shell/commands/on_quotes_undo.h"

#include <QCoreApplication>

#include "editing/series/undo_change.h"
#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FailureText() {
    return QCoreApplication::translate("shell::OnQuotesUndo", "Undo Last Change Failed");
}

}  // namespace

void OnQuotesUndo(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(FailureText());
        return;
    }
    const int place = CurrentRowPlace(view);
    const QString question = QCoreApplication::translate("shell::OnQuotesUndo",
                                                         "You are about to restore the data of %1 as it was "
                                                         "before the last change\nAre you sure?")
                                 .arg(QString::fromStdString(*key));
    if (shell::BarvaneMessageBox(question, shell::MB_YESNO | shell::MB_ICONQUESTION) != shell::IDYES) return;

    BusyScope busy(view);
    const qfile::DayNumber rowDay = view.QuoteRowDay(view.CurrentQuoteRow());
    if (!TellUndoOutcome(editing::UndoLastChange(view.PortfolioDirectory(), *key), FailureText())) {
        return;
    }
    ReloadAt(view, rowDay, std::nullopt,
             QCoreApplication::translate("shell::OnQuotesUndo",
                                         "Undid the last change of %1: its data is as it was before.")
                 .arg(QString::fromStdString(*key)),
             place);
}

bool QuotesUndoEnabled(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    return key && editing::FindBackupFile(view.PortfolioDirectory(), *key).has_value();
}

}  // namespace shell
