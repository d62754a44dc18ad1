#pragma once

#include <string>

#include "qfile/date_time.h"

// Text forms of bar values for the command-line output.
namespace cli {

// YYYY-MM-DD of a day number; nothing for day 0 (no date).
void AppendIsoDate(std::string& out, qfile::DayNumber day);
// HH:MM:SS of a time code.
void AppendIsoTime(std::string& out, qfile::TimeCode time);
// The shortest text that reads back to the same 4-byte float.
void AppendShortestFloat(std::string& out, float value);

// YYYY-MM-DD of an on-file date number (YYYMMDD, or a full year), or the empty text when the
// number names no day of 1961..2100 (a blank MASTER date, for instance).
std::string IsoDateFromFileDate(float fileDate);

// A field of a portfolio file as one cell: tabs, line ends and other control or non-ASCII bytes
// become "?", so a cell can never break its line.
std::string CellText(const std::string& text);

}  // namespace cli
