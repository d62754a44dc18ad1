#include "cli/command_table.h"

#include "cli/verbs.h"

namespace cli {
namespace {

constexpr const char* Program = "barvane-cli";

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
    out.Write(std::string(Program) +
              " - read and repair MetaStock/CompuTrac portfolios (MASTER, EMASTER, XMASTER, F<n>.DOP, "
              "F<n>.DAT, F<n>.MWD) from the command line.\nEvery command that changes a file first keeps a backup of it (F<n>.BAK, "
              "MASTER.BAK).\n\n");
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
        "\nExit status: 0 on success, 1 when a command fails (security not found, unreadable file; one line\n"
        "on standard error names what failed), 2 for a wrong command line.\n");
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

}  // namespace

const std::vector<Verb>& VerbTable() {
    static const std::vector<Verb> table = {SymbolsVerb, BarsVerb, ExportVerb, ReportVerb, SplitsVerb, EditVerb,
                                            SplitVerb,   AdjustVerb, DeleteVerb, UndoVerb,   DemoVerb};
    return table;
}

void PrintError(Output& err, std::string_view message) {
    err.Write(std::string(Program) + ": ");
    err.Write(message);
    err.Write("\n");
    err.Flush();
}

int RunCli(std::span<const std::string> arguments, Output& out, Output& err) {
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
    const Invocation invocation{std::move(rest), out, err};
    int status = verb->Run(invocation);
    if (!out.Flush() && status == ExitOk) {
        PrintError(err, "cannot write the output");
        status = ExitFailure;
    }
    return status;
}

}  // namespace cli
