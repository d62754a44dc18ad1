#include "browser/chart_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "browser/chart_viewport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// count quiet bars between 10 and 11, one of them (spike) with a high of 100.
browser::ChartSeries SpikeSeries(int count, int spike) {
    browser::ChartSeries series;
    series.HasVolume = true;
    for (int i = 0; i < count; ++i) {
        browser::ChartBar bar;
        bar.Day = static_cast<qfile::DayNumber>(12000 + i);
        const float base = 10.2F + 0.5F * static_cast<float>((i * 37) % 100) / 100.0F;
        bar.Open = base;
        bar.Close = base + 0.1F;
        bar.High = i == spike ? 100.0F : base + 0.3F;
        bar.Low = base - 0.2F;
        bar.Volume = i == spike + 1 ? 1e6F : 1000.0F;
        series.Bars.push_back(bar);
    }
    return series;
}

// Every bar in view belongs to exactly one column, in order, and each column's values are those of
// its bars.
void ExpectPartition(const browser::ChartSeries& series, const browser::ChartColumns& columns) {
    ASSERT_FALSE(columns.Columns.empty());
    std::int32_t next = columns.FirstBar;
    for (const browser::ChartColumn& column : columns.Columns) {
        ASSERT_EQ(column.FirstBar, next);
        ASSERT_LE(column.FirstBar, column.LastBar);
        float high = -1e30F, low = 1e30F, volume = 0.0F;
        for (std::int32_t b = column.FirstBar; b <= column.LastBar; ++b) {
            high = std::max(high, series.Bars[b].High);
            low = std::min(low, series.Bars[b].Low);
            volume = std::max(volume, series.Bars[b].Volume);
        }
        EXPECT_EQ(column.High, high) << "bars " << column.FirstBar << "-" << column.LastBar;
        EXPECT_EQ(column.Low, low);
        EXPECT_EQ(column.Volume, volume);
        EXPECT_EQ(column.Open, series.Bars[column.FirstBar].Open);
        EXPECT_EQ(column.Close, series.Bars[column.LastBar].Close);
        next = column.LastBar + 1;
    }
    EXPECT_EQ(next - 1, columns.LastBar);
}

TEST(ChartColumns, TheSpikeBarShowsAtEveryZoom) {
    constexpr int kBars = 65000;
    constexpr int kSpike = 40321;
    const browser::ChartSeries series = SpikeSeries(kBars, kSpike);
    // Widths and stretches in view: everything, then ever fewer bars around the spike, down to
    // fewer bars than pixels; and stretches that start inside a bar.
    const struct {
        int Width;
        double First;
        double Count;
    } cases[] = {
        {700, 0, kBars},       {1, 0, kBars},          {1333, 0, kBars},
        {700, 20000, 30000.5}, {700, 40000.25, 700.5}, {700, 40300, 699},
        {700, 40310.7, 120.6}, {640, 40318, 8},        {997, 1.5, 64997.25},
    };
    for (const auto& c : cases) {
        browser::ChartViewport viewport;
        viewport.Reset(kBars);
        viewport.Show(c.First, c.Count);
        const browser::ChartColumns columns = browser::LayOutColumns(series, viewport, c.Width);
        SCOPED_TRACE(testing::Message() << "width " << c.Width << ", bars " << c.First << " + " << c.Count);
        EXPECT_EQ(columns.Aggregated, c.Count > c.Width);
        EXPECT_LE(columns.Columns.size(), static_cast<std::size_t>(std::max<double>(c.Width, c.Count + 2)));
        ExpectPartition(series, columns);
        EXPECT_EQ(columns.High, 100.0F) << "the spike is the highest price in view";
        int spikes = 0;
        for (const browser::ChartColumn& column : columns.Columns) {
            if (column.High == 100.0F) {
                ++spikes;
                EXPECT_LE(column.FirstBar, kSpike);
                EXPECT_GE(column.LastBar, kSpike);
                EXPECT_GE(column.Left, 0.0);
                EXPECT_LT(column.Left, c.Width);
            } else {
                EXPECT_LT(column.High, 11.0F);
            }
        }
        EXPECT_EQ(spikes, 1);
        // The volume spike of the next bar too.
        EXPECT_EQ(columns.VolumeHigh, 1e6F);
    }
}

