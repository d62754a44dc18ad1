#pragma once

#include <cstdint>
#include <string>

#include "qfile/date_time.h"
#include "qfile/quote_series.h"

namespace browser {

// A value cell: "%.4f" for prices, "%.0f" for volume and open interest, "N/A" for a field the file
// lacks (-1.0) or a value that is not a number.
std::string PriceCellText(float value);
std::string CountCellText(float value);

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
