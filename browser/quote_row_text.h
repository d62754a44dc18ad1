#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/text/date_layout.h"
#include "qfile/date_time.h"
#include "qfile/opened_security.h"
#include "qfile/quote_series.h"

// The texts of the quotes grid, made in one place for the grid's cells and rows alike.
namespace browser {

// The longest cell text: a price of the largest or the smallest float, with its sign.
inline constexpr int kMaxCellText = 192;

// A value cell, "N/A" for a field the file lacks (-1.0) or a value that is not a number. Prices show
// at least four decimals, and as many more as the stored float needs to read back exactly (12.5000,
// 0.00655, 1.23456); volume and open interest show none.
std::string PriceCellText(float value);
std::string CountCellText(float value);
// The same into out (kMaxCellText bytes at least), without printf; the end of the text is returned.
char* WritePriceCell(char* out, float value);
char* WriteCountCell(char* out, float value);
// HH:MM, or HH:MM:SS.
std::string TimeCellText(qfile::TimeOfDay time, bool seconds);
char* WriteTimeCell(char* out, qfile::TimeOfDay time, bool seconds);
// Whether a time of day has seconds that HH:MM would hide.
bool TimeHasSeconds(qfile::TimeOfDay time);

// How the quotes grid shows its rows.
struct QuoteRowLayout {
    editing::DateLayout Dates = editing::DateLayout::MonthDayYear;
    bool Time = false;     // a Time column after Date, for a security with a TIME field
    bool Seconds = false;  // the times as HH:MM:SS
};

// The column headings: Date, [Time,] Open, High, Low, Close, Volume, Open Interest.
std::vector<std::string> QuoteColumnHeadings(const QuoteRowLayout& layout);

// The number of columns of a row in the layout.
int QuoteColumnCount(const QuoteRowLayout& layout);
// The text of column col of a bar's row; empty for a column the layout does not have.
std::string QuoteCellText(const qfile::SeriesBar& bar, int col, const QuoteRowLayout& layout);

// The quotes grid's row of bar i of the series: the date, [the time,] open, high, low, close, volume
// and open interest, each followed by a tab.
std::string QuoteRowText(const qfile::QuoteSeries& series, std::int32_t bar,
                         const QuoteRowLayout& layout = {});

// The data a quotes row carries for bar i: its day number in the high 32 bits, its time of day in the
// low 32.
std::uint64_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar);
inline qfile::DayNumber QuoteRowDataDay(std::uint64_t data) {
    return static_cast<qfile::DayNumber>(static_cast<std::uint32_t>(data >> 32));
}
inline qfile::TimeOfDay QuoteRowDataTime(std::uint64_t data) {
    return static_cast<qfile::TimeOfDay>(static_cast<std::uint32_t>(data));
}

}  // namespace browser
