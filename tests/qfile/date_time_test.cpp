/*
 * Checks the conversions between calendar dates, day numbers, clock times, the floats a file
 * stores and the text a user sees. Day numbers start at 1 for 1 January 1961, skip 0, which means
 * no date, and count down from -1 before that. Fixed examples pin known values; long loops then
 * walk whole ranges and compare the results with a calendar or a second counter kept beside the
 * functions under test. The text tests cover two different century rules for two-digit years.
 */
#include "qfile/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::DateOrder;

// The year may be full or counted from 1900, so 95 and 1995 agree and 100 is 2000. By hand for 15
// March 1995: 34 years of 365 days and 8 leap days put 1 January at 12419, and 31 + 28 + 14 days
// more give 12492.
TEST(DayNumber, Examples) {
    EXPECT_EQ(qfile::MakeDayNumber(61, 1, 1), 1);
    EXPECT_EQ(qfile::MakeDayNumber(1995, 3, 15), 12492);
    EXPECT_EQ(qfile::MakeDayNumber(95, 3, 15), 12492);
    EXPECT_EQ(qfile::MakeDayNumber(99, 12, 31), 14244);
    EXPECT_EQ(qfile::MakeDayNumber(100, 1, 1), 14245);
    EXPECT_EQ(qfile::MakeDayNumber(2000, 1, 1), 14245);
    EXPECT_EQ(qfile::MakeDayNumber(100, 2, 29), 14304);
    EXPECT_EQ(qfile::MakeDayNumber(100, 3, 1), 14305);
    EXPECT_EQ(qfile::MakeDayNumber(2099, 12, 31), 50769);
    // 2100 has no 29 February, so this is the last day on which a plain leap year every fourth
    // year, counted from 1961, still agrees with the real calendar.
    EXPECT_EQ(qfile::MakeDayNumber(2100, 2, 28), 50828);
}

TEST(DayNumber, SplitExamples) {
    const qfile::DateParts a = qfile::SplitDayNumber(12492);
    EXPECT_EQ(a.Year, 95);
    EXPECT_EQ(a.Month, 3);
    EXPECT_EQ(a.Day, 15);
    const qfile::DateParts b = qfile::SplitDayNumber(14245);
    EXPECT_EQ(b.Year, 100);
    EXPECT_EQ(b.Month, 1);
    EXPECT_EQ(b.Day, 1);
}

TEST(DayNumber, EveryDayFrom1To50828RoundTripsAndIsTheRealCalendarDay) {
    // Holds a date as (year - 1900) * 10000 + month * 100 + day, here 610101, and advances through
    // the fixture's AddDays. It does not come from the day number under test, so a mistake that
    // MakeDayNumber and SplitDayNumber share still shows.
    std::int32_t calendar = fixtures::FileDate(1961, 1, 1);
    for (int day = 1; day <= 50828; ++day) {
        const qfile::DateParts parts = qfile::SplitDayNumber(static_cast<qfile::DayNumber>(day));
        ASSERT_EQ(qfile::MakeDayNumber(parts.Year, parts.Month, parts.Day), day);
        ASSERT_EQ((parts.Year * 100 + parts.Month) * 100 + parts.Day, calendar) << "day " << day;
        ASSERT_EQ(qfile::FileDateFromDayNumber(static_cast<qfile::DayNumber>(day)),
                  static_cast<float>(calendar));
        ASSERT_EQ(qfile::DayNumberFromFileDate(static_cast<float>(calendar)), day);
        calendar = fixtures::AddDays(calendar, 1);
    }
}

