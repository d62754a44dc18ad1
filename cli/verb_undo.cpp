#include <string>

#include "cli/edit_arguments.h"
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
    const editing::UndoOutcome outcome = editing::UndoLastChange(directory, key);
    if (outcome.Result != editing::UndoResult::Done) {
        PrintError(invocation.Err, "undo: Undo Last Change Failed: " + outcome.Reason);
        return ExitFailure;
    }
    invocation.Out.Write("Restored " + outcome.DataFile + " as it was before the last change (" +
                         BarCount(outcome.BarsRestored) + ")\n");
    invocation.Out.Write("The data as it was until now: " + outcome.BackupFile + " (undo again to redo)\n");
    if (outcome.NewFirstDay) {
        invocation.Out.Write("First date in MASTER is now " + IsoDate(*outcome.NewFirstDay) + "\n");
    }
    if (outcome.NewLastDay) {
        invocation.Out.Write("Last date in MASTER is now " + IsoDate(*outcome.NewLastDay) + "\n");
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
    "      copies; either way both files exist throughout, and a second undo redoes the change. When the\n"
    "      MASTER entry's first or last date does not match the restored data, it is set as a delete sets\n"
    "      it (the MASTER as it was is kept in MASTER.BAK). Fails, changing nothing, when there is no\n"
    "      F<n>.BAK (\"Undo Last Change Failed\", exit status 1).\n",
    RunUndo,
};

}  // namespace cli
