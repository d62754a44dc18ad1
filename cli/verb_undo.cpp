/*
 * Takes back changes to one security, in one of two ways. RunUndo asks IsRemovedSecurity first: a
 * removed security is listed again by RestoreRemoved, and any other has its data set back by
 * UndoChanges, one step unless --steps says otherwise. Both paths report failures with the same
 * "Undo Last Change Failed" prefix, and both treat a warning as a note beside a success.
 * CompleteInterruptedChanges must come before that choice, since the choice depends on the state
 * of the files.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/history_limits.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/series/undo_change.h"
#include "editing/upkeep/security_remove.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

// @N of a security removed: its index records go back where they were.
int RestoreRemoved(const Invocation& invocation, const std::string& directory, const std::string& key) {
    const editing::RestoreOutcome outcome = editing::RestoreRemovedSecurity(directory, key);
    if (!outcome.Ok()) {
        // A failure can bring a list of errors, a single reason or both; each is printed on a line
        // of its own.
        for (const std::string& problem : outcome.Errors) {
            PrintError(invocation.Err, "undo: Undo Last Change Failed: " + problem);
        }
        if (!outcome.Reason.empty()) {
            PrintError(invocation.Err, "undo: Undo Last Change Failed: " + outcome.Reason);
        }
        return ExitFailure;
    }
    invocation.Say("Listed " + key + " (" + invocation.Shown(outcome.Symbol) + ", " +
                   invocation.Shown(outcome.Name) + ") in " + IndexNames(outcome.IndexesWritten) + " of " +
                   outcome.Directory + " again, where it was before it was removed\n");
    // The restore has already succeeded here, so a warning leaves the exit status at ExitOk.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "undo: warning: " + outcome.Warning);
    }
    return ExitOk;
}

int RunUndo(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 2) {
        PrintError(invocation.Err, "undo: expects DIR KEY (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& typedKey = arguments[1];
    const std::string key = invocation.FileKey(typedKey);
    CompleteInterruptedChanges(invocation, "undo", directory, key);
    // Decided before the options are read, so --steps plays no part when a removed security is put
    // back.
    if (editing::IsRemovedSecurity(directory, key)) {
        return RestoreRemoved(invocation, directory, key);
    }
    int steps = 1;
    if (const auto given = invocation.Options.find("steps"); given != invocation.Options.end()) {
        // The bound of 1000000 handed to ParseCount fits an int, which the cast below relies on.
        // Text that is no count, and values below 1 such as 0, end in ExitUsage.
        const std::optional<long> value = ParseCount(given->second, 1000000);
        if (!value || *value < 1) {
            PrintError(invocation.Err,
                       "undo: --steps is a number of changes from 1, not '" + given->second + "'");
            return ExitUsage;
        }
        steps = static_cast<int>(*value);
    }
    const editing::UndoOutcome outcome = editing::UndoChanges(directory, key, steps);
    if (outcome.Result != editing::UndoResult::Done) {
        // The reason may name the key as the files hold it; print it as typed.
        std::string reason = outcome.Reason;
        // The position is looked up first and used only if the key was found and differs from what
        // was typed. Only the first occurrence is replaced, and a reason that does not mention the
        // key is printed unchanged.
        if (const std::size_t at = reason.find(key); key != typedKey && at != std::string::npos) {
            reason.replace(at, key.size(), typedKey);
        }
        PrintError(invocation.Err, "undo: Undo Last Change Failed: " + reason);
        return ExitFailure;
    }
    // One step reads "before the last change", three steps read "before the last 3 changes".
    invocation.Say("Restored " + outcome.DataFile + " as it was before the " +
                   (steps == 1 ? std::string("last change") : "last " + std::to_string(steps) + " changes") +
                   " (" + BarCount(outcome.BarsRestored) + ")\n");
    // Names the file that now holds the replaced data, which is what a further undo brings back.
    invocation.Say("The data as it was until now: " + outcome.BackupFile + " (undo again to redo)\n");
    // The two dates are optional and independent: a line appears only for a date the outcome
    // carries, so an undo that leaves both index dates alone prints neither.
    if (outcome.NewFirstDay) {
        invocation.Say("First date in " + IndexNames(outcome.IndexesChanged) + " is now " +
                       IsoDate(*outcome.NewFirstDay) + "\n");
    }
    if (outcome.NewLastDay) {
        invocation.Say("Last date in " + IndexNames(outcome.IndexesChanged) + " is now " +
                       IsoDate(*outcome.NewLastDay) + "\n");
    }
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "undo: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

// The option name here must match the "steps" that RunUndo looks up in Options; a name changed in
// one place only would leave the step count at 1.
const Verb UndoVerb = {
    "undo",
    "DIR KEY",
    {ValueOption("steps", "N")},
    "Undo the last change to a security: F<n>.DAT and its backup F<n>.BAK change places.",
    "      The backup restored is the one the last change wrote (in the data file's letter case; others\n"
    "      are named and left alone). Both files exist throughout, the exchange is made whole or not at\n"
    "      all, and a second undo redoes the change. When the MASTER entry's first or last date does not\n"
    "      match the restored data, it is set as a delete sets it (the MASTER as it was is kept in\n"
    "      MASTER.BAK), and so are the dates of EMASTER and XMASTER that list it (F<n>.MWD alike).\n"
    "      Fails, changing nothing, when there is no F<n>.BAK (\"Undo Last Change Failed\", exit status "
    "1).\n"
    "      --steps N goes back N changes: the state the history kept from before them (see history)\n"
    "      becomes the data, and the data as it is becomes F<n>.BAK, so an undo of one step takes the\n"
    "      undo back.\n"
    "      KEY @N of a security that remove took out of the indexes lists it again where it was.\n",
    RunUndo,
};

}  // namespace cli
