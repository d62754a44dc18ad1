#pragma once

#include <string>
#include <string_view>

#include "cli/shortest_float.h"
#include "qfile/date_time.h"

// Text forms of bar values for the command-line output.
namespace cli {

// YYYY-MM-DD of a day number; nothing for day 0 (no date).
void AppendIsoDate(std::string& out, qfile::DayNumber day);
// HH:MM:SS of a time of day.
void AppendIsoTime(std::string& out, qfile::TimeOfDay time);
// WriteShortestFloat's text appended to out.
void AppendShortestFloat(std::string& out, float value);

// "YYYY-MM-DD" (10 characters) and "HH:MM:SS" (8 characters) into a buffer; return the end.
char* WriteIsoDate(char* out, qfile::DayNumber day);
char* WriteIsoTime(char* out, qfile::TimeOfDay time);

// YYYY-MM-DD of an on-file date number (YYYMMDD, or a full year), or the empty text when the
// number names no day of 1900..2099 (a blank MASTER date, or -8770, for instance).
std::string IsoDateFromFileDate(float fileDate);

// Text with names from portfolio files, for a terminal: line ends and tabs stay; every other control
// byte (C0, DEL, C1) and every byte that is not part of a well-formed UTF-8 character becomes "?", so
// no escape sequence from a file reaches the terminal.
std::string PrintableText(std::string_view text);

// UTF-8 text from a portfolio file (decoded from its code page) as one cell: tabs, line ends and
// other control characters, and bytes that are not UTF-8, become "?", so a cell never breaks its line.
std::string CellText(std::string_view text);

}  // namespace cli
