#pragma once

#include <cstdint>
#include <vector>

#include "browser/chart_series.h"

// A chart's scales: round values for the price and volume axes, and where the date axis puts its
// labels, as bars of the series (the chart is drawn by bar index, so days without bars take no room).
namespace browser {

struct ValueTicks {
    std::vector<double> Values;  // ascending, within the range asked for
    double Step = 0.0;
    int Decimals = 0;  // enough to tell neighbouring ticks apart
};

// Steps of 1, 2 or 5 times a power of ten, at most maxTicks of them between low and high.
ValueTicks NiceTicks(double low, double high, int maxTicks);

struct ValueRange {
    double Low = 0.0;
    double High = 0.0;
};
// The range widened by share of its height on either side, so no bar touches an edge; a flat range
// (or one of a single value) is widened around it.
ValueRange PaddedRange(double low, double high, double share);

// The units the date axis labels by, finest first.
enum class TimeUnit {
    FiveMinutes,
    FifteenMinutes,
    ThirtyMinutes,
    Hour,
    TwoHours,
    Day,
    Week,
    Month,
    Quarter,
    HalfYear,
    Year,
    TwoYears,
    FiveYears,
    TenYears,
    TwentyYears,
    FiftyYears,
};

// Whether the unit divides a day: its labels are times of day.
bool IsTimeOfDayUnit(TimeUnit unit);

struct TimeTick {
    std::int32_t Bar = 0;   // the first bar of the unit
    bool DayStart = false;  // that bar is the first of its day among the bars
};

struct TimeTicks {
    TimeUnit Unit = TimeUnit::Day;
    std::vector<TimeTick> Ticks;
};

// Ticks for bars first..last, pixelsPerBar apart on the plot: at the first bar of each unit (a new
// day, month, year ...), in the finest unit whose ticks lie at least minSpacing pixels apart on
// average (timeOfDaySpacing for the units that divide a day, whose labels are shorter; 0: the same);
// a tick closer than that to the one before it is left out. Time-of-day units are offered only for
// series with a time.
TimeTicks ChooseTimeTicks(const ChartSeries& series, std::int32_t first, std::int32_t last,
                          double pixelsPerBar, double minSpacing, double timeOfDaySpacing = 0.0);

// The bars among first..last that begin a day (their day differs from the bar before).
std::vector<std::int32_t> DayStarts(const ChartSeries& series, std::int32_t first, std::int32_t last);

}  // namespace browser
