/*
 * Collects the command line without the program name, runs it through RunCli with buffered
 * standard output and error, and returns the result as exit status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_table.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    cli::Output out(stdout);
    cli::Output err(stderr);
    return cli::RunCli(arguments, out, err);
}
