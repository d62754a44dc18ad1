#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/edit_arguments.h"
#include "cli/output.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/opened_security.h"

// The CSV rows of bars as `bars` and `export` write them: one line per bar, the date YYYY-MM-DD, the
// time HH:MM:SS (empty without a TIME field), then the six values as their shortest text (empty for a
// field the security's files lack).
namespace cli {

inline constexpr std::string_view BarsCsvHeader = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";

// The days --from and --to let through; both ends included. With either end set, a bar without a
// date is left out.
struct DateRange {
    std::optional<qfile::DayNumber> From;
    std::optional<qfile::DayNumber> To;

    bool IsAll() const { return !From && !To; }
    bool Contains(qfile::DayNumber day) const {
        if (IsAll()) {
            return true;
        }
        return day != 0 && (!From || day >= *From) && (!To || day <= *To);
    }
};

// The range of the options "from" and "to" (YYYY-MM-DD); false with a message in error for a date that
// is not one, or a --from after the --to.
bool ReadDateRange(const std::map<std::string, std::string>& options, DateRange& range, std::string& error);

// Writes the rows of one security, the fields its layout lacks as empty cells. Bars of one day follow
// each other, so each date is formatted once.
class BarRowWriter {
  public:
    // prefix is written before every row as it is (for export's Portfolio,FileNumber,Symbol, cells).
    explicit BarRowWriter(const qfile::FieldLayout& layout, std::string prefix = {});

    // The most characters one row takes.
    std::size_t MaxRowLength() const { return m_prefix.size() + MaxValuesLength; }
    // Writes the row of bar at out, which has room for MaxRowLength(); returns its end.
    char* Write(char* out, const qfile::SeriesBar& bar);

  private:
    // Date (10), time (8), six values, eight separators and the line end.
    static constexpr std::size_t MaxValuesLength = 10 + 8 + 6 * 64 + 8;

    void SetDay(qfile::DayNumber day);

    qfile::FieldLayout m_layout;
    std::string m_prefix;
    bool m_hasTime = false;
    std::uint8_t m_present = 0;  // bit k: the k-th of the six values is a field of the layout
    qfile::DayNumber m_day = 0;
    bool m_haveDay = false;
    int m_dayOfMonth = 0;
    int m_monthLength = 0;
    char m_date[16] = {};
    int m_dateLength = 0;
};

// Writes every bar of the security (those of range only) as rows into out, reading them in slices;
// returns the bars read, which is security.Bars() unless the file is cut short meanwhile.
std::int32_t WriteBarRows(qfile::OpenedSecurity& security, const DateRange& range, BarRowWriter& rows,
                          Output& out);

// A cell of a CSV line: the text as it is, or in double quotes (inner quotes doubled) when it holds a
// comma, a quote or a line end.
std::string CsvCell(std::string_view text);

}  // namespace cli
