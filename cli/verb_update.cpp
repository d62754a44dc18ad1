/*
 * Merges daily price files covering many securities into a portfolio. RunUpdate moves through
 * fixed stages: read the options, list the sources, make sure a portfolio index can be read, read
 * the files, convert their names, plan, and finally apply. The plan is the hub: it decides whether
 * anything may be written, ApplyUpdate works from it, and the summary on screen and the optional
 * report are both made from it afterwards. Errors before planning return at once, while later
 * results are collected in the ending, the outcome and the exit status.
 */
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/import/daily_file.h"
#include "editing/import/update_apply.h"
#include "editing/import/update_plan.h"
#include "editing/import/update_summary.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

// The lines of each list shown on screen; --report has them all.
constexpr std::size_t ListedOnScreen = 10;

// Writes the lines to path, replacing what the file held, and returns false with error set if any
// step fails. On success error is left untouched.
bool WriteReport(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    // Binary mode keeps each line end a single newline byte on every platform.
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        error = "cannot write the report " + path;
        return false;
    }
    bool written = true;
    for (const std::string& line : lines) {
        // Once a write fails, written stays false and the short circuit skips the remaining
        // writes, though the loop still runs to its end.
        written = written && std::fputs(line.c_str(), stream) >= 0 && std::fputc('\n', stream) != EOF;
    }
    // fclose stands first so that it runs even after a failed write; the other way round the
    // stream would stay open. Its result counts as well, because buffered data may fail only when
    // it is flushed at closing.
    written = std::fclose(stream) == 0 && written;
    if (!written) {
        error = "cannot write the report " + path;
    }
    return written;
}

int RunUpdate(const Invocation& invocation) {
    const std::map<std::string, std::string>& options = invocation.Options;
    editing::UpdateRequest request;
    request.Create = options.contains("create");
    request.Replace = options.contains("replace");
    request.SkipBad = options.contains("skip-bad");
    const bool dryRun = options.contains("dry-run");
    const std::string report = options.contains("report") ? options.at("report") : std::string();
    // An absent option and an empty value both leave report empty, so the map is asked again to
    // tell them apart: only the empty value is an error.
    if (options.contains("report") && report.empty()) {
        PrintError(invocation.Err, "update: --report needs a FILE (see --help)");
        return ExitUsage;
    }
    const std::vector<std::string>& positional = invocation.Arguments;
    if (positional.size() < 2) {
        PrintError(invocation.Err, "update: expects DIR and at least one SOURCE (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(positional[0]);
    std::vector<std::string> problems;
    // The first argument is the portfolio, all the rest are sources. A single problem among them
    // stops the run before any file is read, so a mistyped source cannot lead to a partial update.
    const std::vector<std::string> paths =
        editing::ListDailySources({positional.begin() + 1, positional.end()}, problems);
    if (!problems.empty()) {
        for (const std::string& problem : problems) {
            PrintError(invocation.Err, "update: " + problem);
        }
        PrintError(invocation.Err, "update: nothing written");
        return ExitUsage;
    }
    // The index is read only to learn whether this is a portfolio at all; it goes out of scope
    // with the if, and PlanUpdate gets the directory, not this copy.
    if (qfile::PortfolioIndex index; qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
        PrintError(invocation.Err, "update: no MASTER, EMASTER or XMASTER file can be read in " + directory +
                                       " (barvane-cli new makes an empty portfolio); nothing written");
        return ExitFailure;
    }
    CompleteInterruptedChanges(invocation, "update", directory);
    std::vector<editing::DailyFile> files;
    files.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Each file is given its position in paths as a number, so the first source is 0.
        files.push_back(editing::ReadDailyFile(paths[i], static_cast<std::int32_t>(i)));
    }
    // Must come before PlanUpdate: the sources' names arrive as UTF-8 and are converted with
    // FromUtf8 so that the plan works with them in the portfolio's own encoding.
    editing::EncodeRowNames(files,
                            [&invocation](std::string_view text) { return invocation.Names.FromUtf8(text); });
    editing::UpdatePlan plan = editing::PlanUpdate(directory, files, request);
    const editing::ShownText shown = [&invocation](std::string_view text) { return invocation.Shown(text); };
    // Ends a shortened list on screen with a pointer to the rest: the report's name if one was
    // asked for, else a hint at the option.
    const std::string more = report.empty() ? " (--report FILE lists them all)" : " (all in " + report + ")";

    std::string ending;
    // Stays as constructed unless ApplyUpdate runs; the messages and the exit status below read it
    // in either case.
    editing::UpdateOutcome outcome;
    // The order of the tests picks the message. Refused rows win over a dry run, so --dry-run on a
    // blocked plan says that rows are refused, and a dry run wins over a plan with nothing to
    // write.
    if (plan.Blocked()) {
        ending = "Nothing written: rows are refused (--skip-bad writes the rest)";
    } else if (dryRun) {
        ending = "Dry run: nothing written";
    } else if (!plan.WritesAnything()) {
        ending = "Nothing to write";
    } else {
        // Counted before ApplyUpdate is called, so the endings state the number of folders first
        // planned.
        const std::size_t folders = plan.Folders.size();
        outcome = editing::ApplyUpdate(plan, {&files, request});
        ending = outcome.Ok()
                     ? "Written: " + std::to_string(folders) + (folders == 1 ? " folder" : " folders") +
                           " (each security's data as it was is kept; undo restores it)"
                     : "Nothing written";
        // A failure after some folders were written replaces "Nothing written": 1 of 3 gives
        // "Written in part: 1 of 3 folders".
        if (!outcome.Ok() && outcome.FoldersWritten > 0) {
            ending = "Written in part: " + std::to_string(outcome.FoldersWritten) + " of " +
                     std::to_string(folders) + " folders";
        }
    }
    // What was written, as planned under the lock.
    std::vector<std::string> lines = editing::UpdateSummaryLines(plan, ListedOnScreen, shown, more);
    // Placed at the front because the report below takes this same line over through
    // lines.front().
    lines.insert(lines.begin(), "Rows read: " + std::to_string(plan.Rows) + " from " +
                                    std::to_string(files.size()) + (files.size() == 1 ? " file" : " files"));
    lines.push_back(ending);
    for (const std::string& line : lines) {
        invocation.Say(line + "\n");
    }
    if (!outcome.Reason.empty()) {
        PrintError(invocation.Err, "update: " + outcome.Reason);
    }
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "update: warning: " + outcome.Warning);
    }
    if (!report.empty()) {
        // Built afresh from the plan, not copied from the screen lines, which stop at
        // ListedOnScreen entries per list. SIZE_MAX lifts that limit, and the pointer to the full
        // list is left empty.
        std::vector<std::string> all = editing::UpdateSummaryLines(plan, SIZE_MAX, shown, {});
        all.insert(all.begin(), lines.front());
        all.push_back(ending);
        std::string error;
        // Any update has been applied by now; a report that cannot be written changes the exit
        // status, not the data.
        if (!WriteReport(report, all, error)) {
            PrintError(invocation.Err, "update: " + error);
            return ExitFailure;
        }
    }
    // All three must hold for success. A run with nothing to write can still succeed, while
    // skipped or conflicting rows fail it through Complete.
    return plan.Complete() && outcome.Ok() && !plan.Blocked() ? ExitOk : ExitFailure;
}

}  // namespace

