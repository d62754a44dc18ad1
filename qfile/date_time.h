#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qfile {

// Days since 31 December 1960 (day 1 = 1 January 1961); 0 = no date. Every fourth year is a leap year.
using DayNumber = std::uint16_t;
// Two-second units since midnight: (hours * 60 + minutes) * 30 + seconds / 2.
using TimeCode = std::uint16_t;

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

// year: years since 1900 (0..1900) or a full year (above 1900). The day is added unchecked.
DayNumber MakeDayNumber(int year, int month, int day);
DateParts SplitDayNumber(DayNumber day);

TimeCode MakeTimeCode(int hours, int minutes, int seconds);
TimeParts SplitTimeCode(TimeCode time);

// On-file forms: YYYMMDD (years since 1900) and HHMMSS held in floats.
DayNumber DayNumberFromFileDate(float fileDate);
TimeCode TimeCodeFromFileTime(float fileTime);
float FileDateFromDayNumber(DayNumber day);
float FileTimeFromTimeCode(TimeCode time);

DayNumber ParseDateText(std::string_view text, DateOrder order);
// At most ten characters; empty for an order outside 1..12.
std::string FormatDateText(DayNumber day, DateOrder order, char separator);

}  // namespace qfile
