/*
 * Replaces chosen values in the bars of one day, or in the one bar at a given time. RunEdit turns
 * the value options into an array with a marker for values not given, checks it against the fields
 * the security has, confirms that a bar matches the date, and passes the array to the series
 * rewrite as a replace request. The outcome is reported as done, nothing to change, or failed.
 */
#include <array>
#include <limits>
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

// Ties an option name on the command line to the field it sets, so that parsing and the
// missing-field warning use one table.
struct BarValueOption {
    const char* Name;
    qfile::FieldKind Kind;
};
// A row's position is also the index of its value in the array given to MakeReplaceRequest, so the
// rows must stay in the order that request expects.
constexpr std::array<BarValueOption, editing::ValueCount> ValueOptions = {{
    {"open", qfile::FieldOpen},
    {"high", qfile::FieldHigh},
    {"low", qfile::FieldLow},
    {"close", qfile::FieldClose},
    {"volume", qfile::FieldVol},
    {"oi", qfile::FieldOI},
}};

int RunEdit(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 3) {
        PrintError(invocation.Err, "edit: expects DIR KEY DATE and value options (see --help)");
        return ExitUsage;
    }
    const auto timeOption = invocation.Options.find("time");
    // --time picks a bar but sets nothing, so it is left out of the count. With --time alone the
    // size is 1 and equals 1, which is refused; with --time and --close it is 2 and passes.
    if (invocation.Options.size() == (timeOption == invocation.Options.end() ? 0U : 1U)) {
        PrintError(invocation.Err,
                   "edit: give at least one of --open, --high, --low, --close, --volume, --oi");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& typedKey = arguments[1];
    const std::string key = invocation.FileKey(typedKey);
    // Has to precede ReadSeriesFacts, so that the bar count used by the search and the rewrite
    // belongs to the settled series.
    CompleteInterruptedChanges(invocation, "edit", directory, key);
    const std::optional<qfile::DayNumber> day = ParseIsoDate(arguments[2]);
    if (!day) {
        return ReportInvalidData(invocation, "edit", "'" + arguments[2] + "' is not a date YYYY-MM-DD");
    }
    std::optional<qfile::TimeOfDay> time;
    if (timeOption != invocation.Options.end()) {
        time = ParseIsoTime(timeOption->second);
        if (!time) {
            return ReportInvalidData(invocation, "edit",
                                     "--time '" + timeOption->second + "' is not a time HH:MM:SS");
        }
    }
    // A field not given keeps what each bar of the day holds.
    std::array<float, editing::ValueCount> values;
    // NaN stands for "not given", because any ordinary number, 0 included, may be a value to
    // store. With --close 12.5 only index 3 is filled and the other five stay NaN.
    values.fill(std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i = 0; i < ValueOptions.size(); ++i) {
        const auto given = invocation.Options.find(ValueOptions[i].Name);
        if (given == invocation.Options.end()) {
            continue;
        }
        // A malformed number ends the command before the series is read, so no part of a mixed set
        // of values is applied.
        const std::optional<float> value = ParseNumber(given->second);
        if (!value) {
            return ReportInvalidData(invocation, "edit",
                                     "--" + given->first + " '" + given->second + "' is not a number");
        }
        values[i] = *value;
    }

    SeriesFacts facts;
    if (const qfile::QfStatus status = ReadSeriesFacts(directory, key, facts); qfile::Failed(status)) {
        return ReportReadFailure(invocation, "edit", typedKey, directory, status);
    }
    // Only a warning: the other values are still written. An --oi given for a security without
    // open interest does not stop its --close.
    for (const BarValueOption& option : ValueOptions) {
        if (invocation.Options.count(option.Name) != 0 && !facts.Layout.Has(option.Kind)) {
            PrintError(invocation.Err, std::string("edit: warning: the security has no ") +
                                           qfile::FieldKindNames[static_cast<std::size_t>(option.Kind)] +
                                           " field; --" + option.Name + " is not written");
        }
    }

    if (time && !facts.Layout.Has(qfile::FieldTime)) {
        // One bar a day: the date alone names it.
        PrintError(invocation.Err, "edit: warning: the security has no TIME field; --time is ignored");
        // From here on the edit applies to the whole day, and the messages name the date alone.
        time.reset();
    }
    std::string when = IsoDate(*day);
    if (time) {
        when += " at ";
        AppendIsoTime(when, *time);
    }

    bool dayFound = false;
    // The day is passed as both ends of the range. The check also runs without a time, so a date
    // with no bar gets its own message before any rewrite is tried.
    if (const qfile::QfStatus status = HasBarBetween(directory, key, facts.Bars, *day, *day, dayFound, time);
        qfile::Failed(status)) {
        return ReportReadFailure(invocation, "edit", typedKey, directory, status);
    }
    if (!dayFound) {
        PrintError(invocation.Err, "edit: Single Date Edit Failed: no bar is dated " + when);
        return ExitFailure;
    }

    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeReplaceRequest(*day, values, time), directory, key, facts.Bars);
    // Must be tested before the general check below, which would otherwise report an edit to
    // values already stored as a failure.
    if (outcome.Result == editing::RewriteResult::NothingToChange) {
        return ReportNothingToChange(invocation, "edit", outcome);
    }
    if (outcome.Result != editing::RewriteResult::Done) {
        return ReportRewriteFailure(invocation, "edit", "Single Date Edit Failed", outcome);
    }
    invocation.Out.Write("Edited " + BarCount(outcome.RecordsInRange) + " dated " + when + "\n");
    return ReportRewriteDone(invocation, "edit", outcome);
}

}  // namespace

// The value options listed here must match the names in ValueOptions, because RunEdit looks them
// up by that name; a new one needs both.
const Verb EditVerb = {
    "edit",
    "DIR KEY DATE",
    {ValueOption("time", "HH:MM:SS"), ValueOption("open", "X"), ValueOption("high", "X"),
     ValueOption("low", "X"), ValueOption("close", "X"), ValueOption("volume", "X"), ValueOption("oi", "X")},
    "Replace values of the bars dated DATE (YYYY-MM-DD); fields not given keep their stored value.",
    "      Every bar of that day gets the values given (a file with times may hold several), or with\n"
    "      --time only the bar at that time of day (ignored for a file without times); refused when no\n"
    "      bar carries DATE (and TIME). The data file as it was becomes F<n>.BAK and its changed copy\n"
    "      takes its place in one step; values already as given change nothing and write nothing. On\n"
    "      failure it is left as it was and the command exits 1 with \"Single Date Edit Failed\" and\n"
    "      the reason.\n",
    RunEdit,
};

}  // namespace cli
