#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "qfile/date_time.h"

// The layouts in which the desktop program shows dates and reads typed ones.
namespace editing {

enum class DateLayout {
    MonthDayYear,      // MM/DD/YY, the default; four-digit years outside 1961 to 2060
    MonthDayFullYear,  // MM/DD/YYYY
    DayMonthFullYear,  // DD/MM/YYYY
    YearMonthDay,      // YYYY-MM-DD
};
inline constexpr std::array<DateLayout, 4> DateLayouts = {
    DateLayout::MonthDayYear, DateLayout::MonthDayFullYear, DateLayout::DayMonthFullYear,
    DateLayout::YearMonthDay};

// "MM/DD/YY", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD": what the menu offers and the settings keep.
const char* DateLayoutName(DateLayout layout);
std::optional<DateLayout> DateLayoutFromName(std::string_view name);

// The day as the layout shows it (at most ten characters).
std::string FormatLayoutDate(qfile::DayNumber day, DateLayout layout);

// A typed date: the layout as shown (for MM/DD/YY also MM/DD/YYYY, which it shows outside 1961 to
// 2060) or YYYY-MM-DD, whatever the layout. A two-digit year YY is 19YY from 61 on and 20YY below;
// a four-digit year 1900 to 2099. The separators may be any character but a digit. 0 (no date) for
// any other text and for a day the calendar does not have (02/30/95): never another date.
qfile::DayNumber ReadTypedDate(std::string_view text, DateLayout layout = DateLayout::MonthDayYear);

}  // namespace editing
