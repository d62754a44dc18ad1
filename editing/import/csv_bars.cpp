/*
 * Turns CSV text, from memory or a descriptor, into bars in date order, or into a list of worded
 * problems. A Reader takes the lines one at a time: the header fixes the separator and the
 * columns, ReadRow turns each further line into a bar, and checks that need all rows follow at the
 * end. Problems are collected with their line and column rather than stopping at the first, then
 * sorted and worded last. The result is all or nothing: with one problem, no bars are returned. A
 * Reader serves for a single run, as it gives its result away.
 */
#include "editing/import/csv_bars.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <numeric>
#include <optional>
#include <system_error>

#include "editing/import/csv_dialect.h"
#include "editing/import/csv_lines.h"
#include "editing/import/csv_values.h"
#include "editing/text/text_dates.h"

namespace editing {

// Indexed by field kind, so the order must stay that of the enumeration.
const std::array<const char*, qfile::FieldKindCount> CsvColumnNames = {
    "Date", "Time", "Open", "High", "Low", "Close", "Volume", "OpenInterest"};

namespace {

using namespace csv;

// One problem before it is put into words with the file name; sorted by place.
struct Problem {
    std::int32_t Line = 0;    // 0: the file as a whole
    std::int32_t Column = 0;  // 0: the line as a whole
    std::string Text;
};

std::string TooManyCells() {
    return "has more than " + std::to_string(MaxCsvColumns) + " cells; no line of bars has so many";
}

// Columns count from 1. For a header of Date and Open, column 2 gives " (Open)"; column 0, a
// column past the header or one without a name gives an empty text.
std::string ColumnLabel(const std::vector<std::string>& header, int column) {
    if (column < 1 || column > static_cast<int>(header.size()) || header[column - 1].empty()) {
        return {};
    }
    return " (" + header[static_cast<std::size_t>(column - 1)] + ")";
}

// Collects problems and the fields' emptiness while the rows are read.
class Reader {
  public:
    // The line source is held by reference and must outlive the reader, while the file name is
    // copied into the result.
    Reader(LineSource& lines, std::string_view fileName, const CsvReadOptions& options)
        : m_lines(lines), m_options(options) {
        m_result.FileName = fileName;
        m_result.AsIs = options.AsIs;
    }

    CsvBars Run();

  private:
    void Add(std::int32_t line, std::int32_t column, std::string text) {
        m_problems.push_back({line, column, std::move(text)});
    }
    // A problem of a row: the rows come in line order, so past the first MaxCsvErrors only their
    // number is kept.
    void AddOfRow(std::int32_t column, std::string text) {
        // The counter goes up for unlisted problems too, so once the limit is reached it stays
        // reached. Problems of the header and of the final checks go through Add and are not
        // limited here.
        if (m_rowProblems++ < MaxCsvErrors) {
            Add(m_line, column, std::move(text));
        } else {
            ++m_unlisted;
        }
    }
    bool NextLine(std::string_view& line);
    bool ReadHeader();
    void ReadRow(std::string_view line);
    void CheckPresence();
    void CountDisorder();
    void SortAndCheckRepeats();
    void PutIntoWords();

