#include "cli/bar_rows.h"

#include <vector>

#include "cli/bar_format.h"

namespace cli {

BarRowWriter::BarRowWriter(const qfile::FieldLayout& layout, std::string prefix)
    : m_layout(layout), m_prefix(std::move(prefix)) {}

void BarRowWriter::Append(std::string& out, const qfile::SeriesBar& bar) {
    // Date (10), time (8), six values, eight separators and the line end.
    char row[10 + 8 + 6 * MaxFloatText + 8];
    char* p = row;
    const qfile::DayNumber day = bar.Date;
    if (!m_haveDay || day != m_day) {
        m_day = day;
        m_haveDay = true;
        m_dateLength = day == 0 ? 0 : static_cast<int>(WriteIsoDate(m_date, day) - m_date);
    }
    for (int k = 0; k < m_dateLength; ++k) {
        *p++ = m_date[k];
    }
    *p++ = ',';
    if (m_layout.Has(qfile::FieldTime)) {
        p = WriteIsoTime(p, bar.Time);
    }
    const struct {
        qfile::FieldKind Kind;
        float Value;
    } values[] = {
        {qfile::FieldOpen, bar.Open},   {qfile::FieldHigh, bar.High},  {qfile::FieldLow, bar.Low},
        {qfile::FieldClose, bar.Close}, {qfile::FieldVol, bar.Volume}, {qfile::FieldOI, bar.OpenInterest},
    };
    for (const auto& value : values) {
        *p++ = ',';
        if (m_layout.Has(value.Kind)) {
            p = WriteShortestFloat(p, value.Value);
        }
    }
    *p++ = '\n';
    out.append(m_prefix);
    out.append(row, p);
}

std::int32_t WriteBarRows(qfile::OpenedSecurity& security, const DateRange& range, BarRowWriter& rows,
                          Output& out) {
    constexpr std::int32_t SliceBars = 2048;
    std::vector<qfile::SeriesBar> bars(SliceBars);
    std::int32_t loaded = 0;
    while (loaded < security.Bars()) {
        const std::int32_t got = security.ReadBars(loaded, SliceBars, bars.data());
        if (got == 0) {
            break;
        }
        std::string& buffer = out.Buffer();
        for (std::int32_t i = 0; i < got; ++i) {
            if (range.Contains(bars[i].Date)) {
                rows.Append(buffer, bars[i]);
            }
        }
        out.FlushIfFull();
        loaded += got;
    }
    return loaded;
}

bool ReadDateRange(const std::map<std::string, std::string>& options, DateRange& range, std::string& error) {
    range = DateRange{};
    for (const auto& [name, end] : {std::pair{"from", &range.From}, std::pair{"to", &range.To}}) {
        const auto given = options.find(name);
        if (given == options.end()) {
            continue;
        }
        *end = ParseIsoDate(given->second);
        if (!*end) {
            error = std::string("--") + name + " " + given->second + " is not a date (YYYY-MM-DD)";
            return false;
        }
    }
    if (range.From && range.To && *range.From > *range.To) {
        error = "--from " + options.at("from") + " is after --to " + options.at("to");
        return false;
    }
    return true;
}

std::string CsvCell(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string cell = "\"";
    for (char c : text) {
        if (c == '"') {
            cell.push_back('"');
        }
        cell.push_back(c);
    }
    cell.push_back('"');
    return cell;
}

}  // namespace cli
