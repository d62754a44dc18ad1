#include "browser/quote_row_text.h"

#include <cmath>
#include <cstdio>

#include "qfile/date_time.h"

namespace browser {
namespace {

bool IsMissing(float value) {
    return value == -1.0F || std::isnan(value);
}

std::string Formatted(const char* format, float value) {
    if (IsMissing(value)) return "N/A";
    // The largest float prints 39 digits before the point: 64 bytes hold any value.
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    if (length < 0 || length >= static_cast<int>(sizeof buffer)) return "N/A";
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

std::string PriceCellText(float value) {
    return Formatted("%.4f", value);
}

std::string CountCellText(float value) {
    return Formatted("%.0f", value);
}

std::uint32_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar) {
    return static_cast<std::uint32_t>(series.Date.At(bar)) << 16 | series.Time.At(bar);
}

std::string QuoteRowText(const qfile::QuoteSeries& series, std::int32_t bar) {
    std::string row = qfile::FormatDateText(series.Date.At(bar), qfile::DateOrder::MM_DD_YY, '/');
    row.push_back('\t');
    for (const qfile::SeriesColumn<float>* column :
         {&series.Open, &series.High, &series.Low, &series.Close}) {
        row += PriceCellText(column->At(bar));
        row.push_back('\t');
    }
    row += CountCellText(series.Volume.At(bar));
    row.push_back('\t');
    row += CountCellText(series.OpenInterest.At(bar));
    row.push_back('\t');
    return row;
}

}  // namespace browser
