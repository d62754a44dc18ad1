/*
 * Turns words of the command line into dates, times, numbers and CSV bars, looks up what a verb
 * must know of a security before changing it, and words the outcome. The parsers return nothing
 * for text they refuse and leave the message to the caller. The functions that report an outcome
 * print it and return the exit status, so a verb can end with the call. Nothing is shared between
 * calls: each lookup opens the security anew.
 */
#include "cli/edit_arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cli/bar_format.h"
#include "qfile/opened_security.h"

namespace cli {
namespace {

// Takes digits only, with no sign or blank, and refuses an empty text; "07" gives 7. The sum is
// not checked for overflow, so callers must pass short texts, here at most four digits. After
// false, value may hold a partial number.
bool ReadDigits(std::string_view text, int& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return !text.empty();
}

}  // namespace

std::optional<qfile::DayNumber> ParseIsoDate(std::string_view text) {
    // The length is tested first, which makes the fixed positions below valid. It also demands the
    // leading zeros: "2024-1-05" has nine characters and is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (!ReadDigits(text.substr(0, 4), year) || !ReadDigits(text.substr(5, 2), month) ||
        !ReadDigits(text.substr(8, 2), day)) {
        return std::nullopt;
    }
    // The dates a data file holds.
    if (year < 1900 || year > 2099 || !qfile::IsCalendarDay(year, month, day)) {
        return std::nullopt;
    }
    return qfile::MakeDayNumber(year, month, day);
}

std::optional<qfile::TimeOfDay> ParseIsoTime(std::string_view text) {
    // The seconds are required, so "09:30" is refused. The last time accepted is 23:59:59;
    // 24:00:00 is not.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (!ReadDigits(text.substr(0, 2), hours) || !ReadDigits(text.substr(3, 2), minutes) ||
        !ReadDigits(text.substr(6, 2), seconds) || hours > 23 || minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    return qfile::MakeTimeOfDay(hours, minutes, seconds);
}

std::optional<float> ParseNumber(std::string_view text) {
    // strtof needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    // Plain decimal only: strtof would also take leading blanks and hexadecimal ("0x10" as 16).
    if (copy.empty() || copy.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtof sets errno on an error but does not clear it on success, so an ERANGE left from an
    // earlier call would refuse a good number.
    errno = 0;
    const float value = std::strtof(copy.c_str(), &end);
    // The end test refuses text that is a number only in part, such as "1.5.2", where strtof stops
    // after "1.5", and "+", where it reads nothing. The range tests refuse values too large for a
    // float, such as 1e50.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// FirstDay and LastDay are the dates of the first and last bar in file order, not the smallest and
// largest. A security without bars succeeds with both at 0, and with a single bar both reads fetch
// bar 0. If opening fails, facts is left untouched.
qfile::QfStatus ReadSeriesFacts(const std::string& directory, const std::string& key, SeriesFacts& facts) {
    qfile::OpenedSecurity security;
    const qfile::QfStatus status = security.Open(directory, key);
    if (qfile::Failed(status)) {
        return status;
    }
    facts.Layout = security.Layout();
    facts.Bars = security.Bars();
    facts.FirstDay = 0;
    facts.LastDay = 0;
    if (facts.Bars > 0) {
        qfile::SeriesBar first;
        qfile::SeriesBar last;
        if (security.ReadBars(0, 1, &first) != 1 || security.ReadBars(facts.Bars - 1, 1, &last) != 1) {
            return qfile::QfStatus::FileRead;
        }
        facts.FirstDay = first.Date;
        facts.LastDay = last.Date;
    }
    return qfile::QfStatus::Success;
}

// Whether a bar matched is told by found alone; the status only tells whether the security could
// be opened. Both ends of the day range are included, and with a time given the bar must match it
// exactly as well.
qfile::QfStatus HasBarBetween(const std::string& directory, const std::string& key, std::int32_t bars,
                              qfile::DayNumber from, qfile::DayNumber to, bool& found,
                              std::optional<qfile::TimeOfDay> time) {
    found = false;
    qfile::OpenedSecurity security;
    const qfile::QfStatus status = security.Open(directory, key);
    if (qfile::Failed(status)) {
        return status;
    }
    constexpr std::int32_t Chunk = 4096;
    std::vector<qfile::SeriesBar> slice(Chunk);
    // Reads in slices to keep memory fixed however long the file is: for 10000 bars they start at
    // 0, 4096 and 8192. The search stops at the first match or after a slice that comes back
    // short.
    for (std::int32_t start = 0; !found && start < std::min(bars, security.Bars()); start += Chunk) {
        const std::int32_t got = security.ReadBars(start, Chunk, slice.data());
        for (std::int32_t i = 0; i < got && !found; ++i) {
            const qfile::DayNumber day = slice[static_cast<std::size_t>(i)].Date;
            found = day >= from && day <= to && (!time || slice[static_cast<std::size_t>(i)].Time == *time);
        }
        if (got < Chunk) {
            break;
        }
    }
    return qfile::QfStatus::Success;
}

std::string IsoDate(qfile::DayNumber day) {
    std::string text;
    AppendIsoDate(text, day);
    return text;
}

// Only FileNotFound is worded as a missing security, so that a file which exists but cannot be
// read is not reported as absent. The exit status is the same for both.
int ReportReadFailure(const Invocation& invocation, const char* verb, const std::string& key,
                      const std::string& directory, qfile::QfStatus status) {
    const std::string what = status == qfile::QfStatus::FileNotFound
                                 ? "no security '" + key + "' in " + directory
                                 : "cannot read security '" + key + "' in " + directory;
    PrintError(invocation.Err, std::string(verb) + ": " + what + ": " + qfile::QfStatusText(status));
    return ExitFailure;
}

int ReportRewriteFailure(const Invocation& invocation, const char* verb, const char* failureWords,
                         const editing::RewriteOutcome& outcome) {
    std::string message = std::string(verb) + ": " + failureWords;
    if (!outcome.Reason.empty()) {
        message += ": " + outcome.Reason;
    }
    PrintError(invocation.Err, message);
    return ExitFailure;
}

// Having nothing to change counts as success. A warning goes to standard error and leaves the
// status at ExitOk, as it does in ReportRewriteDone.
int ReportNothingToChange(const Invocation& invocation, const char* verb,
                          const editing::RewriteOutcome& outcome) {
    invocation.Out.Write(
        "Nothing needed changing: every bar already holds what was asked; no file was "
        "written and the backup is kept as it was\n");
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, std::string(verb) + ": warning: " + outcome.Warning);
    }
    return ExitOk;
}

