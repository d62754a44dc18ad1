#pragma once

#include <cstdint>
#include <string>

#include "qfile/date_time.h"
#include "qfile/opened_security.h"
#include "qfile/quote_series.h"

// The texts of the quotes grid, made in one place for the grid's cells and rows alike.
namespace browser {

// The quotes grid's columns: the date, open, high, low, close, volume, open interest.
inline constexpr int kQuoteColumns = 7;
// The longest cell text: the largest float with four decimals and its sign.
inline constexpr int kMaxCellText = 48;

// A value cell: "%.4f" for prices, "%.0f" for volume and open interest, "N/A" for a field the file
// lacks (-1.0) or a value that is not a number. Written into out (kMaxCellText bytes at least); the
// end of the text is returned. The same digits as printf writes, without its cost.
char* WritePriceCell(char* out, float value);
char* WriteCountCell(char* out, float value);
std::string PriceCellText(float value);
std::string CountCellText(float value);
// The date cell: MM/DD/YY.
std::string QuoteDateText(qfile::DayNumber day);

// The text of column col (0..6) of a bar's row; empty for another column.
std::string QuoteCellText(const qfile::SeriesBar& bar, int col);

// The quotes grid's row of bar i of the series: the date (MM/DD/YY), open, high, low, close, volume
// and open interest, each followed by a tab.
std::string QuoteRowText(const qfile::QuoteSeries& series, std::int32_t bar);

// The data a quotes row carries for bar i: its day number in the high 16 bits, its time code in the
// low 16.
std::uint32_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar);
inline qfile::DayNumber QuoteRowDataDay(std::uint32_t data) {
    return static_cast<qfile::DayNumber>(data >> 16);
}
inline qfile::TimeCode QuoteRowDataTime(std::uint32_t data) {
    return static_cast<qfile::TimeCode>(data & 0xFFFFU);
}

}  // namespace browser
