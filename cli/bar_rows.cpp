/*
 * Writes bars as comma-separated lines and reads the date options that choose among them.
 * WriteBarRows reads a security in slices, drops bars outside the range and has a BarRowWriter
 * format each remaining row straight into space reserved in the output. The writer keeps the last
 * day's text between rows, so bars in date order need little date work, while a step backwards or
 * into another month rebuilds the text.
 */
#include "cli/bar_rows.h"

#include <cstring>
#include <vector>

#include "cli/bar_format.h"

namespace cli {
namespace {

// month must be 1..12, since it indexes the table; SetDay checks that first.
int DaysInMonth(int fullYear, int month) {
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = fullYear % 4 == 0 && (fullYear % 100 != 0 || fullYear % 400 == 0);
    return month == 2 && leap ? 29 : Days[month - 1];
}

}  // namespace

BarRowWriter::BarRowWriter(const qfile::FieldLayout& layout, std::string prefix)
    : m_layout(layout), m_prefix(std::move(prefix)), m_hasTime(layout.Has(qfile::FieldTime)) {
    const qfile::FieldKind kinds[] = {qfile::FieldOpen,  qfile::FieldHigh, qfile::FieldLow,
                                      qfile::FieldClose, qfile::FieldVol,  qfile::FieldOI};
    // Bit k stands for kinds[k], and Write tests the same bits against its values, so both lists
    // must keep one order. Open and Close alone give 1 + 8 = 9.
    for (int k = 0; k < 6; ++k) {
        if (m_layout.Has(kinds[k])) {
            m_present = static_cast<std::uint8_t>(m_present | 1U << k);
        }
    }
}

void BarRowWriter::SetDay(qfile::DayNumber day) {
    // Daily bars step a day or a few at a time: within the month only the day's digits change.
    const qfile::DayNumber step = day - m_day;
    // (Day numbers skip 0, no date, at the end of a month: 31 December 1960.)
    if (m_haveDay && m_day != 0 && day > m_day && step <= m_monthLength - m_dayOfMonth) {
        // From the 28th of a 31-day month a step of up to 3 stays here; 4 takes the full path
        // below. m_date still holds the year and month, so two bytes are enough.
        m_dayOfMonth += step;
        m_date[8] = static_cast<char>('0' + m_dayOfMonth / 10);
        m_date[9] = static_cast<char>('0' + m_dayOfMonth % 10);
        m_day = day;
        return;
    }
    m_day = day;
    m_haveDay = true;
    // For day 0 both lengths stay 0, which leaves the date cell empty.
    m_monthLength = 0;
    m_dateLength = 0;
    if (day != 0) {
        m_dateLength = static_cast<int>(WriteIsoDate(m_date, day) - m_date);
        const qfile::DateParts parts = qfile::SplitDayNumber(day);
        m_dayOfMonth = parts.Day;
        m_monthLength =
            parts.Month >= 1 && parts.Month <= 12 ? DaysInMonth(parts.Year + 1900, parts.Month) : 0;
    }
}

char* BarRowWriter::Write(char* out, const qfile::SeriesBar& bar) {
    std::memcpy(out, m_prefix.data(), m_prefix.size());
    char* p = out + m_prefix.size();
    if (!m_haveDay || bar.Date != m_day) {
        SetDay(bar.Date);
    }
    std::memcpy(p, m_date, 10);  // the buffer has room; only m_dateLength of it counts
    p += m_dateLength;
    *p++ = ',';
    // Without a TIME field the cell stays empty but its comma is still written, so the columns
    // after it keep their places.
    if (m_hasTime) {
        p = WriteIsoTime(p, bar.Time);
    }
    const float values[] = {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume, bar.OpenInterest};
    for (int k = 0; k < 6; ++k) {
        *p++ = ',';
        if ((m_present >> k & 1U) != 0) {
            p = WriteShortestFloat(p, values[k]);
        }
    }
    *p++ = '\n';
    return p;
}

// The result counts the bars read, including those the range left out, and falls short of Bars()
// when a read returns none.
std::int32_t WriteBarRows(qfile::OpenedSecurity& security, const DateRange& range, BarRowWriter& rows,
                          Output& out) {
    constexpr std::int32_t SliceBars = 2048;
    std::vector<qfile::SeriesBar> bars(SliceBars);
    const std::size_t rowLength = rows.MaxRowLength();
    std::int32_t loaded = 0;
    while (loaded < security.Bars()) {
        const std::int32_t got = security.ReadBars(loaded, SliceBars, bars.data());
        if (got == 0) {
            break;
        }
        for (std::int32_t i = 0; i < got; ++i) {
            if (range.Contains(bars[i].Date)) {
                out.Commit(rows.Write(out.Reserve(rowLength), bars[i]));
            }
        }
        out.FlushIfFull();
        loaded += got;
    }
    return loaded;
}

bool ReadDateRange(const std::map<std::string, std::string>& options, DateRange& range, std::string& error) {
    // Cleared first, so an option not given leaves its end unset.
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

// A quote inside is doubled and the whole is quoted: 5"x becomes "5""x". Text without a comma,
// quote or line end is returned unchanged.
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
