#include "editing/import/daily_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>

#include "editing/import/csv_dialect.h"
#include "editing/import/csv_values.h"

namespace editing {
namespace {

using csv::AllDigits;
using csv::Digits;
using csv::Quoted;
using csv::Trim;

// What a column of a daily file holds.
enum class Column {
    Ignored,
    Symbol,
    Period,
    Date,
    Time,
    Open,
    High,
    Low,
    Close,
    Volume,
    OpenInterest,
    Name,
    Portfolio,
    FileNumber
};

constexpr std::size_t ColumnKinds = 14;

const char* ColumnWord(Column column) {
    static constexpr std::array<const char*, ColumnKinds> Words = {
        "",    "SYMBOL", "PER",    "DATE",    "TIME", "OPEN",      "HIGH",
        "LOW", "CLOSE",  "VOLUME", "OPENINT", "NAME", "PORTFOLIO", "FILENUMBER"};
    return Words[static_cast<std::size_t>(column)];
}

// A header cell's column: its letters and digits in lower case (so "<TICKER>" is "ticker").
Column ColumnOf(std::string_view cell) {
    std::string name;
    for (char c : cell) {
        if (c >= 'A' && c <= 'Z') {
            name += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            name += c;
        }
    }
    static const struct {
        const char* Name;
        Column Kind;
    } known[] = {
        {"ticker", Column::Symbol},
        {"symbol", Column::Symbol},
        {"per", Column::Period},
        {"interval", Column::Period},
        {"date", Column::Date},
        {"dtyyyymmdd", Column::Date},
        {"time", Column::Time},
        {"open", Column::Open},
        {"high", Column::High},
        {"low", Column::Low},
        {"close", Column::Close},
        {"vol", Column::Volume},
        {"volume", Column::Volume},
        {"openint", Column::OpenInterest},
        {"oi", Column::OpenInterest},
        {"openinterest", Column::OpenInterest},
        {"name", Column::Name},
        {"portfolio", Column::Portfolio},
        {"filenumber", Column::FileNumber},
    };
    for (const auto& entry : known) {
        if (name == entry.Name) {
            return entry.Kind;
        }
    }
    return Column::Ignored;
}

// A time of the ASCII layout's TIME column (000000 for a daily bar), or one of the usual forms.
std::optional<std::int32_t> ParseClock(std::string_view text, std::string& why) {
    if (AllDigits(text) && text.size() < 5 && Digits(text) == 0) {
        return 0;
    }
    return csv::ParseTime(text, why);
}

// D, W, M or I, or a number of minutes (an intraday interval).
bool ParsePeriod(std::string_view text, char& periodicity, std::uint16_t& minutes, std::string& why) {
    if (text.size() == 1 && std::string_view("DWMIdwmi").find(text[0]) != std::string_view::npos) {
        periodicity = static_cast<char>(text[0] & ~0x20);
        return true;
    }
    if (AllDigits(text) && text.size() <= 4 && Digits(text) >= 1 && Digits(text) <= 1440) {
        periodicity = 'I';
        minutes = static_cast<std::uint16_t>(Digits(text));
        return true;
    }
    why = Quoted(text) + " is no periodicity (D, W, M, I or a number of minutes)";
    return false;
}

// The known columns of the header, or of the layout without one.
struct Columns {
    std::array<int, ColumnKinds> At{};  // 1-based; 0: none

    int Of(Column column) const { return At[static_cast<std::size_t>(column)]; }
};

class Parser {
  public:
    Parser(std::string_view text, std::string_view fileName, std::int32_t index) : m_text(text) {
        m_file.FileName = fileName;
        m_index = index;
    }

    DailyFile Run();