    LineSource& m_lines;
    CsvReadOptions m_options;
    std::int32_t m_line = 0;
    std::int32_t m_rowProblems = 0;
    std::int64_t m_unlisted = 0;
    // Set when one bar too many arrives; it ends the reading loop in Run.
    bool m_full = false;
    CsvBars m_result;
    std::vector<Problem> m_problems;
    std::vector<std::string_view> m_cells;
    // Columns naming the security of each row (Portfolio, FileNumber, Symbol), and the first row's.
    std::vector<int> m_securityColumns;
    std::string m_security;
    std::int32_t m_securityLine = 0;
    bool m_otherSecurityFound = false;
    // Adding to the end of a deque leaves the strings already in it where they are, so a view into
    // one stays valid.
    std::deque<std::string> m_storage;
    // Per field: a line with an empty cell for it (up to some), and the first line with a value.
    std::array<std::vector<std::int32_t>, qfile::FieldKindCount> m_emptyLines;
    std::array<std::int32_t, qfile::FieldKindCount> m_emptyCount{};
    std::array<std::int32_t, qfile::FieldKindCount> m_valueLine{};
    // Times given in the date cell.
    std::int32_t m_timeInDate = 0;
    std::vector<std::int32_t> m_noTimeLines;
    std::int32_t m_noTimeCount = 0;
};

// Counts the lines as it hands them out, blank ones included, so the numbers in messages agree
// with a text editor.
bool Reader::NextLine(std::string_view& line) {
    if (!m_lines.Next(line)) {
        // An empty problem means the plain end of the text. Otherwise the failure is recorded
        // here, which is enough for Run to drop the bars read so far.
        if (!m_lines.Problem().empty()) {
            // The failing line was never handed out, so it is one past the count; 0 blames the
            // file as a whole.
            Add(m_lines.OfNextLine() ? m_line + 1 : 0, 0, m_lines.Problem());
        }
        return false;
    }
    // Lines may end in CR LF; a CR left in place would become part of the last cell.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    ++m_line;
    return true;
}

// Skips blank lines up to the header and returns true only when the rows can be read: a Date
// column is there and no problem has been recorded.
bool Reader::ReadHeader() {
    std::string_view line;
    while (NextLine(line)) {
        // Left in place, the mark would be part of the first column's name, and "Date" would not
        // be recognised.
        if (m_line == 1 && line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) {
            line.remove_prefix(3);  // a byte-order mark, as spreadsheets write it
        }
        if (Trim(line).empty()) {
            continue;
        }
        // The separator found here splits all later rows as well.
        m_result.Separator = FindSeparator(line);
        std::string why;
        int badCell = 0;
        if (!SplitCells(line, m_result.Separator, m_cells, m_storage, why, badCell)) {
            Add(m_line, badCell, why);
            return false;
        }
        if (m_cells.size() > MaxCsvColumns) {
            Add(m_line, 0, TooManyCells());
            return false;
        }
        // Copied, because the cells are overwritten by the next row while the names are needed for
        // messages until the end.
        m_result.Header.assign(m_cells.begin(), m_cells.end());
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            const std::optional<qfile::FieldKind> kind = ColumnKind(m_cells[i]);
            if (!kind) {
                if (!m_cells[i].empty()) {
                    m_result.Ignored.emplace_back(m_cells[i]);
                }
                // A column naming a security also counts as ignored: it gives no bar values but is
                // compared from row to row.
                if (IsSecurityColumn(m_cells[i])) {
                    m_securityColumns.push_back(column);
                }
                continue;
            }
            // The first column of a kind stays in use; going on finds further duplicates in the
            // same pass.
            if (m_result.Column[*kind] != 0) {
                Add(m_line, column,
                    "a second " + std::string(CsvColumnNames[*kind]) + " column (the first is column " +
                        std::to_string(m_result.Column[*kind]) + ")");
                continue;
            }
            m_result.Column[*kind] = column;
        }
        if (m_result.Column[qfile::FieldDate] == 0) {
            std::string why2;
            // If the first cell reads as a date, the header row is probably missing, and the
            // message says so.
            const bool looksLikeData = !m_cells.empty() && ParseDate(m_cells[0], why2).has_value();
            Add(m_line, 0,
                looksLikeData ? "the first line holds bars; it must be a header row naming the columns "
                                "(Date, Time, Open, High, Low, Close, Volume, OpenInterest)"
                              : "the header row names no Date column");
            return false;
        }
        // A duplicate column has been recorded without returning, and it stops the reading here,
        // before any row.
        return m_problems.empty();
    }
    // When reading failed, the missing header is just a consequence and is not reported as well.
    if (m_lines.Problem().empty()) {
        Add(0, 0, "holds no header row naming the columns");
    }
    return false;
}

// Adds at most one bar. A row of the wrong shape is given up at once, whereas bad cells in a
// well-formed row are all reported before the bar is dropped.
void Reader::ReadRow(std::string_view line) {
    std::string why;
    int badCell = 0;
    if (!SplitCells(line, m_result.Separator, m_cells, m_storage, why, badCell)) {
        AddOfRow(badCell, why);
        return;
    }
    if (m_cells.size() > MaxCsvColumns) {
        AddOfRow(0, TooManyCells());
        return;
    }
    const auto headerCells = static_cast<int>(m_result.Header.size());
    const auto cells = static_cast<int>(m_cells.size());
    // After this check a cell can be looked up for any column of the header.
    if (cells < headerCells) {
        AddOfRow(0, "has " + std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
                        " where the header has " + std::to_string(headerCells));
        return;
    }
    // Extra cells are accepted while empty, as trailing separators produce them. With 6 header
    // names, a seventh cell holding "x" is reported at column 7.
    for (int i = headerCells; i < cells; ++i) {
        if (!m_cells[static_cast<std::size_t>(i)].empty()) {
            AddOfRow(i + 1, "more cells than the header names (" + std::to_string(headerCells) + ")");
            return;
        }
    }

    // The columns that name a security (what export writes of several) must name one throughout.
    if (!m_securityColumns.empty() && !m_otherSecurityFound) {
        std::string security;
        for (int column : m_securityColumns) {
            security += m_cells[static_cast<std::size_t>(column - 1)];
            // The separator keeps cell borders apart: "AB" and "C" must not equal "A" and "BC".
            security += '\x1f';
        }
        if (m_securityLine == 0) {
            m_security = security;
            m_securityLine = m_line;
        } else if (security != m_security) {
            // Reported once; the check is then skipped, since one such problem already rejects the
            // file.
            m_otherSecurityFound = true;
            AddOfRow(
                m_securityColumns.front(),
                "the bars of another security than line " + std::to_string(m_securityLine) +
                    "'s; a CSV for one security holds its bars only (export --out writes one file each)");
            return;
        }
    }

    CsvBar bar;
    // The line travels with the bar because messages still need it after sorting.
    bar.Line = m_line;
    bool sound = true;
    bool timeFromDate = false;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        const int column = m_result.Column[kind];
        if (column == 0) {
            continue;
        }
        const std::string_view cell = m_cells[static_cast<std::size_t>(column - 1)];
        if (cell.empty()) {
            if (kind == qfile::FieldDate) {
                AddOfRow(column, "no date");
                sound = false;
                continue;
            }
            // An empty cell is not yet an error: if the whole column is empty, the field is simply
            // absent. That is known after the last row, so the lines are kept for CheckPresence.
            if (m_emptyLines[kind].size() < static_cast<std::size_t>(MaxCsvErrors)) {
                m_emptyLines[kind].push_back(m_line);
            }
            ++m_emptyCount[kind];
            continue;
        }
        if (m_valueLine[kind] == 0) {
            m_valueLine[kind] = m_line;
        }
        if (kind == qfile::FieldDate) {
            // A time may follow the date in its cell: "2024-01-02 09:30:00", "2024-01-02T09:30".
            const std::size_t gap = cell.find_first_of(" T");
            // With no gap, substr takes the whole cell. In "2024-01-02T09:30" the gap is at 10,
            // which leaves "2024-01-02" as the date.
            const std::string_view datePart = std::string_view(cell).substr(0, gap);
            const std::optional<std::int32_t> date = ParseDate(datePart, why);
            if (!date) {
                AddOfRow(column,
                         gap == std::string::npos
                             ? why
                             : Quoted(cell) + " is not a date (YYYY-MM-DD or YYYYMMDD, a time may follow)");
                sound = false;
                continue;
            }
            bar.FileDate = *date;
            if (gap != std::string::npos) {
                // Trimming allows several spaces between the date and the time.
                const std::optional<std::int32_t> time =
                    ParseTime(Trim(std::string_view(cell).substr(gap + 1)), why);
                if (!time) {
                    AddOfRow(column, why);
                    sound = false;
                    continue;
                }
                bar.FileTime = *time;
                timeFromDate = true;
            }
        } else if (kind == qfile::FieldTime) {
            const std::optional<std::int32_t> time = ParseTime(cell, why);
            if (!time) {
                AddOfRow(column, why);
                sound = false;
                continue;
            }
            bar.FileTime = *time;
        } else {
            const std::optional<float> value = ParseValue(cell, why);
            if (!value) {
                AddOfRow(column, why);
                sound = false;
                continue;
            }
            // Values begins with Open, so Open goes to index 0.
            bar.Values[static_cast<std::size_t>(kind - qfile::FieldOpen)] = *value;
        }
    }
    const int timeColumn = m_result.Column[qfile::FieldTime];
    const bool timeCell = timeColumn != 0 && !m_cells[static_cast<std::size_t>(timeColumn - 1)].empty();
    if (timeFromDate) {
        ++m_timeInDate;
        // Two times in one row are refused even if they agree, so neither has to take precedence.
        if (timeCell) {
            AddOfRow(m_result.Column[qfile::FieldDate], "holds a time, and the Time column holds one too");
            sound = false;
        }
    } else if (!timeCell) {
        // A row without a time is fine as long as no other row has one; CheckPresence decides.
        if (m_noTimeLines.size() < static_cast<std::size_t>(MaxCsvErrors)) {
            m_noTimeLines.push_back(m_line);
        }
        ++m_noTimeCount;
    }
    // A file with exactly the permitted number of bars passes; the next sound bar is the one
    // reported, and it is not stored.
    if (sound && m_result.Bars.size() == MaxCsvBars) {
        // No data file holds more: the rest is not read.
        Add(m_line, 0,
            "holds more than " + std::to_string(MaxCsvBars) + " bars; a data file holds at most " +
                std::to_string(MaxCsvBars));
        m_full = true;
    } else if (sound) {
        m_result.Bars.push_back(bar);
    }
}

