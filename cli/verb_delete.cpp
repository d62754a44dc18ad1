/*
 * Deletes the bars of one day, or the single bar at a given time, from a security's series and
 * reports the result. RunDelete settles interrupted changes, parses the date and time, and reads
 * the series' facts, since the field layout decides whether a time means anything and the bar
 * count goes into the rewrite. The removal itself is done by the series rewrite; its outcome
 * supplies the counts and dates printed here and decides between failure and success reporting.
 */
#include <string>

#include "cli/bar_format.h"
#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

int RunDelete(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 3) {
        PrintError(invocation.Err, "delete: expects " + DeleteVerb.Usage() + " (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& typedKey = arguments[1];
    // FileKey's form of the key goes to the file functions, while read failures are reported with
    // the key as it was typed.
    const std::string key = invocation.FileKey(typedKey);
    // Must come before ReadSeriesFacts: facts read ahead of a pending change could give the
    // rewrite a stale bar count.
    CompleteInterruptedChanges(invocation, "delete", directory, key);
    const std::optional<qfile::DayNumber> day = ParseIsoDate(arguments[2]);
    if (!day) {
        return ReportInvalidData(invocation, "delete", "'" + arguments[2] + "' is not a date YYYY-MM-DD");
    }
    // Stays empty without --time, and an empty time makes the request cover the whole day.
    std::optional<qfile::TimeOfDay> time;
    if (const auto given = invocation.Options.find("time"); given != invocation.Options.end()) {
        time = ParseIsoTime(given->second);
        if (!time) {
            return ReportInvalidData(invocation, "delete",
                                     "--time '" + given->second + "' is not a time HH:MM:SS");
        }
    }
    SeriesFacts facts;
    if (const qfile::QfStatus status = ReadSeriesFacts(directory, key, facts); qfile::Failed(status)) {
        return ReportReadFailure(invocation, "delete", typedKey, directory, status);
    }
    if (time && !facts.Layout.Has(qfile::FieldTime)) {
        // One bar a day: the date alone names it.
        PrintError(invocation.Err, "delete: warning: the security has no TIME field; --time is ignored");
        // Clearing the time widens the request to the date alone and keeps the time out of the
        // messages below.
        time.reset();
    }
    std::string when = IsoDate(*day);
    if (time) {
        when += " at ";
        AppendIsoTime(when, *time);
        // Only a timed delete looks for its bar first; a delete by date alone goes straight to the
        // rewrite and learns of a problem from the outcome.
        bool found = false;
        if (const qfile::QfStatus status = HasBarBetween(directory, key, facts.Bars, *day, *day, found, time);
            qfile::Failed(status)) {
            return ReportReadFailure(invocation, "delete", typedKey, directory, status);
        }
        if (!found) {
            PrintError(invocation.Err, "delete: Delete Edit Failed: no bar is dated " + when);
            return ExitFailure;
        }
    }

    const editing::RewriteOutcome outcome =
        editing::RewriteSeriesDetailed(editing::MakeDeleteRequest(*day, time), directory, key, facts.Bars);
    if (outcome.Result != editing::RewriteResult::Done) {
        return ReportRewriteFailure(invocation, "delete", "Delete Edit Failed", outcome);
    }
    invocation.Out.Write("Deleted " + BarCount(outcome.BarsRemoved) + " dated " + when + "\n");
    // Each end is tested on its own, so an outcome without a new first or last day prints only the
    // count line.
    if (outcome.NewFirstDay) {
        invocation.Out.Write("First date in " + IndexNames(outcome.IndexesChanged) + " is now " +
                             IsoDate(*outcome.NewFirstDay) + "\n");
    }
    if (outcome.NewLastDay) {
        invocation.Out.Write("Last date in " + IndexNames(outcome.IndexesChanged) + " is now " +
                             IsoDate(*outcome.NewLastDay) + "\n");
    }
    return ReportRewriteDone(invocation, "delete", outcome);
}

}  // namespace

// RunDelete looks the option up by the name given here, and quotes Usage() when there are not
// exactly three arguments.
const Verb DeleteVerb = {
    "delete",
    "DIR KEY DATE",
    {ValueOption("time", "HH:MM:SS")},
    "Delete the bars dated DATE (YYYY-MM-DD), or with --time the one bar at that time of day.",
    "      Every bar of that day goes (a file with times may hold several), or with --time only the bar\n"
    "      at that time (ignored for a file without times), and the header's count drops by their\n"
    "      number; when the first or last day goes, the date follows in every index that lists the\n"
    "      security: MASTER, EMASTER, XMASTER (each as it was is kept in MASTER.BAK, EMASTER.BAK,\n"
    "      XMASTER.BAK). Refused when no bar carries DATE, when the security holds fewer than three\n"
    "      bars, or when no bar would remain. The data file (F<n>.DAT, or F<n>.MWD) is backed up to\n"
    "      F<n>.BAK first; on failure it is left as it was (\"Delete Edit Failed\", exit status 1).\n",
    RunDelete,
};

}  // namespace cli
