/*
 * Copies one security from a portfolio into another, optionally under a new symbol or name.
 * RunCopy checks the arguments, completes interrupted changes in both folders, calls
 * editing::CopySecurity, and reports from the returned plan where the copy went and under which
 * key.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/upkeep/security_copy.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

int RunCopy(const Invocation& invocation) {
    const std::vector<std::string>& positional = invocation.Arguments;
    if (positional.size() != 3) {
        PrintError(invocation.Err, "copy: expects DIR KEY TODIR [--symbol S] [--name N] (see --help)");
        return ExitUsage;
    }
    // A field that gets no option keeps its initial state, which leaves the choice to
    // CopySecurity.
    editing::CopyRequest request;
    for (const char* option : {"symbol", "name"}) {
        const auto given = invocation.Options.find(option);
        if (given == invocation.Options.end()) continue;
        // The texts end up in index records, which are in the code page, so one that cannot be
        // written in it is refused before any file is touched.
        const std::optional<std::string> text = invocation.Names.FromUtf8(given->second);
        if (!text) {
            PrintError(invocation.Err, "copy: the " + std::string(option) +
                                           " holds a character the code page " + invocation.Names.Name() +
                                           " cannot write (see --encoding)");
            return ExitUsage;
        }
        (std::string(option) == "symbol" ? request.Symbol : request.Name) = *text;
    }
    const std::string directory = qfile::WithTrailingSlash(positional[0]);
    const std::string key = invocation.FileKey(positional[1]);
    const std::string target = qfile::WithTrailingSlash(positional[2]);
    // Both folders are brought to a settled state first: the source because it is read, the target
    // because its indexes are about to gain an entry.
    CompleteInterruptedChanges(invocation, "copy", directory, key);
    CompleteInterruptedChanges(invocation, "copy", target);
    const editing::CopyOutcome outcome = editing::CopySecurity(directory, key, target, request);
    // Plan errors and the single reason are independent, so either or both may be printed before
    // the closing line.
    if (!outcome.Ok()) {
        for (const std::string& problem : outcome.Plan.Errors) {
            PrintError(invocation.Err, "copy: " + problem);
        }
        if (!outcome.Reason.empty()) {
            PrintError(invocation.Err, "copy: " + outcome.Reason);
        }
        PrintError(invocation.Err, "copy: nothing written");
        return ExitFailure;
    }
    const editing::CopyPlan& plan = outcome.Plan;
    invocation.Say("Copied " + qfile::FileNumberKeyText(plan.Source.FileNumber()) + " of " +
                   plan.SourceDirectory + " into " + plan.Directory + plan.DataName + "\n");
    // plan.Symbol and plan.Name are what the copy was listed under, which may differ from the
    // source's when --symbol or --name was given.
    invocation.Say("Listed in " + IndexNames(plan.IndexesWritten) + " as " + invocation.Shown(plan.Symbol) +
                   ", " + invocation.Shown(plan.Name) + "; key " + plan.Key() + "\n");
    // The copy exists by now, so a warning does not turn success into failure.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "copy: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

// KEY belongs to DIR; the key that opens the copy in TODIR is the one RunCopy prints.
const Verb CopyVerb = {
    "copy",
    "DIR KEY TODIR",
    {ValueOption("symbol", "S"), ValueOption("name", "N")},
    "Copy security KEY of DIR into the portfolio TODIR, its data byte for byte.",
    "      The copy gets the first file number TODIR's indexes do not list and no F<n>.* file names\n"
    "      (as an import does: from 256 on in XMASTER, data in F<n>.MWD), the same data file and\n"
    "      F<n>.DOP, and index records that say what the source's say (periodicity, time frame,\n"
    "      dates, long name). A symbol TODIR lists already is refused unless --symbol names another.\n"
    "      Each index replaced is kept in <index>.BAK.\n",
    RunCopy,
};

}  // namespace cli
