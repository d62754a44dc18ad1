#include "qfile/date_time.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qfile {
namespace {

constexpr std::array<int, 12> DaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Positions of CC, YY, MM, DD in each order's text (-1: absent), indexed by order - 1.
struct FieldPositions {
    int Century;
    int Year;
    int Month;
    int Day;
};
constexpr std::array<FieldPositions, 12> OrderPositions = {{
    {-1, 0, 3, 6},
    {0, 2, 5, 8},
    {-1, 6, 0, 3},
    {6, 8, 0, 3},
    {-1, 6, 3, 0},
    {6, 8, 3, 0},
    {-1, 0, 2, 4},
    {0, 2, 4, 6},
    {-1, 4, 0, 2},
    {4, 6, 0, 2},
    {-1, 4, 2, 0},
    {4, 6, 2, 0},
}};

bool IsValidOrder(DateOrder order) {
    const int code = static_cast<int>(order);
    return code >= 1 && code <= 12;
}

// The float's integer value (truncated); false when it has none that fits in 32 bits.
bool IntegerValue(float value, std::int32_t& result) {
    if (!(value > -2147483648.0F && value < 2147483648.0F)) {  // also false for NaN
        return false;
    }
    result = static_cast<std::int32_t>(value);
    return true;
}

// A field read from its two-character window: blanks and tabs skipped, optional sign, digits.
int ReadWindow(std::string_view text, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= text.size()) {
        return 0;
    }
    std::string_view window = text.substr(static_cast<std::size_t>(position), 2);
    std::size_t i = 0;
    while (i < window.size() && (window[i] == ' ' || window[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < window.size() && (window[i] == '+' || window[i] == '-')) {
        negative = window[i] == '-';
        ++i;
    }
    int value = 0;
    while (i < window.size() && window[i] >= '0' && window[i] <= '9') {
        value = value * 10 + (window[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

}  // namespace

DayNumber MakeDayNumber(int year, int month, int day) {
    std::int64_t y = year;
    if (y > 1900) {
        y -= 1900;
    }
    std::int64_t result = (y - 61) * 1461 / 4;
    // A month outside 1..12 has no table entry and adds nothing.
    if (month >= 1 && month <= 12) {
        result += DaysBeforeMonth[static_cast<std::size_t>(month - 1)];
    }
    result += day;
    if (month > 2 && y % 4 == 0) {
        result += 1;
    }
    return static_cast<DayNumber>(static_cast<std::uint64_t>(result) & 0xFFFFU);
}

DateParts SplitDayNumber(DayNumber day) {
    const std::int32_t d = day;
    const std::int32_t q = (4 * d - 1) / 1461;
    DateParts parts;
    parts.Year = q + 61;
    const std::int32_t r = d - (1461 * q) / 4;
    const int leap = parts.Year % 4 == 0 ? 1 : 0;
    parts.Month = 1;
    parts.Day = r;
    for (int month = 12; month >= 1; --month) {
        const int before = DaysBeforeMonth[static_cast<std::size_t>(month - 1)] + (month > 2 ? leap : 0);
        if (before < r) {
            parts.Month = month;
            parts.Day = r - before;
            break;
        }
    }
    return parts;
}

TimeCode MakeTimeCode(int hours, int minutes, int seconds) {
    const std::int64_t code =
        (static_cast<std::int64_t>(hours) * 60 + minutes) * 30 + static_cast<std::int64_t>(seconds) / 2;
    return static_cast<TimeCode>(static_cast<std::uint64_t>(code) & 0xFFFFU);
}

TimeParts SplitTimeCode(TimeCode time) {
    TimeParts parts;
    parts.Hours = time / 1800;
    parts.Minutes = (time % 1800) / 30;
    parts.Seconds = (time % 30) * 2;
    return parts;
}

DayNumber DayNumberFromFileDate(float fileDate) {
    std::int32_t n = 0;
    if (!IntegerValue(fileDate, n)) {
        return 0;
    }
    return MakeDayNumber(n / 10000, (n / 100) % 100, n % 100);
}

TimeCode TimeCodeFromFileTime(float fileTime) {
    std::int32_t n = 0;
    if (!IntegerValue(fileTime, n)) {
        return 0;
    }
    return MakeTimeCode(n / 10000, (n / 100) % 100, n % 100);
}

float FileDateFromDayNumber(DayNumber day) {
    if (day == 0) {
        return 0.0F;
    }
    const DateParts parts = SplitDayNumber(day);
    return static_cast<float>((parts.Year * 100 + parts.Month) * 100 + parts.Day);
}

float FileTimeFromTimeCode(TimeCode time) {
    const TimeParts parts = SplitTimeCode(time);
    return static_cast<float>(parts.Hours * 10000 + parts.Minutes * 100 + parts.Seconds);
}

DayNumber ParseDateText(std::string_view text, DateOrder order) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') {
        ++start;
    }
    if (start < text.size() && text[start] == '"') {
        ++start;
    }
    text.remove_prefix(start);
    if (text.empty() || !IsValidOrder(order)) {
        return 0;
    }
    const FieldPositions& positions = OrderPositions[static_cast<std::size_t>(static_cast<int>(order) - 1)];
    int century = 0;
    if (positions.Century >= 0) {
        century = ReadWindow(text, positions.Century) * 100 - 1900;
    }
    const int year = ReadWindow(text, positions.Year);
    const int month = ReadWindow(text, positions.Month);
    const int day = ReadWindow(text, positions.Day);
    if (year == 0 && month == 0 && day == 0) {
        return 0;
    }
    return MakeDayNumber(year + century, month, day);
}

std::string FormatDateText(DayNumber day, DateOrder order, char separator) {
    if (!IsValidOrder(order)) {
        return {};
    }
    int cc = 0;
    int yy = 0;
    int mm = 0;
    int dd = 0;
    if (day != 0) {
        const DateParts parts = SplitDayNumber(day);
        cc = parts.Year / 100 + 19;
        yy = parts.Year % 100;
        mm = parts.Month;
        dd = parts.Day;
    }
    const char s = separator;
    char buffer[32] = {};
    switch (order) {
        case DateOrder::YY_MM_DD:
            std::snprintf(buffer, sizeof buffer, "%.2i%c%.2i%c%.2i", yy, s, mm, s, dd);
            break;
        case DateOrder::CCYY_MM_DD:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%c%.2i%c%.2i", cc, yy, s, mm, s, dd);
            break;
        case DateOrder::MM_DD_YY:
            std::snprintf(buffer, sizeof buffer, "%.2i%c%.2i%c%.2i", mm, s, dd, s, yy);
            break;
        case DateOrder::MM_DD_CCYY:
            std::snprintf(buffer, sizeof buffer, "%.2i%c%.2i%c%.2i%.2i", mm, s, dd, s, cc, yy);
            break;
        case DateOrder::DD_MM_YY:
            std::snprintf(buffer, sizeof buffer, "%.2i%c%.2i%c%.2i", dd, s, mm, s, yy);
            break;
        case DateOrder::DD_MM_CCYY:
            std::snprintf(buffer, sizeof buffer, "%.2i%c%.2i%c%.2i%.2i", dd, s, mm, s, cc, yy);
            break;
        case DateOrder::YYMMDD:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%.2i", yy, mm, dd);
            break;
        case DateOrder::CCYYMMDD:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%.2i%.2i", cc, yy, mm, dd);
            break;
        case DateOrder::MMDDYY:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%.2i", mm, dd, yy);
            break;
        case DateOrder::MMDDCCYY:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%.2i%.2i", mm, dd, cc, yy);
            break;
        case DateOrder::DDMMYY:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%.2i", dd, mm, yy);
            break;
        case DateOrder::DDMMCCYY:
            std::snprintf(buffer, sizeof buffer, "%.2i%.2i%.2i%.2i", dd, mm, cc, yy);
            break;
    }
    return buffer;
}

}  // namespace qfile
