/*
 * Checks how a chart's price and time axes pick their tick marks. Two builders make synthetic
 * series, one of daily weekday bars and one of five-minute bars, whose regular spacing lets a
 * bar's index be worked out by hand. The tests pass such a series with a bar range and a scale in
 * pixels per bar to the axis functions, then compare the unit chosen and the ticks placed with the
 * calendar dates of the bars. Empty, reversed and non-finite input must give no ticks.
 */
#include "browser/chart_axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qfile/date_time.h"

namespace {

// One bar a day on weekdays from the given date on.
browser::ChartSeries WeekdayBars(int count, int year, int month, int day) {
    browser::ChartSeries series;
    qfile::DayNumber d = qfile::MakeDayNumber(year, month, day);
    // Counts bars, not calendar days: d also moves on over weekends, so 10 bars from a Monday end
    // on the Friday 11 days later.
    while (series.Count() < count) {
        // Day 1, 1 January 1961, was a Sunday.
        const int weekday = (static_cast<int>(d) - 1) % 7;  // 0 Sunday
        if (weekday != 0 && weekday != 6) {
            browser::ChartBar bar;
            bar.Day = d;
            bar.Close = 10.0F;
            series.Bars.push_back(bar);
        }
        d = static_cast<qfile::DayNumber>(d + 1);
    }
    return series;
}

// perDay five-minute bars a day from 09:30 on, for the given days from the date on.
browser::ChartSeries IntradayBars(int days, int perDay, int year, int month, int day) {
    browser::ChartSeries series;
    series.HasTime = true;
    const qfile::DayNumber first = qfile::MakeDayNumber(year, month, day);
    // Weekends are not skipped here, so day d begins exactly at bar d * perDay; the expected
    // indexes below rely on that.
    for (int d = 0; d < days; ++d) {
        for (int i = 0; i < perDay; ++i) {
            browser::ChartBar bar;
            bar.Day = static_cast<qfile::DayNumber>(first + d);
            const int minutes = 30 + 5 * i;
            // Minutes count from 09:00 and carry into the hour: i = 6 gives 60, so 10:00; i = 77
            // gives 415, so 15:55; i = 78 gives 420, so 16:00.
            bar.Time = qfile::MakeTimeOfDay(9 + minutes / 60, minutes % 60, 0);
            bar.Close = 10.0F;
            series.Bars.push_back(bar);
        }
    }
    return series;
}

// The bar must lie within the series, since the index is not checked; a bar of -1 would turn into
// a huge index.
qfile::DateParts Parts(const browser::ChartSeries& series, std::int32_t bar) {
    return qfile::SplitDayNumber(series.Bars[static_cast<std::size_t>(bar)].Day);
}

// Each expected list holds the multiples of one step inside the range: 9.7 to 10.9 with 6 ticks
// spans 1.2, so the step is 0.2 and the values run from 9.8 to 10.8.
TEST(ChartAxis, NiceTicksStepByOneTwoOrFive) {
    const struct {
        double Low, High;
        int MaxTicks;
        std::vector<double> Values;
        int Decimals;
    } cases[] = {
        {0.0, 10.0, 5, {0, 2, 4, 6, 8, 10}, 0},
        {9.7, 10.9, 6, {9.8, 10.0, 10.2, 10.4, 10.6, 10.8}, 1},
        {-3.3, 3.3, 4, {-2, 0, 2}, 0},
        {-3.3, 3.3, 3, {0}, 0},
        {0.0012, 0.0049, 4, {0.002, 0.003, 0.004}, 3},
        {41000, 43200, 5, {41000, 41500, 42000, 42500, 43000}, 0},
        {101.0, 101.0, 5, {}, 0},  // no span
    };
    for (const auto& c : cases) {
        const browser::ValueTicks ticks = browser::NiceTicks(c.Low, c.High, c.MaxTicks);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(ticks.Values.size(), c.Values.size()) << c.Low << " to " << c.High;
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            EXPECT_NEAR(ticks.Values[i], c.Values[i], 1e-9);
        }
        EXPECT_EQ(ticks.Decimals, c.Decimals) << c.Low << " to " << c.High;
        // MaxTicks bounds the steps, and both ends can carry a tick: 0 to 10 in five steps of 2
        // has six values.
        EXPECT_LE(ticks.Values.size(), static_cast<std::size_t>(c.MaxTicks) + 1);
    }
    EXPECT_TRUE(browser::NiceTicks(0, std::nan(""), 5).Values.empty());
    EXPECT_TRUE(browser::NiceTicks(0, INFINITY, 5).Values.empty());
}

