#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/bar_format.h"
#include "cli/verbs.h"
#include "editing/health_check.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_tree.h"

namespace cli {
namespace {

struct CheckArguments {
    std::string Directory;
    bool Json = false;
    editing::HealthCheckOptions Options;
};

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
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
    if (IsUtf8(text)) {
        return text;
    }
    std::string utf8;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

std::string JsonLine(const std::string& portfolio, const editing::HealthFinding& finding) {
    nlohmann::ordered_json line;
    line["portfolio"] = JsonText(portfolio);
    line["file"] =
        finding.FileNumber == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(finding.FileNumber);
    line["key"] = JsonText(finding.Key);
    line["check"] = editing::HealthCheckName(finding.Check);
    const std::string date = editing::FindingDateText(finding);
    const std::string time = editing::FindingTimeText(finding);
    line["date"] = date.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(date);
    line["time"] = time.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(time);
    line["detail"] = JsonText(finding.Detail);
    return line.dump() + "\n";
}

std::string TextLine(const std::string& portfolio, const editing::HealthFinding& finding) {
    editing::HealthFinding shown = finding;
    shown.Key = CellText(finding.Key);
    shown.Detail = CellText(finding.Detail);
    return (portfolio == "." ? "" : portfolio + "/") + editing::FindingLine(shown) + "\n";
}

// Prints each finding as soon as it is found.
class FindingPrinter : public editing::HealthCheckObserver {
  public:
    FindingPrinter(Output& out, bool json) : m_out(out), m_json(json) {}
    void SetPortfolio(std::string portfolio) { m_portfolio = std::move(portfolio); }
    void FindingFound(const editing::HealthFinding& finding) override {
        m_out.Write(m_json ? JsonLine(m_portfolio, finding) : TextLine(m_portfolio, finding));
    }

  private:
    Output& m_out;
    bool m_json;
    std::string m_portfolio;
};

std::optional<double> ParseFactor(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 1.0) {
        return std::nullopt;
    }
    return value;
}

// false for a wrong command line, with the reason in error.
bool ParseArguments(const std::vector<std::string>& arguments, CheckArguments& parsed, std::string& error) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        std::optional<std::string> value;
        if (const std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            error = argument + " expects a value";
            return std::nullopt;
        };
        if (argument == "--json" && !value) {
            parsed.Json = true;
        } else if (argument == "--only") {
            const std::optional<std::string> names = takeValue();
            if (!names) {
                return false;
            }
            std::string unknown;
            const std::optional<editing::HealthCheckSet> checks =
                editing::ParseHealthCheckNames(*names, unknown);
            if (!checks) {
                error = "--only: '" + unknown + "' is no check (see --help for their names)";
                return false;
            }
            parsed.Options.Checks = *checks;
        } else if (argument == "--spike-factor") {
            const std::optional<std::string> text = takeValue();
            if (!text) {
                return false;
            }
            const std::optional<double> factor = ParseFactor(*text);
            if (!factor) {
                error = "--spike-factor: '" + *text + "' is not a number above 1";
                return false;
            }
            parsed.Options.SpikeFactor = *factor;
        } else if (argument.starts_with("-") && argument != "-") {
            error = "unknown option '" + arguments[i] + "'";
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 1) {
        error = "expects one directory (see --help)";
        return false;
    }
    parsed.Directory = positional[0];
    return true;
}

int RunCheck(const Invocation& invocation) {
    CheckArguments arguments;
    std::string error;
    if (!ParseArguments(invocation.Arguments, arguments, error)) {
        PrintError(invocation.Err, "check: " + error);
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments.Directory);
    FindingPrinter printer(invocation.Out, arguments.Json);
    bool found = false;
    bool failed = false;
    // The portfolios in the order the key lookup walks them: DIR, then each sub-directory its MASTER
    // lists, depth first.
    qfile::WalkPortfolioTree(
        directory, [&](const qfile::PortfolioFolder& folder, const qfile::PortfolioIndex&) {
            invocation.Out.Flush();
            if (qfile::Failed(folder.Status)) {
                failed = true;
                const bool top = folder.Depth == 0;
                const std::string what =
                    folder.Status != qfile::QfStatus::FileNotFound ? ": none of its indexes can be read"
                    : top                                          ? " holds no MASTER, EMASTER or XMASTER"
                          : ", a sub-directory MASTER lists, is missing or holds no index";
                PrintError(invocation.Err, "check: " + (top ? directory : folder.Relative) + what);
                return;
            }
            printer.SetPortfolio(folder.Relative);
            const editing::HealthCheckResult result =
                editing::CheckPortfolioHealth(folder.Directory, arguments.Options, printer);
            invocation.Out.Flush();
            for (const std::string& warning : result.IndexWarnings) {
                PrintError(invocation.Err, "check: " + warning);
            }
            if (qfile::Failed(result.Status)) {
                PrintError(invocation.Err, "check: " + result.Reason);
                failed = true;
            }
            found = found || result.Findings > 0;
        });
    return found || failed ? ExitFailure : ExitOk;
}

}  // namespace

const Verb CheckVerb = {
    "check",
    "DIR [--json] [--only NAMES] [--spike-factor X]",
    "Check every security of DIR and its sub-directories for damaged bars and disagreeing files.",
    "      Prints one line per finding, \"KEY DATE TIME: check: detail\" (the date YYYY-MM-DD and the\n"
    "      time HH:MM:SS where the finding is about one bar), each prefixed by the folder relative to\n"
    "      DIR and \"/\" for a sub-directory (portfolios come in the order export takes them: DIR, then\n"
    "      each sub-directory its MASTER lists, depth first). KEY opens the security with the other commands "
    "run on\n"
    "      that folder (\"@N\" names file number N); for a stray data file it is the file's name, for an\n"
    "      index the index's name. With --json, one JSON object per line instead, with the keys\n"
    "      portfolio (\".\" for DIR itself), file (the file number, or null), key, check, date and time\n"
    "      (null where there is none) and detail. --only NAMES runs only the checks named (separated by\n"
    "      commas). The checks:\n"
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
    "      Damaged indexes are read as far as they are sound and reported on standard error. Nothing is\n"
    "      changed. Exit status: 0 when nothing was found, 1 when something was (or a portfolio, such as\n"
    "      a sub-directory MASTER lists but the disk lacks, could not be read), 2 for a wrong command\n"
    "      line.\n",
    RunCheck,
};

}  // namespace cli
