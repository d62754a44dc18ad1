/*
 * Multiplies the prices and volumes of a date range by typed factors and shows the result in the
 * quotes view. OnQuotesAdjust notes the current row, runs the dialog, turns its texts into a
 * request, rewrites the series and reloads near the same row with a message. A cancelled dialog or
 * a failed rewrite ends it before the log entry and the reload.
 */
#include "shell/commands/on_quotes_adjust.h"

#include <QCoreApplication>

#include "editing/engine/kept_states.h"
#include "editing/series/series_rewrite.h"
#include "shell/barvane_settings.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/dialogs/adjust_dialog.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FailureText() {
    return QCoreApplication::translate("shell::OnQuotesAdjust", "Adjust Edit Failed");
}

}  // namespace

void OnQuotesAdjust(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(FailureText());
        return;
    }
    // Place and day of the current row are both noted before the rewrite, for ReloadAt to use
    // afterwards.
    const int place = CurrentRowPlace(view);
    CAdjustDlg dialog(view.FirstDay(), view.LastDay(), shell::MainWindow());
    // A factor of 1 changes nothing, so the user can alter prices alone or volumes alone.
    dialog.PriceMultText = QStringLiteral("1");
    dialog.VolumeMultText = QStringLiteral("1");
    dialog.FromDateText = view.FirstDateText();
    dialog.ToDateText = view.LastDateText();
    const qfile::DayNumber rowDay = view.QuoteRowDay(view.CurrentQuoteRow());
    if (dialog.exec() != QDialog::Accepted) return;

    const editing::EditRequest request =
        editing::MakeAdjustRequest(TypedDay(dialog.FromDateText), TypedDay(dialog.ToDateText),
                                   FactorValue(dialog.PriceMultText), FactorValue(dialog.VolumeMultText));
    // Has to stay in scope through the rewrite it labels; an unnamed temporary would be gone
    // before that call.
    const editing::ScopedChangeLabel label(
        {"adjust", QCoreApplication::translate("shell::OnQuotesAdjust", "Adjust from %1 to %2")
                       .arg(dialog.FromDateText.trimmed(), dialog.ToDateText.trimmed())
                       .toStdString()});
    const editing::RewriteOutcome outcome =
        editing::RewriteSeriesDetailed(request, view.PortfolioDirectory(), *key, view.QuoteCount());
    if (!TellRewriteOutcome(outcome, FailureText())) return;
    // Reached only after a successful rewrite; the texts are logged as typed, untrimmed.
    shell::CBarvaneSettings().WriteEditLog(
        shell::CBarvaneSettings::EditLog::Adjust,
        {dialog.FromDateText, dialog.ToDateText, dialog.PriceMultText, dialog.VolumeMultText});
    BusyScope busy(view);
    const QString done =
        QCoreApplication::translate(
            "shell::OnQuotesAdjust",
            "Adjusted %1 from %2 to %3: prices times %4, volume times %5. Undo restores "
            "them.")
            .arg(CountText(outcome.RecordsInRange, QT_TRANSLATE_NOOP("shell::EditCommand", "%1 bar"),
                           QT_TRANSLATE_NOOP("shell::EditCommand", "%1 bars")),
                 dialog.FromDateText.trimmed(), dialog.ToDateText.trimmed(), dialog.PriceMultText.trimmed(),
                 dialog.VolumeMultText.trimmed());
    // No time is passed, only the day noted before the dialog and the row's former place.
    ReloadAt(view, rowDay, std::nullopt, ChangeDoneText(outcome, done), place);
}

}  // namespace shell
