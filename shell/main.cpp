/*
 * Calls editing::AllowEveryOpenFile first, then hands the command line and a list of five
 * installer functions to shell::RunBarvane, whose return value becomes the process exit code.
 */
#include "editing/engine/file_layer.h"
#include "shell/barvane_app.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/commands/on_csv_import.h"
#include "shell/commands/on_portfolio_upkeep.h"
#include "shell/commands/on_view_chart.h"
#include "shell/commands/quote_commands.h"

int main(int argc, char** argv) {
    editing::AllowEveryOpenFile();
    return shell::RunBarvane(
        argc, argv,
        {shell::InstallQuoteCommands, shell::InstallReportAndSearchCommands, shell::InstallChartCommands,
         shell::InstallCsvCommands, shell::InstallUpkeepCommands});
}
