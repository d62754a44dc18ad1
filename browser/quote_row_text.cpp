#include "browser/quote_row_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "qfile/date_time.h"

namespace browser {
namespace {

bool IsMissing(float value) {
    return value == -1.0F || std::isnan(value);
}

}  // namespace

std::string PriceCellText(float value) {
    if (IsMissing(value)) return "N/A";
    // The largest float has 39 digits before the point, the smallest 149 after it.
    char buffer[256];
    // The shortest fixed text that reads back to the same float; when it has fewer than four
    // decimals, four (which read back as well).
    std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return "N/A";
    const std::string_view shortest(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t point = shortest.find('.');
    const std::size_t decimals = point == std::string_view::npos ? 0 : shortest.size() - point - 1;
    if (decimals >= 4 || !std::isfinite(value)) return std::string(shortest);
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc()) return "N/A";
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string CountCellText(float value) {
    if (IsMissing(value)) return "N/A";
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
    if (length < 0 || length >= static_cast<int>(sizeof buffer)) return "N/A";
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string TimeCellText(qfile::TimeCode time, bool seconds) {
    const qfile::TimeParts parts = qfile::SplitTimeCode(time);
    char buffer[32];
    if (seconds)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", parts.Hours, parts.Minutes, parts.Seconds);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", parts.Hours, parts.Minutes);
    return buffer;
}

bool TimeHasSeconds(qfile::TimeCode time) {
    return qfile::SplitTimeCode(time).Seconds != 0;
}

std::vector<std::string> QuoteColumnHeadings(const QuoteRowLayout& layout) {
    std::vector<std::string> headings = {"Date", "Open", "High", "Low", "Close", "Volume", "Open Interest"};
    if (layout.Time) headings.insert(headings.begin() + 1, "Time");
    return headings;
}

std::uint64_t QuoteRowData(const qfile::QuoteSeries& series, std::int32_t bar) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(series.Date.At(bar))) << 32 |
           series.Time.At(bar);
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
    row.push_back('\t');
    return row;
}

}  // namespace browser
