#include "shell/commands/on_quotes_edit.h"

#include <QCoreApplication>
#include <QDialog>
#include <array>
#include <limits>

#include "editing/engine/kept_states.h"
#include "editing/series/series_rewrite.h"
#include "shell/barvane_settings.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/dialogs/edit_quote_dialog.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FailureText() {
    return QCoreApplication::translate("shell::OnQuotesEdit", "Single Date Edit Failed");
}

}  // namespace

void OnQuotesEdit(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(FailureText());
        return;
    }
    const int place = CurrentRowPlace(view);
    CEditQuoteDlg dialog(view, shell::MainWindow());
    BusyScope busy(view);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The grid highlights the row the dialog showed last, where the view's row now is.
    view.SelectQuoteRow(view.CurrentQuoteRow());
    if (!accepted) return;

    // A field left as shown keeps the bar's stored bytes; only what the user changed is written.
    std::array<float, editing::ValueCount> values{};
    for (int kind = 0; kind < editing::ValueCount; ++kind)
        values[static_cast<std::size_t>(kind)] = dialog.Changed(kind + 1)
                                                     ? FieldValueOrKeep(dialog.Text(kind + 1))
                                                     : std::numeric_limits<float>::quiet_NaN();
    // The bar is addressed by the day its row carries, not by its date text. In a file with times the
    // row's time picks that one bar of the day.
    const qfile::DayNumber day = view.QuoteRowDay(view.CurrentQuoteRow());
    const std::optional<qfile::TimeOfDay> time = view.QuoteRowTime(view.CurrentQuoteRow());
    if (day == 0) {
        ShowCommandFailure(FailureText());
        return;
    }
    const editing::ScopedChangeLabel label(
        {"edit", QCoreApplication::translate("shell::OnQuotesEdit", "Edit of %1")
                     .arg(dialog.Text(0).trimmed())
                     .toStdString()});
    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeReplaceRequest(day, values, time), view.PortfolioDirectory(), *key, view.QuoteCount());
    if (!TellRewriteOutcome(outcome, FailureText())) return;
    QStringList logged;
    for (int column = 0; column < CEditQuoteDlg::kColumns; ++column) logged << dialog.Text(column);
    shell::CBarvaneSettings().WriteEditLog(shell::CBarvaneSettings::EditLog::Edit, logged);
    const QString done =
        QCoreApplication::translate("shell::OnQuotesEdit", "Changed the bar of %1. Undo restores it.")
            .arg(dialog.Text(0).trimmed());
    ReloadAt(view, day, time, ChangeDoneText(outcome, done), place);
}

}  // namespace shell
