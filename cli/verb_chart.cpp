#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/chart_request.h"
#include "cli/verbs.h"

extern char** environ;

// The chart is drawn by the desktop program, which has the drawing code and Qt; this tool stays
// without Qt and starts it. The program is the barvane that lies beside this executable, started
// directly with its arguments as they are (no shell), so no text of them can change the command.
namespace cli {
namespace {

constexpr const char* DesktopProgram = "barvane";

// The barvane beside this executable; nullopt when this executable's own place is unknown.
std::optional<std::filesystem::path> DesktopProgramPath() {
    // On Linux this link leads to the running executable itself, so the result does not depend on
    // the working directory, on PATH or on how the tool was called. For /opt/tools/barvane-cli the
    // result is /opt/tools/barvane.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        return std::nullopt;
    }
    return self.parent_path() / DesktopProgram;
}

// The environment of this process with the offscreen platform chosen for Qt.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // An inherited setting is left out rather than followed by a second one: with two entries
        // of the same name, a lookup commonly returns the first, and the offscreen choice would be
        // lost.
        if (std::string_view(*entry).rfind("QT_QPA_PLATFORM=", 0) == 0) {
            continue;
        }
        variables.emplace_back(*entry);
    }
    variables.emplace_back("QT_QPA_PLATFORM=offscreen");
    return variables;
}

// Builds the null-terminated pointer array that posix_spawn takes for arguments and environment.
// The pointers lead into the strings of texts, so that vector must outlive the array and must not
// be changed while it is in use.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// What the program wrote on its standard error, line by line, as this tool's own lines.
void ForwardErrors(const std::string& text, Output& err) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline is still forwarded. start then becomes one more than the
        // text's size, which ends the loop.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line(text.data() + start, end - start);
        constexpr std::string_view Prefix = "barvane: ";
        // The program's own prefix is cut off so that PrintError can present the rest as a message
        // of this tool. Other lines, such as those of a library, pass through unchanged, and empty
        // ones are dropped.
        if (line.rfind(Prefix, 0) == 0) {
            PrintError(err, line.substr(Prefix.size()));
        } else if (!line.empty()) {
            err.Write(line);
            err.Write('\n');
        }
        start = end + 1;
    }
    err.Flush();
}

int RunChart(const Invocation& invocation) {
    std::string error;
    if (!browser::ParseChartRequest(invocation.Typed, error)) {
        PrintError(invocation.Err, "chart: " + error + " (see --help)");
        return ExitUsage;
    }
    const std::optional<std::filesystem::path> program = DesktopProgramPath();
    if (!program || ::access(program->c_str(), X_OK) != 0) {
        PrintError(invocation.Err,
                   "chart: the desktop program barvane draws the chart, and it is not installed beside "
                   "barvane-cli" +
                       (program ? " (no " + program->string() + ")" : std::string()));
        return ExitFailure;
    }

    // The code page this command reads names in (its --encoding, or its default), which barvane takes
    // in place of its View > Code Page; before a "--" that the typed arguments may hold.
    std::vector<std::string> arguments = {program->string(), "--chart", "--encoding",
                                          invocation.Names.Name()};
    arguments.insert(arguments.end(), invocation.Typed.begin(), invocation.Typed.end());
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        PrintError(invocation.Err, std::string("chart: cannot start barvane: ") + std::strerror(errno));
        return ExitFailure;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program->c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(errors[0]);
        PrintError(invocation.Err,
                   "chart: cannot start " + program->string() + ": " + std::strerror(spawned));
        return ExitFailure;
    }

    std::string written;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(errors[0], buffer, sizeof buffer);
        if (got > 0) {
            written.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(errors[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            PrintError(invocation.Err, std::string("chart: lost track of barvane: ") + std::strerror(errno));
            return ExitFailure;
        }
    }
    ForwardErrors(written, invocation.Err);
    if (WIFSIGNALED(status)) {
        PrintError(invocation.Err, "chart: barvane ended on signal " + std::to_string(WTERMSIG(status)) +
                                       " before the chart was written");
        return ExitFailure;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : ExitFailure;
    return code == ExitOk || code == ExitUsage ? code : ExitFailure;
}

}  // namespace

const Verb ChartVerb = {
    "chart",
    "DIR KEY",
    {RequiredOption("out", "FILE.png", ValueKind::File), ValueOption("from", "DATE"),
     ValueOption("to", "DATE"), ValueOption("size", "WxH"), FlagOption("no-marks")},
    "Draw the price chart of security KEY into a PNG file, as the desktop program's chart pane draws it.",
    "      The bars dated --from to --to (YYYY-MM-DD; all bars by default) as OHLC bars or candlesticks\n"
    "      (View > Chart Style in the desktop program), volume below on its own scale, intraday series by\n"
    "      bar index with a mark where each day begins. Where more bars fall on a pixel column than one,\n"
    "      the column shows the range of all of them, so no bar is hidden. The split candidates the split\n"
    "      search lists for the security are marked above their bars; --no-marks leaves them out. --size\n"
    "      is the image's width and height in pixels, 200 to 8000 each (1000x600 by default). The desktop\n"
    "      program barvane, installed beside barvane-cli, draws the chart on an offscreen surface: no\n"
    "      display is needed.\n",
    RunChart,
};

}  // namespace cli