// The option names must match the keys RunUpdate looks up in Options. The first four are plain
// switches tested only for presence; report alone carries a value.
const Verb UpdateVerb = {
    "update",
    "DIR SOURCE...",
    {FlagOption("create"), FlagOption("replace"), FlagOption("dry-run"), FlagOption("skip-bad"),
     ValueOption("report", "FILE", ValueKind::File)},
    "Add the bars of daily files of many securities to the securities of DIR.",
    "      A SOURCE is a file or a folder (its files ending .csv, .txt or .prn, in name order). A file\n"
    "      has rows of SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME[,OPENINT] (DATE YYYYMMDD or YYYY-MM-DD);\n"
    "      or a header naming its columns in any order and letter case, with or without <>: TICKER or\n"
    "      SYMBOL, PER or INTERVAL (D, W, M, I or minutes), DATE or DTYYYYMMDD, TIME, OPEN, HIGH, LOW,\n"
    "      CLOSE, VOL or VOLUME, OPENINT, OI or OPENINTEREST, NAME; or the long CSV export writes, whose\n"
    "      Portfolio column names the folder below DIR. Cells are separated by , ; or tab.\n"
    "      Each row goes to the security of its folder with its symbol (in any letter case); rows of one\n"
    "      security merge in date and time order. A bar held already with the same values is counted\n"
    "      and left, so a file applied twice changes nothing; with other values it is a conflict, not\n"
    "      written unless --replace. A symbol listed twice takes the row's FileNumber, else its rows are\n"
    "      a conflict. A symbol not listed is skipped, or with --create becomes a new security (the\n"
    "      lowest free file number, MASTER then XMASTER; name from NAME, else the symbol; periodicity\n"
    "      from PER, else daily; the fields the file has); a missing export folder becomes a new\n"
    "      portfolio listed in its parent's MASTER. Open interest a file lacks is written as 0.\n"
    "      Each folder is changed as one locked, journalled change; every security keeps its data as it\n"
    "      was, so undo restores it: in F<n>.BAK, or, where all its new bars come after its last one and\n"
    "      they are added where the file lies, recorded in the portfolio's hidden .barvane/appended/.\n"
    "      Nothing is written when any row is refused (a bad number, a date no data file holds, a field\n"
    "      missing), unless --skip-bad: then the rest is written. The summary lists the first\n"
    "      conflicts, skipped and refused rows; --report FILE writes them all. --dry-run prints it and\n"
    "      writes nothing. Exit status 0 when every row was applied or already held, 1 when any was\n"
    "      skipped, refused or in conflict.\n",
    RunUpdate,
};

}  // namespace cli
