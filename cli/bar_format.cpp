#include "cli/bar_format.h"

#include <charconv>
#include <cmath>

namespace cli {
namespace {

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + (value / 10) % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

void AppendIsoDate(std::string& out, qfile::DayNumber day) {
    if (day == 0) {
        return;
    }
    const qfile::DateParts parts = qfile::SplitDayNumber(day);
    const int year = 1900 + parts.Year;
    AppendTwoDigits(out, year / 100);
    AppendTwoDigits(out, year % 100);
    out.push_back('-');
    AppendTwoDigits(out, parts.Month);
    out.push_back('-');
    AppendTwoDigits(out, parts.Day);
}

void AppendIsoTime(std::string& out, qfile::TimeCode time) {
    const qfile::TimeParts parts = qfile::SplitTimeCode(time);
    AppendTwoDigits(out, parts.Hours);
    out.push_back(':');
    AppendTwoDigits(out, parts.Minutes);
    out.push_back(':');
    AppendTwoDigits(out, parts.Seconds);
}

void AppendShortestFloat(std::string& out, float value) {
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string IsoDateFromFileDate(float fileDate) {
    if (!std::isfinite(fileDate) || fileDate < 1.0F || fileDate >= 100000000.0F) {
        return {};
    }
    const auto number = static_cast<long>(fileDate);
    long yearPart = number / 10000;
    const long month = (number / 100) % 100;
    const long day = number % 100;
    if (yearPart > 1900) {
        yearPart -= 1900;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || yearPart < 61 || yearPart > 200) {
        return {};
    }
    const qfile::DayNumber dayNumber = qfile::DayNumberFromFileDate(fileDate);
    const qfile::DateParts parts = qfile::SplitDayNumber(dayNumber);
    // A day past the end of its month (31 April) would show as another date: show none.
    if (dayNumber == 0 || parts.Year != yearPart || parts.Month != month || parts.Day != day) {
        return {};
    }
    std::string text;
    AppendIsoDate(text, dayNumber);
    return text;
}

std::string CellText(const std::string& text) {
    std::string cell = text;
    for (char& c : cell) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127) {
            c = '?';
        }
    }
    return cell;
}

}  // namespace cli
