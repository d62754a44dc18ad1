/*
 * Runs the command table against two in-memory outputs and splits captured text into lines.
 */
#include "tests/support/cli_run.h"

#include <sstream>

#include "cli/command_table.h"

namespace fixtures {

ToolResult RunTool(const std::vector<std::string>& arguments) {
    ToolResult result;
    {
        // The streams are written out when they go.
        cli::Output out(&result.Out);
        cli::Output err(&result.Err);
        result.Status = cli::RunCli(arguments, out, err);
    }
    return result;
}

// A final line end adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace fixtures
