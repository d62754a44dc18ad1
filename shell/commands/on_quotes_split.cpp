/*
 * Takes a split from the user and applies it as one rewrite of the shown security's data. The
 * row's place and day are read first, then the dialog supplies date and ratio, which become a
 * request run under a label for the history. A cancelled dialog, or an outcome TellRewriteOutcome
 * turns down, ends the command before the log entry and the reload.
 */
#include "shell/commands/on_quotes_split.h"

#include <QCoreApplication>

#include "editing/engine/kept_states.h"
#include "editing/series/series_rewrite.h"
#include "shell/barvane_settings.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/dialogs/split_dialog.h"
#include "shell/grid_control.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FailureText() {
    return QCoreApplication::translate("shell::OnQuotesSplit", "Split Edit Failed");
}

}  // namespace

void OnQuotesSplit(QuotesContext& view) {
    OnQuotesSplit(view, 1, 1);
}

void OnQuotesSplit(QuotesContext& view, int newShares, int oldShares) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(FailureText());
        return;
    }
    const int place = CurrentRowPlace(view);
    CSplitDlg dialog(view.FirstDay(), view.LastDay(), shell::MainWindow());
    // Comes before the grid's cell moves below, because the view ignores ROWCOLCHANGE events only
    // while it is busy.
    BusyScope busy(view);
    const int row = view.CurrentQuoteRow();
    const qfile::DayNumber rowDay = view.QuoteRowDay(row);
    shell::CGridControl& grid = view.QuotesGrid();
    dialog.SplitDateText = grid.CellText(row, 0);
    // The grid's current cell goes to the date of the row the command works on, where the keys go on
    // from when the dialog is cancelled.
    grid.SetCurrentCell(row, 0);
    dialog.NewSharesText = QString::number(newShares);
    dialog.OldSharesText = QString::number(oldShares);
    if (dialog.exec() != QDialog::Accepted) return;

    // The day and both factors come from the texts as the user left them, not from the row. With 2
    // for 1, a price of 50 before the split date becomes 25 and a volume of 1000 becomes 2000.
    const editing::EditRequest request = editing::MakeSplitRequest(
        TypedDay(dialog.SplitDateText), FactorValue(dialog.NewSharesText), FactorValue(dialog.OldSharesText));
    // The history and Quotes > Undo name the change by these words.
    const editing::ScopedChangeLabel label(
        {"split", QCoreApplication::translate("shell::OnQuotesSplit", "Split %1 for %2 on %3")
                      .arg(dialog.NewSharesText.trimmed(), dialog.OldSharesText.trimmed(),
                           dialog.SplitDateText.trimmed())
                      .toStdString()});
    const editing::RewriteOutcome outcome =
        editing::RewriteSeriesDetailed(request, view.PortfolioDirectory(), *key, view.QuoteCount());
    if (!TellRewriteOutcome(outcome, FailureText())) return;
    shell::CBarvaneSettings().WriteEditLog(
        shell::CBarvaneSettings::EditLog::Split,
        {dialog.SplitDateText, dialog.NewSharesText, dialog.OldSharesText});
    // One arg call fills all four markers in a single pass, so a percent sign inside a typed text
    // is not read as a marker.
    const QString done =
        QCoreApplication::translate("shell::OnQuotesSplit",
                                    "Split %1 for %2 on %3: %4 scaled. Undo restores them.")
            .arg(dialog.NewSharesText.trimmed(), dialog.OldSharesText.trimmed(),
                 dialog.SplitDateText.trimmed(),
                 CountText(outcome.RecordsInRange, QT_TRANSLATE_NOOP("shell::EditCommand", "%1 bar"),
                           QT_TRANSLATE_NOOP("shell::EditCommand", "%1 bars")));
    // The row the command started on becomes current again, even when the user typed another split
    // date.
    ReloadAt(view, rowDay, std::nullopt, ChangeDoneText(outcome, done), place);
}

}  // namespace shell
