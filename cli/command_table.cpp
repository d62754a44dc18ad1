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

int UsageError(Output& err, const std::string& message) {
    PrintError(err, message);
    PrintUsageLines(err);
    err.Write(std::string("Try '") + Program + " --help' for more.\n");
    return ExitUsage;
}

// Takes "--encoding NAME" and "--encoding=NAME" out of the arguments before any "--"; false with a message
// for a missing value or a second one.
bool TakeEncoding(std::vector<std::string>& arguments, std::optional<std::string>& name, std::string& error) {
    const std::string prefix = std::string(EncodingOption) + "=";
    for (std::size_t i = 0; i < arguments.size();) {
        std::optional<std::string> value;
        if (arguments[i] == "--") {
            break;
        }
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

const std::vector<CommonOption>& CommonOptions() {
    static const std::vector<CommonOption> options = {
        {ChoiceOption(
             "encoding", "NAME",
             {"windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1256",
              "windows-1257", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7", "ISO-8859-9"}),
         "      Names the code page of the names and symbols in the files, given to any command (default\n"
         "      windows-1252; also windows-1250, -1251, -1253, -1254, -1256, -1257, ISO-8859-1, -2, -5, -7,\n"
         "      -9, or any other name iconv knows). Names are printed in UTF-8, and a KEY typed in UTF-8 is\n"
         "      looked up in that code page.\n"},
        {FlagOption("help"),
         "      Print the help of the command it is given to (as barvane-cli --help COMMAND does), or\n"
         "      without a command this help, and exit. -h is the same.\n"},
    };
    return options;
}

const std::vector<Verb>& VerbTable() {
    static const std::vector<Verb> table = {
        SymbolsVerb, BarsVerb,   ExportVerb, ChartVerb,  ReportVerb,  SplitsVerb, CheckVerb,  EditVerb,
        SplitVerb,   AdjustVerb, DeleteVerb, UndoVerb,   DemoVerb,    NewVerb,    ImportVerb, AppendVerb,
        RenameVerb,  CopyVerb,   MoveVerb,   RemoveVerb, ConvertVerb, UpdateVerb};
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
    if (first == "--list-options") {
        PrintOptionList(out);
        return out.Flush() ? ExitOk : ExitFailure;
    }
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
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            PrintVerbHelp(out, *verb);
            return out.Flush() ? ExitOk : ExitFailure;
        }
    }
    ParsedArguments parsed;
    std::string error;
    if (!ParseDeclaredArguments(rest, verb->Options, parsed, error)) {
        PrintError(err, std::string(verb->Name) + ": " + error + " (see --help)");
        return ExitUsage;
    }
    const Invocation invocation{
        std::move(parsed.Positional), std::move(parsed.Options), std::move(rest), out, err, *names};
    int status = verb->Run(invocation);
    if (!out.Flush() && status == ExitOk) {
        PrintError(err, "cannot write the output");
        status = ExitFailure;
    }
    return status;
}

}  // namespace cli