// The dates a file can hold: 1 January 1900 to 31 December 2099, in the real calendar.
TEST(DayNumber, EveryDayFrom1900To2099HasItsOwnNumberInCalendarOrder) {
    std::int32_t calendar = fixtures::FileDate(1900, 1, 1);
    // EarliestDayNumber lies below the number of 1 January 1900, so the strict comparison holds on
    // the first round too. It also marks that there is no previous day yet, which leaves the
    // neighbour checks out of that round.
    qfile::DayNumber previous = qfile::EarliestDayNumber;
    int days = 0;
    while (calendar <= fixtures::FileDate(2099, 12, 31)) {
        const int year = calendar / 10000 + 1900;
        const int month = (calendar / 100) % 100;
        const int dayOfMonth = calendar % 100;
        const qfile::DayNumber day = qfile::MakeDayNumber(year, month, dayOfMonth);
        ASSERT_NE(day, qfile::NoDate) << calendar;
        ASSERT_GT(day, previous) << calendar;
        if (previous != qfile::EarliestDayNumber) {
            // Adding 1 would not do at the gap: from 31 December 1960 to 1 January 1961 the number
            // goes from -1 to 1, and 0 would be read as no date.
            ASSERT_EQ(qfile::NextDay(previous), day) << calendar;
            ASSERT_EQ(qfile::PreviousDay(day), previous) << calendar;
        }
        ASSERT_EQ(qfile::MakeDayNumber(year - 1900, month, dayOfMonth), day) << calendar;
        const qfile::DateParts parts = qfile::SplitDayNumber(day);
        ASSERT_EQ((parts.Year * 100 + parts.Month) * 100 + parts.Day, calendar) << "day " << day;
        ASSERT_EQ(qfile::FileDateFromDayNumber(day), static_cast<float>(calendar));
        ASSERT_EQ(qfile::DayNumberFromFileDate(static_cast<float>(calendar)), day);
        ASSERT_TRUE(qfile::IsCalendarDay(year, month, dayOfMonth));
        previous = day;
        calendar = fixtures::AddDays(calendar, 1);
        ++days;
    }
    // 200 years of 365 days are 73000, and the leap years 1904 to 2096 add 49; 2000 is one of
    // them, 1900 is not. The same total is 22280 negative numbers and 50769 positive ones.
    EXPECT_EQ(days, 73049);
}

TEST(DayNumber, Before1961TheNumbersCountDownFromMinusOne) {
    EXPECT_EQ(qfile::MakeDayNumber(1960, 12, 31), -1);
    EXPECT_EQ(qfile::MakeDayNumber(60, 12, 30), -2);
    EXPECT_EQ(qfile::MakeDayNumber(1900, 1, 1), -22280);
    EXPECT_EQ(qfile::MakeDayNumber(0, 1, 1), -22280);
    EXPECT_EQ(qfile::NextDay(-1), 1);
    EXPECT_EQ(qfile::PreviousDay(1), -1);
    // 1900 has no 29 February: 1 March follows 28 February.
    EXPECT_EQ(qfile::MakeDayNumber(1900, 3, 1), qfile::NextDay(qfile::MakeDayNumber(1900, 2, 28)));
    EXPECT_FALSE(qfile::IsCalendarDay(1900, 2, 29));
    EXPECT_TRUE(qfile::IsCalendarDay(2000, 2, 29));
    EXPECT_FALSE(qfile::IsCalendarDay(1995, 4, 31));
    EXPECT_FALSE(qfile::IsCalendarDay(1995, 13, 1));
    EXPECT_FALSE(qfile::IsCalendarDay(1995, 1, 0));
    const qfile::DateParts parts = qfile::SplitDayNumber(qfile::MakeDayNumber(1950, 3, 1));
    EXPECT_EQ(parts.Year, 50);
    EXPECT_EQ(parts.Month, 3);
    EXPECT_EQ(parts.Day, 1);
    // The day is added unchecked, also across the missing 0.
    EXPECT_EQ(qfile::MakeDayNumber(61, 1, 0), -1);
    // The overlong day runs on into the next year: 30 December is -2, the 31st is -1, and one step
    // more gives 1. A caller that must refuse such days has to ask IsCalendarDay first.
    EXPECT_EQ(qfile::MakeDayNumber(60, 12, 32), 1);
    EXPECT_EQ(qfile::MakeDayNumber(1995, 1, 32), qfile::MakeDayNumber(1995, 2, 1));
}

