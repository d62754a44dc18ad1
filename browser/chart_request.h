#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/chart_series.h"
#include "qfile/date_time.h"

// A chart drawn to a file: what `barvane-cli chart` and `barvane --chart` are asked for. Both read
// the command line with the same rules, so the tool can refuse a wrong one before it starts the
// desktop program.
namespace browser {

struct ChartRequest {
    static constexpr int kDefaultWidth = 1000;
    static constexpr int kDefaultHeight = 600;
    static constexpr int kMinSide = 200;
    static constexpr int kMaxSide = 8000;

    std::string Directory;
    std::string Key;
    std::string Output;  // a .png file
    std::optional<qfile::DayNumber> From;
    std::optional<qfile::DayNumber> To;
    int Width = kDefaultWidth;
    int Height = kDefaultHeight;
    bool Marks = true;  // the split candidates of the security
    // The code page of names and symbols; the desktop program's (View > Code Page) when not given.
    std::optional<std::string> Encoding;
};

// Reads "DIR KEY --out FILE.png [--from DATE] [--to DATE] [--size WxH] [--no-marks] [--encoding NAME]":
// options as "--name VALUE" or "--name=VALUE", each at most once, anywhere; "--" ends the options.
// Dates are YYYY-MM-DD. nullopt, with the reason in error, for anything else.
std::optional<ChartRequest> ParseChartRequest(const std::vector<std::string>& arguments, std::string& error);

// A calendar date written YYYY-MM-DD that a day number holds; nullopt for anything else.
std::optional<qfile::DayNumber> ParseChartDate(std::string_view text);

// The bars of the series dated from to to: from the first bar dated from or later to the last bar
// dated to or earlier (inclusive); nullopt when no bar lies between.
struct BarRange {
    std::int32_t First = 0;
    std::int32_t Last = 0;
};
std::optional<BarRange> BarsBetween(const ChartSeries& series, std::optional<qfile::DayNumber> from,
                                    std::optional<qfile::DayNumber> to);

}  // namespace browser
