/*
 * Builds bars and securities in memory, captures a directory as a map from file name to bytes, and
 * cuts 4-byte fields out of raw records. A test can capture a directory before and after an edit
 * and compare the two maps whole, so a stray, missing or altered file shows up at once. The
 * functions keep no state between calls.
 */
#pragma once

// Small helpers shared by the editing tests, over the fixture writer.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"

namespace editing_test {

// The date passes through float, which holds every integer exactly only up to 16777216; a larger
// odd value would be rounded to a neighbour.
inline qfile::DayNumber Day(std::int32_t fileDate) {
    return qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
}

inline fixtures::Bar MakeBar(std::int32_t date, float open, float high, float low, float close, float volume,
                             float openInterest, std::int32_t time = 0) {
    fixtures::Bar bar;
    bar.Date = date;
    bar.Time = time;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    bar.OpenInterest = openInterest;
    return bar;
}

inline fixtures::Security MakeSecurity(std::uint8_t fileNumber, std::string symbol, std::string name,
                                       std::vector<fixtures::Bar> bars) {
    fixtures::Security security;
    security.FileNumber = fileNumber;
    security.Symbol = std::move(symbol);
    security.IssueName = std::move(name);
    security.Bars = std::move(bars);
    return security;
}

// Every regular file of a directory (not below it), by name.
using DirectoryFiles = std::map<std::string, std::vector<std::uint8_t>>;

// Throws if the directory cannot be opened. The map orders the names, so two captures compare
// equal whatever order the directory lists its files in.
inline DirectoryFiles ReadDirectoryFiles(const std::filesystem::path& directory) {
    DirectoryFiles files;
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
        if (item.is_regular_file()) {
            files[item.path().filename().string()] = fixtures::ReadFileBytes(item.path());
        }
    }
    return files;
}

inline std::vector<std::string> Names(const DirectoryFiles& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    return names;
}

// Fields count from zero: field 2 is bytes 8 to 11. The record must hold at least 4 * (field + 1)
// bytes, as the index is not checked here.
inline std::array<std::uint8_t, 4> Field(const std::vector<std::uint8_t>& record, int field) {
    const auto at = static_cast<std::size_t>(4 * field);
    return {record[at], record[at + 1], record[at + 2], record[at + 3]};
}

inline std::array<std::uint8_t, 4> Mbf(float value) {
    return fixtures::EncodeMbf(value);
}

}  // namespace editing_test
