#include "browser/quote_row_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "qfile/date_time.h"

namespace browser {
namespace {

bool IsMissing(float value) {
    return value == -1.0F || std::isnan(value);
}

char* WriteMissing(char* out) {
    std::memcpy(out, "N/A", 3);
    return out + 3;
}

// The value as printf's "%.<decimals>f" writes it: to_chars with a precision rounds the double's exact
// value to nearest, ties to even, as glibc's printf does, and writes inf as printf does.
char* WriteFixed(char* out, float value, int decimals) {
    if (IsMissing(value)) return WriteMissing(out);
    const std::to_chars_result written = std::to_chars(out, out + kMaxCellText, static_cast<double>(value),
                                                       std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? written.ptr : WriteMissing(out);
}

std::string Text(char* (*write)(char*, float), float value) {
    char buffer[kMaxCellText];
    return std::string(buffer, write(buffer, value));
}

}  // namespace

char* WritePriceCell(char* out, float value) {
    return WriteFixed(out, value, 4);
}

char* WriteCountCell(char* out, float value) {
    return WriteFixed(out, value, 0);
}

std::string PriceCellText(float value) {
    return Text(WritePriceCell, value);
}

std::string CountCellText(float value) {
    return Text(WriteCountCell, value);
}

std::string QuoteDateText(qfile::DayNumber day) {
    return qfile::FormatDateText(day, qfile::DateOrder::MM_DD_YY, '/');
}

std::string QuoteCellText(const qfile::SeriesBar& bar, int col) {
    switch (col) {
        case 0:
            return QuoteDateText(bar.Date);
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

std::uint32_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar) {
    return static_cast<std::uint32_t>(series.Date.At(bar)) << 16 | series.Time.At(bar);
}

std::string QuoteRowText(const qfile::QuoteSeries& series, std::int32_t bar) {
    std::string row = QuoteDateText(series.Date.At(bar));
    row.push_back('\t');
    char buffer[kMaxCellText];
    for (const qfile::SeriesColumn<float>* column :
         {&series.Open, &series.High, &series.Low, &series.Close}) {
        row.append(buffer, WritePriceCell(buffer, column->At(bar)));
        row.push_back('\t');
    }
    for (const qfile::SeriesColumn<float>* column : {&series.Volume, &series.OpenInterest}) {
        row.append(buffer, WriteCountCell(buffer, column->At(bar)));
        row.push_back('\t');
    }
    return row;
}

}  // namespace browser
