#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/field_layout.h"

// Bars read from a CSV text: what `bars` writes (a header row naming the columns, an empty cell for a
// field the security lacks) and the usual variants of quote downloads: columns in any order, names in
// any letter case (Date, Time, Open, High, Low, Close, Volume or Vol, OpenInterest or OI), dates
// YYYY-MM-DD or YYYYMMDD (a time may follow the date in its cell), times HH:MM[:SS] or HHMMSS, comma,
// semicolon or tab between cells, a decimal point, cells in double quotes. Bars come out in date and
// time order, whatever order the rows were in, and a date and time given twice is refused; read as
// they are, they come out in the order of the rows, repeats and all. Every refused cell is named by
// file, line and column.
namespace editing {

// The years a date of the data files can hold (years since 1900 below 200).
inline constexpr int CsvFirstYear = 1900;
inline constexpr int CsvLastYear = 2099;

struct CsvBar {
    std::int32_t FileDate = 0;  // YYYMMDD: (year - 1900) * 10000 + month * 100 + day
    std::int32_t FileTime = 0;  // HHMMSS; 0 when the bars have no time
    // OPEN, HIGH, LOW, CLOSE, VOL, OI; only the fields present mean anything.
    std::array<float, 6> Values{};
    std::int32_t Line = 0;  // where it was read

    float Value(qfile::FieldKind kind) const {
        return Values[static_cast<std::size_t>(kind - qfile::FieldOpen)];
    }
};

// How the rows are taken.
struct CsvReadOptions {
    // In the order of the rows, a date and time given again or going back taken as it stands (each
    // row's values are still checked): what a data file in that order holds.
    bool AsIs = false;
};

// The rows out of date and time order, as read (whether or not they are taken as they are).
struct CsvDisorder {
    std::int32_t Repeated = 0;  // rows whose date and time a row above gives already
    std::int32_t Backward = 0;  // rows dated before the row above them
    std::int32_t FirstRepeatedLine = 0;
    std::int32_t FirstBackwardLine = 0;

    bool Any() const { return Repeated > 0 || Backward > 0; }
};

struct CsvBars {
    std::string FileName;  // as errors name it
    char Separator = ',';
    std::vector<std::string> Header;  // the header's cells, as written
    // For each field kind, its 1-based column in the CSV (0: none) and whether the rows give it values;
    // a column of empty cells is a field the bars lack.
    std::array<int, qfile::FieldKindCount> Column{};
    std::array<bool, qfile::FieldKindCount> Present{};
    // Header cells that name no field; their cells are not read.
    std::vector<std::string> Ignored;
    std::vector<CsvBar> Bars;  // in date and time order, or as the rows are when read as they are
    bool AsIs = false;         // read as the rows are
    CsvDisorder Disorder;
    // Each problem as one line: "prices.csv, line 12, column 3 (Open): "1.2.3" is not a number".
    // When there is any, the text as a whole is refused.
    std::vector<std::string> Errors;

    bool Ok() const { return Errors.empty(); }
    bool Has(qfile::FieldKind kind) const { return Present[kind]; }
    // The field bitset of the fields present (0x01 DATE ... 0x80 TIME).
    std::uint8_t FieldBits() const;
    // "Date, Time, Open, High, Low, Close, Volume": the fields present, in kind order.
    std::string FieldList() const;
};

// At most this many problems are listed, then one line saying how many more there are.
inline constexpr int MaxCsvErrors = 50;

// fileName is used in messages only.
CsvBars ParseCsvBars(std::string_view text, std::string_view fileName, const CsvReadOptions& options = {});

// The longest line and the most cells of a line read; a longer line, or one of more cells, is refused
// with its line number.
inline constexpr std::size_t MaxCsvLineBytes = 64 * 1024;
inline constexpr std::size_t MaxCsvColumns = 256;
// The most bars a data file holds: a text of more is refused at the first bar past them.
inline constexpr std::size_t MaxCsvBars = 65534;

// Reads the file at path (at most MaxCsvBytes) as a stream, one line at a time, and parses it; a file
// that cannot be read is one error.
// Only a regular file is read, unless pipesToo: then a named pipe too (a shell's <(...)), to its end.
inline constexpr std::int64_t MaxCsvBytes = std::int64_t{1} << 30;
CsvBars ReadCsvBarsFile(const std::string& path, bool pipesToo = false, const CsvReadOptions& options = {});
// The same from an open descriptor (standard input), named name in messages.
CsvBars ReadCsvBarsStream(int fd, const std::string& name, const CsvReadOptions& options = {});
// "2 rows repeat a date and time (first on line 5), 45 go back in time (first on line 7)"; empty for
// rows in order.
std::string CsvDisorderText(const CsvDisorder& disorder, bool timed);

// The column names the reader knows, by kind, as they are shown ("Date", ..., "OpenInterest").
extern const std::array<const char*, qfile::FieldKindCount> CsvColumnNames;

// YYYY-MM-DD and HH:MM:SS of on-file numbers, as messages and previews show them.
std::string CsvDateText(std::int32_t fileDate);
std::string CsvTimeText(std::int32_t fileTime);

// Whether a full year, month and day name a day of the calendar (29 February 1900 does not).
bool IsCalendarDate(int year, int month, int day);

}  // namespace editing
