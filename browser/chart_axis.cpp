/*
 * Works out a chart's scales: round steps for a value axis, and the bars at which a date axis puts
 * its ticks. A date tick comes from turning each bar's day and time into a whole number that stays
 * the same within a unit and changes at its edge; a bar whose number differs from the bar before
 * begins a unit. ChooseTimeTicks tries the units from fine to coarse until one yields few enough
 * such bars, then thins out those that still crowd each other. Nothing is kept from one call to
 * the next.
 */
#include "browser/chart_axis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace browser {
namespace {

// The order matters: ChooseTimeTicks stops at the first unit that fits, and is left with the last
// one here when none does.
constexpr std::array<TimeUnit, 16> kUnits = {
    TimeUnit::FiveMinutes, TimeUnit::FifteenMinutes, TimeUnit::ThirtyMinutes,
    TimeUnit::Hour,        TimeUnit::TwoHours,       TimeUnit::Day,
    TimeUnit::Week,        TimeUnit::Month,          TimeUnit::Quarter,
    TimeUnit::HalfYear,    TimeUnit::Year,           TimeUnit::TwoYears,
    TimeUnit::FiveYears,   TimeUnit::TenYears,       TimeUnit::TwentyYears,
    TimeUnit::FiftyYears,
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Rounds down for negative a too, given b > 0. Plain division rounds toward zero and would
    // give the days on both sides of 0 one key: -1 / 7 is 0, but FloorDiv(-1, 7) is -(7 / 7) = -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The unit a bar falls in, as a number that changes at each of the unit's boundaries. Splitting a
// day is the costly part, so the last day's parts are kept: bars of one day follow each other.
class UnitKeys {
  public:
    // Keys compare only within one unit, so a caller must not change the unit between the calls it
    // compares.
    std::int64_t Key(TimeUnit unit, qfile::DayNumber barDay, qfile::TimeOfDay barTime) {
        if (!m_valid || barDay != m_day) {
            m_day = barDay;
            m_parts = qfile::SplitDayNumber(barDay);
            m_valid = true;
        }
        // Day numbers skip 0 (no date) between the last day before 1961 and the first after.
        const std::int64_t raw = barDay;
        // Day -1 becomes 0 and so sits right before day 1; without this the week across the gap
        // would come out a day short.
        const std::int64_t day = raw < 0 ? raw + 1 : raw;
        const std::int64_t year = 1900 + m_parts.Year;
        // Counted with January as 0, so quarters and half-years break in the right months: March
        // 1995 is 23942 and April 23943, which divided by 3 give 7980 and 7981.
        const std::int64_t month = year * 12 + (m_parts.Month - 1);
        const std::int64_t minutes = qfile::SecondsOfDay(barTime) / 60;
        switch (unit) {
            case TimeUnit::FiveMinutes:
                // The day is multiplied by the slots it holds, so the same time on two days gives
                // different keys. 09:33 is minute 573, slot 114 of 288.
                return day * 288 + minutes / 5;
            case TimeUnit::FifteenMinutes:
                return day * 96 + minutes / 15;
            case TimeUnit::ThirtyMinutes:
                return day * 48 + minutes / 30;
            case TimeUnit::Hour:
                return day * 24 + minutes / 60;
            case TimeUnit::TwoHours:
                return day * 12 + minutes / 120;
            case TimeUnit::Day:
                return day;
            case TimeUnit::Week:
                // Day 2 (2 January 1961) was a Monday.
                return FloorDiv(day - 2, 7);
            case TimeUnit::Month:
                return month;
            case TimeUnit::Quarter:
                return FloorDiv(month, 3);
            case TimeUnit::HalfYear:
                return FloorDiv(month, 6);
            case TimeUnit::Year:
                return year;
            case TimeUnit::TwoYears:
                return FloorDiv(year, 2);
            case TimeUnit::FiveYears:
                // Spans of years line up with the calendar, not with the data: 1995 to 1999 share
                // key 399, and 2000 starts 400.
                return FloorDiv(year, 5);
            case TimeUnit::TenYears:
                return FloorDiv(year, 10);
            case TimeUnit::TwentyYears:
                return FloorDiv(year, 20);
            case TimeUnit::FiftyYears:
                return FloorDiv(year, 50);
        }
        return day;
    }

  private:
    bool m_valid = false;
    qfile::DayNumber m_day = 0;
    qfile::DateParts m_parts;
};

// The bars of first..last that begin a unit, or nothing more than limit + 1 of them (enough to know
// that the unit is too fine).
std::vector<std::int32_t> Boundaries(const ChartSeries& series, TimeUnit unit, std::int32_t first,
                                     std::int32_t last, std::size_t limit) {
    std::vector<std::int32_t> bars;
    UnitKeys keys;
    std::int64_t previous = 0;
    bool havePrevious = false;
    // The bar before the range decides whether first begins a unit, so a view that opens in
    // mid-month gets no month tick at its edge. Bar 0 has no bar before it and counts as a
    // beginning.
    if (first > 0) {
        previous = keys.Key(unit, series.Bars.Day(static_cast<std::size_t>(first - 1)),
                            series.Bars.Time(static_cast<std::size_t>(first - 1)));
        havePrevious = true;
    }
    for (std::int32_t b = first; b <= last; ++b) {
        const std::int64_t key = keys.Key(unit, series.Bars.Day(static_cast<std::size_t>(b)),
                                          series.Bars.Time(static_cast<std::size_t>(b)));
        if (!havePrevious || key != previous) {
            bars.push_back(b);
            if (bars.size() > limit) break;
        }
        previous = key;
        havePrevious = true;
    }
    return bars;
}

}  // namespace

ValueTicks NiceTicks(double low, double high, int maxTicks) {
    ValueTicks ticks;
    // An unusable range gives no values and a Step of 0, which a caller must not divide by.
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low || maxTicks < 1) return ticks;
    const double rough = (high - low) / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10.0;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        // Takes the first of 1, 2, 5 and 10 times the power that reaches the rough step. For 12.3
        // to 14.1 with 5 ticks, rough is 0.36 and power 0.1, so the step is 0.5 and the values are
        // 12.5, 13, 13.5 and 14. The small tolerance keeps a rounding error from pushing an exact
        // fit to the next step.
        if (power * m >= rough * (1.0 - 1e-9)) {
            step = power * m;
            break;
        }
    }
    ticks.Step = step;
    // The tolerance keeps a logarithm a hair under a whole number from adding a decimal: 0.01
    // needs 2, not 3.
    ticks.Decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
        // Multiples of the step, computed afresh so rounding does not creep.
        const double value = std::round(v / step) * step;
        // Negative zero compares equal to 0.0 and is replaced, since it could print with a minus
        // sign.
        ticks.Values.push_back(value == 0.0 ? 0.0 : value);
        // Also ends the loop when the step is too small beside v for the addition to change it.
        if (ticks.Values.size() > static_cast<std::size_t>(maxTicks) + 1) break;
    }
    return ticks;
}

