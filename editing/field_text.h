#pragma once

#include <optional>
#include <string_view>

#include "qfile/date_time.h"

// How the editing dialogs read what the user typed into their fields.
namespace editing {

// The number a field's text begins with, read as the C library's "%f" reads it (leading blanks
// skipped, the rest after the number ignored, so "12.5.3" reads as 12.5), but always with "." as the
// decimal point, whatever the desktop's language. nullopt when the text does not begin with a number
// ("", ".", "N/A") or the number is not a finite float.
std::optional<float> ReadFieldNumber(std::string_view text);

// A date typed as MM/DD/YY: two digits each for month, day and year at positions 0-1, 3-4 and 6-7,
// the year YY read as 19YY from 61 on and as 20YY below (day numbers begin in 1961), so that dates
// from 2000 on can be typed. 0 (no date) when the text is not eight characters of that shape or
// names no day of the calendar (02/30/95, 13/01/95).
qfile::DayNumber ReadTypedDate(std::string_view text);

}  // namespace editing