int ReportRewriteDone(const Invocation& invocation, const char* verb,
                      const editing::RewriteOutcome& outcome) {
    invocation.Out.Write("Backup of the data as it was: " + outcome.BackupFile + "\n");
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, std::string(verb) + ": warning: " + outcome.Warning);
    }
    return ExitOk;
}

// A refused value ends with ExitUsage, like a wrong command line, whereas the failures to read or
// rewrite above end with ExitFailure.
int ReportInvalidData(const Invocation& invocation, const char* verb, const std::string& what) {
    PrintError(invocation.Err, std::string(verb) + ": Invalid Data Entered: " + what);
    return ExitUsage;
}

std::string BarCount(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " bar" : " bars");
}

editing::CsvBars ReadCsvArgument(const std::string& argument, bool asIs) {
    const editing::CsvReadOptions options{asIs};
    // "-" reads descriptor 0, the standard input; a file of that name can still be given as "./-".
    if (argument == "-") {
        return editing::ReadCsvBarsStream(0, "standard input", options);
    }
    return editing::ReadCsvBarsFile(argument, true, options);
}

void TellCsvDisorder(const Invocation& invocation, const char* verb, const editing::CsvBars& csv,
                     bool written) {
    const bool timed = csv.Has(qfile::FieldTime);
    // Speaks up in two cases only. Rows written as they are get a note on standard output about
    // any disorder; rows not written get a hint at --as-is on standard error, and only if some are
    // repeated. Otherwise nothing is printed.
    if (written && csv.AsIs && csv.Disorder.Any()) {
        invocation.Out.Write("Written as they are: " + editing::CsvDisorderText(csv.Disorder, timed) +
                             "; check reports them and check --fix puts the bars in order\n");
    } else if (!written && !csv.AsIs && csv.Disorder.Repeated > 0) {
        PrintError(invocation.Err, std::string(verb) + ": " + editing::CsvDisorderText(csv.Disorder, timed) +
                                       "; --as-is writes the rows as they are, in their order");
    }
}

std::string IndexNames(const std::vector<std::string>& changed) {
    std::string text;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        std::string name = changed[i];
        for (char& c : name) {
            // Changes a to z only, independent of the locale; other characters stay as they are.
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        // Puts " and " before the last name and commas before the others: "MASTER", "MASTER and
        // EMASTER", "MASTER, EMASTER and XMASTER". An empty list is named "MASTER" by the return
        // below.
        text += (i == 0 ? "" : (i + 1 == changed.size() ? " and " : ", ")) + name;
    }
    return text.empty() ? "MASTER" : text;
}

}  // namespace cli
