/*
 * Turns one portfolio directory and one security key into a text report on standard output.
 * RunReport checks the argument count, derives the directory and file key, calls
 * CompleteInterruptedChanges, and only then lets BuildSeriesReport compose the whole text in
 * memory. Nothing is written to Out until that text is known not to be empty. ReportVerb ties the
 * function to its name and help.
 */
#include <string>

#include "cli/bar_format.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/analysis/series_report.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

int RunReport(const Invocation& invocation) {
    if (invocation.Arguments.size() != 2) {
        PrintError(invocation.Err,
                   "report: expects two arguments, the portfolio directory and a key (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    const std::string& typedKey = invocation.Arguments[1];
    // Two forms of the key are kept: this one goes to the calls that work on files, the typed one
    // into messages, so the user sees what was entered.
    const std::string key = invocation.FileKey(typedKey);
    CompleteInterruptedChanges(invocation, "report", directory, key);
    // The callback gives the report its display form of a field: first Shown, then CellText.
    const std::string text = editing::BuildSeriesReport(
        directory, key, [&invocation](std::string_view field) { return CellText(invocation.Shown(field)); });
    // An empty string is the one failure sign tested here, so the message has to name several
    // possible causes.
    if (text.empty()) {
        PrintError(invocation.Err, "report: '" + typedKey + "' in " + directory +
                                       ": about data failed (security not found, or its field layout or "
                                       "data file cannot be read)");
        return ExitFailure;
    }
    // Names come from the files: no byte of theirs may steer the terminal.
    invocation.Out.Write(PrintableText(text));
    return ExitOk;
}

}  // namespace

const Verb ReportVerb = {
    "report",
    "DIR KEY",
    {},
    "Print the report on the files behind a security, as Quotes > About shows it.",
    "      Where the security lies, its MASTER entry (file number, record length, field count, issue\n"
    "      name, first and last date as stored, periodicity, symbol), the bars its data file's header\n"
    "      counts, and the field layout with each field's input and display format. EMASTER's long name\n"
    "      where it has one; for an XMASTER security (F<n>.MWD) its XMASTER record and, without an\n"
    "      F<n>.DOP, the fields its field bitset names.\n",
    RunReport,
};

}  // namespace cli
