/*
 * Creates an empty portfolio in the directory given and reports the outcome. The work is in
 * CreatePortfolio; this side checks the argument count and turns the result into messages and an
 * exit code.
 */
#include <string>

#include "cli/verbs.h"
#include "editing/import/new_portfolio.h"

namespace cli {
namespace {

int RunNew(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err,
                   "new: expects one argument, the directory of the new portfolio (see --help)");
        return ExitUsage;
    }
    // The directory is passed and printed as typed, without the trailing slash the other verbs
    // add.
    const std::string& directory = invocation.Arguments[0];
    const editing::ChangeOutcome outcome = editing::CreatePortfolio(directory);
    // The reason is joined with the closing words into one line, as there is a single reason and
    // no list of errors.
    if (!outcome.Ok()) {
        PrintError(invocation.Err, "new: " + outcome.Status.Reason + "; nothing written");
        return ExitFailure;
    }
    invocation.Out.Write("New empty portfolio in " + directory + " (MASTER, EMASTER, XMASTER)\n");
    // The portfolio exists by now, so a warning leaves the exit code at ExitOk.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "new: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

const Verb NewVerb = {
    "new",
    "DIR",
    {},
    "Create an empty portfolio in DIR (a new or empty directory).",
    "      Writes MASTER, EMASTER and XMASTER holding their headers only, so that other programs read DIR\n"
    "      as a portfolio without securities; add securities with import. Nothing is written when DIR\n"
    "      holds anything already.\n",
    RunNew,
};

}  // namespace cli
