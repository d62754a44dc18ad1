/*
 * Turns dates held as packed integers or day numbers into text, in one layout shared by the whole
 * process. SetTextDateLayout stores the choice in an atomic integer and the text functions look it
 * up on each call, so a change affects only later texts. With no layout set, dates come out as
 * YYYY-MM-DD.
 */
#include "editing/text/text_dates.h"

#include <atomic>
#include <cstdio>

#include "qfile/date_time.h"

namespace editing {
namespace {

// 0: YYYY-MM-DD; otherwise the layout's place in DateLayouts plus one.
std::atomic<int> g_layout{0};

std::string IsoText(int fullYear, int month, int day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", fullYear, month, day);
    return text;
}

std::string DateText(int fullYear, int month, int day) {
    const std::optional<DateLayout> layout = TextDateLayout();
    // Numbers that form no valid day in 1900 to 2099 are still shown, digit for digit, instead of
    // being converted.
    if (!layout || fullYear < 1900 || fullYear > 2099 || !qfile::IsCalendarDay(fullYear, month, day)) {
        return IsoText(fullYear, month, day);
    }
    return FormatLayoutDate(qfile::MakeDayNumber(fullYear, month, day), *layout);
}

}  // namespace

void SetTextDateLayout(std::optional<DateLayout> layout) {
    int code = 0;
    // An empty layout skips the loop and leaves code 0.
    for (std::size_t i = 0; layout && i < DateLayouts.size(); ++i) {
        if (DateLayouts[i] == *layout) code = static_cast<int>(i) + 1;
    }
    g_layout.store(code, std::memory_order_relaxed);
}

std::optional<DateLayout> TextDateLayout() {
    const int code = g_layout.load(std::memory_order_relaxed);
    if (code <= 0 || code > static_cast<int>(DateLayouts.size())) return std::nullopt;
    return DateLayouts[static_cast<std::size_t>(code - 1)];
}

std::string TextFileDate(std::int32_t fileDate) {
    // The year part counts from 1900: 950228 gives 1995-02-28 and 1050228 gives 2005-02-28.
    return DateText(1900 + fileDate / 10000, (fileDate / 100) % 100, fileDate % 100);
}

std::string TextFullYearDate(std::int32_t date) {
    return DateText(date / 10000, date / 100 % 100, date % 100);
}

std::string TextDay(qfile::DayNumber day) {
    const std::optional<DateLayout> layout = TextDateLayout();
    return layout ? FormatLayoutDate(day, *layout)
                  : qfile::FormatDateText(day, qfile::DateOrder::CCYY_MM_DD, '-');
}

}  // namespace editing