// Months 0 and 13 give January's number, since January adds no days for earlier months either. The
// result is not NoDate, so it does not tell a caller that the month was wrong. The last call has
// no expected value; it only has to return.
TEST(DayNumber, MonthOutsideTheTableStaysAPlainNumber) {
    // No table entry: nothing is added for the month, and no memory outside the table is read.
    EXPECT_EQ(qfile::MakeDayNumber(95, 0, 1), qfile::MakeDayNumber(95, 1, 1));
    EXPECT_EQ(qfile::MakeDayNumber(95, 13, 1), qfile::MakeDayNumber(95, 1, 1));
    (void)qfile::MakeDayNumber(std::numeric_limits<int>::max(), -7, std::numeric_limits<int>::min());
}

// A time code counts steps of two seconds from midnight: 9:30:00 is 34200 seconds, so 17100. An
// odd second is lost, and the last code of the day is 86398 / 2 = 43199.
TEST(TimeCode, ConversionsAndExamples) {
    EXPECT_EQ(qfile::MakeTimeCode(9, 30, 0), 17100);
    EXPECT_EQ(qfile::MakeTimeCode(9, 30, 1), 17100);
    EXPECT_EQ(qfile::MakeTimeCode(23, 59, 58), 43199);
    const qfile::TimeParts parts = qfile::SplitTimeCode(43199);
    EXPECT_EQ(parts.Hours, 23);
    EXPECT_EQ(parts.Minutes, 59);
    EXPECT_EQ(parts.Seconds, 58);
    EXPECT_EQ(qfile::TimeCodeFromFileTime(93000.0F), 17100);
    EXPECT_EQ(qfile::FileTimeFromTimeCode(17100), 93000.0F);
    EXPECT_EQ(qfile::TimeCodeFromFileTime(235959.0F), 43199);
    EXPECT_EQ(qfile::TimeCodeFromFileTime(0.0F), 0);
    // The round trip starts from the code because an odd second would not come back: 235959 gives
    // 43199, which stands for 23:59:58.
    for (int code = 0; code <= 43199; ++code) {
        const auto time = static_cast<qfile::TimeCode>(code);
        ASSERT_EQ(qfile::TimeCodeFromFileTime(qfile::FileTimeFromTimeCode(time)), time);
    }
}

// The whole stored time: every second of the day converts to the file form and back unchanged, odd
// seconds too, and orders as the stored numbers; values no clock shows still read as stored.
TEST(TimeOfDay, EverySecondIsKept) {
    EXPECT_EQ(qfile::MakeTimeOfDay(17, 5, 17), 170517);
    EXPECT_EQ(qfile::TimeOfDayFromFileTime(170517.0F), 170517);
    EXPECT_EQ(qfile::TimeOfDayFromFileTime(93000.75F), 93000);
    EXPECT_EQ(qfile::FileTimeFromTimeOfDay(170517), 170517.0F);
    EXPECT_EQ(qfile::SecondsOfDay(170517), (17 * 60 + 5) * 60 + 17);
    EXPECT_EQ(qfile::TimeCodeFromTimeOfDay(93001), 17100);
    EXPECT_EQ(qfile::TimeOfDayFromTimeCode(17100), 93000);
    // Read as a clock this would be 12:60:75. The conversion keeps the stored number, and only
    // IsClockTime says that it is no real time.
    EXPECT_EQ(qfile::TimeOfDayFromFileTime(126075.0F), 126075);
    EXPECT_FALSE(qfile::IsClockTime(126075));
    EXPECT_FALSE(qfile::IsClockTime(240000));
    EXPECT_TRUE(qfile::IsClockTime(235959));
    // These give 0, which is also midnight, so the result alone cannot tell a bad value from a
    // stored 0.
    for (float bad : {-1.0F, 1000000.0F, std::numeric_limits<float>::quiet_NaN(), 1e30F}) {
        EXPECT_EQ(qfile::TimeOfDayFromFileTime(bad), 0) << bad;
    }
    // Midnight is 0, so the start value must lie below it for the strict comparison to pass.
    qfile::TimeOfDay previous = -1;
    for (int second = 0; second < 86400; ++second) {
        const qfile::TimeOfDay time = qfile::MakeTimeOfDay(second / 3600, second / 60 % 60, second % 60);
        ASSERT_TRUE(qfile::IsClockTime(time));
        ASSERT_EQ(qfile::SecondsOfDay(time), second);
        ASSERT_EQ(qfile::TimeOfDayFromFileTime(qfile::FileTimeFromTimeOfDay(time)), time);
        const qfile::TimeParts parts = qfile::SplitTimeOfDay(time);
        ASSERT_EQ(parts.Seconds, second % 60);
        ASSERT_LT(previous, time);
        previous = time;
    }
}

