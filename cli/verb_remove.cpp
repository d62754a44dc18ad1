/*
 * Takes a security out of the indexes of its portfolio and tells the user how to bring it back.
 * Interrupted changes are dealt with first, then RemoveSecurity does the work, and its outcome
 * supplies the texts for either ending.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/upkeep/security_remove.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

int RunRemove(const Invocation& invocation) {
    if (invocation.Arguments.size() != 2) {
        PrintError(invocation.Err, "remove: expects DIR KEY (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    const std::string key = invocation.FileKey(invocation.Arguments[1]);
    // Comes before the remove, so that RemoveSecurity starts from the portfolio as this call
    // leaves it.
    CompleteInterruptedChanges(invocation, "remove", directory, key);
    const editing::RemoveOutcome outcome = editing::RemoveSecurity(directory, key);
    // Errors and Reason are separate, and either may be filled, so both are printed before the
    // closing line.
    if (!outcome.Ok()) {
        for (const std::string& problem : outcome.Errors) {
            PrintError(invocation.Err, "remove: " + problem);
        }
        if (!outcome.Reason.empty()) {
            PrintError(invocation.Err, "remove: " + outcome.Reason);
        }
        PrintError(invocation.Err, "remove: nothing written");
        return ExitFailure;
    }
    // The number is used from here on rather than KEY as typed: once no index lists the security,
    // its symbol cannot lead undo to it.
    const std::string number = qfile::FileNumberKeyText(outcome.FileNumber);
    invocation.Say("Removed " + number + " (" + invocation.Shown(outcome.Symbol) + ", " +
                   invocation.Shown(outcome.Name) + ") from " + IndexNames(outcome.IndexesWritten) + " of " +
                   outcome.Directory + "\n");
    invocation.Say("Its files stay; barvane-cli undo " + outcome.Directory + " " + number +
                   " brings it back\n");
    // The remove has been made, so a warning does not turn the exit code into a failure.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "remove: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

const Verb RemoveVerb = {
    "remove",
    "DIR KEY",
    {},
    "Take security KEY out of every index that lists it; its files stay.",
    "      The records taken out are kept in F<n>.RMV beside the data file, which stays with its\n"
    "      F<n>.DOP and F<n>.BAK. \"barvane-cli undo DIR @N\" (N the file number this prints) puts them\n"
    "      back where they were, for as long as the number is not used again: no import, copy or\n"
    "      move hands it out while any F<n>.* file is left, so that is until those files are deleted.\n"
    "      Each index replaced is kept in <index>.BAK.\n",
    RunRemove,
};

}  // namespace cli