// Must run after the last row: a field is present when at least one row has a value for it, and
// from then on the rows that lack it are errors.
void Reader::CheckPresence() {
    for (int kind = qfile::FieldTime; kind < qfile::FieldKindCount; ++kind) {
        m_result.Present[kind] = m_valueLine[kind] != 0;
    }
    m_result.Present[qfile::FieldDate] = true;
    // A time in the date cells counts as the Time field.
    if (m_timeInDate > 0) {
        m_result.Present[qfile::FieldTime] = true;
        m_emptyLines[qfile::FieldTime].clear();
        m_emptyCount[qfile::FieldTime] = 0;
    }
    for (int kind = qfile::FieldOpen; kind < qfile::FieldKindCount; ++kind) {
        if (!m_result.Present[kind]) {
            continue;
        }
        for (std::int32_t line : m_emptyLines[kind]) {
            Add(line, m_result.Column[kind],
                std::string("no ") + CsvColumnNames[kind] + " value, where other rows have one (line " +
                    std::to_string(m_valueLine[kind]) + ")");
        }
    }
    if (m_result.Present[qfile::FieldTime]) {
        for (std::int32_t line : m_noTimeLines) {
            // Times may come from the date cells alone; with no Time column to point at, the Date
            // column is named.
            const int column = m_result.Column[qfile::FieldTime] != 0 ? m_result.Column[qfile::FieldTime]
                                                                      : m_result.Column[qfile::FieldDate];
            Add(line, column, "no time, where other rows have one");
        }
    }
}

