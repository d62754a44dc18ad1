/*
 * Moves a security between portfolios as a copy followed by a remove, and reports how far that
 * got. The outcome has three endings: not copied, copied but not removed, and both done. Only the
 * last returns ExitOk. The copy's plan supplies the directories, names and keys for the messages
 * of the two later endings.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/upkeep/security_move.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

// The checks follow the order of the steps: Copied is tested before Removed, so the text about a
// security in both portfolios appears only after a copy was made.
int RunMove(const Invocation& invocation) {
    if (invocation.Arguments.size() != 3) {
        PrintError(invocation.Err, "move: expects DIR KEY TODIR (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    const std::string key = invocation.FileKey(invocation.Arguments[1]);
    const std::string target = qfile::WithTrailingSlash(invocation.Arguments[2]);
    // Both portfolios are about to change, so both are dealt with before the move. The key goes
    // with the source only, as it names a security there.
    CompleteInterruptedChanges(invocation, "move", directory, key);
    CompleteInterruptedChanges(invocation, "move", target);
    const editing::MoveOutcome outcome = editing::MoveSecurity(directory, key, target);
    const editing::CopyPlan& plan = outcome.Copy.Plan;
    if (!outcome.Copied) {
        for (const std::string& problem : plan.Errors) {
            PrintError(invocation.Err, "move: " + problem);
        }
        // NoteProblem is an error here, where nothing was copied; after a finished move the same
        // field is printed as a warning.
        for (const std::string& problem : {outcome.Copy.Reason, outcome.NoteProblem}) {
            if (!problem.empty()) {
                PrintError(invocation.Err, "move: " + problem);
            }
        }
        PrintError(invocation.Err, "move: nothing written");
        return ExitFailure;
    }
    // The source's file number, not KEY as typed, goes into the messages and into the commands
    // they suggest. The copy has a key of its own, plan.Key().
    const std::string from = qfile::FileNumberKeyText(plan.Source.FileNumber());
    invocation.Say("Copied " + from + " of " + plan.SourceDirectory + " into " + plan.Directory +
                   plan.DataName + "; listed in " + IndexNames(plan.IndexesWritten) + " as " +
                   invocation.Shown(plan.Symbol) + ", key " + plan.Key() + "\n");
    if (!outcome.Copy.Warning.empty()) {
        PrintError(invocation.Err, "move: warning: " + outcome.Copy.Warning);
    }
    // The copy stands at this point and is not taken back. The exit code still tells of failure,
    // and the last message gives the command that completes the move.
    if (!outcome.Removed) {
        for (const std::string& problem : outcome.Remove.Errors) {
            PrintError(invocation.Err, "move: " + problem);
        }
        if (!outcome.Remove.Reason.empty()) {
            PrintError(invocation.Err, "move: " + outcome.Remove.Reason);
        }
        PrintError(invocation.Err, "move: the security is in both portfolios now; barvane-cli remove " +
                                       plan.SourceDirectory + " " + from + " finishes the move");
        return ExitFailure;
    }
    invocation.Say("Removed " + from + " from " + IndexNames(outcome.Remove.IndexesWritten) + " of " +
                   plan.SourceDirectory + " (its files stay; barvane-cli undo " + plan.SourceDirectory + " " +
                   from + " lists it again)\n");
    // Reached with both steps done, so these are warnings only and the exit code stays ExitOk.
    for (const std::string& warning : {outcome.Remove.Warning, outcome.NoteProblem}) {
        if (!warning.empty()) {
            PrintError(invocation.Err, "move: warning: " + warning);
        }
    }
    return ExitOk;
}

}  // namespace

const Verb MoveVerb = {
    "move",
    "DIR KEY TODIR",
    {},
    "Move security KEY of DIR to the portfolio TODIR: a copy, then a remove.",
    "      The copy into TODIR is made first, as copy makes it, then the security is removed from DIR,\n"
    "      as remove removes it (its files stay there). Each portfolio is changed by one change of its\n"
    "      own: a crash between them leaves the security in both, never in neither, and the next\n"
    "      command on either portfolio says so.\n",
    RunMove,
};

}  // namespace cli