TEST(ChartColumns, OneColumnPerPixelOnceBarsOutnumberThem) {
    const browser::ChartSeries series = SpikeSeries(1000, 10);
    browser::ChartViewport viewport;
    viewport.Reset(1000);
    const browser::ChartColumns all = browser::LayOutColumns(series, viewport, 300);
    ASSERT_TRUE(all.Aggregated);
    EXPECT_EQ(all.Columns.size(), 300u);
    for (std::size_t i = 0; i < all.Columns.size(); ++i) {
        EXPECT_EQ(all.Columns[i].Left, static_cast<double>(i));
        EXPECT_EQ(all.Columns[i].Right, static_cast<double>(i + 1));
    }
    EXPECT_EQ(all.FirstBar, 0);
    EXPECT_EQ(all.LastBar, 999);

    // Fewer bars than pixels: one column a bar, as wide as the bar.
    viewport.Show(100, 50);
    const browser::ChartColumns wide = browser::LayOutColumns(series, viewport, 300);
    ASSERT_FALSE(wide.Aggregated);
    ASSERT_EQ(wide.Columns.size(), 50u);
    EXPECT_EQ(wide.Columns.front().FirstBar, 100);
    EXPECT_DOUBLE_EQ(wide.Columns.front().Left, 0.0);
    EXPECT_DOUBLE_EQ(wide.Columns.front().Right, 6.0);
    EXPECT_DOUBLE_EQ(wide.Columns.back().Right, 300.0);
}

TEST(ChartColumns, MissingAndDamagedValues) {
    browser::ChartSeries series;
    browser::ChartBar noOpen{1, 0, kNaN, 12.0F, 10.0F, 11.0F, kNaN};
    browser::ChartBar upsideDown{2, 0, 11.0F, 9.0F, 13.0F, 10.0F, 50.0F};  // high below low
    browser::ChartBar closeOnly{3, 0, kNaN, kNaN, kNaN, 10.5F, 60.0F};
    browser::ChartBar nothing{4, 0, kNaN, kNaN, kNaN, kNaN, kNaN};
    series.Bars = {noOpen, upsideDown, closeOnly, nothing};
    EXPECT_EQ(browser::BarLow(upsideDown), 9.0F);
    EXPECT_EQ(browser::BarHigh(upsideDown), 13.0F);
    EXPECT_EQ(browser::BarLow(closeOnly), 10.5F);
    EXPECT_TRUE(std::isnan(browser::BarHigh(nothing)));

    browser::ChartViewport viewport;
    viewport.Reset(4);
    const browser::ChartColumns columns = browser::LayOutColumns(series, viewport, 400);
    ASSERT_EQ(columns.Columns.size(), 4u);
    EXPECT_TRUE(std::isnan(columns.Columns[0].Open));
    EXPECT_EQ(columns.Columns[1].Low, 9.0F);
    EXPECT_EQ(columns.Columns[1].High, 13.0F);
    EXPECT_TRUE(std::isnan(columns.Columns[3].High));
    EXPECT_EQ(columns.Low, 9.0F);
    EXPECT_EQ(columns.High, 13.0F);
    EXPECT_EQ(columns.VolumeHigh, 60.0F);

    // Two bars in one pixel: the first open and the last close that the bars have.
    const browser::ChartColumns one = browser::LayOutColumns(series, viewport, 1);
    ASSERT_EQ(one.Columns.size(), 1u);
    EXPECT_EQ(one.Columns[0].Open, 11.0F);
    EXPECT_EQ(one.Columns[0].Close, 10.5F);
}

TEST(ChartColumns, NothingToLayOut) {
    browser::ChartViewport viewport;
    viewport.Reset(0);
    const browser::ChartColumns none = browser::LayOutColumns(browser::ChartSeries{}, viewport, 500);
    EXPECT_TRUE(none.Columns.empty());
    EXPECT_LT(none.LastBar, none.FirstBar);
    EXPECT_TRUE(std::isnan(none.High));
    viewport.Reset(10);
    EXPECT_TRUE(browser::LayOutColumns(SpikeSeries(10, 3), viewport, 0).Columns.empty());
    EXPECT_EQ(browser::PickBar(browser::ChartSeries{}, viewport, 500, 10, 5), -1);
}

TEST(ChartColumns, PickBarTakesTheBarWhoseRangeIsNearestThePointer) {
    constexpr int kBars = 6500;
    const browser::ChartSeries series = SpikeSeries(kBars, 3210);
    browser::ChartViewport viewport;
    viewport.Reset(kBars);
    const int width = 650;  // ten bars a pixel
    const double x = browser::BarCenterX(viewport, width, 3210);
    EXPECT_EQ(static_cast<int>(x), 321);
    // Pointing at the top of the spike's column picks the spike, wherever in the pixel.
    for (double dx : {0.0, 0.3, 0.9})
        EXPECT_EQ(browser::PickBar(series, viewport, width, 321 + dx, 95.0), 3210);
    // Without a price, the bar at the exact position.
    EXPECT_EQ(browser::PickBar(series, viewport, width, 321.55, std::nan("")), 3215);
    // Among quiet bars, one whose range holds the price, the nearest to the position.
    const std::int32_t quiet = browser::PickBar(series, viewport, width, 100.05, 10.5);
    EXPECT_GE(quiet, 1000);
    EXPECT_LE(quiet, 1009);
    // Outside the plot: the nearest end.
    EXPECT_EQ(browser::PickBar(series, viewport, width, -40, std::nan("")), 0);
    EXPECT_EQ(browser::PickBar(series, viewport, width, 9999, std::nan("")), kBars - 1);

    // Bars wider than a pixel: the bar under x.
    viewport.Show(3200, 20);
    EXPECT_EQ(browser::PickBar(series, viewport, 200, 105, 10.5), 3210);
    EXPECT_DOUBLE_EQ(browser::BarCenterX(viewport, 200, 3210), 105.0);
    EXPECT_DOUBLE_EQ(browser::XToBarPosition(viewport, 200, 105.0), 3210.5);
    EXPECT_DOUBLE_EQ(browser::BarPositionToX(viewport, 200, 3201.0), 10.0);
}

