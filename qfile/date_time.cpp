/*
 * Converts days and times between the forms in use: day numbers, two-second time codes, HHMMSS
 * numbers, the floats held in files, and date text. Dates pass through a continuous count in which
 * 0 is 31 December 1960; MakeDayNumber builds it from year, month and day, and SplitDayNumber
 * takes it apart again. The count differs from a DayNumber at 0 and below, because DayNumber keeps
 * 0 for "no date". File floats and text are first cut into parts and then handed to the same Make
 * functions. The only shared data are constant tables, so calls need no set-up or order.
 */
#include "qfile/date_time.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace qfile {
namespace {

// Holds the figures of a common year; MakeDayNumber adds the leap day itself for months after
// February.
constexpr std::array<int, 12> DaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Positions of CC, YY, MM, DD in each order's text (-1: absent), indexed by order - 1.
struct FieldPositions {
    int Century;
    int Year;
    int Month;
    int Day;
};
// DD_MM_CCYY has code 6, so it uses entry 5: in "31/12/1999" the day starts at 0, the month at 3,
// the century at 6 and the year at 8. The rows must stay in the order of the DateOrder codes.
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

// Needs the full year: 2000 is a leap year, but the same year given as 100 (years since 1900)
// would count as a common one.
constexpr bool IsLeapYear(std::int64_t fullYear) {
    return fullYear % 4 == 0 && (fullYear % 100 != 0 || fullYear % 400 == 0);
}

// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar (month 1..12, the
// day unchecked); H. Hinnant's days_from_civil.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, std::int64_t day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are moved down first to get the floor;
    // the year of the era then stays within 0..399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    // The fraction gives the days before each month counted from March: April (1) gives 155 / 5 =
    // 31, May (2) gives 308 / 5 = 61.
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970.
    return era * 146097 + dayOfEra - 719468;
}

// The continuous count (0 = 31 December 1960) of 1 January of each year from 1900 to 2155, the years
// files hold: a bar's date is a table look-up instead of the arithmetic of the calendar.
constexpr int TableFirstYear = 1900;
// Filled at compile time. Entry 61 (1961) is 1 and entry 100 (2000) is 14245; entries up to 1960
// are negative, as this is the continuous count and not yet a DayNumber.
constexpr auto YearStarts = [] {
    std::array<std::int32_t, 256> starts{};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        starts[i] = static_cast<std::int32_t>(
            DaysFromCivil(TableFirstYear + static_cast<std::int64_t>(i), 1, 1) - DaysFromCivil(1960, 12, 31));
    }
    return starts;
}();

// The inverse: the calendar day of a count of days from 1 January 1970.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even on
    // the last day of a 4-, 100- or 400-year span.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February were counted with the previous March-based year, so they get their
    // calendar year back here.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// A continuous count of days (0 = 31 December 1960) as a DayNumber, which leaves 0 out; a count
// beyond 32 bits keeps its low 32 bits, as the callers only compare numbers.
DayNumber FromContinuous(std::int64_t count) {
    // Moves 0 to -1 and everything below down by one: 1 January 1900 has count -22279 and becomes
    // -22280. SplitDayNumber undoes this.
    if (count <= 0) {
        count -= 1;
    }
    return static_cast<DayNumber>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(count)));
}

// Must pass before an order is used as an index into OrderPositions, since any int can be cast to
// DateOrder.
bool IsValidOrder(DateOrder order) {
    const int code = static_cast<int>(order);
    return code >= 1 && code <= 12;
}

// The float's integer value (truncated); false when it has none that fits in 32 bits.
bool IntegerValue(float value, std::int32_t& result) {
    // Converting a float outside the target's range is undefined behaviour, so the range is tested
    // before the cast.
    if (!(value > -2147483648.0F && value < 2147483648.0F)) {  // also false for NaN
        return false;
    }
    result = static_cast<std::int32_t>(value);
    return true;
}

