/*
 * Parses typed text with character tests of its own and from_chars, so the locale plays no part in
 * the parsing. Both readers keep no state and report bad input through the return value. The date
 * reader checks the shape first and the ranges after, because its helpers compute and index
 * without checks.
 */
#include "editing/field_text.h"

#include <charconv>
#include <cmath>

namespace editing {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Every fourth year is a leap year, as day numbers count them (right for 1961 to 2099).
int DaysInMonth(int year, int month) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && year % 4 == 0 ? 29 : Days[month - 1];
}

}  // namespace

std::optional<float> ReadFieldNumber(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    // from_chars takes a minus sign but not a plus sign.
    if (start < text.size() && text[start] == '+') {
        ++start;
        // from_chars would take the minus itself, so "+-5" would otherwise read as -5.
        if (start < text.size() && text[start] == '-') {
            return std::nullopt;
        }
    }
    float value = 0.0F;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    // "inf" and "nan" parse without an error, hence isfinite; "1e99" fails through ec.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

qfile::DayNumber ReadTypedDate(std::string_view text) {
    if (text.size() != 8) {
        return 0;
    }
    for (const std::size_t at : {0U, 1U, 3U, 4U, 6U, 7U}) {
        if (!IsDigit(text[at])) {
            return 0;
        }
    }
    // Any non-digit separates, so 02-28-95 is read too.
    if (IsDigit(text[2]) || IsDigit(text[5])) {
        return 0;
    }
    const int month = TwoDigits(text, 0);
    const int day = TwoDigits(text, 3);
    const int yy = TwoDigits(text, 6);
    // 61 gives 1961 and 60 gives 2060.
    const int year = yy >= 61 ? 1900 + yy : 2000 + yy;
    // The month is tested first, since DaysInMonth indexes its table with month - 1. 02/29/95
    // fails: 1995 % 4 is 3, so February has 28 days.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return 0;
    }
    return qfile::MakeDayNumber(year, month, day);
}

}  // namespace editing
