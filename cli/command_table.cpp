/*
 * Holds the verb table and carries a command line from raw words to an exit status. RunCli first
 * takes the encoding and the history limits out of its copy of the arguments, then answers the
 * global requests, and otherwise parses the remaining words by the declaration of the verb found
 * and calls its Run with an Invocation. Because the common values are checked first, a bad one is
 * refused even in front of --help. The history limits and the change label must be in place before
 * Run, since they apply to the changes it makes.
 */
#include "cli/command_table.h"

#include <optional>

#include "cli/bar_format.h"
#include "cli/history_limits.h"
#include "cli/verbs.h"
#include "editing/engine/kept_states.h"

namespace cli {
namespace {

constexpr const char* Program = "barvane-cli";
// Must spell the same name as the "encoding" entry of CommonOptions(). That entry only feeds the
// help and the listing, while the option is recognised by this text; the two --kept options in
// TakeHistoryLimits are tied to their entries in the same way.
constexpr const char* EncodingOption = "--encoding";

// The name must match exactly, letter case included. The pointer stays valid for the rest of the
// run because it points into the constant static table; nullptr means there is no such verb.
const Verb* FindVerb(std::string_view name) {
    for (const Verb& verb : VerbTable()) {
        if (name == verb.Name) {
            return &verb;
        }
    }
    return nullptr;
}

// Used for the first word only. After a verb RunCli looks just for --help and -h, so a plain
// "help" there remains an ordinary argument.
bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "help";
}

// Returns the status so that a caller can report and leave in one statement. All of it goes to
// err, which keeps the usage lines out of a redirected standard output.
int UsageError(Output& err, const std::string& message) {
    PrintError(err, message);
    PrintUsageLines(err);
    err.Write(std::string("Try '") + Program + " --help' for more.\n");
    return ExitUsage;
}

// Takes "--encoding NAME" and "--encoding=NAME" out of the arguments before any "--"; false with a message
// for a missing value or a second one.
// Takes "--option VALUE" or "--option=VALUE" out of arguments (before a "--"), at most once.
bool TakeCommonValue(std::vector<std::string>& arguments, const std::string& option, const char* needs,
                     std::optional<std::string>& value, std::string& error) {
    // With the "=" in the prefix, a longer option that merely begins with the same letters does
    // not match. "--option=" matches and gives an empty value, which still counts as given.
    const std::string prefix = option + "=";
    // i moves on only past a word that is kept. After an erase the next word already stands at i:
    // in {"bars", "--encoding", "X", "DIR"} the two words at 1 and 2 go and "DIR" is looked at
    // next, at 1.
    for (std::size_t i = 0; i < arguments.size();) {
        std::optional<std::string> found;
        if (arguments[i] == "--") {
            break;
        }
        if (arguments[i] == option) {
            // Only the end of the line counts as a missing value. Otherwise the next word is taken
            // whatever it looks like, even if it starts with "--".
            if (i + 1 >= arguments.size()) {
                error = option + " needs " + needs;
                return false;
            }
            found = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else if (arguments[i].rfind(prefix, 0) == 0) {
            found = arguments[i].substr(prefix.size());
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
            continue;
        }
        // value has to arrive empty, or the first option found would be reported as a second one.
        // By now the words are already erased, so after false the arguments are no longer whole
        // and the caller must give up.
        if (value) {
            error = option + " given twice";
            return false;
        }
        value = *found;
    }
    return true;
}

bool TakeEncoding(std::vector<std::string>& arguments, std::optional<std::string>& name, std::string& error) {
    return TakeCommonValue(arguments, EncodingOption, "the name of a code page", name, error);
}

// --kept-states and --kept-megabytes over BARVANE.INI's limits.
bool TakeHistoryLimits(std::vector<std::string>& arguments, editing::HistoryLimits& limits,
                       std::string& error) {
    std::optional<std::string> states;
    std::optional<std::string> megabytes;
    // Both options are taken out before either number is checked, so the verb's own parser meets
    // neither of them.
    if (!TakeCommonValue(arguments, "--kept-states", "a number", states, error) ||
        !TakeCommonValue(arguments, "--kept-megabytes", "a number", megabytes, error)) {
        return false;
    }
    // A limit whose option was not given keeps the value it came in with. If the second number is
    // refused the first may already be stored, which does no harm as RunCli then returns before
    // using limits.
    if (states) {
        const std::optional<long> value = ParseCount(*states, 1000000);
        if (!value) {
            error = "--kept-states is a number of states from 0, not '" + *states + "'";
            return false;
        }
        limits.StatesPerSecurity = static_cast<int>(*value);
    }
    if (megabytes) {
        const std::optional<long> value = ParseCount(*megabytes, 1000000);
        if (!value) {
            error = "--kept-megabytes is a number of megabytes from 0, not '" + *megabytes + "'";
            return false;
        }
        // The cast comes before the shift so that the product is formed in 64 bits: 256 becomes
        // 268435456 bytes, while 1000000 becomes 1048576000000, far beyond 32 bits.
        limits.BytesPerPortfolio = static_cast<std::uint64_t>(*value) << 20;
    }
    return true;
}

// The history names a change by its verb and its command line (the portfolio left out).
editing::ChangeLabel LabelOf(const Verb& verb, const std::vector<std::string>& positional,
                             const std::vector<std::string>& typed) {
    std::string text = std::string(Program) + " " + verb.Name;
    bool skipped = false;
    for (const std::string& word : typed) {
        // Drops just the first word equal to the first positional argument; the same text further
        // on stays. Words with a blank are quoted, so DIR "BIG CO" after the verb edit is
        // labelled: barvane-cli edit "BIG CO".
        if (!skipped && !positional.empty() && word == positional.front()) {
            skipped = true;
            continue;
        }
        text += " " + (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
    }
    return {verb.Name, text};
}

}  // namespace

std::string Invocation::FileKey(const std::string& typed) const {
    return Names.FromUtf8(typed).value_or(typed);
}

std::string Invocation::Shown(std::string_view fileText) const {
    return Names.ToUtf8(fileText);
}

void Invocation::Say(std::string_view message) const {
    Out.Write(PrintableText(message));
}

// The order here is the order in the help and in --list-options. "help" is listed for those texts
// alone; RunCli recognises it by itself.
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
        {ValueOption("kept-states", "N"),
         "      The older states of a security each change keeps in the portfolio's hidden folder\n"
         "      .barvane/history/, besides F<n>.BAK, oldest dropped first (default 20, or KeptStates in\n"
         "      BARVANE.INI's [History] section; 0 keeps none). See history and undo --steps.\n"},
        {ValueOption("kept-megabytes", "M"),
         "      The most all kept states of a portfolio take together, oldest dropped first (default 256,\n"
         "      or KeptMegabytes in BARVANE.INI's [History] section).\n"},
        {FlagOption("help"),
         "      Print the help of the command it is given to (as barvane-cli --help COMMAND does), or\n"
         "      without a command this help, and exit. -h is the same.\n"},
    };
    return options;
}