// A field read from its two-character window: blanks and tabs skipped, optional sign, digits.
int ReadWindow(std::string_view text, int position) {
    // Text too short to reach a field gives 0 for that field instead of failing.
    if (position < 0 || static_cast<std::size_t>(position) >= text.size()) {
        return 0;
    }
    // The window may be one character at the end of the text. Reading stops at the first
    // non-digit, so "5/" gives 5.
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

// For example, 1 March 2000 given as (100, 3, 1) becomes full year 2000: 14245 for 1 January, plus
// 59 for the months before March, plus 1 for the leap day, gives 14305.
DayNumber MakeDayNumber(int year, int month, int day) {
    std::int64_t fullYear = year;
    // 1900 itself is the full year: as years since 1900 it would be 3800, which no file holds.
    if (fullYear < 1900) {
        fullYear += 1900;
    }
    // Years before 1900 or after 2155 have no table entry and are worked out by the calendar
    // arithmetic, with the same result scale.
    const std::int64_t sinceTable = fullYear - TableFirstYear;
    std::int64_t count = sinceTable >= 0 && sinceTable < static_cast<std::int64_t>(YearStarts.size())
                             ? YearStarts[static_cast<std::size_t>(sinceTable)]
                             : DaysFromCivil(fullYear, 1, 1) - DaysFromCivil(1960, 12, 31);
    // A month outside 1..12 has no table entry and adds nothing.
    if (month >= 1 && month <= 12) {
        count += DaysBeforeMonth[static_cast<std::size_t>(month - 1)];
        if (month > 2 && IsLeapYear(fullYear)) {
            count += 1;
        }
    }
    // The day is added unchecked, so day 0 gives the last day of the month before.
    count += static_cast<std::int64_t>(day) - 1;
    return FromContinuous(count);
}

DateParts SplitDayNumber(DayNumber day) {
    // Continuous count: 0 = 31 December 1960.
    const std::int64_t count = day >= 0 ? day : static_cast<std::int64_t>(day) + 1;
    std::int64_t year = 0;
    int month = 0;
    int dayOfMonth = 0;
    CivilFromDays(count + DaysFromCivil(1960, 12, 31), year, month, dayOfMonth);
    DateParts parts;
    parts.Year = static_cast<int>(year - 1900);
    parts.Month = month;
    parts.Day = dayOfMonth;
    return parts;
}

bool IsCalendarDay(int fullYear, int month, int day) {
    // The month must be checked first, because it indexes Days below.
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = month == 2 && IsLeapYear(fullYear) ? 29 : Days[month - 1];
    return day <= length;
}

// Stays at the largest number instead of overflowing. From 0 it gives 1, as PreviousDay gives -1.
DayNumber NextDay(DayNumber day) {
    if (day == std::numeric_limits<DayNumber>::max()) {
        return day;
    }
    return day == -1 ? 1 : day + 1;
}

DayNumber PreviousDay(DayNumber day) {
    if (day == std::numeric_limits<DayNumber>::min()) {
        return day;
    }
    return day == 1 ? -1 : day - 1;
}

// 17:05:17 gives (17 * 60 + 5) * 30 + 8 = 30758. Parts are not checked: a result past 16 bits
// keeps its low 16, so 37:00:00 gives 66600 - 65536 = 1064.
TimeCode MakeTimeCode(int hours, int minutes, int seconds) {
    const std::int64_t code =
        (static_cast<std::int64_t>(hours) * 60 + minutes) * 30 + static_cast<std::int64_t>(seconds) / 2;
    return static_cast<TimeCode>(static_cast<std::uint64_t>(code) & 0xFFFFU);
}

// There are 1800 units in an hour and 30 in a minute. 30758 splits into 17:05:16, so the seconds
// are even whatever second was stored.
TimeParts SplitTimeCode(TimeCode time) {
    TimeParts parts;
    parts.Hours = time / 1800;
    parts.Minutes = (time % 1800) / 30;
    parts.Seconds = (time % 30) * 2;
    return parts;
}

TimeOfDay MakeTimeOfDay(int hours, int minutes, int seconds) {
    return static_cast<TimeOfDay>(hours * 10000 + minutes * 100 + seconds);
}

TimeParts SplitTimeOfDay(TimeOfDay time) {
    TimeParts parts;
    parts.Hours = time / 10000;
    parts.Minutes = (time / 100) % 100;
    parts.Seconds = time % 100;
    return parts;
}

// HHMMSS numbers can be ordered but not subtracted: 100000 - 95900 is 4100, while the two times
// are 60 seconds apart.
std::int32_t SecondsOfDay(TimeOfDay time) {
    const TimeParts parts = SplitTimeOfDay(time);
    return (parts.Hours * 60 + parts.Minutes) * 60 + parts.Seconds;
}

bool IsClockTime(TimeOfDay time) {
    const TimeParts parts = SplitTimeOfDay(time);
    // The sign is tested separately, because a negative time splits into parts of 0 or below that
    // would pass the upper limits.
    return time >= 0 && parts.Hours < 24 && parts.Minutes < 60 && parts.Seconds < 60;
}

TimeCode TimeCodeFromTimeOfDay(TimeOfDay time) {
    const TimeParts parts = SplitTimeOfDay(time);
    return MakeTimeCode(parts.Hours, parts.Minutes, parts.Seconds);
}

// Codes from 43200 up are not refused and give hours of 24 and more: 65535 gives 362430.
TimeOfDay TimeOfDayFromTimeCode(TimeCode time) {
    const TimeParts parts = SplitTimeCode(time);
    return MakeTimeOfDay(parts.Hours, parts.Minutes, parts.Seconds);
}

// 1000101 splits into year 100, month 1, day 1 and gives 14245. Month and day are not checked
// here, so 1000100 gives the day before.
DayNumber DayNumberFromFileDate(float fileDate) {
    std::int32_t n = 0;
    if (!IntegerValue(fileDate, n) || n <= 0) {
        return NoDate;
    }
    return MakeDayNumber(n / 10000, (n / 100) % 100, n % 100);
}

// A float without a 32-bit whole number gives 0, the same code as midnight.
TimeCode TimeCodeFromFileTime(float fileTime) {
    std::int32_t n = 0;
    if (!IntegerValue(fileTime, n)) {
        return 0;
    }
    return MakeTimeCode(n / 10000, (n / 100) % 100, n % 100);
}

// The number is returned whole and unsplit, so values such as 999999 pass through; IsClockTime
// tells whether one is a real time.
TimeOfDay TimeOfDayFromFileTime(float fileTime) {
    std::int32_t n = 0;
    if (!IntegerValue(fileTime, n) || n < 0 || n > LatestTimeOfDay) {
        return 0;
    }
    return n;
}

float FileDateFromDayNumber(DayNumber day) {
    // Must come before the split, which would turn "no date" into 31 December 1960.
    if (day == 0) {
        return 0.0F;
    }
    const DateParts parts = SplitDayNumber(day);
    // Days before 1900 come out negative: 30 December 1899 gives (-100 + 12) * 100 + 30 = -8770,
    // which DayNumberFromFileDate reads as no date.
    return static_cast<float>((parts.Year * 100 + parts.Month) * 100 + parts.Day);
}

float FileTimeFromTimeCode(TimeCode time) {
    const TimeParts parts = SplitTimeCode(time);
    return static_cast<float>(parts.Hours * 10000 + parts.Minutes * 100 + parts.Seconds);
}

// A float holds whole numbers up to 999999 exactly, so no second is lost.
float FileTimeFromTimeOfDay(TimeOfDay time) {
    return static_cast<float>(time);
}

// Leading blanks and one opening quote are dropped first, as field positions count from the first
// character after them. Separators are not looked at.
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
        // Makes the year count from 1900: century 20 gives 100, and with year 00 the sum is 100,
        // which is 2000.
        century = ReadWindow(text, positions.Century) * 100 - 1900;
    }
    const int year = ReadWindow(text, positions.Year);
    const int month = ReadWindow(text, positions.Month);
    const int day = ReadWindow(text, positions.Day);
    // Text of zeros or without digits is no date; this also reads back what FormatDateText writes
    // for day 0.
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
    // Day 0 keeps zeros in all parts, giving text such as 00/00/0000.
    if (day != 0) {
        const DateParts parts = SplitDayNumber(day);
        // Year 100 (2000) gives century 20 and year 00.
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

bool HasTwoDigitYear(DateOrder order) {
    switch (order) {
        case DateOrder::YY_MM_DD:
        case DateOrder::MM_DD_YY:
        case DateOrder::DD_MM_YY:
        case DateOrder::YYMMDD:
        case DateOrder::MMDDYY:
        case DateOrder::DDMMYY:
            return true;
        default:
            return false;
    }
}

// Relies on the DateOrder numbering, so the pairs must stay next to each other.
DateOrder FourDigitYearOrder(DateOrder order) {
    // Each two-digit-year order is followed by its four-digit one.
    return HasTwoDigitYear(order) ? static_cast<DateOrder>(static_cast<int>(order) + 1) : order;
}

std::string FormatShownDate(DayNumber day, DateOrder order, char separator) {
    // NoDate is left out because it would split as 1960 and switch to the long year.
    if (day != NoDate && HasTwoDigitYear(order)) {
        const int year = SplitDayNumber(day).Year + 1900;
        // 31 December 1960 in MM_DD_YY is shown with 1960, since 60 would read as 2060. The limits
        // must agree with FullYearOfTwoDigits.
        if (year < 1961 || year > 2060) {
            order = FourDigitYearOrder(order);
        }
    }
    return FormatDateText(day, order, separator);
}

int FullYearOfTwoDigits(int yy) {
    return yy >= 61 ? 1900 + yy : 2000 + yy;
}

}  // namespace qfile
