#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/import/csv_bars.h"

// Files of bars of many securities, as vendors and downloaders write one a day: a row per security
// and day (or time). Three shapes are read: rows without a header, SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,
// VOLUME[,OPENINT]; a header naming the columns in any order and letter case, with or without angle
// brackets (<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,...); and the long CSV that export writes, whose
// Portfolio and FileNumber columns name the folder and security of each row.
namespace editing {

enum class DailyLayout { Plain, Header, Export };

struct DailyRow {
    std::string Portfolio;         // the export layout's folder relative to the top ("." for it); else "."
    std::uint16_t FileNumber = 0;  // from a FileNumber column; 0 when there is none
    std::string Symbol;            // trimmed, as written
    std::string Name;              // from a NAME column; empty when there is none
    char Periodicity = 0;          // D, W, M or I from a PER or INTERVAL column; 0 when not given
    std::uint16_t Minutes = 0;     // an interval given in minutes
    CsvBar Bar;                    // Line: where it was read
    bool Timed = false;            // a time was given (a daily PER leaves it out)
    // The value fields (qfile::FieldKind bits of KindBit) the row gives.
    std::uint8_t Fields = 0;
    std::int32_t File = 0;  // the file's place among those read, for the order of rows of one day

    bool Has(qfile::FieldKind kind) const { return (Fields & (1U << kind)) != 0; }
};

struct DailyFile {
    std::string FileName;  // as messages name it
    DailyLayout Layout = DailyLayout::Plain;
    char Separator = ',';
    std::vector<DailyRow> Rows;  // the sound rows, in file order
    // A problem with the file as a whole (unreadable, no columns it can use): nothing of it is read.
    std::string FileError;
    // Rows refused, each as "day.csv, line 12, column 3 (OPEN): "1.2.3" is not a number".
    std::vector<std::string> Refused;
};

// fileName is used in messages only; index is the file's place among those read.
DailyFile ParseDailyFile(std::string_view text, std::string_view fileName, std::int32_t index = 0);
// Reads a regular file (at most MaxCsvBytes) and parses it.
DailyFile ReadDailyFile(const std::string& path, std::int32_t index = 0);

// The rows' symbols and names, the user's text (UTF-8, as export writes it), in the portfolio's code
// page as encode gives it, so that they find their securities and a new security's name is written
// as its index holds names. A symbol encode cannot write stays as it is (it finds no security); a name
// it cannot write gives way to the symbol.
using NameEncoder = std::function<std::optional<std::string>(std::string_view)>;
void EncodeRowNames(std::vector<DailyFile>& files, const NameEncoder& encode);

// The files the SOURCE arguments name: a file as it is, a folder's regular files ending .csv, .txt or
// .prn (in any letter case) in name order. A source that is neither is a problem in words.
std::vector<std::string> ListDailySources(const std::vector<std::string>& sources,
                                          std::vector<std::string>& problems);

}  // namespace editing
