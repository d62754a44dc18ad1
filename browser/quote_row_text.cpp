/*
 * Turns bar values into the text of the quotes grid, one cell at a time or as a whole
 * tab-separated row. The Write functions put characters into the caller's buffer and return the
 * end without a terminating zero; the string forms wrap them around a local buffer. QuoteCellText
 * takes a loaded bar and QuoteRowText reads the series' columns, but both use the same formatters.
 * The layout's Time flag shifts the columns after Date, so headings, count, cells and rows have to
 * follow it together.
 */
#include "browser/quote_row_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "qfile/date_time.h"

namespace browser {
namespace {

// The comparison is exact, so -1.5 is still shown as a number; NaN needs its own test because it
// equals nothing, itself included.
bool IsMissing(float value) {
    return value == -1.0F || std::isnan(value);
}

char* WriteText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Keeps the last two digits and pads with a zero: 7 gives 07 and 123 gives 23. The value must not
// be negative.
char* WriteTwoDigits(char* out, int value) {
    out[0] = static_cast<char>('0' + (value / 10) % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

std::string Text(char* (*write)(char*, float), float value) {
    char buffer[kMaxCellText];
    return std::string(buffer, write(buffer, value));
}

}  // namespace

char* WritePriceCell(char* out, float value) {
    if (IsMissing(value)) return WriteText(out, "N/A");
    // The shortest fixed text that reads back to the same float; when it has fewer than four
    // decimals, four (which read back as well). The largest float has 39 digits before the point,
    // the smallest 149 after it.
    std::to_chars_result result = std::to_chars(out, out + kMaxCellText, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return WriteText(out, "N/A");
    const std::string_view shortest(out, static_cast<std::size_t>(result.ptr - out));
    const std::size_t point = shortest.find('.');
    // 12.5 has its point at index 2, so 4 - 2 - 1 = 1 decimal, and it is written again as 12.5000;
    // 0.00655 has five and stays.
    const std::size_t decimals = point == std::string_view::npos ? 0 : shortest.size() - point - 1;
    // Infinity has no point and counts as 0 decimals, but leaves here as it is.
    if (decimals >= 4 || !std::isfinite(value)) return result.ptr;
    result = std::to_chars(out, out + kMaxCellText, value, std::chars_format::fixed, 4);
    return result.ec == std::errc() ? result.ptr : WriteText(out, "N/A");
}

char* WriteCountCell(char* out, float value) {
    if (IsMissing(value)) return WriteText(out, "N/A");
    // printf's "%.0f": to_chars with a precision rounds the exact value to nearest, ties to even, as
    // glibc's printf does, and writes inf as it does.
    const std::to_chars_result result =
        std::to_chars(out, out + kMaxCellText, static_cast<double>(value), std::chars_format::fixed, 0);
    return result.ec == std::errc() ? result.ptr : WriteText(out, "N/A");
}

std::string PriceCellText(float value) {
    return Text(WritePriceCell, value);
}

std::string CountCellText(float value) {
    return Text(WriteCountCell, value);
}

char* WriteTimeCell(char* out, qfile::TimeOfDay time, bool seconds) {
    const qfile::TimeParts parts = qfile::SplitTimeOfDay(time);
    out = WriteTwoDigits(out, parts.Hours);
    *out++ = ':';
    out = WriteTwoDigits(out, parts.Minutes);
    if (seconds) {
        *out++ = ':';
        out = WriteTwoDigits(out, parts.Seconds);
    }
    return out;
}

std::string TimeCellText(qfile::TimeOfDay time, bool seconds) {
    char buffer[16];
    return std::string(buffer, WriteTimeCell(buffer, time, seconds));
}

bool TimeHasSeconds(qfile::TimeOfDay time) {
    return qfile::SplitTimeOfDay(time).Seconds != 0;
}

std::vector<std::string> QuoteColumnHeadings(const QuoteRowLayout& layout) {
    std::vector<std::string> headings = {"Date", "Open", "High", "Low", "Close", "Volume", "Open Interest"};
    if (layout.Time) headings.insert(headings.begin() + 1, "Time");
    return headings;
}

// Both halves go through 32 unsigned bits before widening; a negative time would otherwise spread
// its sign over the day. Day 2 at time 5 gives 0x0000000200000005.
std::uint64_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(series.Date.At(bar))) << 32 |
           static_cast<std::uint32_t>(series.Time.At(bar));
}

int QuoteColumnCount(const QuoteRowLayout& layout) {
    return layout.Time ? 8 : 7;
}

std::string QuoteCellText(const qfile::SeriesBar& bar, int col, const QuoteRowLayout& layout) {
    if (col == 0) return editing::FormatLayoutDate(bar.Date, layout.Dates);
    if (layout.Time) {
        if (col == 1) return TimeCellText(bar.Time, layout.Seconds);
        // With a Time column, Open is column 2 and becomes 1 here, so one switch serves both
        // layouts; a column past the end, 8 here or 7 without Time, falls to the default.
        --col;
    }
    switch (col) {
        case 1:
            return PriceCellText(bar.Open);
        case 2:
            return PriceCellText(bar.High);
        case 3:
            return PriceCellText(bar.Low);
        case 4:
            return PriceCellText(bar.Close);
        case 5:
            return CountCellText(bar.Volume);
        case 6:
            return CountCellText(bar.OpenInterest);
        default:
            return {};
    }
}

std::string QuoteRowText(const qfile::QuoteSeries& series, std::int32_t bar, const QuoteRowLayout& layout) {
    std::string row = editing::FormatLayoutDate(series.Date.At(bar), layout.Dates);
    row.push_back('\t');
    if (layout.Time) {
        row += TimeCellText(series.Time.At(bar), layout.Seconds);
        row.push_back('\t');
    }
    for (const qfile::SeriesColumn<float>* column :
         {&series.Open, &series.High, &series.Low, &series.Close}) {
        row += PriceCellText(column->At(bar));
        row.push_back('\t');
    }
    row += CountCellText(series.Volume.At(bar));
    row.push_back('\t');
    row += CountCellText(series.OpenInterest.At(bar));
    // The last cell gets its tab too, so a row holds as many tabs as QuoteColumnCount gives.
    row.push_back('\t');
    return row;
}

}  // namespace browser
