#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/undo_change.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

int RunUndo(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 2) {
        PrintError(invocation.Err, "undo: expects DIR KEY (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& key = arguments[1];
    CompleteInterruptedChanges(invocation, "undo", directory, key);
    const editing::UndoOutcome outcome = editing::UndoLastChange(directory, key);
    if (outcome.Result != editing::UndoResult::Done) {
        PrintError(invocation.Err, "undo: Undo Last Change Failed: " + outcome.Reason);
        return ExitFailure;
    }
    invocation.Out.Write("Restored " + outcome.DataFile + " as it was before the last change (" +
                         BarCount(outcome.BarsRestored) + ")\n");
    invocation.Out.Write("The data as it was until now: " + outcome.BackupFile + " (undo again to redo)\n");
    if (outcome.NewFirstDay) {
        invocation.Out.Write("First date in " + IndexNames(outcome.IndexesChanged) + " is now " +
                             IsoDate(*outcome.NewFirstDay) + "\n");
    }
    if (outcome.NewLastDay) {
        invocation.Out.Write("Last date in " + IndexNames(outcome.IndexesChanged) + " is now " +
                             IsoDate(*outcome.NewLastDay) + "\n");
    }
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "undo: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

const Verb UndoVerb = {
    "undo",
    "DIR KEY",
    "Undo the last change to a security: F<n>.DAT and its backup F<n>.BAK change places.",
    "      The exchange is one atomic step where the file system offers it, else it goes through flushed\n"
    "      copies; either way both files exist throughout, and a second undo redoes the change (F<n>.MWD\n"
    "      alike). When the first or last date of an index that lists the security (MASTER, EMASTER,\n"
    "      XMASTER) does not match the restored data, it is set as a delete sets it (the index as it was\n"
    "      is kept in MASTER.BAK, EMASTER.BAK, XMASTER.BAK). Fails, changing nothing, when there is no\n"
    "      F<n>.BAK (\"Undo Last Change Failed\", exit status 1).\n",
    RunUndo,
};

}  // namespace cli
