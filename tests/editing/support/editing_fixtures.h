/*
 * Turns dates, records and floats into the forms the editing tests compare, and lets gtest print
 * result codes as words. PrintTo has to stand in namespace editing, because gtest finds it by
 * argument-dependent lookup.
 */
#pragma once

// Small helpers shared by the editing tests, over the fixture writer.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "editing/series/series_rewrite.h"
#include "editing/series/undo_change.h"
#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"

// Results print as their words in failure messages.
namespace editing {
inline void PrintTo(RewriteResult result, std::ostream* out) {
    *out << RewriteResultText(result);
}
inline void PrintTo(UndoResult result, std::ostream* out) {
    *out << UndoResultText(result);
}
}  // namespace editing

namespace editing_test {

// The date passes through a float, exact for whole numbers only up to 16,777,216: 1240105 arrives
// unchanged, but 20240105 would become 20240104.
inline qfile::DayNumber Day(std::int32_t fileDate) {
    return qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
}

using fixtures::DirectoryFiles;
using fixtures::MakeBar;
using fixtures::MakeSecurity;
using fixtures::ReadDirectoryFiles;

inline std::vector<std::string> Names(const DirectoryFiles& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    return names;
}

// Fields count from 0, so field 2 is bytes 8 to 11; the record must reach that far, as nothing
// checks it.
inline std::array<std::uint8_t, 4> Field(const std::vector<std::uint8_t>& record, int field) {
    const auto at = static_cast<std::size_t>(4 * field);
    return {record[at], record[at + 1], record[at + 2], record[at + 3]};
}

inline std::array<std::uint8_t, 4> Mbf(float value) {
    return fixtures::EncodeMbf(value);
}

}  // namespace editing_test