// Pairs compare by their first member and then by their second, so this orders by date and then by
// time.
std::pair<std::int32_t, std::int32_t> BarKey(const CsvBar& bar) {
    return {bar.FileDate, bar.FileTime};
}

// Measures the order of the rows as the file has them, so it must run before SortAndCheckRepeats
// rearranges the bars.
void Reader::CountDisorder() {
    const std::vector<CsvBar>& bars = m_result.Bars;
    CsvDisorder& disorder = m_result.Disorder;
    for (std::size_t i = 1; i < bars.size(); ++i) {
        // Each row is compared with the one just before it, not with the latest so far: days 3, 1,
        // 2 count as one step back.
        if (BarKey(bars[i]) < BarKey(bars[i - 1])) {
            disorder.Backward += 1;
            disorder.FirstBackwardLine =
                disorder.FirstBackwardLine == 0 ? bars[i].Line : disorder.FirstBackwardLine;
        }
    }
    // Rows in order of their keys, then of their lines: each after the first of its key repeats it.
    std::vector<std::size_t> order(bars.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Without a step back the rows are already in order and the plain sequence serves.
    if (disorder.Backward > 0) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return BarKey(bars[a]) < BarKey(bars[b]); });
    }
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Three rows with one key count as two repeats.
        if (BarKey(bars[order[i]]) == BarKey(bars[order[i - 1]])) {
            disorder.Repeated += 1;
            const std::int32_t line = bars[order[i]].Line;
            // The walk goes by key, so a repeat found later may stand on an earlier line; the
            // minimum finds the first in the file.
            disorder.FirstRepeatedLine =
                disorder.FirstRepeatedLine == 0 ? line : std::min(disorder.FirstRepeatedLine, line);
        }
    }
}

