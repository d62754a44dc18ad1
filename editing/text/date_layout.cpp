/*
 * Converts between day numbers and the four date layouts, in both directions. Reading works by
 * fixed positions: ReadTypedDate tries the year-first form, then the form of the given layout, and
 * both end in CalendarDay, which alone produces a day number. NoDate marks every failure along the
 * way. Nothing is kept between calls.
 */
#include "editing/text/date_layout.h"

namespace editing {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits at [at, at + count); false when any is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool IsSeparator(char c) {
    return !IsDigit(c);
}

qfile::DayNumber CalendarDay(int year, int month, int day) {
    // Four-digit years meet their limits here, and the calendar check runs before MakeDayNumber,
    // so 02/30 of any year ends as NoDate.
    if (year < 1900 || year > 2099 || !qfile::IsCalendarDay(year, month, day)) {
        return qfile::NoDate;
    }
    return qfile::MakeDayNumber(year, month, day);
}

// YYYY?MM?DD
qfile::DayNumber ReadYearFirst(std::string_view text) {
    int year = 0;
    int month = 0;
    int day = 0;
    // The length test must stay first: the later operands index the text directly and are skipped
    // when it fails. The two separators need not be the same character.
    if (text.size() != 10 || !IsSeparator(text[4]) || !IsSeparator(text[7]) || !Digits(text, 0, 4, year) ||
        !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)) {
        return qfile::NoDate;
    }
    return CalendarDay(year, month, day);
}

// NN?NN?YY or NN?NN?YYYY, the first pair the month or the day.
qfile::DayNumber ReadYearLast(std::string_view text, bool dayFirst, bool twoDigitYear) {
    const std::size_t yearDigits = twoDigitYear ? 2 : 4;
    int first = 0;
    int second = 0;
    int year = 0;
    // The length is 8 or 10 exactly, so single-digit months or trailing blanks are refused.
    if (text.size() != 6 + yearDigits || !IsSeparator(text[2]) || !IsSeparator(text[5]) ||
        !Digits(text, 0, 2, first) || !Digits(text, 3, 2, second) || !Digits(text, 6, yearDigits, year)) {
        return qfile::NoDate;
    }
    if (twoDigitYear) {
        year = qfile::FullYearOfTwoDigits(year);
    }
    // "13/02/1995" gives first 13 and second 2: 13 February with dayFirst, otherwise month 13 and
    // NoDate.
    return dayFirst ? CalendarDay(year, second, first) : CalendarDay(year, first, second);
}

}  // namespace

const char* DateLayoutName(DateLayout layout) {
    switch (layout) {
        case DateLayout::MonthDayYear:
            return "MM/DD/YY";
        case DateLayout::MonthDayFullYear:
            return "MM/DD/YYYY";
        case DateLayout::DayMonthFullYear:
            return "DD/MM/YYYY";
        case DateLayout::YearMonthDay:
            return "YYYY-MM-DD";
    }
    // Reached only by a value outside the enumeration, which is named like the default layout.
    return "MM/DD/YY";
}

std::optional<DateLayout> DateLayoutFromName(std::string_view name) {
    for (const DateLayout layout : DateLayouts) {
        // Compares the whole text exactly, so "mm/dd/yy" finds nothing.
        if (name == DateLayoutName(layout)) {
            return layout;
        }
    }
    return std::nullopt;
}

std::string FormatLayoutDate(qfile::DayNumber day, DateLayout layout) {
    switch (layout) {
        case DateLayout::MonthDayYear:
            return qfile::FormatShownDate(day, qfile::DateOrder::MM_DD_YY, '/');
        case DateLayout::MonthDayFullYear:
            return qfile::FormatDateText(day, qfile::DateOrder::MM_DD_CCYY, '/');
        case DateLayout::DayMonthFullYear:
            return qfile::FormatDateText(day, qfile::DateOrder::DD_MM_CCYY, '/');
        case DateLayout::YearMonthDay:
            return qfile::FormatDateText(day, qfile::DateOrder::CCYY_MM_DD, '-');
    }
    return {};
}

qfile::DayNumber ReadTypedDate(std::string_view text, DateLayout layout) {
    // Trying this form first cannot take a text from the others: it needs a digit at index 2,
    // where they need a separator.
    if (const qfile::DayNumber day = ReadYearFirst(text); day != qfile::NoDate) {
        return day;
    }
    switch (layout) {
        case DateLayout::MonthDayYear: {
            const qfile::DayNumber day = ReadYearLast(text, false, true);
            // The second attempt needs ten characters and the first eight, so a refused "02/30/95"
            // is not read another way.
            return day != qfile::NoDate ? day : ReadYearLast(text, false, false);
        }
        case DateLayout::MonthDayFullYear:
            return ReadYearLast(text, false, false);
        case DateLayout::DayMonthFullYear:
            return ReadYearLast(text, true, false);
        case DateLayout::YearMonthDay:
            // The year-first form was already tried above, so nothing is left to try.
            return qfile::NoDate;
    }
    return qfile::NoDate;
}

}  // namespace editing
