/*
 * Gives each health check its stable name and repair flag, validates on-file dates and times, and
 * turns findings into lines of text. One table serves the lookups in both directions: a check
 * indexes it by its enum value, while a name is searched for row by row. Dates and times arrive as
 * floats and pass through WholeNumber before their digits are taken apart.
 */
#include "editing/health/health_finding.h"

#include <cmath>
#include <cstdio>

#include "editing/text/text_dates.h"

namespace editing {
namespace {

struct CheckName {
    HealthCheck Check;
    const char* Name;
    bool Repairable;
};

// The rows must stand in the order of the HealthCheck enumerators, because HealthCheckName and
// HealthCheckRepairable use the enum value as the index. A new check needs its row at the matching
// place and a higher HealthCheckCount; with too few rows the array still compiles, its last names
// being null.
constexpr std::array<CheckName, HealthCheckCount> CheckNames = {{
    {HealthCheck::OutOfOrder, "out-of-order", true},
    {HealthCheck::Duplicate, "duplicate", true},
    {HealthCheck::HighBelowLow, "high-below-low", false},
    {HealthCheck::OpenOutsideRange, "open-outside-range", false},
    {HealthCheck::CloseOutsideRange, "close-outside-range", false},
    {HealthCheck::NonPositivePrice, "non-positive-price", false},
    {HealthCheck::NegativeVolume, "negative-volume", false},
    {HealthCheck::CountMismatch, "count-mismatch", true},
    {HealthCheck::IndexDates, "index-dates", true},
    {HealthCheck::MissingDataFile, "missing-data-file", false},
    {HealthCheck::OrphanDataFile, "orphan-data-file", false},
    {HealthCheck::LayoutMismatch, "layout-mismatch", false},
    {HealthCheck::DuplicateSymbol, "duplicate-symbol", false},
    {HealthCheck::Spike, "spike", false},
}};

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; FindingFileDate tests that first.
int DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Accepts only a float that is exactly a whole number from 0 to 3,000,000, a range in which floats
// hold whole numbers exactly. 930.5 rounds to 931, which differs from the value, so it gives
// nullopt, as do NaN and infinity.
std::optional<std::int32_t> WholeNumber(float value) {
    if (!std::isfinite(value) || value < 0.0F || value > 3.0e6F) {
        return std::nullopt;
    }
    const auto number = static_cast<std::int32_t>(std::lround(value));
    if (static_cast<float>(number) != value) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

const std::array<HealthCheck, HealthCheckCount> AllHealthChecks = [] {
    std::array<HealthCheck, HealthCheckCount> checks{};
    for (std::size_t i = 0; i < checks.size(); ++i) {
        checks[i] = CheckNames[i].Check;
    }
    return checks;
}();

const char* HealthCheckName(HealthCheck check) {
    return CheckNames[static_cast<std::size_t>(check)].Name;
}

// The match is exact, letter case included.
std::optional<HealthCheck> HealthCheckFromName(std::string_view name) {
    for (const CheckName& entry : CheckNames) {
        if (name == entry.Name) {
            return entry.Check;
        }
    }
    return std::nullopt;
}

bool HealthCheckRepairable(HealthCheck check) {
    return CheckNames[static_cast<std::size_t>(check)].Repairable;
}

HealthCheckSet HealthCheckSet::All() {
    HealthCheckSet set;
    for (HealthCheck check : AllHealthChecks) {
        set.Add(check);
    }
    return set;
}

// Names are taken as they stand between commas, with no trimming: "spike, duplicate" fails with "
// duplicate" as the unknown name. A trailing comma leaves an empty last name, which fails too,
// with unknown empty, so callers must go by the nullopt. Repeating a name does no harm.
std::optional<HealthCheckSet> ParseHealthCheckNames(std::string_view names, std::string& unknown) {
    HealthCheckSet set;
    unknown.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = names.find(',', start);
        const std::string_view name =
            names.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const std::optional<HealthCheck> check = HealthCheckFromName(name);
        if (!check) {
            unknown = std::string(name);
            return std::nullopt;
        }
        set.Add(*check);
        if (comma == std::string_view::npos) {
            return set;
        }
        start = comma + 1;
    }
}

// The on-file number counts years from 1900: 1240315 splits into 1900 + 124 = 2024, month 3, day
// 15. The number is returned unchanged, not as a calendar year. 0 is refused, since its month is
// 0.
std::optional<std::int32_t> FindingFileDate(float fileDate) {
    const std::optional<std::int32_t> number = WholeNumber(fileDate);
    if (!number) {
        return std::nullopt;
    }
    const int year = 1900 + *number / 10000;
    const int month = *number / 100 % 100;
    const int day = *number % 100;
    // The month is tested before DaysInMonth is called, which keeps its table index in range.
    if (year > 2099 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return number;
}

// 93000 is 09:30:00. Unlike a date, 0 is valid here and means midnight, while 240000 is refused.
std::optional<std::int32_t> FindingFileTime(float fileTime) {
    const std::optional<std::int32_t> number = WholeNumber(fileTime);
    if (!number || *number / 10000 > 23 || *number / 100 % 100 > 59 || *number % 100 > 59) {
        return std::nullopt;
    }
    return number;
}

std::string FindingDateText(const HealthFinding& finding) {
    if (!finding.FileDate) {
        return {};
    }
    return TextFileDate(*finding.FileDate);
}

std::string FindingTimeText(const HealthFinding& finding) {
    if (!finding.FileTime) {
        return {};
    }
    const std::int32_t time = *finding.FileTime;
    char text[16];
    // The zero padding restores the leading digit the number lacks: 93000 becomes "09:30:00".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
    return text;
}

std::string FindingLineInGroup(const HealthFinding& finding) {
    std::string line = finding.Key;
    for (const std::string& part : {FindingDateText(finding), FindingTimeText(finding)}) {
        // Skipping empty parts avoids stray spaces, so a finding about no one bar reads "KEY:
        // detail".
        if (!part.empty()) {
            line += " " + part;
        }
    }
    return line + ": " + finding.Detail;
}

std::string FindingLine(const HealthFinding& finding) {
    std::string line = finding.Key;
    for (const std::string& part : {FindingDateText(finding), FindingTimeText(finding)}) {
        if (!part.empty()) {
            line += " " + part;
        }
    }
    return line + ": " + HealthCheckName(finding.Check) + ": " + finding.Detail;
}

}  // namespace editing
