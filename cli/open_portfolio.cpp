#include "cli/open_portfolio.h"

#include "editing/engine/change_recovery.h"

namespace cli {
namespace {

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

}  // namespace

void CompleteInterruptedChanges(const Invocation& invocation, const char* verb,
                                const std::string& directory) {
    Tell(invocation, verb, editing::RecoverDirectory(directory));
}

void CompleteInterruptedChanges(const Invocation& invocation, const char* verb, const std::string& directory,
                                const std::string& key) {
    Tell(invocation, verb, editing::RecoverSecurity(directory, key));
}

}  // namespace cli
