#include "tests/support/cli_run.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "cli/command_table.h"

namespace fixtures {

namespace {

// The tool reads the user's BARVANE.INI (how many states to keep, say): a test reads none of the
// user's, in this process and in every tool it starts. The folder goes when the process ends.
struct OwnSettingsFolder {
    OwnSettingsFolder() {
        std::string made = "/tmp/barvane-cli-settings-XXXXXX";
        if (::mkdtemp(made.data()) != nullptr && ::setenv("XDG_CONFIG_HOME", made.c_str(), 1) == 0) {
            Folder = made;
        }
    }
    ~OwnSettingsFolder() {
        std::error_code ignored;
        if (!Folder.empty()) {
            std::filesystem::remove_all(Folder, ignored);
        }
    }
    std::string Folder;
} const ownSettingsFolder;

}  // namespace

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
