#include "shell/commands/on_quotes_delete.h"

#include "editing/series_rewrite.h"
#include "shell/barvane_settings.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/grid_control.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

const QString kFailure = QStringLiteral("Delete Edit Failed");

}  // namespace

void OnQuotesDelete(QuotesContext& view) {
    const std::optional<std::string> key = view.SecurityKey();
    if (!key) {
        ShowCommandFailure(kFailure);
        return;
    }
    CDeleteDlg dialog(shell::MainWindow());
    BusyScope busy(view);
    const int row = view.CurrentQuoteRow();
    // The bar is addressed by the day its row carries, not by its date text; in a file with times by
    // its time as well: the one bar shown goes, not every bar of its day.
    const qfile::DayNumber day = view.QuoteRowDay(row);
    const std::optional<qfile::TimeCode> time = view.QuoteRowTime(row);
    shell::CGridControl& grid = view.QuotesGrid();
    grid.SetNumProperty("Row", row);
    grid.SetNumProperty("Col", 0);
    dialog.DateText = grid.GetStrProperty("Text");
    if (time && view.HasTimeColumn()) {
        grid.SetNumProperty("Col", 1);
        dialog.DateText += u' ' + grid.GetStrProperty("Text");
    }
    if (dialog.exec() != QDialog::Accepted) return;

    if (day == 0 || editing::RewriteSeries(editing::MakeDeleteRequest(day, time), view.PortfolioDirectory(),
                                           *key, view.QuoteCount()) != 0) {
        ShowCommandFailure(kFailure);
        return;
    }
    shell::CBarvaneSettings().WriteEditLog(shell::CBarvaneSettings::EditLog::Delete, {dialog.DateText});
    ReloadAt(view, day, time);
}

}  // namespace shell
