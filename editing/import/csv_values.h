#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The values of a CSV row's cells: dates, times and numbers as the data files hold them; each sets why
// when its cell holds no such value.
namespace editing::csv {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text);

int Digits(std::string_view text);

// A date of YYYY-MM-DD (or with "/" or "." between) or YYYYMMDD. Sets why when the text is no date.
std::optional<std::int32_t> ParseDate(std::string_view text, std::string& why);

// A time of HH:MM, HH:MM:SS or HHMMSS (a leading zero may be missing: 93000).
std::optional<std::int32_t> ParseTime(std::string_view text, std::string& why);

// A number with a decimal point that a 4-byte MBF float holds: magnitude below 2^127, and zero or at
// least 2^-126 (the smallest MBF exponent the conversion keeps).
std::optional<float> ParseValue(std::string_view text, std::string& why);

}  // namespace editing::csv
