#include "editing/import/csv_values.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

#include "editing/import/csv_bars.h"
#include "editing/import/csv_dialect.h"

namespace editing::csv {

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int Digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// A date of YYYY-MM-DD (or with "/" or "." between) or YYYYMMDD. Sets why when the text is no date.
std::optional<std::int32_t> ParseDate(std::string_view text, std::string& why) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (text.size() == 8 && AllDigits(text)) {
        year = Digits(text.substr(0, 4));
        month = Digits(text.substr(4, 2));
        day = Digits(text.substr(6, 2));
    } else {
        const std::size_t first = text.find_first_of("-/.");
        const std::size_t second =
            first == std::string_view::npos ? first : text.find(text[first], first + 1);
        if (first != 4 || second == std::string_view::npos || !AllDigits(text.substr(0, 4)) ||
            second - first - 1 < 1 || second - first - 1 > 2 ||
            !AllDigits(text.substr(first + 1, second - first - 1)) || text.size() - second - 1 < 1 ||
            text.size() - second - 1 > 2 || !AllDigits(text.substr(second + 1))) {
            why = Quoted(text) + " is not a date (YYYY-MM-DD or YYYYMMDD)";
            return std::nullopt;
        }
        year = Digits(text.substr(0, 4));
        month = Digits(text.substr(first + 1, second - first - 1));
        day = Digits(text.substr(second + 1));
    }
    if (!IsCalendarDate(year, month, day)) {
        why = Quoted(text) + " is not a day of the calendar";
        return std::nullopt;
    }
    if (year < CsvFirstYear || year > CsvLastYear) {
        why = Quoted(text) + " lies outside the years " + std::to_string(CsvFirstYear) + " to " +
              std::to_string(CsvLastYear) + " that the data files hold";
        return std::nullopt;
    }
    return (year - 1900) * 10000 + month * 100 + day;
}

// A time of HH:MM, HH:MM:SS or HHMMSS (a leading zero may be missing: 93000).
std::optional<std::int32_t> ParseTime(std::string_view text, std::string& why) {
    int hours = -1;
    int minutes = -1;
    int seconds = 0;
    if ((text.size() == 6 || text.size() == 5) && AllDigits(text)) {
        const int number = Digits(text);
        hours = number / 10000;
        minutes = (number / 100) % 100;
        seconds = number % 100;
    } else {
        const std::size_t first = text.find(':');
        const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
        const std::string_view h = text.substr(0, first);
        const std::string_view m =
            first == std::string_view::npos ? std::string_view{} : text.substr(first + 1, second - first - 1);
        const std::string_view s =
            second == std::string_view::npos ? std::string_view{} : text.substr(second + 1);
        const bool shape = first != std::string_view::npos && (h.size() == 1 || h.size() == 2) &&
                           AllDigits(h) && m.size() == 2 && AllDigits(m) &&
                           (second == std::string_view::npos || (s.size() == 2 && AllDigits(s)));
        if (!shape) {
            why = Quoted(text) + " is not a time (HH:MM, HH:MM:SS or HHMMSS)";
            return std::nullopt;
        }
        hours = Digits(h);
        minutes = Digits(m);
        seconds = second == std::string_view::npos ? 0 : Digits(s);
    }
    if (hours > 23 || minutes > 59 || seconds > 59) {
        why = Quoted(text) + " is not a time of day";
        return std::nullopt;
    }
    return hours * 10000 + minutes * 100 + seconds;
}

// A number with a decimal point that a 4-byte MBF float holds: magnitude below 2^127, and zero or at
// least 2^-126 (the smallest MBF exponent the conversion keeps).
std::optional<float> ParseValue(std::string_view text, std::string& why) {
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') {
        digits.remove_prefix(1);
    }
    // The usual case at once: a number the float holds, not zero, in MBF's range.
    {
        float value = 0.0F;
        const char* end = digits.data() + digits.size();
        const auto result = std::from_chars(digits.data(), end, value, std::chars_format::general);
        const std::uint32_t exponent = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFU;
        if (result.ec == std::errc{} && result.ptr == end && value != 0.0F && exponent >= 1 &&
            exponent <= 253 && !digits.empty() &&
            (IsDigit(digits.front()) || digits.front() == '-' || digits.front() == '.')) {
            return value;
        }
    }
    const bool shape = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    double wide = 0.0;
    const char* end = digits.data() + digits.size();
    const auto wideResult = std::from_chars(digits.data(), end, wide, std::chars_format::general);
    if (!shape || wideResult.ptr != end ||
        (wideResult.ec != std::errc{} && wideResult.ec != std::errc::result_out_of_range)) {
        why = Quoted(text) + " is not a number";
        if (text.find(',') != std::string_view::npos) {
            why += " (a decimal point is expected, and no thousands separators)";
        }
        return std::nullopt;
    }
    float value = 0.0F;
    const auto narrowResult = std::from_chars(digits.data(), end, value, std::chars_format::general);
    const bool huge = wideResult.ec == std::errc::result_out_of_range ? std::fabs(wide) >= 1.0 || wide == 0.0
                                                                      : std::fabs(wide) >= 1.0;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t exponent = (bits >> 23) & 0xFFU;
    const bool fits = narrowResult.ec == std::errc{} && narrowResult.ptr == end && std::isfinite(value) &&
                      (value == 0.0F ? wide == 0.0 : exponent >= 1 && exponent <= 253);
    if (!fits) {
        why =
            Quoted(text) + (huge ? " is too large" : " is too small") +
            " for the data file's number format (4-byte MBF: magnitudes from about 1.2e-38 to 1.7e38, or 0)";
        return std::nullopt;
    }
    return value == 0.0F ? 0.0F : value;  // no negative zero
}

}  // namespace editing::csv
