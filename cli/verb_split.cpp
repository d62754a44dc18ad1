/*
 * Applies a share split to the bars of one security that lie before a given date. RunSplit works
 * in stages that must keep their order: parse the date and the two share counts, read the facts of
 * the series, check the date against them, and only then ask RewriteSeriesDetailed to change the
 * data. Each stage returns with its own message, so no rewrite is requested for input that failed
 * a check. A malformed command line ends in ExitUsage, while bad values go through
 * ReportInvalidData.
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

int RunSplit(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 5) {
        PrintError(invocation.Err, "split: expects DIR KEY DATE NEW OLD (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& typedKey = arguments[1];
    const std::string key = invocation.FileKey(typedKey);
    CompleteInterruptedChanges(invocation, "split", directory, key);
    const std::optional<qfile::DayNumber> day = ParseIsoDate(arguments[2]);
    if (!day) {
        return ReportInvalidData(invocation, "split", "'" + arguments[2] + "' is not a date YYYY-MM-DD");
    }
    const std::optional<float> newShares = ParseNumber(arguments[3]);
    const std::optional<float> oldShares = ParseNumber(arguments[4]);
    // Both counts serve as divisors, in OLD / NEW for prices and NEW / OLD for volume, so neither
    // may be zero. For 2 new shares for 1 old, a price of 50 becomes 25 and a volume of 1000
    // becomes 2000.
    if (!newShares || !oldShares || *newShares <= 0 || *oldShares <= 0) {
        return ReportInvalidData(invocation, "split", "NEW and OLD must be numbers above 0");
    }

    SeriesFacts facts;
    if (const qfile::QfStatus status = ReadSeriesFacts(directory, key, facts); qfile::Failed(status)) {
        return ReportReadFailure(invocation, "split", typedKey, directory, status);
    }
    // Tested before the date range, so that an empty security gets its own message and not one
    // quoting a first and last bar it does not have.
    if (facts.Bars == 0) {
        return ReportInvalidData(invocation, "split", "the security holds no bars");
    }
    // Both ends are allowed. The first day passes this test although no bar precedes it, and is
    // then answered by the NothingToChange branch below.
    if (*day < facts.FirstDay || *day > facts.LastDay) {
        return ReportInvalidData(invocation, "split",
                                 "the split date must lie between the first bar (" + IsoDate(facts.FirstDay) +
                                     ") and the last (" + IsoDate(facts.LastDay) + ")");
    }

    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeSplitRequest(*day, *newShares, *oldShares), directory, key, facts.Bars);
    // NothingToChange is split off before the general test, which would otherwise report it as a
    // failed edit.
    if (outcome.Result == editing::RewriteResult::NothingToChange) {
        return ReportNothingToChange(invocation, "split", outcome);
    }
    if (outcome.Result != editing::RewriteResult::Done) {
        return ReportRewriteFailure(invocation, "split", "Split Edit Failed", outcome);
    }
    // NEW and OLD are echoed as typed, not formatted back from the parsed floats.
    invocation.Out.Write("Split " + arguments[3] + " for " + arguments[4] + " on " + IsoDate(*day) + ": " +
                         BarCount(outcome.RecordsInRange) + " before it scaled\n");
    return ReportRewriteDone(invocation, "split", outcome);
}

}  // namespace

const Verb SplitVerb = {
    "split",
    "DIR KEY DATE NEW OLD",
    {},
    "Apply a split of NEW shares for OLD on DATE to every earlier bar.",
    "      Prices of the bars dated before DATE are multiplied by OLD / NEW, volume and open interest by\n"
    "      NEW / OLD; DATE must lie between the security's first and last bar. The data file as it was\n"
    "      becomes F<n>.BAK (a split of 1 for 1, or on the first bar, changes nothing and writes\n"
    "      nothing); on failure it is left as it was (\"Split Edit Failed\", exit status 1).\n",
    RunSplit,
};

}  // namespace cli
