#include "cli/command_table.h"

#include <optional>

#include "cli/bar_format.h"
#include "cli/verbs.h"

namespace cli {
namespace {

constexpr const char* Program = "barvane-cli";
constexpr const char* EncodingOption = "--encoding";

const Verb* FindVerb(std::string_view name) {
    for (const Verb& verb : VerbTable()) {
        if (name == verb.Name) {
            return &verb;
        }
    }
    return nullptr;
}

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "help";
}

void PrintUsageLines(Output& out) {
    out.Write("Usage:\n");
    for (const Verb& verb : VerbTable()) {
        out.Write(std::string("  ") + Program + " " + verb.Name + " " + verb.Arguments + "\n");
    }
    out.Write(std::string("  ") + Program + " --help [COMMAND]\n");
    out.Write(std::string("  ") + Program + " --version\n");
}

void PrintHelp(Output& out) {
    out.Write(
        std::string(Program) +
        " - read and repair MetaStock/CompuTrac portfolios (MASTER, EMASTER, XMASTER, F<n>.DOP, F<n>.DAT,\n"
        "F<n>.MWD) from the command line.\nEvery command that changes a file keeps the data as it was in a "
        "backup (F<n>.BAK,\nMASTER.BAK); one that would change nothing writes nothing.\n\n");
    PrintUsageLines(out);
    out.Write("\nCommands:\n");
    for (const Verb& verb : VerbTable()) {
        out.Write(std::string("\n  ") + verb.Name + " " + verb.Arguments + "\n      " + verb.Summary + "\n");
        out.Write(verb.Details);
    }
    out.Write(
        "\nDIR is a portfolio directory: one that holds a MASTER file (or an EMASTER or XMASTER file).\n"
        "MASTER, EMASTER, XMASTER, F<n>.DAT, F<n>.MWD and F<n>.DOP are found whatever their letter case.\n"
        "KEY is a security's issue name or symbol, without regard to case; a KEY of several words is\n"
        "compared with as many words of the symbol. Each directory's MASTER is searched first, then its\n"
        "XMASTER; sub-directories that MASTER lists are searched too, depth first. A KEY @N names the\n"
        "security of file number N in DIR itself (@300 for F300.MWD), whatever its name or symbol.\n"
        "\nA change is made whole or not at all. It waits up to 3 seconds for another change of the same\n"
        "files (another barvane-cli or a Barvane window) to finish, and fails if it does not. It refuses\n"
        "files another program changed while it ran, files you may not change, and symbolic links (it\n"
        "reads through them but never writes through them). A change cut off by a crash or the power\n"
        "going is completed by the next command or window that opens the portfolio.\n"
        "\n--encoding NAME, given to any command, names the code page of the names and symbols in the\n"
        "files (default windows-1252; also windows-1250, -1251, -1253, -1254, -1256, -1257, ISO-8859-1,\n"
        "-2, -5, -7, -9, or any other name iconv knows). Names are printed in UTF-8, and a KEY typed in\n"
        "UTF-8 is looked up in that code page.\n"
        "\nExit status: 0 on success, 1 when a command fails (security not found, unreadable file; one line\n"
        "on standard error names what failed), 2 for a wrong command line or a value it refuses\n"
        "(\"Invalid Data Entered\": a date that is not one, a split date outside the bars, ...).\n");
}

void PrintVerbHelp(Output& out, const Verb& verb) {
    out.Write(std::string("Usage: ") + Program + " " + verb.Name + " " + verb.Arguments + "\n\n" +
              verb.Summary + "\n");
    out.Write(verb.Details);
}

int UsageError(Output& err, const std::string& message) {
    PrintError(err, message);
    PrintUsageLines(err);
    err.Write(std::string("Try '") + Program + " --help' for more.\n");
    return ExitUsage;
}

// Takes "--encoding NAME" and "--encoding=NAME" out of the arguments; false with a message for a
// missing value or a second one.
bool TakeEncoding(std::vector<std::string>& arguments, std::optional<std::string>& name, std::string& error) {
    const std::string prefix = std::string(EncodingOption) + "=";
    for (std::size_t i = 0; i < arguments.size();) {
        std::optional<std::string> value;
        if (arguments[i] == EncodingOption) {
            if (i + 1 >= arguments.size()) {
                error = "--encoding needs the name of a code page";
                return false;
            }
            value = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else if (arguments[i].rfind(prefix, 0) == 0) {
            value = arguments[i].substr(prefix.size());
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
            continue;
        }
        if (name) {
            error = "--encoding given twice";
            return false;
        }
        name = *value;
    }
    return true;
}

}  // namespace

std::string Invocation::FileKey(const std::string& typed) const {
    return Names.FromUtf8(typed).value_or(typed);
}

std::string Invocation::Shown(std::string_view fileText) const {
    return Names.ToUtf8(fileText);
}

const std::vector<Verb>& VerbTable() {
    static const std::vector<Verb> table = {SymbolsVerb, BarsVerb,  ExportVerb, ChartVerb, ReportVerb,
                                            SplitsVerb,  CheckVerb, EditVerb,   SplitVerb, AdjustVerb,
                                            DeleteVerb,  UndoVerb,  DemoVerb,   NewVerb,   ImportVerb,
                                            AppendVerb,  RenameVerb};
    return table;
}

void PrintError(Output& err, std::string_view message) {
    err.Write(std::string(Program) + ": ");
    // Messages quote names from the files (a sub-directory, a key found there).
    err.Write(PrintableText(message));
    err.Write("\n");
    err.Flush();
}

int RunCli(std::span<const std::string> commandLine, Output& out, Output& err) {
    std::vector<std::string> arguments(commandLine.begin(), commandLine.end());
    std::optional<std::string> encoding;
    std::string encodingError;
    if (!TakeEncoding(arguments, encoding, encodingError)) {
        return UsageError(err, encodingError);
    }
    const std::optional<qfile::TextCodec> names =
        qfile::TextCodec::Open(encoding.value_or(qfile::DefaultEncoding));
    if (!names) {
        return UsageError(err, "unknown encoding '" + encoding.value_or(qfile::DefaultEncoding) +
                                   "' (try windows-1251 or ISO-8859-5)");
    }
    if (arguments.empty()) {
        return UsageError(err, "no command given");
    }
    const std::string& first = arguments[0];
    if (first == "--version") {
        out.Write(std::string(Program) + " " + BARVANE_VERSION + "\n");
        return out.Flush() ? ExitOk : ExitFailure;
    }
    if (IsHelp(first)) {
        if (arguments.size() >= 2) {
            const Verb* verb = FindVerb(arguments[1]);
            if (verb == nullptr) {
                return UsageError(err, "unknown command '" + arguments[1] + "'");
            }
            PrintVerbHelp(out, *verb);
        } else {
            PrintHelp(out);
        }
        return out.Flush() ? ExitOk : ExitFailure;
    }
    const Verb* verb = FindVerb(first);
    if (verb == nullptr) {
        return UsageError(err, "unknown command '" + first + "'");
    }
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    for (const std::string& argument : rest) {
        if (argument == "--help" || argument == "-h") {
            PrintVerbHelp(out, *verb);
            return out.Flush() ? ExitOk : ExitFailure;
        }
    }
    const Invocation invocation{std::move(rest), out, err, *names};
    int status = verb->Run(invocation);
    if (!out.Flush() && status == ExitOk) {
        PrintError(err, "cannot write the output");
        status = ExitFailure;
    }
    return status;
}

}  // namespace cli
