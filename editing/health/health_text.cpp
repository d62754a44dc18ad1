/*
 * Turns the health check's values, dates and lists into the words its messages use. The helpers
 * keep no state, and numbers go through Format, which fixes the buffer size for them all.
 */
#include "editing/health/health_text.h"

#include <cmath>
#include <cstdio>

#include "editing/health/health_finding.h"
#include "editing/text/text_dates.h"
#include "qfile/xmaster.h"

namespace editing::health {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters pass
// through intact.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string Format(const char* format, double value) {
    // A float needs at most 45 characters at four decimals: a sign, 39 digits, the point and 4
    // more. Longer output would be cut, not overrun.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Price(float value) {
    if (std::isnan(value)) {
        return "not a number";
    }
    return Format("%.4f", value);
}

std::string Amount(float value) {
    return Format("%.0f", value);
}

std::string DateText(float fileDate) {
    if (fileDate == 0.0F) {
        return "none";
    }
    HealthFinding probe;
    probe.FileDate = FindingFileDate(fileDate);
    return probe.FileDate ? FindingDateText(probe) : Format("%.0f", fileDate);
}

std::string XmasterDateText(std::int32_t date) {
    if (date == qfile::XmasterNoDate || date == 0) {
        return "none";
    }
    return TextFullYearDate(date);
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        // The separator depends on the text so far and not on the position, so empty parts at the
        // start leave no mark: "", "a" gives "a", while "a", "", "b" with a comma gives "a,,b".
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

}  // namespace editing::health
