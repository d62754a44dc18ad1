/*
 * Checks the portfolios of a directory tree for damage, prints what it finds and, with --fix,
 * repairs part of it. ParseArguments turns the command line into a CheckArguments, and the tree
 * walk then calls CheckRun::Folder for one portfolio after another. Findings stream through
 * FindingPrinter, which prints them at once and keeps the repairable ones; Repair works from that
 * list after the check of the same folder has ended. Two flags in CheckRun gather the outcome over
 * the whole walk and become the exit status. Output lines are built by JsonLine, TextLine and
 * RepairLines.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/bar_format.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/health/health_check.h"
#include "editing/health/health_repair.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_tree.h"

namespace cli {
namespace {

// Filled by ParseArguments before any folder is opened. An empty Fix means that nothing is
// repaired, and after a successful parse Options.Checks holds every check that Fix holds.
struct CheckArguments {
    std::string Directory;
    bool Json = false;
    editing::HealthCheckOptions Options;
    editing::HealthCheckSet Fix;  // the checks whose findings are repaired
};

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& text) {
    // Each pass takes one character: the lead byte gives the length and the top bits, and each
    // following byte adds six more. The bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9. An
    // empty text counts as well-formed.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only start overlong forms of ASCII, so
        // two-byte characters need no range test further down. A continuation byte (80 to BF) in
        // lead position matches no branch and is refused.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused here, before the loop below
        // indexes its following bytes.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0 (overlong), ED A0 80
        // to 0xD800 (a surrogate) and F4 90 80 80 to 0x110000 (too high).
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
            (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}

// Text for a JSON string: as it is when it is UTF-8, else read as Latin-1 (the bytes of a DOS-era
// portfolio file), so every line is valid JSON and no byte is lost.
std::string JsonText(const std::string& text) {
    // The choice is made for the text as a whole: one malformed sequence makes every byte be read
    // as Latin-1, also those that would form valid UTF-8 characters. Without this step dump()
    // would throw on a string that is not UTF-8.
    if (IsUtf8(text)) {
        return text;
    }
    std::string utf8;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            // A Latin-1 byte is its own code point, so two UTF-8 bytes hold it: 0xE9 becomes 0xC0
            // | 3 = C3 and 0x80 | 0x29 = A9.
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

// The texts of a finding that come from the portfolio's files (the key, a symbol in the detail) are in
// its code page; they print as UTF-8.
std::string JsonLine(const Invocation& invocation, const std::string& portfolio,
                     const editing::HealthFinding& finding) {
    // The ordered type keeps the keys in the order they are assigned here; plain nlohmann::json
    // would sort them by name. All keys are present in each line, with null for a value the
    // finding lacks, so a reader need not test for them.
    nlohmann::ordered_json line;
    line["portfolio"] = JsonText(portfolio);
    line["file"] =
        finding.FileNumber == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(finding.FileNumber);
    line["key"] = JsonText(invocation.Shown(finding.Key));
    line["check"] = editing::HealthCheckName(finding.Check);
    const std::string date = editing::FindingDateText(finding);
    const std::string time = editing::FindingTimeText(finding);
    line["date"] = date.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(date);
    line["time"] = time.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(time);
    line["detail"] = JsonText(invocation.Shown(finding.Detail));
    // dump() without an indent writes no line breaks and escapes those inside strings, which keeps
    // one object to one line.
    return line.dump() + "\n";
}

// Works on a copy of the finding, so the one FindingPrinter keeps for repair still has its key and
// detail in the portfolio's code page. Portfolio "." gets no prefix; "SUB" puts "SUB/" in front of
// the line.
std::string TextLine(const Invocation& invocation, const std::string& portfolio,
                     const editing::HealthFinding& finding) {
    editing::HealthFinding shown = finding;
    shown.Key = CellText(invocation.Shown(finding.Key));
    shown.Detail = CellText(invocation.Shown(finding.Detail));
    return (portfolio == "." ? "" : portfolio + "/") + editing::FindingLine(shown) + "\n";
}

// Prints each finding as soon as it is found, and keeps those a repair may be asked for.
class FindingPrinter : public editing::HealthCheckObserver {
  public:
    FindingPrinter(const Invocation& invocation, bool json) : m_invocation(invocation), m_json(json) {}
    // Has to be called before each portfolio is checked. Otherwise the lines would carry the
    // previous folder's name, and its findings would be repaired once more along with the new
    // ones.
    void SetPortfolio(std::string portfolio) {
        m_portfolio = std::move(portfolio);
        Repairable.clear();
    }
    // Called back while CheckPortfolioHealth is running, so output appears during a long check.
    void FindingFound(const editing::HealthFinding& finding) override {
        m_invocation.Out.Write(m_json ? JsonLine(m_invocation, m_portfolio, finding)
                                      : TextLine(m_invocation, m_portfolio, finding));
        // Kept whether or not --fix was given and whichever checks it names; RepairFindings gets
        // the set of checks to act on.
        if (finding.Repairable) {
            Repairable.push_back(finding);
        }
    }

    // The findings of the current portfolio only, read by CheckRun::Repair once the check is over.
    std::vector<editing::HealthFinding> Repairable;

  private:
    const Invocation& m_invocation;
    bool m_json;
    std::string m_portfolio;
};

// What a repair of one security changed: a line per change, or with --json one object.
std::string RepairLines(const Invocation& invocation, const std::string& portfolio,
                        const editing::SecurityRepair& repair, bool json) {
    if (json) {
        nlohmann::ordered_json line;
        line["portfolio"] = JsonText(portfolio);
        line["file"] = repair.FileNumber;
        line["key"] = JsonText(invocation.Shown(repair.Key));
        nlohmann::ordered_json checks = nlohmann::ordered_json::array();
        // Going through AllHealthChecks gives the names in that list's order, whatever order they
        // were typed in after --fix.
        for (editing::HealthCheck check : editing::AllHealthChecks) {
            if (repair.Checks.Has(check)) {
                checks.push_back(editing::HealthCheckName(check));
            }
        }
        line["repaired"] = checks;
        nlohmann::ordered_json changes = nlohmann::ordered_json::array();
        for (const std::string& change : repair.Outcome.Changes) {
            changes.push_back(JsonText(invocation.Shown(change)));
        }
        line["changes"] = changes;
        return line.dump() + "\n";
    }
    // One line is made per change, each with the full prefix, so a repair without changes gives an
    // empty string here, while the JSON branch still gives an object with an empty array.
    std::string lines;
    const std::string prefix =
        (portfolio == "." ? "" : portfolio + "/") + CellText(invocation.Shown(repair.Key)) + ": repaired: ";
    for (const std::string& change : repair.Outcome.Changes) {
        lines += prefix + CellText(invocation.Shown(change)) + "\n";
    }
    return lines;
}

// The whole text must be one finite number above 1: "1.5" is taken, while "1", "3x", "inf" and an
// empty text give nullopt.
std::optional<double> ParseFactor(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end pointer catches text left over after the number. isfinite is needed besides the
    // comparison because NaN <= 1.0 is false and NaN would pass.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 1.0) {
        return std::nullopt;
    }
    return value;
}

// The values offered for --only in CheckVerb, taken from AllHealthChecks so that a new check
// appears without a change here.
std::vector<std::string> CheckNames() {
    std::vector<std::string> names;
    for (editing::HealthCheck check : editing::AllHealthChecks) {
        names.emplace_back(editing::HealthCheckName(check));
    }
    return names;
}

// The values offered for --fix, picked with the same predicate that ParseArguments uses to refuse
// a check.
std::vector<std::string> RepairableCheckNames() {
    std::vector<std::string> names;
    for (editing::HealthCheck check : editing::AllHealthChecks) {
        if (editing::HealthCheckRepairable(check)) {
            names.emplace_back(editing::HealthCheckName(check));
        }
    }
    return names;
}

// false for a wrong command line, with the reason in error.
bool ParseArguments(const Invocation& invocation, CheckArguments& parsed, std::string& error) {
    // Options without a value on the command line leave the defaults of CheckArguments in place.
    // On false, parsed may be partly filled and is not to be used.
    const std::map<std::string, std::string>& options = invocation.Options;
    parsed.Json = options.contains("json");
    if (const auto only = options.find("only"); only != options.end()) {
        std::string unknown;
        const std::optional<editing::HealthCheckSet> checks =
            editing::ParseHealthCheckNames(only->second, unknown);
        if (!checks) {
            error = "--only: '" + unknown + "' is no check (see --help for their names)";
            return false;
        }
        parsed.Options.Checks = *checks;
    }
    if (const auto fix = options.find("fix"); fix != options.end()) {
        std::string unknown;
        const std::optional<editing::HealthCheckSet> checks =
            editing::ParseHealthCheckNames(fix->second, unknown);
        if (!checks) {
            error = "--fix: '" + unknown + "' is no check (see --help for their names)";
            return false;
        }
        // One check without a repair refuses the whole --fix list, before any portfolio is
        // touched. The names in the message are literal text, so they have to be kept in step with
        // HealthCheckRepairable by hand.
        for (editing::HealthCheck check : editing::AllHealthChecks) {
            if (checks->Has(check) && !editing::HealthCheckRepairable(check)) {
                error = std::string("--fix: ") + editing::HealthCheckName(check) +
                        " has no repair with one right answer (these have: out-of-order, duplicate, "
                        "count-mismatch, index-dates)";
                return false;
            }
        }
        parsed.Fix = *checks;
    }
    if (const auto spike = options.find("spike-factor"); spike != options.end()) {
        const std::optional<double> factor = ParseFactor(spike->second);
        if (!factor) {
            error = "--spike-factor: '" + spike->second + "' is not a number above 1";
            return false;
        }
        parsed.Options.SpikeFactor = *factor;
    }
    if (invocation.Arguments.size() != 1) {
        error = "expects one directory (see --help)";
        return false;
    }
    parsed.Directory = invocation.Arguments[0];
    // The checks whose findings are to be repaired run whatever --only says.
    for (editing::HealthCheck check : editing::AllHealthChecks) {
        // With --only spike --fix duplicate both checks run, and the findings of both are printed
        // and counted.
        if (parsed.Fix.Has(check)) {
            parsed.Options.Checks.Add(check);
        }
    }
    return true;
}

// One run over the portfolios of the tree: each checked, its findings printed, and, with --fix,
// repaired.
class CheckRun {
  public:
    // Keeps references to the invocation and the arguments, which therefore must outlive the run;
    // the directory is its own copy.
    CheckRun(const Invocation& invocation, const CheckArguments& arguments, std::string directory)
        : m_invocation(invocation),
          m_arguments(arguments),
          m_directory(std::move(directory)),
          m_printer(invocation, arguments.Json) {}

    // Takes one portfolio through its steps: finish interrupted changes, check, report, repair,
    // recount. A failure is recorded in m_failed and does not stop the walk, so later folders are
    // still handled.
    void Folder(const qfile::PortfolioFolder& folder) {
        m_invocation.Out.Flush();
        if (qfile::Failed(folder.Status)) {
            m_failed = true;
            const bool top = folder.Depth == 0;
            // Any status other than FileNotFound means that indexes are there but unreadable. For
            // FileNotFound the wording depends on whether the folder is the one the user typed or
            // one that a MASTER refers to.
            const std::string what = folder.Status != qfile::QfStatus::FileNotFound
                                         ? ": none of its indexes can be read"
                                     : top ? " holds no MASTER, EMASTER or XMASTER"
                                           : ", a sub-directory MASTER lists, is missing or holds no index";
            Error((top ? m_directory : folder.Relative) + what);
            return;
        }
        // A change that was interrupted there is completed first, so the check sees files that agree.
        CompleteInterruptedChanges(m_invocation, "check", folder.Directory);
        // Names the folder and empties the list of repairable findings before the check starts to
        // fill it.
        m_printer.SetPortfolio(folder.Relative);
        const editing::HealthCheckResult result =
            editing::CheckPortfolioHealth(folder.Directory, m_arguments.Options, m_printer);
        m_invocation.Out.Flush();
        // Index warnings are reported but do not by themselves change the exit status.
        for (const std::string& warning : result.IndexWarnings) {
            Error(warning);
        }
        // There is no return here: findings made before the check failed can still be repaired
        // below, though the run ends in failure either way.
        if (qfile::Failed(result.Status)) {
            Error(result.Reason);
            m_failed = true;
        }
        const bool repaired = !m_arguments.Fix.Empty() && Repair(folder);
        // What is left to find once the repairs are made.
        const std::int32_t left =
            repaired ? editing::CollectPortfolioHealth(folder.Directory, m_arguments.Options).Result.Findings
                     : result.Findings;
        m_found = m_found || left > 0;
    }

    // Only meaningful after the walk, since each folder may still set either flag.
    int Status() const { return m_found || m_failed ? ExitFailure : ExitOk; }
    const std::string& Directory() const { return m_directory; }

  private:
    // Flushing the output first keeps an error behind the findings printed before it when both
    // streams go to the same terminal.
    void Error(const std::string& message) {
        m_invocation.Out.Flush();
        PrintError(m_invocation.Err, "check: " + message);
    }

    // Repairs the folder's findings of the checks --fix names; whether anything changed.
    bool Repair(const qfile::PortfolioFolder& folder) {
        // Becomes true only if some repair was carried out, which is what makes Folder count
        // again.
        bool changed = false;
        for (const editing::SecurityRepair& repair :
             editing::RepairFindings(m_printer.Repairable, m_arguments.Fix)) {
            const std::string name =
                (folder.Depth == 0 ? "" : folder.Relative + "/") + CellText(m_invocation.Shown(repair.Key));
            const editing::RepairOutcome& outcome = repair.Outcome;
            // Three outcomes: Done is printed and counted as a change, NothingToChange passes
            // silently, and anything else is an error that fails the run. The loop goes on to the
            // next security in each case.
            if (outcome.Result == editing::RewriteResult::Done) {
                m_invocation.Out.Write(RepairLines(m_invocation, folder.Relative, repair, m_arguments.Json));
                changed = true;
            } else if (outcome.Result != editing::RewriteResult::NothingToChange) {
                Error(name + ": not repaired: " + editing::RewriteResultText(outcome.Result) + ": " +
                      outcome.Reason);
                m_failed = true;
            }
            // A warning can come with any result, and it leaves the exit status alone.
            if (!outcome.Warning.empty()) {
                Error(name + ": " + outcome.Warning);
            }
        }
        return changed;
    }

    const Invocation& m_invocation;
    const CheckArguments& m_arguments;
    std::string m_directory;
    FindingPrinter m_printer;
    // Both flags are only ever raised, so a clean folder later in the walk cannot hide trouble in
    // an earlier one.
    bool m_found = false;
    bool m_failed = false;
};

int RunCheck(const Invocation& invocation) {
    CheckArguments arguments;
    std::string error;
    if (!ParseArguments(invocation, arguments, error)) {
        PrintError(invocation.Err, "check: " + error);
        return ExitUsage;
    }
    // arguments is declared before run because run refers to it until the walk is over.
    CheckRun run(invocation, arguments, qfile::WithTrailingSlash(arguments.Directory));
    // The portfolios in the order the key lookup walks them: DIR, then each sub-directory its MASTER
    // lists, depth first.
    qfile::WalkPortfolioTree(run.Directory(), [&](const qfile::PortfolioFolder& folder,
                                                  const qfile::PortfolioIndex&) { run.Folder(folder); });
    // Folder returns nothing, so the flags behind Status() are the only way a folder's result gets
    // here.
    return run.Status();
}

}  // namespace

// The option names here must match the keys ParseArguments looks up: an option renamed in one
// place alone would be accepted and then ignored.
const Verb CheckVerb = {
    "check",
    "DIR",
    {FlagOption("json"), ChoiceOption("only", "NAMES", CheckNames(), ValueKind::ChoiceList),
     ChoiceOption("fix", "NAMES", RepairableCheckNames(), ValueKind::ChoiceList),
     ValueOption("spike-factor", "X")},
    "Check every security of DIR and its sub-directories for damaged bars and disagreeing files.",
    "      Prints one line per finding, \"KEY DATE TIME: check: detail\" (the date YYYY-MM-DD and the\n"
    "      time HH:MM:SS where the finding is about one bar), each prefixed by the folder relative to\n"
    "      DIR and \"/\" for a sub-directory (portfolios come in the order export takes them: DIR,\n"
    "      then each sub-directory its MASTER lists, depth first). KEY opens the security with the\n"
    "      other commands run on that folder (\"@N\" names file number N); for a stray data file it is\n"
    "      the file's name, for an index the index's name. With --json, one JSON object per line\n"
    "      instead, with the keys portfolio (\".\" for DIR itself), file (the file number, or null), key,\n"
    "      check, date and time (null where there is none) and detail. --only NAMES runs only the\n"
    "      checks named (separated by commas). The checks:\n"
    "        out-of-order         a bar dated (and timed) before the bar before it\n"
    "        duplicate            a bar with the same date (and time) as the bar before it\n"
    "        high-below-low       a high below the low\n"
    "        open-outside-range   an open outside the bar's low to high\n"
    "        close-outside-range  a close outside the bar's low to high\n"
    "        non-positive-price   an open, high, low or close of zero or below\n"
    "        negative-volume      volume or open interest below zero\n"
    "        count-mismatch       a data file's header count against the whole records it holds, bytes\n"
    "                             after the last whole record; an index counting more than it holds\n"
    "        index-dates          MASTER's, EMASTER's or XMASTER's first or last date against the first\n"
    "                             or last bar\n"
    "        missing-data-file    a security whose F<n>.DAT (F<n>.MWD) is missing\n"
    "        orphan-data-file     an F<n>.DAT or F<n>.MWD that no index lists\n"
    "        layout-mismatch      an F<n>.DOP or field bitset whose field count disagrees with the index\n"
    "                             or the record length\n"
    "        duplicate-symbol     two securities of one portfolio with the same symbol\n"
    "        spike                advice: a close more than X times (--spike-factor, default 3) above or\n"
    "                             below both neighbours' closes, which lie within X of each other\n"
    "      Damaged indexes are read as far as they are sound and reported on standard error.\n"
    "      --fix NAMES repairs the findings of the checks named that have one right answer, after\n"
    "      printing them: out-of-order (the bars sorted by date and time), duplicate (a bar that repeats\n"
    "      the bar before it byte for byte removed), count-mismatch (the header count set to the whole\n"
    "      records held; bytes after them kept), index-dates (the dates of MASTER, EMASTER and XMASTER\n"
    "      set from the data). Each security is one change, as every change is made: its data file as\n"
    "      it was is kept in F<n>.BAK (undo puts it back), an index replaced in MASTER.BAK, EMASTER.BAK\n"
    "      or XMASTER.BAK.\n"
    "      Each change is told in a line \"KEY: repaired: what changed\" (with --json an object with the\n"
    "      keys portfolio, file, key, repaired and changes). Without --fix nothing is changed.\n"
    "      Exit status: 0 when nothing was found (with --fix: nothing is left once repaired), 1 when\n"
    "      something was (or a repair failed, or a portfolio could not be read, such as a sub-directory\n"
    "      MASTER lists but the disk lacks), 2 for a wrong command line.\n",
    RunCheck,
};

}  // namespace cli
