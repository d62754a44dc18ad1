#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The health check's words for values, dates and lists.
namespace editing::health {

std::string Lower(std::string_view text);

// value by a printf format of one double.
std::string Format(const char* format, double value);

std::string Price(float value);
std::string Amount(float value);

// An index's or a bar's date as a text: YYYY-MM-DD, "none" for 0, else the number as stored.
std::string DateText(float fileDate);

std::string XmasterDateText(std::int32_t date);

std::string Joined(const std::vector<std::string>& parts, const char* separator);

}  // namespace editing::health
