/*
 * Hands the command line, without the program name, to RunCli, whose result becomes the exit
 * status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "editing/engine/file_layer.h"

int main(int argc, char** argv) {
    editing::AllowEveryOpenFile();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    cli::Output out(stdout);
    cli::Output err(stderr);
    return cli::RunCli(arguments, out, err);
}