// Filled at the first call, so nothing may call it before main, when the verb objects of other
// source files may not be constructed yet. The order is that of the help and of the listing.
const std::vector<Verb>& VerbTable() {
    static const std::vector<Verb> table = {
        SymbolsVerb, BarsVerb,   ExportVerb, ChartVerb,  ReportVerb,  SplitsVerb, CheckVerb,  EditVerb,
        SplitVerb,   AdjustVerb, DeleteVerb, UndoVerb,   DemoVerb,    NewVerb,    ImportVerb, AppendVerb,
        RenameVerb,  CopyVerb,   MoveVerb,   RemoveVerb, ConvertVerb, UpdateVerb, HistoryVerb};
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
    // A copy, since taking out the common options erases words.
    std::vector<std::string> arguments(commandLine.begin(), commandLine.end());
    std::optional<std::string> encoding;
    std::string encodingError;
    if (!TakeEncoding(arguments, encoding, encodingError)) {
        return UsageError(err, encodingError);
    }
    // Invocation keeps a reference to this codec, so it has to live until Run has returned.
    const std::optional<qfile::TextCodec> names =
        qfile::TextCodec::Open(encoding.value_or(qfile::DefaultEncoding));
    if (!names) {
        return UsageError(err, "unknown encoding '" + encoding.value_or(qfile::DefaultEncoding) +
                                   "' (try windows-1251 or ISO-8859-5)");
    }
    // Starts from the settings and lets the command line override them, then hands over the result
    // before any verb can change a file.
    editing::HistoryLimits limits = HistoryLimitsFromSettings();
    if (!TakeHistoryLimits(arguments, limits, encodingError)) {
        return UsageError(err, encodingError);
    }
    editing::SetHistoryLimits(limits);
    // Tested only now, so that a line holding nothing but common options is also reported as
    // having no command.
    if (arguments.empty()) {
        return UsageError(err, "no command given");
    }
    // A reference into arguments, which must not be changed from here on.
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
    // Looked for before parsing, so help is given even if the other words would be refused. This
    // also holds where --help stands in the place of an option's value, but not after "--".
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
    // Built while parsed and rest still hold their words, as both are moved from just below. The
    // label lives until RunCli returns and so covers the whole of Run.
    const editing::ScopedChangeLabel label(LabelOf(*verb, parsed.Positional, rest));
    const Invocation invocation{
        std::move(parsed.Positional), std::move(parsed.Options), std::move(rest), out, err, *names};
    int status = verb->Run(invocation);
    // The flush is done whatever the verb returned. Its failure turns success into ExitFailure,
    // but a status the verb set itself is kept.
    if (!out.Flush() && status == ExitOk) {
        PrintError(err, "cannot write the output");
        status = ExitFailure;
    }
    return status;
}

}  // namespace cli
