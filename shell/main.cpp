#include "barvane_app.h"
#include "editing/commands/install_report_and_search.h"
#include "editing/quote_commands.h"

int main(int argc, char** argv) {
    return shell::RunBarvane(argc, argv,
                             {editing::InstallQuoteCommands, editing::InstallReportAndSearchCommands});
}
