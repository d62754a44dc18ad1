#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editing/text/date_layout.h"

// How the texts the editing code writes for people (a CSV's problems, an append's refusals, the health
// check's findings, what a repair changed) show a day. They are YYYY-MM-DD, as the command line prints
// them, until a program chooses a layout for the whole process: the desktop chooses its View > Date
// Format, so that its windows show every date alike.
namespace editing {

// nullopt: YYYY-MM-DD. May be called from any thread; texts made at once by others take either.
void SetTextDateLayout(std::optional<DateLayout> layout);
std::optional<DateLayout> TextDateLayout();

// A date of the files' YYYMMDD form (years since 1900), or XMASTER's YYYYMMDD, as the texts show it.
// A number that names no day of the calendar keeps its YYYY-MM-DD form, whatever the layout.
std::string TextFileDate(std::int32_t fileDate);
std::string TextFullYearDate(std::int32_t date);
// A day number as the texts show it.
std::string TextDay(qfile::DayNumber day);

}  // namespace editing