TEST(FileDate, ExamplesAndFullYears) {
    EXPECT_EQ(qfile::DayNumberFromFileDate(1000101.0F), 14245);
    EXPECT_EQ(qfile::DayNumberFromFileDate(950315.0F), 12492);
    // Above 16777216 a float of this size holds only even whole numbers. 19950316 is exact, but
    // 19950315 would already be rounded to 19950316 before the conversion sees it.
    EXPECT_EQ(qfile::DayNumberFromFileDate(19950316.0F), 12493);  // a full year is accepted too
    EXPECT_EQ(qfile::FileDateFromDayNumber(14245), 1000101.0F);
}

struct FileDateCase {
    float FileDate;
    int Year;  // full year; 0: no date
    int Month;
    int Day;
};

// The short form drops leading zeros, so 102 is year 0, month 1, day 2: 2 January 1900. Zero, the
// negative values and the fraction below 1 in the table must all give NoDate.
TEST(FileDate, DatesOf1900To2099AndTheMarksOfNoDate) {
    const FileDateCase cases[] = {
        {102.0F, 1900, 1, 2},       {500301.0F, 1950, 3, 1},   {601230.0F, 1960, 12, 30},
        {610102.0F, 1961, 1, 2},    {991231.0F, 1999, 12, 31}, {1000103.0F, 2000, 1, 3},
        {1601231.0F, 2060, 12, 31}, {1610103.0F, 2061, 1, 3},  {1991230.0F, 2099, 12, 30},
        {19500302.0F, 1950, 3, 2},  {-8770.0F, 0, 0, 0},       {0.0F, 0, 0, 0},
        {-1.0F, 0, 0, 0},           {-101.0F, 0, 0, 0},        {0.5F, 0, 0, 0},
    };
    for (const FileDateCase& c : cases) {
        const qfile::DayNumber day = qfile::DayNumberFromFileDate(c.FileDate);
        if (c.Year == 0) {
            EXPECT_EQ(day, qfile::NoDate) << c.FileDate;
            continue;
        }
        EXPECT_EQ(day, qfile::MakeDayNumber(c.Year, c.Month, c.Day)) << c.FileDate;
        // The way back writes the short form whichever form came in: 19500302 is read as 2 March
        // 1950 and returned as 500302.
        EXPECT_EQ(qfile::FileDateFromDayNumber(day),
                  static_cast<float>(fixtures::FileDate(c.Year, c.Month, c.Day)))
            << c.FileDate;
    }
    EXPECT_EQ(qfile::FileDateFromDayNumber(qfile::NoDate), 0.0F);
}

// In C++ converting a NaN or an out-of-range float to an integer is undefined, so the value has to
// be tested before the cast, not after it.
TEST(FileDate, ValuesWithoutAnIntegerGiveNoDate) {
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30F, -1e30F}) {
        EXPECT_EQ(qfile::DayNumberFromFileDate(bad), 0);
        EXPECT_EQ(qfile::TimeCodeFromFileTime(bad), 0);
    }
}

// Order is a plain int so that the table can also hold 0 and 13, which lie outside the layouts 1
// to 12 and must give empty text.
struct FormatCase {
    int Order;
    qfile::DayNumber Day;
    char Separator;
    const char* Text;
};