// Puts the bars in date order and reports keys that occur twice; sorting brings equal keys next to
// each other, so comparing neighbours is enough.
void Reader::SortAndCheckRepeats() {
    std::vector<CsvBar>& bars = m_result.Bars;
    const auto key = BarKey;
    if (!std::is_sorted(bars.begin(), bars.end(),
                        [&](const CsvBar& a, const CsvBar& b) { return key(a) < key(b); })) {
        // A stable sort keeps rows of one key in the order of their lines.
        std::stable_sort(bars.begin(), bars.end(),
                         [&](const CsvBar& a, const CsvBar& b) { return key(a) < key(b); });
    }
    const bool timed = m_result.Present[qfile::FieldTime];
    for (std::size_t i = 1; i < bars.size(); ++i) {
        if (key(bars[i]) != key(bars[i - 1])) {
            continue;
        }
        const CsvBar& first = bars[i - 1].Line < bars[i].Line ? bars[i - 1] : bars[i];
        const CsvBar& again = bars[i - 1].Line < bars[i].Line ? bars[i] : bars[i - 1];
        const std::string when =
            TextFileDate(again.FileDate) + (timed ? " " + CsvTimeText(again.FileTime) : std::string());
        const int column = timed && m_result.Column[qfile::FieldTime] != 0
                               ? m_result.Column[qfile::FieldTime]
                               : m_result.Column[qfile::FieldDate];
        Add(again.Line, column,
            (timed ? "the date and time " : "the date ") + when + " is there already, on line " +
                std::to_string(first.Line));
    }
}

void Reader::PutIntoWords() {
    std::stable_sort(m_problems.begin(), m_problems.end(), [](const Problem& a, const Problem& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    });
    // The second condition allows one more pass when all held problems have been listed but
    // uncounted rows remain. With a limit of 20, 25 held problems and 3 unlisted ones, 20 are
    // worded and the last message says 8 more.
    for (std::size_t i = 0; i < m_problems.size() || m_unlisted > 0; ++i) {
        if (i == static_cast<std::size_t>(MaxCsvErrors) || i == m_problems.size()) {
            const std::int64_t more = static_cast<std::int64_t>(m_problems.size() - i) + m_unlisted;
            m_result.Errors.push_back(m_result.FileName + ": and " + std::to_string(more) + " more " +
                                      (more == 1 ? "problem" : "problems"));
            break;
        }
        const Problem& problem = m_problems[i];
        std::string place = m_result.FileName;
        if (problem.Line > 0) {
            place += ", line " + std::to_string(problem.Line);
            if (problem.Column > 0) {
                place += ", column " + std::to_string(problem.Column) +
                         ColumnLabel(m_result.Header, problem.Column);
            }
        }
        m_result.Errors.push_back(place + ": " + problem.Text);
    }
}

// The order of the steps matters: presence is settled before repeats are worded, since the wording
// depends on whether there are times, and messages are made when no more problems can be added.
CsvBars Reader::Run() {
    if (ReadHeader()) {
        std::string_view line;
        while (!m_full && NextLine(line)) {
            if (BlankLine(line, m_result.Separator)) {
                continue;
            }
            ReadRow(line);
        }
        CheckPresence();
        // Order and repeats are examined for a file without problems; with rows missing the counts
        // would mislead.
        if (m_problems.empty()) {
            CountDisorder();
            if (!m_options.AsIs) {
                SortAndCheckRepeats();
            }
        }
        // An earlier problem explains the missing bars better, so this message is given on its
        // own.
        if (m_problems.empty() && m_result.Bars.empty()) {
            Add(0, 0, "holds no bars, only the header row");
        }
    }
    if (!m_problems.empty()) {
        // The header and the presence flags stay in the result even though the bars go.
        m_result.Bars.clear();
    }
    PutIntoWords();
    // A member is not moved by a plain return; without the move all bars would be copied.
    return std::move(m_result);
}

}  // namespace

std::uint8_t CsvBars::FieldBits() const {
    // One distinct bit for each field kind, in the order of CsvColumnNames. Date, High, Low and
    // Close give 0x01 + 0x02 + 0x04 + 0x08 = 0x0F, and Volume makes it 0x1F.
    static constexpr std::array<std::uint8_t, qfile::FieldKindCount> Bits = {0x01, 0x80, 0x20, 0x02,
                                                                             0x04, 0x08, 0x10, 0x40};
    std::uint8_t bits = 0;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        bits |= Present[kind] ? Bits[kind] : 0;
    }
    return bits;
}

