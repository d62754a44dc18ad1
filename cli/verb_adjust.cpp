/*
 * Defines the adjust verb, which multiplies the bars of one security over a range of days.
 * RunAdjust checks in stages, from the argument count through dates and factors to the days the
 * series covers, and returns at the first stage that refuses. Only when a bar lies in the range
 * does it run the rewrite, whose result is told as nothing to change, failed or done.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

int RunAdjust(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 4) {
        PrintError(invocation.Err, "adjust: expects " + AdjustVerb.Usage() + " (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& typedKey = arguments[1];
    // Files are looked up by key, while messages show typedKey, the text the user entered.
    const std::string key = invocation.FileKey(typedKey);
    // Has to come before ReadSeriesFacts, because the bar count read there is handed to the
    // rewrite and must describe the completed file.
    CompleteInterruptedChanges(invocation, "adjust", directory, key);
    const std::optional<qfile::DayNumber> from = ParseIsoDate(arguments[2]);
    const std::optional<qfile::DayNumber> to = ParseIsoDate(arguments[3]);
    if (!from || !to) {
        return ReportInvalidData(invocation, "adjust", "FROM and TO must be dates YYYY-MM-DD");
    }
    // Index 0 is the price factor, index 1 the volume factor. An option not given keeps 1:
    // "--price 0.5" alone yields 0.5 and 1, so prices are halved and volumes stay.
    float factors[2] = {1.0F, 1.0F};
    const char* names[2] = {"price", "volume"};
    for (int i = 0; i < 2; ++i) {
        const auto given = invocation.Options.find(names[i]);
        if (given == invocation.Options.end()) {
            continue;
        }
        const std::optional<float> value = ParseNumber(given->second);
        if (!value || *value <= 0) {
            return ReportInvalidData(invocation, "adjust",
                                     std::string("--") + names[i] + " must be a number above 0");
        }
        factors[i] = *value;
    }

    SeriesFacts facts;
    if (const qfile::QfStatus status = ReadSeriesFacts(directory, key, facts); qfile::Failed(status)) {
        return ReportReadFailure(invocation, "adjust", typedKey, directory, status);
    }
    // Without bars there is no first or last day to hold the dates against.
    if (facts.Bars == 0) {
        return ReportInvalidData(invocation, "adjust", "the security holds no bars");
    }
    // Each date is checked by itself, not their order. For bars from 2024-01-02 to 2024-01-31,
    // FROM 2024-01-20 with TO 2024-01-10 passes here and ends below as a range without bars.
    for (qfile::DayNumber day : {*from, *to}) {
        if (day < facts.FirstDay || day > facts.LastDay) {
            return ReportInvalidData(invocation, "adjust",
                                     "FROM and TO must lie between the first bar (" +
                                         IsoDate(facts.FirstDay) + ") and the last (" +
                                         IsoDate(facts.LastDay) + ")");
        }
    }

    bool inRange = false;
    if (const qfile::QfStatus status = HasBarBetween(directory, key, facts.Bars, *from, *to, inRange);
        qfile::Failed(status)) {
        return ReportReadFailure(invocation, "adjust", typedKey, directory, status);
    }
    // Both days can lie within the series and still have no bar between them, such as a weekend
    // among weekday bars. That counts as success, not as an error.
    if (!inRange) {
        invocation.Out.Write("No bar lies from " + IsoDate(*from) + " to " + IsoDate(*to) +
                             ": nothing changed, no file touched\n");
        return ExitOk;
    }

    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeAdjustRequest(*from, *to, factors[0], factors[1]), directory, key, facts.Bars);
    // Asked before the test against Done, which would otherwise report an unchanged series as a
    // failure.
    if (outcome.Result == editing::RewriteResult::NothingToChange) {
        return ReportNothingToChange(invocation, "adjust", outcome);
    }
    if (outcome.Result != editing::RewriteResult::Done) {
        return ReportRewriteFailure(invocation, "adjust", "Adjust Edit Failed", outcome);
    }
    invocation.Out.Write("Adjusted " + BarCount(outcome.RecordsInRange) + " from " + IsoDate(*from) + " to " +
                         IsoDate(*to) + "\n");
    return ReportRewriteDone(invocation, "adjust", outcome);
}

}  // namespace

// The option names must match those in RunAdjust's names array, or a factor the user gave would be
// left at 1.
const Verb AdjustVerb = {
    "adjust",
    "DIR KEY FROM TO",
    {ValueOption("price", "P"), ValueOption("volume", "V")},
    "Multiply prices by P and volume and open interest by V for the bars FROM to TO (YYYY-MM-DD).",
    "      Both days are included; both must lie between the security's first and last bar; P and V\n"
    "      default to 1 (a field multiplied by 1 keeps its stored bytes). When no bar lies in the range\n"
    "      (FROM after TO, or only days without bars), or nothing would change, no file is touched.\n"
    "      Otherwise the data file as it was becomes F<n>.BAK; on failure it is left as it was\n"
    "      (\"Adjust Edit Failed\", exit status 1).\n",
    RunAdjust,
};

}  // namespace cli
