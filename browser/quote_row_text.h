#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/date_layout.h"
#include "qfile/date_time.h"
#include "qfile/quote_series.h"

namespace browser {

// A value cell, "N/A" for a field the file lacks (-1.0) or a value that is not a number. Prices show
// at least four decimals, and as many more as the stored float needs to read back exactly (12.5000,
// 0.00655, 1.23456); volume and open interest show none.
std::string PriceCellText(float value);
std::string CountCellText(float value);
// HH:MM, or HH:MM:SS.
std::string TimeCellText(qfile::TimeCode time, bool seconds);
// Whether a time of day has seconds that HH:MM would hide.
bool TimeHasSeconds(qfile::TimeCode time);

// How the quotes grid shows its rows.
struct QuoteRowLayout {
    editing::DateLayout Dates = editing::DateLayout::MonthDayYear;
    bool Time = false;     // a Time column after Date, for a security with a TIME field
    bool Seconds = false;  // the times as HH:MM:SS
};

// The column headings: Date, [Time,] Open, High, Low, Close, Volume, Open Interest.
std::vector<std::string> QuoteColumnHeadings(const QuoteRowLayout& layout);

// The quotes grid's row of bar i of the series: the date, [the time,] open, high, low, close, volume
// and open interest, each followed by a tab.
std::string QuoteRowText(const qfile::QuoteSeries& series, std::int32_t bar,
                         const QuoteRowLayout& layout = {});

// The data a quotes row carries for bar i: its day number in the high 32 bits, its time code in the
// low 16.
std::uint64_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar);
inline qfile::DayNumber QuoteRowDataDay(std::uint64_t data) {
    return static_cast<qfile::DayNumber>(static_cast<std::uint32_t>(data >> 32));
}
inline qfile::TimeCode QuoteRowDataTime(std::uint64_t data) {
    return static_cast<qfile::TimeCode>(data & 0xFFFFU);
}

}  // namespace browser