std::string CsvBars::FieldList() const {
    std::string text;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        if (Present[kind]) {
            text += (text.empty() ? "" : ", ") + std::string(CsvColumnNames[kind]);
        }
    }
    return text;
}

CsvBars ParseCsvBars(std::string_view text, std::string_view fileName, const CsvReadOptions& options) {
    TextLines lines(text);
    return Reader(lines, fileName, options).Run();
}

std::string CsvDisorderText(const CsvDisorder& disorder, bool timed) {
    std::string text;
    const auto rows = [](std::int32_t n) { return std::to_string(n) + (n == 1 ? " row " : " rows "); };
    if (disorder.Repeated > 0) {
        text += rows(disorder.Repeated) + (disorder.Repeated == 1 ? "repeats" : "repeat") +
                (timed ? " a date and time" : " a date") + " (first on line " +
                std::to_string(disorder.FirstRepeatedLine) + ")";
    }
    if (disorder.Backward > 0) {
        text += (text.empty() ? "" : ", ") + rows(disorder.Backward) +
                (disorder.Backward == 1 ? "goes" : "go") + " back in time (first on line " +
                std::to_string(disorder.FirstBackwardLine) + ")";
    }
    return text;
}

CsvBars ReadCsvBarsFile(const std::string& path, bool pipesToo, const CsvReadOptions& options) {
    CsvBars failed;
    failed.FileName = path;
    // A pipe is opened once, waiting for its writer: a second open could wait for a writer that has
    // already written and gone. Anything else is opened without waiting, so a FIFO put at that name
    // meanwhile never blocks a reader that reads files only.
    struct stat named {};
    // If stat fails, the file is treated as no pipe and the open below reports the error.
    const bool pipe = pipesToo && ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (pipe ? 0 : O_NONBLOCK));
    if (fd < 0) {
        failed.Errors.push_back(path + ": cannot be opened: " + std::strerror(errno));
        return failed;
    }
    struct stat info {};
    std::string problem;
    // Examines the opened descriptor, not the path, so the answer holds for what is actually read
    // even if the name has since been given to another file.
    if (::fstat(fd, &info) != 0) {
        problem = std::string("cannot be examined: ") + std::strerror(errno);
    } else if (S_ISREG(info.st_mode) && info.st_size > MaxCsvBytes) {
        // Shifting by 20 bits turns bytes into units of 1024 * 1024.
        problem = "is larger than " + std::to_string(MaxCsvBytes >> 20) + " MB";
    } else if (!S_ISREG(info.st_mode) && !(pipe && S_ISFIFO(info.st_mode))) {
        problem = "is not a regular file";
    }
    // The descriptor is open by now, so refusing the file has to close it first.
    if (!problem.empty()) {
        ::close(fd);
        failed.Errors.push_back(path + ": " + problem);
        return failed;
    }
    CsvBars bars = ReadCsvBarsStream(fd, path, options);
    ::close(fd);
    return bars;
}

// The name serves for messages and as the result's FileName; nothing is opened by it.
CsvBars ReadCsvBarsStream(int fd, const std::string& name, const CsvReadOptions& options) {
    DescriptorLines lines(fd);
    return Reader(lines, name, options).Run();
}

// The year is counted from 1900: 1240105 gives 124 + 1900 = 2024, then 12401 % 100 = 1 and 1240105
// % 100 = 5, so "2024-01-05".
std::string CsvDateText(std::int32_t fileDate) {
    char text[16];
    const int year = 1900 + fileDate / 10000;
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, (fileDate / 100) % 100, fileDate % 100);
    return text;
}

// The leading zero is lost in the number and restored by the format: 93000 gives 9, 30 and 0, so
// "09:30:00".
std::string CsvTimeText(std::int32_t fileTime) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fileTime / 10000, (fileTime / 100) % 100,
                  fileTime % 100);
    return text;
}

bool IsCalendarDate(int year, int month, int day) {
    // The month must be checked before it is used as an index into the lengths.
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int Lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not, so February 29 is accepted for the first alone.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= Lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace editing
