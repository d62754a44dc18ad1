#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/field_layout.h"

// The dialect of a CSV file: how its lines are cut into cells, and what its header's cells name.
namespace editing::csv {

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text);

// A cell as messages quote it: control bytes shown as "?", long cells cut.
std::string Quoted(std::string_view cell);

// The field a header cell names: letters and digits only, in lower case, compared with the known names.
std::optional<qfile::FieldKind> ColumnKind(std::string_view cell);

// Columns that name the security a row belongs to, as a CSV of several securities has them.
bool IsSecurityColumn(std::string_view cell);

// Splits one line into cells at separator; a cell in double quotes may hold the separator, and "" in
// it stands for one quote. Blanks around a cell are not part of it. False with why when a quote is
// not closed or is followed by more text. The cells are views of line, or of storage for a quoted
// cell that held "" (which keeps its strings in place while more are added).
bool SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells,
                std::deque<std::string>& storage, std::string& why, int& badCell);

// The separator of the header line: the one of comma, semicolon and tab found most often outside
// quotes (a comma when there is none).
char FindSeparator(std::string_view line);

// Only blanks and separators.
bool BlankLine(std::string_view line, char separator);

}  // namespace editing::csv
