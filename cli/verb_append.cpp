/*
 * Defines the append verb, which adds the rows of a CSV file to a security's bars. RunAppend
 * completes interrupted changes and reads the CSV, then leaves planning and writing to AppendBars.
 * The rest turns the returned outcome and its plan into text: a refusal with its problems on err,
 * a note that nothing needs changing, or a summary of what was written.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/import/bars_append.h"
#include "editing/import/csv_bars.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

int RunAppend(const Invocation& invocation) {
    const std::vector<std::string>& positional = invocation.Arguments;
    const bool replace = invocation.Options.contains("replace");
    const bool asIs = invocation.Options.contains("as-is");
    if (positional.size() != 3) {
        PrintError(invocation.Err, "append: expects DIR KEY CSVFILE (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(positional[0]);
    const std::string key = invocation.FileKey(positional[1]);
    CompleteInterruptedChanges(invocation, "append", directory, key);
    // Refused before the CSV is read, so standard input is not consumed for a command that cannot
    // run.
    if (replace && asIs) {
        PrintError(invocation.Err,
                   "append: --as-is writes every row after the last bar and replaces none; "
                   "it does not go with --replace (see --help)");
        return ExitUsage;
    }
    // The reader and AppendBars must get the same asIs, so that rows kept in their given order are
    // also written that way. csv is kept because the messages below use its file name and the
    // order of its rows.
    const editing::CsvBars csv = ReadCsvArgument(positional[2], asIs);
    const editing::AppendOutcome outcome = editing::AppendBars(directory, key, csv, {replace, asIs});
    const editing::AppendPlan& plan = outcome.Plan;
    if (!outcome.Ok()) {
        // Every refused row gets its own line, so the user can mend them all in one go; the
        // general reason, if there is one, follows.
        for (const std::string& problem : plan.Errors) {
            PrintError(invocation.Err, "append: " + problem);
        }
        if (!outcome.Reason.empty()) {
            PrintError(invocation.Err, "append: " + outcome.Reason);
        }
        TellCsvDisorder(invocation, "append", csv, false);
        PrintError(invocation.Err, "append: nothing written");
        return ExitFailure;
    }
    const std::string data = plan.Security.Directory + plan.Security.DataName;
    // Returns before the summary and the backup line, which both speak of a change that was made.
    if (plan.ChangesNothing()) {
        invocation.Out.Write("Nothing to change in " + data + ": the " + BarCount(plan.Unchanged) + " of " +
                             csv.FileName + " are there already, with these values\n");
        return ExitOk;
    }
    std::string what;
    // Joins the counts above zero with commas: 3 appended, 0 inserted and 1 replaced give
    // "appended 3 bars, replaced 1 bar".
    const auto part = [&what](std::int32_t count, const char* verb) {
        if (count > 0) {
            what += (what.empty() ? "" : ", ") + std::string(verb) + " " + BarCount(count);
        }
    };
    part(plan.Appended, "appended");
    part(plan.Inserted, "inserted");
    part(plan.Replaced, "replaced");
    if (!what.empty()) {
        // The arithmetic relies on each part starting with a lower-case letter: 'a' becomes 'A',
        // so the line opens with "Appended". An empty text has no first letter to change, hence
        // the test.
        what[0] = static_cast<char>(what[0] - 'a' + 'A');
    }
    invocation.Out.Write(what + " in " + data + ": " + BarCount(plan.BarsAfter) + " from " +
                         editing::CsvDateText(plan.FirstDate) + " to " + editing::CsvDateText(plan.LastDate) +
                         "\n");
    if (!plan.IndexesWritten.empty()) {
        invocation.Out.Write("Dates set in " + IndexNames(plan.IndexesWritten) + "\n");
    }
    TellCsvDisorder(invocation, "append", csv, true);
    invocation.Out.Write("The data as it was: " + plan.Security.Directory + plan.Security.BackupName +
                         " (undo restores it)\n");
    // A warning leaves the exit status at ExitOk, since the bars have been written by then.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "append: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

// RunAppend looks the flags up by these same names; rename them in both places.
const Verb AppendVerb = {
    "append",
    "DIR KEY CSVFILE",
    {FlagOption("replace"), FlagOption("as-is")},
    "Add the bars of CSVFILE to security KEY of portfolio DIR.",
    "      CSVFILE (- for standard input) is read as import reads it and must have the security's\n"
    "      fields. Bars after the last\n"
    "      are appended, bars between existing ones inserted in date (and time) order; a bar whose date\n"
    "      (and time) the security holds already is refused with its line, or with --replace takes the\n"
    "      held bar's place. --as-is appends every row after the last bar, exactly in the order given\n"
    "      (each row's values still checked), whatever its date; check then reports the disorder and\n"
    "      mends it when asked to fix. The first and last date of every index that lists the security follow\n"
    "      its first and last bar. The data as it was is kept in F<n>.BAK, so undo restores it. Nothing\n"
    "      is written when any row is refused, nor when the bars are those the security holds already.\n",
    RunAppend,
};

}  // namespace cli
