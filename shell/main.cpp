#include "barvane_app.h"
#include "editing/quote_commands.h"

int main(int argc, char** argv) {
    return shell::RunBarvane(argc, argv, {editing::InstallQuoteCommands});
}
