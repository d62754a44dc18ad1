/*
 * Defines the bars verb, which prints one security's bars as CSV. RunBars checks the arguments and
 * the date range, completes interrupted changes, opens the security once and has WriteBarRows send
 * the rows to out. Failures are told on err, so they do not mix with the CSV.
 */
#include <optional>
#include <string>

#include "cli/bar_rows.h"
#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "qfile/file_names.h"
#include "qfile/opened_security.h"

namespace cli {
namespace {

// Only FileNotFound is told as a missing security; any other status means it could not be read.
// The status text follows in both cases.
std::string ReadFailure(const std::string& key, const std::string& directory, qfile::QfStatus status) {
    const std::string what = status == qfile::QfStatus::FileNotFound
                                 ? "no security '" + key + "' in " + directory
                                 : "cannot read security '" + key + "' in " + directory;
    return "bars: " + what + ": " + qfile::QfStatusText(status);
}

int RunBars(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 2) {
        PrintError(invocation.Err,
                   "bars: expects two arguments, the portfolio directory and a key (see --help)");
        return ExitUsage;
    }
    DateRange range;
    std::string error;
    // Checked before the portfolio is touched, so a mistyped date ends the command without any
    // recovery being run.
    if (!ReadDateRange(invocation.Options, range, error)) {
        PrintError(invocation.Err, "bars: " + error);
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    const std::string& typedKey = arguments[1];
    const std::string key = invocation.FileKey(typedKey);
    // One operation: each directory on the way is listed at most once.
    const qfile::DirectoryListingScope listings;
    // Must run before the names are declared fixed below, since completing a change may alter
    // which files exist.
    CompleteInterruptedChanges(invocation, "bars", directory, key);

    // The security is found once; its bars are then read from the open file. Reading changes no names:
    // a name the listing lacks is trusted to be absent.
    const qfile::DirectoryListingScope fixedNames(qfile::DirectoryListingScope::Names::Fixed);
    qfile::OpenedSecurity security;
    if (const qfile::QfStatus status = security.Open(directory, key); qfile::Failed(status)) {
        PrintError(invocation.Err, ReadFailure(typedKey, directory, status));
        return ExitFailure;
    }
    Output& out = invocation.Out;
    // Written only once the security is open: an unknown key prints no header, while a range
    // without bars prints the header alone.
    out.Write(BarsCsvHeader);
    BarRowWriter rows(security.Layout());
    const std::int32_t total = security.Bars();
    const std::int32_t loaded = WriteBarRows(security, range, rows, out);
    // Compared with all the bars, not with those in the range, so WriteBarRows has to count the
    // bars it passes over too. With 250 bars and a range covering 5, a full read must return 250;
    // 120 would be told as "after 120 of 250 bars".
    if (loaded < total) {
        PrintError(invocation.Err, ReadFailure(typedKey, directory, qfile::QfStatus::FileRead) + " (after " +
                                       std::to_string(loaded) + " of " + std::to_string(total) + " bars)");
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace

const Verb BarsVerb = {
    "bars",
    "DIR KEY",
    {ValueOption("from", "DATE"), ValueOption("to", "DATE")},
    "Print the bars of security KEY in portfolio DIR as CSV, oldest first.",
    "      The first line is Date,Time,Open,High,Low,Close,Volume,OpenInterest. Dates are YYYY-MM-DD,\n"
    "      times HH:MM:SS (empty for files without a TIME field). Each value is the shortest text that\n"
    "      reads back to the same 4-byte float; a field the security's files lack is an empty cell.\n"
    "      --from and --to (YYYY-MM-DD, both days included) print only the bars dated within them.\n",
    RunBars,
};

}  // namespace cli
