/*
 * Makes a new security with longer bars out of an existing one. RunConvert first validates the
 * whole command line, with ParsePeriod reading --to, and so refuses a wrong one before any
 * portfolio is touched. It then completes interrupted changes in the folders involved, has
 * editing::ConvertSecurity do the work, and reports the result or the collected errors.
 */
#include <charconv>
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/upkeep/series_convert.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

// W, M, Q, Y, D or a number of minutes.
bool ParsePeriod(const std::string& text, editing::ConvertRequest& request) {
    // The letters match in upper case only; "w" falls through to the number parser and is refused
    // there.
    static const std::pair<const char*, editing::ConvertPeriod> letters[] = {
        {"D", editing::ConvertPeriod::Daily},   {"W", editing::ConvertPeriod::Weekly},
        {"M", editing::ConvertPeriod::Monthly}, {"Q", editing::ConvertPeriod::Quarterly},
        {"Y", editing::ConvertPeriod::Yearly},
    };
    for (const auto& [letter, period] : letters) {
        if (text == letter) {
            request.To = period;
            return true;
        }
    }
    // from_chars skips no blanks and takes no sign for an unsigned type, and it stops at the first
    // other character, so "60m" fails the end test. "0" and "1441" fail the range test, 1440 being
    // the minutes of a day. The upper limit also makes the cast to 16 bits lossless.
    unsigned minutes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || minutes < 1 ||
        minutes > 1440) {
        return false;
    }
    // Minutes is set for this period only. When the text is refused, the request has not been
    // changed at all.
    request.To = editing::ConvertPeriod::Minutes;
    request.Minutes = static_cast<std::uint16_t>(minutes);
    return true;
}

int RunConvert(const Invocation& invocation) {
    const std::vector<std::string>& positional = invocation.Arguments;
    const auto to = invocation.Options.find("to");
    // Both conditions are tested before to->second or the positional arguments are read, as the
    // code below relies on them.
    if (positional.size() != 2 || to == invocation.Options.end()) {
        PrintError(invocation.Err, "convert: expects DIR KEY --to W|M|Q|Y|D|N (see --help)");
        return ExitUsage;
    }
    editing::ConvertRequest request;
    if (!ParsePeriod(to->second, request)) {
        PrintError(
            invocation.Err,
            "convert: --to is W, M, Q, Y, D or a number of minutes (1 to 1440), not '" + to->second + "'");
        return ExitUsage;
    }
    // Both options need the same treatment: the typed UTF-8 is turned into the portfolio's code
    // page, and a character it lacks ends the command instead of being replaced. An option not
    // given leaves its field as the request was built.
    for (const char* option : {"symbol", "name"}) {
        const auto given = invocation.Options.find(option);
        if (given == invocation.Options.end()) continue;
        const std::optional<std::string> text = invocation.Names.FromUtf8(given->second);
        if (!text) {
            PrintError(invocation.Err, "convert: the " + std::string(option) +
                                           " holds a character the code page " + invocation.Names.Name() +
                                           " cannot write (see --encoding)");
            return ExitUsage;
        }
        (std::string(option) == "symbol" ? request.Symbol : request.Name) = *text;
    }
    // Without --into the field stays empty, which also skips the second completion step below.
    if (const auto into = invocation.Options.find("into"); into != invocation.Options.end()) {
        request.IntoDirectory = qfile::WithTrailingSlash(into->second);
    }
    const std::string directory = qfile::WithTrailingSlash(positional[0]);
    const std::string key = invocation.FileKey(positional[1]);
    // Has to come before ConvertSecurity, so that it reads files that agree with each other. The
    // source folder is completed with the key, the target folder without one.
    CompleteInterruptedChanges(invocation, "convert", directory, key);
    if (request.IntoDirectory) {
        CompleteInterruptedChanges(invocation, "convert", *request.IntoDirectory);
    }
    const editing::ConvertOutcome outcome = editing::ConvertSecurity(directory, key, request);
    // The reasons can lie in three places: the conversion's own errors, the errors of the import
    // plan and the import's single reason. All that are filled in are printed, followed by one
    // closing line.
    if (!outcome.Ok()) {
        for (const std::string& problem : outcome.Errors) {
            PrintError(invocation.Err, "convert: " + problem);
        }
        for (const std::string& problem : outcome.Import.Plan.Errors) {
            PrintError(invocation.Err, "convert: " + problem);
        }
        if (!outcome.Import.Reason.empty()) {
            PrintError(invocation.Err, "convert: " + outcome.Import.Reason);
        }
        PrintError(invocation.Err, "convert: nothing written");
        return ExitFailure;
    }
    // A reference into outcome, so it is valid only as long as outcome is.
    const editing::ImportPlan& plan = outcome.Import.Plan;
    // Directory and DataName are joined without a separator, so the directory has to end in its
    // own slash. The symbol goes through Shown because it is held in the code page.
    invocation.Say("Made " + std::to_string(outcome.Bars) + " " + PeriodWords(request.To, request.Minutes) +
                   " bars from the " + std::to_string(outcome.SourceBars) + " of " +
                   qfile::FileNumberKeyText(outcome.Source.Listed.FileNumber()) + " (" +
                   invocation.Shown(outcome.Source.Symbol) + ") into " + outcome.Directory + plan.DataName +
                   "\n");
    invocation.Say("Listed in " + IndexNames(plan.IndexesWritten) + " as " +
                   invocation.Shown(outcome.Symbol) + ", " + invocation.Shown(outcome.Name) + "; key " +
                   plan.Key() + "\n");
    // A warning comes after a conversion that succeeded, so the exit status stays ExitOk.
    if (!outcome.Import.Warning.empty()) {
        PrintError(invocation.Err, "convert: warning: " + outcome.Import.Warning);
    }
    return ExitOk;
}

}  // namespace

// The parser is told that "to" is required, and RunConvert still looks it up before use; the other
// names must match its lookups too.
const Verb ConvertVerb = {
    "convert",
    "DIR KEY",
    {RequiredOption("to", "W|M|Q|Y|D|N"), ValueOption("into", "TODIR", ValueKind::Folder),
     ValueOption("symbol", "S"), ValueOption("name", "N")},
    "Make a new security of weekly, monthly, quarterly or yearly bars from a daily or intraday one.",
    "      --to W makes ISO weeks (Monday to Sunday), M months, Q quarters, Y years; from an intraday\n"
    "      security also D days and N bars of N minutes (N a multiple of its time frame; periods are\n"
    "      counted from midnight, each bar's time taken as the start of its own minutes). Each new bar\n"
    "      is its period's bars together: the open of the first, the highest high, the lowest low, the\n"
    "      close of the last, the volumes summed, the open interest of the last; it is dated (and\n"
    "      timed) as the period's last bar, and a period without bars makes none. The new security goes\n"
    "      into DIR (or TODIR) as an import puts one there, with the periodicity and time frame of what\n"
    "      it holds, the source's name, and the source's symbol (beside it in DIR with -W, -M, -Q, -Y,\n"
    "      -D or -N added) unless --symbol and --name say otherwise. The source is not changed.\n",
    RunConvert,
};

}  // namespace cli
