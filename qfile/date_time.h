#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace qfile {

// A calendar day: 1 = 1 January 1961 counting up (14245 = 1 January 2000), -1 = 31 December 1960
// counting down (1 January 1900 = -22280); 0 = no date. Leap years as the calendar has them (2000
// is one, 1900 is not), so every day a file can hold, 1900 to 2099, has its own number.
using DayNumber = std::int32_t;
inline constexpr DayNumber NoDate = 0;
// Below every day: the start of a range open to the past.
inline constexpr DayNumber EarliestDayNumber = std::numeric_limits<DayNumber>::min();
// Two-second units since midnight: (hours * 60 + minutes) * 30 + seconds / 2. It loses odd seconds,
// so the program carries times as TimeOfDay and keeps this code only where an interface asks for it.
using TimeCode = std::uint16_t;
// A time of day as the files hold it, the whole HHMMSS number (170517 for 17:05:17), 0 to 999999:
// every stored second is kept, and times order as the stored numbers do.
using TimeOfDay = std::int32_t;
inline constexpr TimeOfDay LatestTimeOfDay = 999999;

// Date text layouts; any int can be cast in, and codes outside 1..12 give no date / empty text.
enum class DateOrder : int {
    YY_MM_DD = 1,
    CCYY_MM_DD = 2,
    MM_DD_YY = 3,
    MM_DD_CCYY = 4,
    DD_MM_YY = 5,
    DD_MM_CCYY = 6,
    YYMMDD = 7,
    CCYYMMDD = 8,
    MMDDYY = 9,
    MMDDCCYY = 10,
    DDMMYY = 11,
    DDMMCCYY = 12,
};

struct DateParts {
    int Year = 0;  // years since 1900
    int Month = 0;
    int Day = 0;
};

struct TimeParts {
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
};

// year: years since 1900 (0..1899) or a full year (1900 on). The day is added unchecked (32 January
// is 1 February); a month outside 1..12 adds nothing.
DayNumber MakeDayNumber(int year, int month, int day);
// Years since 1900 (negative before 1900). 0, which is no day, splits as 31 December 1960.
DateParts SplitDayNumber(DayNumber day);
// Whether the full year, month and day name a day of the calendar (not 30 February, not 29 February 1900).
bool IsCalendarDay(int fullYear, int month, int day);
// The day after and the day before, stepping over 0 (no date).
DayNumber NextDay(DayNumber day);
DayNumber PreviousDay(DayNumber day);

TimeCode MakeTimeCode(int hours, int minutes, int seconds);
TimeParts SplitTimeCode(TimeCode time);
// hours * 10000 + minutes * 100 + seconds, for parts of 0..99 each; the split is exact.
TimeOfDay MakeTimeOfDay(int hours, int minutes, int seconds);
TimeParts SplitTimeOfDay(TimeOfDay time);
// Seconds since midnight, for spans between times (an hour of 60 minutes of 60 seconds).
std::int32_t SecondsOfDay(TimeOfDay time);
// Whether the time names a second of the day (hours below 24, minutes and seconds below 60).
bool IsClockTime(TimeOfDay time);
TimeCode TimeCodeFromTimeOfDay(TimeOfDay time);
TimeOfDay TimeOfDayFromTimeCode(TimeCode time);

// On-file forms: YYYMMDD (years since 1900) and HHMMSS held in floats. A date of 0 or below is no date
// (some files mark empty securities with -8770, 30 December 1899).
DayNumber DayNumberFromFileDate(float fileDate);
TimeCode TimeCodeFromFileTime(float fileTime);
// The float's whole number (its fraction dropped); 0 when it has none in 0..999999.
TimeOfDay TimeOfDayFromFileTime(float fileTime);
float FileDateFromDayNumber(DayNumber day);
float FileTimeFromTimeCode(TimeCode time);
float FileTimeFromTimeOfDay(TimeOfDay time);

DayNumber ParseDateText(std::string_view text, DateOrder order);
// At most ten characters for days of 1900 to 2099; empty for an order outside 1..12.
std::string FormatDateText(DayNumber day, DateOrder order, char separator);

// Two-digit years stand for 1961 to 2060 (61..99 for 19YY, 00..60 for 20YY).
bool HasTwoDigitYear(DateOrder order);
// The order with CC and YY in place of YY (MM_DD_YY gives MM_DD_CCYY); others unchanged.
DateOrder FourDigitYearOrder(DateOrder order);
// A date as the program shows it: FormatDateText, but with a four-digit year in a two-digit-year
// order when the day lies outside 1961 to 2060, so that no shown date reads as another.
std::string FormatShownDate(DayNumber day, DateOrder order, char separator);
// The full year a typed two-digit year stands for: 19YY from 61 on, 20YY below.
int FullYearOfTwoDigits(int yy);

}  // namespace qfile
