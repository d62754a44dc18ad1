/*
 * Has the editing library finish interrupted changes and tells the outcome on err. Both overloads
 * run the recovery first and then list the moves that stopped halfway. Neither returns anything,
 * so the calling verb goes on even after a warning.
 */
#include "cli/open_portfolio.h"

#include "editing/engine/change_recovery.h"
#include "editing/upkeep/security_move.h"

namespace cli {
namespace {

// With Completed at 1 the note reads "a change that was interrupted was completed first", with 3
// "3 changes that were interrupted were completed first"; at 0 there is no note, but problems are
// still told.
void Tell(const Invocation& invocation, const char* verb, const editing::RecoveryOutcome& outcome) {
    if (outcome.Completed > 0) {
        PrintError(invocation.Err,
                   std::string(verb) + ": note: " +
                       (outcome.Completed == 1
                            ? std::string("a change that was interrupted was")
                            : std::to_string(outcome.Completed) + " changes that were interrupted were") +
                       " completed first");
    }
    for (const std::string& problem : outcome.Problems) {
        PrintError(invocation.Err, std::string(verb) + ": warning: " + problem);
    }
}

// A move cut short between its copy and its removal left the security in both portfolios.
void TellMoves(const Invocation& invocation, const char* verb, const std::string& directory) {
    for (const std::string& move : editing::InterruptedMoves(directory)) {
        PrintError(invocation.Err, std::string(verb) + ": warning: " + move);
    }
}

}  // namespace

void CompleteInterruptedChanges(const Invocation& invocation, const char* verb,
                                const std::string& directory) {
    Tell(invocation, verb, editing::RecoverDirectory(directory));
    TellMoves(invocation, verb, directory);
}

void CompleteInterruptedChanges(const Invocation& invocation, const char* verb, const std::string& directory,
                                const std::string& key) {
    Tell(invocation, verb, editing::RecoverSecurity(directory, key));
    // Moves are looked up for the whole directory, even though the recovery covered one key.
    TellMoves(invocation, verb, directory);
}

}  // namespace cli
