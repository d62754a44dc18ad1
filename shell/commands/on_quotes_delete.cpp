#include "shell/commands/on_quotes_delete.h"

#include <QCoreApplication>

#include "editing/engine/kept_states.h"
#include "editing/series/series_rewrite.h"
#include "shell/barvane_settings.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/grid_control.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FailureText() {
    return QCoreApplication::translate("shell::OnQuotesDelete", "Delete Edit Failed");
}

}  // namespace

void OnQuotesDelete(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(FailureText());
        return;
    }
    const int place = CurrentRowPlace(view);
    CDeleteDlg dialog(shell::MainWindow());
    BusyScope busy(view);
    const int row = view.CurrentQuoteRow();
    // The bar is addressed by the day its row carries, not by its date text; in a file with times by
    // its time as well: the one bar shown goes, not every bar of its day.
    const qfile::DayNumber day = view.QuoteRowDay(row);
    const std::optional<qfile::TimeOfDay> time = view.QuoteRowTime(row);
    shell::CGridControl& grid = view.QuotesGrid();
    dialog.DateText = grid.CellText(row, 0);
    if (time && view.HasTimeColumn()) dialog.DateText += u' ' + grid.CellText(row, 1);
    // The grid's current cell goes to the date of the row the command works on, where the keys go on
    // from when the dialog is cancelled.
    grid.SetCurrentCell(row, 0);
    if (dialog.exec() != QDialog::Accepted) return;

    if (day == 0) {
        ShowCommandFailure(FailureText());
        return;
    }
    const editing::ScopedChangeLabel label(
        {"delete", QCoreApplication::translate("shell::OnQuotesDelete", "Delete of %1")
                       .arg(dialog.DateText.trimmed())
                       .toStdString()});
    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeDeleteRequest(day, time), view.PortfolioDirectory(), *key, view.QuoteCount());
    if (!TellRewriteOutcome(outcome, FailureText())) return;
    shell::CBarvaneSettings().WriteEditLog(shell::CBarvaneSettings::EditLog::Delete, {dialog.DateText});
    const QString done =
        QCoreApplication::translate("shell::OnQuotesDelete", "Deleted the bar of %1. Undo restores it.")
            .arg(dialog.DateText.trimmed());
    ReloadAt(view, day, time, ChangeDoneText(outcome, done), place);
}

}  // namespace shell