  private:
    bool NextLine(std::string_view& line);
    bool ReadColumns(std::string_view line);
    void ReadRow(std::string_view line);
    void Refuse(int column, const std::string& why) {
        std::string place = m_file.FileName + ", line " + std::to_string(m_line);
        if (column > 0) {
            place += ", column " + std::to_string(column);
            const auto at = static_cast<std::size_t>(column - 1);
            const std::string label = at < m_header.size()  ? m_header[at]
                                      : at < m_kinds.size() ? std::string(ColumnWord(m_kinds[at]))
                                                            : std::string();
            if (!label.empty()) {
                place += " (" + label + ")";
            }
        }
        m_file.Refused.push_back(place + ": " + why);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::int32_t m_line = 0;
    std::int32_t m_index = 0;
    DailyFile m_file;
    Columns m_columns;
    std::vector<Column> m_kinds;        // by column
    std::vector<std::string> m_header;  // empty for the layout without a header
    std::vector<std::string_view> m_cells;
    std::deque<std::string> m_storage;
};

bool Parser::NextLine(std::string_view& line) {
    if (m_pos >= m_text.size()) {
        return false;
    }
    const std::size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    ++m_line;
    if (m_line == 1 && line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) {
        line.remove_prefix(3);
    }
    return true;
}

// The first line: a header when it names a symbol and a date column, else the first row of the
// layout without one (SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME[,OPENINT]).
bool Parser::ReadColumns(std::string_view line) {
    m_file.Separator = csv::FindSeparator(line);
    std::string why;
    int badCell = 0;
    if (!csv::SplitCells(line, m_file.Separator, m_cells, m_storage, why, badCell)) {
        m_file.FileError = m_file.FileName + ", line " + std::to_string(m_line) + ", column " +
                           std::to_string(badCell) + ": " + why;
        return false;
    }
    std::vector<Column> kinds;
    bool named = false;
    for (const std::string_view cell : m_cells) {
        kinds.push_back(ColumnOf(cell));
        named = named || kinds.back() != Column::Ignored;
    }
    if (!named) {
        if (m_cells.size() < 7 || !csv::ParseDate(m_cells[1], why)) {
            m_file.FileError = m_file.FileName +
                               ": the first line is neither a header naming the columns (SYMBOL or TICKER, "
                               "DATE, OPEN, HIGH, LOW, CLOSE, VOLUME, ...) nor a row of "
                               "SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME[,OPENINT]";
            return false;
        }
        m_file.Layout = DailyLayout::Plain;
        m_kinds = {Column::Symbol, Column::Date,  Column::Open,   Column::High,
                   Column::Low,    Column::Close, Column::Volume, Column::OpenInterest};
        for (std::size_t i = 0; i < m_kinds.size(); ++i) {
            m_columns.At[static_cast<std::size_t>(m_kinds[i])] = static_cast<int>(i) + 1;
        }
        ReadRow(line);
        return true;
    }
    m_header.assign(m_cells.begin(), m_cells.end());
    m_kinds = kinds;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto at = static_cast<std::size_t>(kinds[i]);
        if (kinds[i] == Column::Ignored) {
            continue;
        }
        if (m_columns.At[at] != 0) {
            m_file.FileError = m_file.FileName + ", line " + std::to_string(m_line) + ", column " +
                               std::to_string(i + 1) + " (" + m_header[i] + "): a second " +
                               ColumnWord(kinds[i]) + " column (the first is column " +
                               std::to_string(m_columns.At[at]) + ")";
            return false;
        }
        m_columns.At[at] = static_cast<int>(i) + 1;
    }
    if (m_columns.Of(Column::Symbol) == 0 || m_columns.Of(Column::Date) == 0) {
        m_file.FileError = m_file.FileName + ": the header names no " +
                           (m_columns.Of(Column::Symbol) == 0 ? "SYMBOL or TICKER" : "DATE") + " column";
        return false;
    }
    m_file.Layout = m_columns.Of(Column::Portfolio) != 0 ? DailyLayout::Export : DailyLayout::Header;
    return true;
}

void Parser::ReadRow(std::string_view line) {
    std::string why;
    int badCell = 0;
    if (!csv::SplitCells(line, m_file.Separator, m_cells, m_storage, why, badCell)) {
        Refuse(badCell, why);
        return;
    }
    const std::size_t needed = m_header.empty() ? 7 : m_header.size();
    if (m_cells.size() < needed) {
        Refuse(0, "has " + std::to_string(m_cells.size()) + (m_cells.size() == 1 ? " cell" : " cells") +
                      " where " + std::to_string(needed) + " are expected");
        return;
    }
    const std::size_t most = m_header.empty() ? 8 : m_header.size();
    for (std::size_t i = most; i < m_cells.size(); ++i) {
        if (!m_cells[i].empty()) {
            Refuse(static_cast<int>(i) + 1,
                   "more cells than the " + std::string(m_header.empty() ? "layout has" : "header names") +
                       " (" + std::to_string(most) + ")");
            return;
        }
    }
    const auto cell = [&](Column column) -> const std::string_view* {
        const int at = m_columns.Of(column);
        return at == 0 ? nullptr : &m_cells[static_cast<std::size_t>(at - 1)];
    };
    DailyRow row;
    row.File = m_index;
    row.Bar.Line = m_line;
    row.Portfolio = ".";
    bool sound = true;
    row.Symbol = *cell(Column::Symbol);
    if (row.Symbol.empty()) {
        Refuse(m_columns.Of(Column::Symbol), "no symbol");
        sound = false;
    }
    if (const std::string_view* portfolio = cell(Column::Portfolio);
        portfolio != nullptr && !portfolio->empty()) {
        row.Portfolio = *portfolio;
    }
    if (const std::string_view* number = cell(Column::FileNumber); number != nullptr && !number->empty()) {
        if (!AllDigits(*number) || number->size() > 5 || Digits(*number) < 1 || Digits(*number) > 65535) {
            Refuse(m_columns.Of(Column::FileNumber), Quoted(*number) + " is no file number (1 to 65535)");
            sound = false;
        } else {
            row.FileNumber = static_cast<std::uint16_t>(Digits(*number));
        }
    }
    if (const std::string_view* name = cell(Column::Name)) {
        row.Name = *name;
    }
    if (const std::string_view* period = cell(Column::Period); period != nullptr && !period->empty()) {
        if (!ParsePeriod(*period, row.Periodicity, row.Minutes, why)) {
            Refuse(m_columns.Of(Column::Period), why);
            sound = false;
        }
    }
    const std::string_view date = *cell(Column::Date);
    // A time may follow the date in its cell, as export and spreadsheets write it.
    const std::size_t gap = date.find_first_of(" T");
    if (const std::optional<std::int32_t> day = csv::ParseDate(Trim(date.substr(0, gap)), why)) {
        row.Bar.FileDate = *day;
    } else {
        Refuse(m_columns.Of(Column::Date), date.empty() ? "no date" : why);
        sound = false;
    }
    std::string_view time;
    int timeColumn = m_columns.Of(Column::Time);
    if (gap != std::string::npos) {
        time = Trim(date.substr(gap + 1));
        timeColumn = m_columns.Of(Column::Date);
    } else if (const std::string_view* clock = cell(Column::Time)) {
        time = *clock;
    }
    // A daily, weekly or monthly row's time (000000 in the ASCII layout) is no part of its bar.
    const bool periodic = row.Periodicity != 0 && row.Periodicity != 'I';
    if (!time.empty() && !periodic) {
        if (const std::optional<std::int32_t> clock = ParseClock(time, why)) {
            row.Bar.FileTime = *clock;
            row.Timed = true;
        } else {
            Refuse(timeColumn, why);
            sound = false;
        }
    }
    static constexpr struct {
        Column From;
        qfile::FieldKind Kind;
    } values[] = {{Column::Open, qfile::FieldOpen},  {Column::High, qfile::FieldHigh},
                  {Column::Low, qfile::FieldLow},    {Column::Close, qfile::FieldClose},
                  {Column::Volume, qfile::FieldVol}, {Column::OpenInterest, qfile::FieldOI}};
    for (const auto& value : values) {
        const std::string_view* text =
            value.From == Column::OpenInterest && m_header.empty() && m_cells.size() < 8 ? nullptr
                                                                                         : cell(value.From);
        if (text == nullptr || text->empty()) {
            continue;
        }
        if (const std::optional<float> amount = csv::ParseValue(*text, why)) {
            row.Bar.Values[static_cast<std::size_t>(value.Kind - qfile::FieldOpen)] = *amount;
            row.Fields = static_cast<std::uint8_t>(row.Fields | (1U << value.Kind));
        } else {
            Refuse(m_columns.Of(value.From), why);
            sound = false;
        }
    }
    if (sound) {
        m_file.Rows.push_back(std::move(row));
    }
}

DailyFile Parser::Run() {
    std::string_view line;
    bool columns = false;
    while (!columns && NextLine(line)) {
        if (Trim(line).empty()) {
            continue;
        }
        if (!ReadColumns(line)) {
            return std::move(m_file);
        }
        columns = true;
    }
    if (!columns) {
        m_file.FileError = m_file.FileName + ": holds no rows";
        return std::move(m_file);
    }
    while (NextLine(line)) {
        if (!csv::BlankLine(line, m_file.Separator)) {
            ReadRow(line);
        }
    }
    return std::move(m_file);
}

bool DailyExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == "csv" || extension == "txt" || extension == "prn";
}

}  // namespace