TEST(ChartAxis, PaddedRangeLeavesRoomAndWidensAFlatRange) {
    const browser::ValueRange padded = browser::PaddedRange(10.0, 20.0, 0.05);
    EXPECT_DOUBLE_EQ(padded.Low, 9.5);
    EXPECT_DOUBLE_EQ(padded.High, 20.5);
    const browser::ValueRange flat = browser::PaddedRange(50.0, 50.0, 0.05);
    EXPECT_LT(flat.Low, 50.0);
    EXPECT_GT(flat.High, 50.0);
    // Here neither the span nor the value itself gives anything to scale the widening by, yet the
    // range must still open on both sides of 0.
    const browser::ValueRange zero = browser::PaddedRange(0.0, 0.0, 0.05);
    EXPECT_LT(zero.Low, 0.0);
    EXPECT_GT(zero.High, 0.0);
    // A padding of 0 leaves only the reordering of the ends to be seen.
    const browser::ValueRange swapped = browser::PaddedRange(20.0, 10.0, 0.0);
    EXPECT_DOUBLE_EQ(swapped.Low, 10.0);
    EXPECT_DOUBLE_EQ(swapped.High, 20.0);
}

TEST(ChartAxis, DailyTicksInTheFinestUnitThatLeavesRoomForTheirLabels) {
    // Eight years of weekdays.
    const browser::ChartSeries series = WeekdayBars(2088, 1995, 1, 2);
    const struct {
        std::int32_t First, Last;
        double PixelsPerBar;
        browser::TimeUnit Unit;
    } cases[] = {
        {0, 2087, 900.0 / 2088, browser::TimeUnit::Year},      // about 110 px a year
        {0, 2087, 3600.0 / 2088, browser::TimeUnit::Quarter},  // about 110 px a quarter
        {500, 760, 5.0, browser::TimeUnit::Month},             // 105 px a month
        {500, 540, 25.0, browser::TimeUnit::Week},             // 125 px a week
        {500, 520, 80.0, browser::TimeUnit::Day},
    };
    for (const auto& c : cases) {
        // The unit expected is the finest whose ticks stand at least 80 pixels apart. At 5 pixels
        // a bar a week takes only 25, while a month of about 21 weekdays takes 105. The Day case
        // sits exactly on the limit.
        const browser::TimeTicks ticks =
            browser::ChooseTimeTicks(series, c.First, c.Last, c.PixelsPerBar, 80.0);
        SCOPED_TRACE(testing::Message() << "bars " << c.First << "-" << c.Last << " at " << c.PixelsPerBar);
        EXPECT_EQ(ticks.Unit, c.Unit);
        // With fewer than two ticks the spacing check below would never run.
        ASSERT_GE(ticks.Ticks.size(), 2u);
        for (std::size_t i = 0; i < ticks.Ticks.size(); ++i) {
            const browser::TimeTick& tick = ticks.Ticks[i];
            EXPECT_TRUE(tick.DayStart) << "every bar of a daily series begins its day";
            if (i > 0) {
                EXPECT_GE((tick.Bar - ticks.Ticks[i - 1].Bar) * c.PixelsPerBar, 80.0) << "crowded";
            }
            if (tick.Bar == 0) continue;  // the first bar begins whatever unit it is in
            const qfile::DateParts at = Parts(series, tick.Bar);
            const qfile::DateParts before = Parts(series, tick.Bar - 1);
            switch (c.Unit) {
                case browser::TimeUnit::Year:
                    EXPECT_NE(at.Year, before.Year);
                    EXPECT_EQ(at.Month, 1);
                    break;
                case browser::TimeUnit::Quarter:
                    // Quarters begin in months 1, 4, 7 and 10. The next check is needed too, as a
                    // bar in mid-January would pass this one.
                    EXPECT_EQ((at.Month - 1) % 3, 0);
                    EXPECT_NE(at.Month, before.Month);
                    break;
                case browser::TimeUnit::Month:
                    EXPECT_NE(at.Month, before.Month);
                    break;
                case browser::TimeUnit::Week:
                    // A Monday, or the first weekday after a gap.
                    EXPECT_GE(series.Bars[tick.Bar].Day - series.Bars[tick.Bar - 1].Day, 3);
                    break;
                default:
                    break;
            }
        }
    }
}

