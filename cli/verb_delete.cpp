#include <string>

#include "cli/edit_arguments.h"
#include "cli/verbs.h"
#include "editing/edit_request.h"
#include "editing/series_rewrite.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

int RunDelete(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 3) {
        PrintError(invocation.Err, "delete: expects DIR KEY DATE (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& key = arguments[1];
    const std::optional<qfile::DayNumber> day = ParseIsoDate(arguments[2]);
    if (!day) {
        return ReportInvalidData(invocation, "delete", "'" + arguments[2] + "' is not a date YYYY-MM-DD");
    }
    SeriesFacts facts;
    if (const qfile::QfStatus status = ReadSeriesFacts(directory, key, facts); qfile::Failed(status)) {
        return ReportReadFailure(invocation, "delete", key, directory, status);
    }

    const editing::RewriteOutcome outcome =
        editing::RewriteSeriesDetailed(editing::MakeDeleteRequest(*day), directory, key, facts.Bars);
    if (outcome.Result != editing::RewriteResult::Done) {
        return ReportRewriteFailure(invocation, "delete", "Delete Edit Failed", outcome);
    }
    invocation.Out.Write("Deleted " + BarCount(outcome.BarsRemoved) + " dated " + IsoDate(*day) + "\n");
    if (outcome.NewFirstDay) {
        invocation.Out.Write("First date in MASTER is now " + IsoDate(*outcome.NewFirstDay) + "\n");
    }
    if (outcome.NewLastDay) {
        invocation.Out.Write("Last date in MASTER is now " + IsoDate(*outcome.NewLastDay) + "\n");
    }
    return ReportRewriteDone(invocation, "delete", outcome);
}

}  // namespace

const Verb DeleteVerb = {
    "delete",
    "DIR KEY DATE",
    "Delete the bars dated DATE (YYYY-MM-DD).",
    "      Every bar of that day goes (a file with times may hold several) and the header's count drops\n"
    "      by their number; when the first or last day goes, the MASTER entry's date follows (the MASTER\n"
    "      as it was is kept in MASTER.BAK). Refused when no bar carries DATE, when the security holds\n"
    "      fewer than three bars, or when no bar would remain. The data file is backed up to F<n>.BAK\n"
    "      first; on failure it is left as it was (\"Delete Edit Failed\", exit status 1).\n",
    RunDelete,
};

}  // namespace cli
