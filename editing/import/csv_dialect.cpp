#include "editing/import/csv_dialect.h"

#include <algorithm>

#include "editing/import/csv_values.h"

namespace editing::csv {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A cell as messages quote it: control bytes shown as "?", long cells cut.
std::string Quoted(std::string_view cell) {
    constexpr std::size_t MaxShown = 40;
    std::string text;
    for (std::size_t i = 0; i < cell.size() && i < MaxShown; ++i) {
        const auto byte = static_cast<unsigned char>(cell[i]);
        text += byte < 32 || byte == 127 ? '?' : cell[i];
    }
    if (cell.size() > MaxShown) {
        text += "...";
    }
    return "\"" + text + "\"";
}

// The field a header cell names: letters and digits only, in lower case, compared with the known names.
std::optional<qfile::FieldKind> ColumnKind(std::string_view cell) {
    std::string name;
    for (char c : cell) {
        if (c >= 'A' && c <= 'Z') {
            name += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || IsDigit(c)) {
            name += c;
        }
    }
    static const struct {
        const char* Name;
        qfile::FieldKind Kind;
    } known[] = {
        {"date", qfile::FieldDate},       {"datetime", qfile::FieldDate}, {"timestamp", qfile::FieldDate},
        {"dtyyyymmdd", qfile::FieldDate}, {"time", qfile::FieldTime},     {"open", qfile::FieldOpen},
        {"high", qfile::FieldHigh},       {"low", qfile::FieldLow},       {"close", qfile::FieldClose},
        {"volume", qfile::FieldVol},      {"vol", qfile::FieldVol},       {"openinterest", qfile::FieldOI},
        {"openint", qfile::FieldOI},      {"oi", qfile::FieldOI},
    };
    for (const auto& entry : known) {
        if (name == entry.Name) {
            return entry.Kind;
        }
    }
    return std::nullopt;
}

// Columns that name the security a row belongs to, as a CSV of several securities has them.
bool IsSecurityColumn(std::string_view cell) {
    std::string name;
    for (char c : cell) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += static_cast<char>(c | 0x20);
        }
    }
    return name == "portfolio" || name == "filenumber" || name == "symbol" || name == "ticker";
}

// Splits one line into cells at separator; a cell in double quotes may hold the separator, and "" in
// it stands for one quote. Blanks around a cell are not part of it. False with why when a quote is
// not closed or is followed by more text. The cells are views of line, or of storage for a quoted
// cell that held "" (which keeps its strings in place while more are added).
bool SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells,
                std::deque<std::string>& storage, std::string& why, int& badCell) {
    cells.clear();
    storage.clear();
    std::size_t pos = 0;
    for (;;) {
        while (pos < line.size() && line[pos] != separator && IsBlank(line[pos])) {
            ++pos;
        }
        std::string_view cell;
        if (pos < line.size() && line[pos] == '"') {
            ++pos;
            const std::size_t start = pos;
            std::string* unquoted = nullptr;
            bool closed = false;
            while (pos < line.size()) {
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        if (unquoted == nullptr) {
                            unquoted = &storage.emplace_back(line.substr(start, pos - start));
                        }
                        *unquoted += '"';
                        pos += 2;
                        continue;
                    }
                    cell =
                        unquoted != nullptr ? std::string_view(*unquoted) : line.substr(start, pos - start);
                    ++pos;
                    closed = true;
                    break;
                }
                if (unquoted != nullptr) {
                    *unquoted += line[pos];
                }
                ++pos;
            }
            if (!closed) {
                badCell = static_cast<int>(cells.size()) + 1;
                why = "a quote is not closed";
                return false;
            }
            while (pos < line.size() && line[pos] != separator && IsBlank(line[pos])) {
                ++pos;
            }
            if (pos < line.size() && line[pos] != separator) {
                badCell = static_cast<int>(cells.size()) + 1;
                why = "text follows the closing quote";
                return false;
            }
        } else {
            const std::size_t end = std::min(line.find(separator, pos), line.size());
            cell = Trim(line.substr(pos, end - pos));
            pos = end;
        }
        cells.push_back(cell);
        if (pos >= line.size()) {
            return true;
        }
        ++pos;  // the separator
    }
}

// The separator of the header line: the one of comma, semicolon and tab found most often outside
// quotes (a comma when there is none).
char FindSeparator(std::string_view line) {
    int comma = 0;
    int semicolon = 0;
    int tab = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            comma += c == ',' ? 1 : 0;
            semicolon += c == ';' ? 1 : 0;
            tab += c == '\t' ? 1 : 0;
        }
    }
    if (tab > comma && tab > semicolon) {
        return '\t';
    }
    return semicolon > comma ? ';' : ',';
}

bool BlankLine(std::string_view line, char separator) {
    return std::all_of(line.begin(), line.end(),
                       [separator](char c) { return IsBlank(c) || c == separator; });
}

}  // namespace editing::csv