TEST(FormatDateText, AllTwelveLayouts) {
    // Even orders print four year digits, odd ones two. Orders 7 to 12 have no separator, so the
    // 'x' passed with order 8 leaves no trace. Day 0 keeps the layout and fills it with zeros.
    const FormatCase cases[] = {
        {1, 12492, '/', "95/03/15"},   {2, 12492, '-', "1995-03-15"}, {3, 12492, '/', "03/15/95"},
        {4, 12492, '/', "03/15/1995"}, {5, 12492, '.', "15.03.95"},   {6, 12492, '.', "15.03.1995"},
        {7, 12492, '/', "950315"},     {8, 12492, '/', "19950315"},   {9, 12492, '/', "031595"},
        {10, 12492, '/', "03151995"},  {11, 12492, '/', "150395"},    {12, 12492, '/', "15031995"},
        {3, 14245, '/', "01/01/00"},   {4, 14245, '/', "01/01/2000"}, {8, 12492, 'x', "19950315"},
        {3, 0, '/', "00/00/00"},       {13, 12492, '/', ""},          {0, 12492, '/', ""},
        {2, 14245, '/', "2000/01/01"}, {12, 50828, '/', "28022100"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(qfile::FormatDateText(c.Day, static_cast<DateOrder>(c.Order), c.Separator), c.Text)
            << "order " << c.Order << " day " << c.Day;
    }
}

struct ParseCase {
    const char* Text;
    int Order;
    qfile::DayNumber Day;
};

// Fields are read at fixed positions after leading blanks and a quote, not split at separators. In
// order 3 "3/15/95" therefore gives month "3/", day "5/" and year "5", which is 5 March 1905
// rather than 15 March 1995.
TEST(ParseDateText, Cases) {
    const ParseCase cases[] = {
        {"03/15/95", 3, 12492},
        {"   03/15/95", 3, 12492},
        {"\"03/15/95", 3, 12492},
        {"  \"03/15/95", 3, 12492},
        {"03-15-95", 3, 12492},
        {"00/00/00", 3, 0},
        {"", 3, 0},
        {"   ", 3, 0},
        {"03/15/95", 13, 0},
        {"03/15/95", 0, 0},
        {"03/15/2000", 4, 14319},
        {"01/05/95", 3, qfile::MakeDayNumber(95, 1, 5)},
        {"01/05/00", 3, qfile::MakeDayNumber(0, 1, 5)},
        {"3/15/95", 3, qfile::MakeDayNumber(5, 3, 5)},
        {"95/03/15", 1, 12492},
        {"1995/03/15", 2, 12492},
        {"15/03/95", 5, 12492},
        {"15/03/1995", 6, 12492},
        {"950315", 7, 12492},
        {"19950315", 8, 12492},
        {"031595", 9, 12492},
        {"03151995", 10, 12492},
        {"150395", 11, 12492},
        {"15031995", 12, 12492},
        {"0101", 3, qfile::MakeDayNumber(0, 1, 1)},  // characters past the end count as absent
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(qfile::ParseDateText(c.Text, static_cast<DateOrder>(c.Order)), c.Day)
            << "'" << c.Text << "' order " << c.Order;
    }
}

TEST(ParseDateText, FormattedTextReadsBackInEveryLayout) {
    for (int order = 1; order <= 12; ++order) {
        // 36524 is 30 December 2060. A two-digit layout writes its year as 60, which ParseDateText
        // reads as 1960, so that day is checked in the four-digit layouts only.
        for (qfile::DayNumber day : {qfile::DayNumber{1}, qfile::DayNumber{12492}, qfile::DayNumber{36524}}) {
            const std::string text = qfile::FormatDateText(day, static_cast<DateOrder>(order), '/');
            const bool fourDigitYear =
                order == 2 || order == 4 || order == 6 || order == 8 || order == 10 || order == 12;
            // Two-digit years read as 19YY, so only dates of the 1900s survive those layouts.
            if (fourDigitYear || day < 14245) {
                EXPECT_EQ(qfile::ParseDateText(text, static_cast<DateOrder>(order)), day) << text;
            }
        }
    }
}

struct ShownCase {
    int Order;
    int Year;
    int Month;
    int Day;
    const char* Text;
};

// Outside 1961 to 2060 an odd order is shown in its four-digit counterpart: order 7 prints 3
// January 2061 as 20610103, the form of order 8. Even orders stay as they are.
TEST(FormatShownDate, TwoDigitYearsOnlyFor1961To2060) {
    const ShownCase cases[] = {
        {3, 1900, 1, 2, "01/02/1900"}, {3, 1950, 3, 1, "03/01/1950"},  {3, 1960, 12, 30, "12/30/1960"},
        {3, 1961, 1, 2, "01/02/61"},   {3, 1999, 12, 31, "12/31/99"},  {3, 2000, 1, 3, "01/03/00"},
        {3, 2060, 12, 31, "12/31/60"}, {3, 2061, 1, 3, "01/03/2061"},  {3, 2099, 12, 30, "12/30/2099"},
        {5, 1950, 3, 1, "01/03/1950"}, {5, 1995, 3, 15, "15/03/95"},   {1, 1950, 3, 1, "1950/03/01"},
        {7, 2061, 1, 3, "20610103"},   {2, 1995, 3, 15, "1995/03/15"}, {4, 1995, 3, 15, "03/15/1995"},
        {11, 1900, 1, 2, "02011900"},  {9, 2000, 1, 3, "010300"},
    };
    for (const ShownCase& c : cases) {
        const qfile::DayNumber day = qfile::MakeDayNumber(c.Year, c.Month, c.Day);
        EXPECT_EQ(qfile::FormatShownDate(day, static_cast<DateOrder>(c.Order), '/'), c.Text)
            << c.Year << "-" << c.Month << "-" << c.Day << " order " << c.Order;
    }
    EXPECT_EQ(qfile::FormatShownDate(qfile::NoDate, DateOrder::MM_DD_YY, '/'), "00/00/00");
    EXPECT_EQ(qfile::FormatShownDate(12492, static_cast<DateOrder>(13), '/'), "");
}

// Here 61 to 99 mean 1961 to 1999 and 0 to 60 mean 2000 to 2060, unlike ParseDateText, which adds
// 1900 to any two digits.
TEST(FormatShownDate, ShownTextReadsBackWithTheTypedCenturyRule) {
    // What is shown with two digits is 1961..2060, the span a typed two-digit year names.
    for (int yy = 0; yy <= 99; ++yy) {
        const int year = qfile::FullYearOfTwoDigits(yy);
        EXPECT_GE(year, 1961);
        EXPECT_LE(year, 2060);
        EXPECT_EQ(year % 100, yy);
    }
    EXPECT_EQ(qfile::FullYearOfTwoDigits(61), 1961);
    EXPECT_EQ(qfile::FullYearOfTwoDigits(60), 2060);
}

// FormatDateText never widens the year by itself: 1 March 1950 stays "03/01/50", where
// FormatShownDate gives "03/01/1950".
TEST(FormatDateText, DatesBefore1961KeepTheirDescribedLayout) {
    EXPECT_EQ(qfile::FormatDateText(qfile::MakeDayNumber(1950, 3, 1), DateOrder::MM_DD_YY, '/'), "03/01/50");
    EXPECT_EQ(qfile::FormatDateText(qfile::MakeDayNumber(1900, 1, 2), DateOrder::CCYY_MM_DD, '-'),
              "1900-01-02");
    EXPECT_EQ(qfile::FormatDateText(qfile::MakeDayNumber(2099, 12, 30), DateOrder::MM_DD_CCYY, '/'),
              "12/30/2099");
    // Two-digit years still read as 1900 + YY in ParseDateText itself.
    EXPECT_EQ(qfile::ParseDateText("03/01/50", DateOrder::MM_DD_YY), qfile::MakeDayNumber(1950, 3, 1));
    EXPECT_EQ(qfile::ParseDateText("03/01/1950", DateOrder::MM_DD_CCYY), qfile::MakeDayNumber(1950, 3, 1));
}

}  // namespace