TEST(ChartViewport, ZoomKeepsTheAnchorInPlaceWithinTheLimits) {
    browser::ChartViewport viewport;
    viewport.Reset(1000);
    EXPECT_TRUE(viewport.ShowsAll());
    // The anchor at 3/4 of the width stays at 3/4.
    viewport.ZoomAround(750.0, 0.5);
    EXPECT_DOUBLE_EQ(viewport.Count(), 500.0);
    EXPECT_DOUBLE_EQ((750.0 - viewport.First()) / viewport.Count(), 0.75);
    viewport.ZoomAround(600.0, 0.1);
    EXPECT_DOUBLE_EQ(viewport.Count(), 50.0);
    EXPECT_NEAR((600.0 - viewport.First()) / viewport.Count(), (600.0 - 375.0) / 500.0, 1e-12);
    // Never fewer than the least zoom, never more than every bar, never past an end.
    viewport.ZoomAround(600.0, 1e-6);
    EXPECT_DOUBLE_EQ(viewport.Count(), browser::ChartViewport::kMinBars);
    viewport.ZoomAround(0.0, 1e6);
    EXPECT_TRUE(viewport.ShowsAll());
    viewport.ZoomAround(1000.0, 0.01);
    EXPECT_DOUBLE_EQ(viewport.First() + viewport.Count(), 1000.0);
    // A zoom by nothing, or by a factor that is not one, changes nothing.
    const double first = viewport.First();
    viewport.ZoomAround(10.0, 0.0);
    viewport.ZoomAround(10.0, std::nan(""));
    EXPECT_EQ(viewport.First(), first);
}

TEST(ChartViewport, PanHomeEndAndKeepingABarInView) {
    browser::ChartViewport viewport;
    viewport.Reset(1000);
    viewport.Show(100, 100);
    viewport.Pan(-30);
    EXPECT_DOUBLE_EQ(viewport.First(), 70.0);
    viewport.Pan(-1000);
    EXPECT_DOUBLE_EQ(viewport.First(), 0.0);
    viewport.Pan(5000);
    EXPECT_DOUBLE_EQ(viewport.First(), 900.0);
    viewport.Home();
    EXPECT_DOUBLE_EQ(viewport.First(), 0.0);
    viewport.End();
    EXPECT_DOUBLE_EQ(viewport.First(), 900.0);
    EXPECT_DOUBLE_EQ(viewport.Count(), 100.0);

    // A bar in view stays where it is; one outside comes to the middle.
    EXPECT_TRUE(viewport.Shows(950));
    viewport.EnsureVisible(950);
    EXPECT_DOUBLE_EQ(viewport.First(), 900.0);
    viewport.EnsureVisible(300);
    EXPECT_DOUBLE_EQ(viewport.First(), 250.5);
    EXPECT_TRUE(viewport.Shows(300));
    viewport.EnsureVisible(2);
    EXPECT_DOUBLE_EQ(viewport.First(), 0.0);
    viewport.EnsureVisible(-1);
    viewport.EnsureVisible(1000);
    EXPECT_DOUBLE_EQ(viewport.First(), 0.0);

    viewport.ShowRange(10, 19);
    EXPECT_DOUBLE_EQ(viewport.First(), 10.0);
    EXPECT_DOUBLE_EQ(viewport.Count(), 10.0);
    viewport.ShowRange(500, 501);  // narrower than the least zoom: widened around its middle
    EXPECT_DOUBLE_EQ(viewport.Count(), browser::ChartViewport::kMinBars);
    EXPECT_DOUBLE_EQ(viewport.First(), 497.0);
    viewport.ShowRange(-5, 5000);
    EXPECT_TRUE(viewport.ShowsAll());

    // A series shorter than the least zoom shows whole.
    viewport.Reset(3);
    viewport.ZoomAround(1, 0.1);
    EXPECT_DOUBLE_EQ(viewport.Count(), 3.0);
    viewport.Reset(0);
    viewport.Pan(10);
    viewport.ZoomAround(0, 0.5);
    EXPECT_EQ(viewport.Count(), 0.0);
    EXPECT_EQ(viewport.First(), 0.0);
}

}  // namespace