DailyFile ParseDailyFile(std::string_view text, std::string_view fileName, std::int32_t index) {
    return Parser(text, fileName, index).Run();
}

void EncodeRowNames(std::vector<DailyFile>& files, const NameEncoder& encode) {
    for (DailyFile& file : files) {
        for (DailyRow& row : file.Rows) {
            if (std::optional<std::string> symbol = encode(row.Symbol)) {
                row.Symbol = std::move(*symbol);
            }
            if (!row.Name.empty()) {
                row.Name = encode(row.Name).value_or(std::string());
            }
        }
    }
}

DailyFile ReadDailyFile(const std::string& path, std::int32_t index) {
    DailyFile failed;
    failed.FileName = path;
    // Never waits on a FIFO put at the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failed.FileError = path + ": cannot be opened: " + std::strerror(errno);
        return failed;
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        failed.FileError = path + ": is not a regular file";
    } else if (info.st_size > MaxCsvBytes) {
        failed.FileError = path + ": is larger than " + std::to_string(MaxCsvBytes >> 20) + " MB";
    } else {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed.FileError = path + ": cannot be read: " + (n < 0 ? std::strerror(errno) : "cut short");
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (!failed.FileError.empty()) {
        return failed;
    }
    return ParseDailyFile(text, path, index);
}

std::vector<std::string> ListDailySources(const std::vector<std::string>& sources,
                                          std::vector<std::string>& problems) {
    std::vector<std::string> files;
    for (const std::string& source : sources) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(source, error);
        if (error || !std::filesystem::exists(status)) {
            problems.push_back(source + ": no such file or folder");
        } else if (std::filesystem::is_directory(status)) {
            std::vector<std::string> found;
            for (std::filesystem::directory_iterator it(source, error), end; !error && it != end;
                 it.increment(error)) {
                std::error_code kind;
                if (it->is_regular_file(kind) && DailyExtension(it->path().filename().string())) {
                    found.push_back(it->path().string());
                }
            }
            if (error) {
                problems.push_back(source + ": cannot be listed: " + error.message());
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(status)) {
            files.push_back(source);
        } else {
            problems.push_back(source + ": is neither a file nor a folder");
        }
    }
    return files;
}

}  // namespace editing