TEST(ChartAxis, IntradayTicksAreTimesOfDayWhenZoomedInAndDaysFurtherOut) {
    // With 78 bars a day, bars 78 to 155 are the second day, 09:30 to 15:55.
    const browser::ChartSeries series = IntradayBars(20, 78, 2024, 3, 4);
    // A whole day on 800 pixels: hours, the day's first bar a day start.
    const browser::TimeTicks hours = browser::ChooseTimeTicks(series, 78, 155, 800.0 / 78, 70.0);
    EXPECT_TRUE(browser::IsTimeOfDayUnit(hours.Unit));
    ASSERT_FALSE(hours.Ticks.empty());
    EXPECT_EQ(hours.Ticks.front().Bar, 78);
    EXPECT_TRUE(hours.Ticks.front().DayStart);
    for (std::size_t i = 1; i < hours.Ticks.size(); ++i) EXPECT_FALSE(hours.Ticks[i].DayStart);
    // Twenty days on 1600 pixels: days.
    const browser::TimeTicks days =
        browser::ChooseTimeTicks(series, 0, series.Count() - 1, 1600.0 / 1560, 70.0);
    EXPECT_EQ(days.Unit, browser::TimeUnit::Day);
    for (const browser::TimeTick& tick : days.Ticks) {
        EXPECT_TRUE(tick.DayStart);
        EXPECT_EQ(tick.Bar % 78, 0);
    }
    // Labels of times are shorter than dates: with room for times, two days on 800 pixels show hours.
    const browser::TimeTicks wide = browser::ChooseTimeTicks(series, 0, 155, 800.0 / 156, 90.0, 50.0);
    EXPECT_EQ(wide.Unit, browser::TimeUnit::Hour);
    // Each day's first bar has its tick (its date), also where the day before ends with a bar at
    // 16:00 that begins an hour of its own, one bar before it.
    const browser::ChartSeries toFour = IntradayBars(3, 79, 2024, 3, 4);  // 09:30 to 16:00
    // Bars 78 (16:00) and 79 (09:30 the next day) stand about 5 pixels apart, too close for two
    // labels, and the day's start must be the one that is kept.
    const browser::TimeTicks crowded = browser::ChooseTimeTicks(toFour, 0, 236, 1200.0 / 237, 90.0, 50.0);
    ASSERT_EQ(crowded.Unit, browser::TimeUnit::Hour);
    for (std::int32_t start : {79, 158}) {
        EXPECT_TRUE(std::any_of(crowded.Ticks.begin(), crowded.Ticks.end(),
                                [&](const browser::TimeTick& tick) { return tick.Bar == start && tick.DayStart; }))
            << "no tick where bar " << start << " begins its day";
    }
    // The same view without the narrower width for times: an hour's 62 pixels fall short of 90,
    // two hours' 123 do not.
    const browser::TimeTicks narrow = browser::ChooseTimeTicks(series, 0, 155, 800.0 / 156, 90.0);
    EXPECT_EQ(narrow.Unit, browser::TimeUnit::TwoHours);
    // Daily series never get times of day.
    const browser::TimeTicks daily = browser::ChooseTimeTicks(WeekdayBars(10, 2024, 3, 4), 0, 9, 200.0, 70.0);
    EXPECT_EQ(daily.Unit, browser::TimeUnit::Day);

    // Only starts inside the range count: the day under way at bar 70 adds nothing, whereas bar 0
    // is a start although no bar precedes it.
    const std::vector<std::int32_t> starts = browser::DayStarts(series, 70, 240);
    EXPECT_EQ(starts, (std::vector<std::int32_t>{78, 156, 234}));
    EXPECT_EQ(browser::DayStarts(series, 0, 3), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(browser::DayStarts(series, 5, 2).empty());
}

TEST(ChartAxis, NoTicksForNoBars) {
    // The range asks for bars that the empty series does not have, so it must not be trusted over
    // the series' own count.
    EXPECT_TRUE(browser::ChooseTimeTicks(browser::ChartSeries{}, 0, 10, 5.0, 70.0).Ticks.empty());
    const browser::ChartSeries series = WeekdayBars(10, 2000, 1, 3);
    // A last bar before the first means an empty view, and a scale of 0 pixels a bar leaves no
    // room for any label.
    EXPECT_TRUE(browser::ChooseTimeTicks(series, 5, 4, 5.0, 70.0).Ticks.empty());
    EXPECT_TRUE(browser::ChooseTimeTicks(series, 0, 9, 0.0, 70.0).Ticks.empty());
}

}  // namespace