ValueRange PaddedRange(double low, double high, double share) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {0.0, 1.0};
    if (high < low) std::swap(low, high);
    double span = high - low;
    // Flatness is judged relative to the price. A flat 50 gets a span of 1 and becomes 49.5 to
    // 50.5; a flat 0 becomes -0.5 to 0.5.
    if (span <= std::abs(high) * 1e-9 || span == 0.0) {
        // A flat stretch: a band of 1 % around it (or of 1 around 0).
        span = high == 0.0 ? 1.0 : std::abs(high) * 0.02;
        return {low - span / 2.0, high + span / 2.0};
    }
    return {low - span * share, high + span * share};
}

bool IsTimeOfDayUnit(TimeUnit unit) {
    // Rests on the enum's order, with the units that divide a day declared before Day.
    return unit < TimeUnit::Day;
}

TimeTicks ChooseTimeTicks(const ChartSeries& series, std::int32_t first, std::int32_t last,
                          double pixelsPerBar, double minSpacing, double timeOfDaySpacing) {
    TimeTicks result;
    first = std::max<std::int32_t>(0, first);
    last = std::min<std::int32_t>(series.Count() - 1, last);
    // Written as a negated comparison so that NaN is refused as well.
    if (last < first || !(pixelsPerBar > 0.0)) return result;
    if (!(timeOfDaySpacing > 0.0)) timeOfDaySpacing = minSpacing;
    const double width = (last - first + 1) * pixelsPerBar;

    std::vector<std::int32_t> chosen;
    double spacing = minSpacing;
    for (TimeUnit unit : kUnits) {
        if (IsTimeOfDayUnit(unit) && !series.HasTime) continue;
        spacing = IsTimeOfDayUnit(unit) ? timeOfDaySpacing : minSpacing;
        // The number of ticks that fit on average: 600 pixels at a spacing of 60 allow 10. It is
        // never below 1, however narrow the plot.
        const auto limit = static_cast<std::size_t>(std::max(1.0, width / std::max(1.0, spacing)));
        std::vector<std::int32_t> bars = Boundaries(series, unit, first, last, limit);
        result.Unit = unit;
        chosen = std::move(bars);
        if (chosen.size() <= limit) break;
    }
    // Boundaries fall unevenly (a short month, a half day): a tick crowding the one before is dropped.
    // A day's start, which shows the date, wins over a time of the day before.
    double lastX = -spacing;
    for (std::int32_t bar : chosen) {
        const double x = (bar - first) * pixelsPerBar;
        const bool dayStart = bar == 0 || series.Bars.Day(static_cast<std::size_t>(bar)) !=
                                              series.Bars.Day(static_cast<std::size_t>(bar - 1));
        if (x - lastX < spacing) {
            if (dayStart && !result.Ticks.empty() && !result.Ticks.back().DayStart) {
                // With a spacing of 40, a time at x = 100 gives way to a day start at 120, and the
                // next tick is measured from 120.
                result.Ticks.back() = {bar, true};
                lastX = x;
            }
            continue;
        }
        lastX = x;
        result.Ticks.push_back({bar, dayStart});
    }
    return result;
}

std::vector<std::int32_t> DayStarts(const ChartSeries& series, std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> starts;
    first = std::max<std::int32_t>(0, first);
    last = std::min<std::int32_t>(series.Count() - 1, last);
    // The bar before first is looked at too, so a range opening in mid-day does not report its
    // first bar.
    for (std::int32_t b = first; b <= last; ++b) {
        if (b == 0 ||
            series.Bars.Day(static_cast<std::size_t>(b)) != series.Bars.Day(static_cast<std::size_t>(b - 1)))
            starts.push_back(b);
    }
    return starts;
}

}  // namespace browser
