/*
 * Changes the symbol, the name or both of a security in the indexes that list it. The options
 * given are converted into a request whose unset fields mean "leave as it is", and RenameSecurity
 * applies it. Success has two forms, told apart by the list of indexes written: a change made, or
 * nothing to change.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/import/security_rename.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

// A command line that asks for no change, or holds text the code page cannot write, is refused
// with ExitUsage before the portfolio is touched.
int RunRename(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 2) {
        PrintError(invocation.Err, "rename: expects DIR KEY [--symbol S] [--name N] (see --help)");
        return ExitUsage;
    }
    editing::RenameRequest request;
    // One loop treats both options alike, and the option's name also serves as the word in the
    // message. The symbol comes first, so it is the one reported when neither can be converted.
    for (const char* option : {"symbol", "name"}) {
        const auto given = invocation.Options.find(option);
        // Skipping leaves the request's field unset, which the check after the loop depends on.
        if (given == invocation.Options.end()) continue;
        const std::optional<std::string> text = invocation.Names.FromUtf8(given->second);
        if (!text) {
            PrintError(invocation.Err, "rename: the " + std::string(option) +
                                           " holds a character the code page " + invocation.Names.Name() +
                                           " cannot write (see --encoding)");
            return ExitUsage;
        }
        (std::string(option) == "symbol" ? request.Symbol : request.Name) = *text;
    }
    // Either one is enough, which is why neither is declared as required.
    if (!request.Symbol && !request.Name) {
        PrintError(invocation.Err, "rename: give --symbol, --name or both (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string key = invocation.FileKey(arguments[1]);
    // Comes after all checks of the command line and before the rename, which then works on the
    // portfolio as this call leaves it.
    CompleteInterruptedChanges(invocation, "rename", directory, key);
    const editing::RenameOutcome outcome = editing::RenameSecurity(directory, key, request);
    if (!outcome.Ok()) {
        for (const std::string& problem : outcome.Errors) {
            PrintError(invocation.Err, "rename: " + problem);
        }
        if (!outcome.Reason.empty()) {
            PrintError(invocation.Err, "rename: " + outcome.Reason);
        }
        PrintError(invocation.Err, "rename: nothing written");
        return ExitFailure;
    }
    const std::string number = qfile::FileNumberKeyText(outcome.FileNumber);
    // An outcome that is Ok with no index written means the security already had these texts.
    // Asking for the same rename twice therefore succeeds both times, the second time without a
    // change.
    if (outcome.IndexesWritten.empty()) {
        invocation.Say("Nothing to change: " + number + " is " + invocation.Shown(outcome.NewSymbol) + ", " +
                       invocation.Shown(outcome.NewName) + " already\n");
        return ExitOk;
    }
    // Old and new texts are both printed in full, even when only one was asked for, so the user
    // sees what to give to change it back.
    invocation.Say("Renamed " + number + " in " + outcome.Directory + ": " +
                   invocation.Shown(outcome.OldSymbol) + ", " + invocation.Shown(outcome.OldName) +
                   " is now " + invocation.Shown(outcome.NewSymbol) + ", " +
                   invocation.Shown(outcome.NewName) + " in " + IndexNames(outcome.IndexesWritten) + "\n");
    // The indexes are already written, so the warning leaves the exit code at ExitOk.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "rename: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

const Verb RenameVerb = {
    "rename",
    "DIR KEY",
    {ValueOption("symbol", "S"), ValueOption("name", "N")},
    "Change the symbol or name of security KEY in every index that lists it.",
    "      MASTER holds the symbol (up to 14 characters) and the first 16 characters of the name,\n"
    "      EMASTER the same and the whole name (up to 53), XMASTER the symbol and the name (up to 45).\n"
    "      Each index replaced is kept in <index>.BAK. No other byte of the indexes changes.\n",
    RunRename,
};

}  // namespace cli
