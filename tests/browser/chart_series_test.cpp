/*
 * Checks three ways to obtain a ChartSeries: ReadChartSeries loads it from a data file,
 * ChartSeriesBuilder collects it from rows delivered newest first, and ChartSeriesOver views bars
 * that the grid holds. The loaded and the built series are compared with the fixture's bars in
 * file order, the view with its source reversed. The tests on files write a portfolio of one
 * security into a temporary directory and read it back through the library. Fields that are
 * missing show as NaN, and HasTime and HasVolume tell whether those two are present.
 */
#include "browser/chart_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"

namespace {

// The expected day comes from the library's own conversion, which takes a float, so no second date
// formula has to be kept in step here.
qfile::DayNumber Day(std::int32_t fileDate) {
    return qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
}

class ChartSeriesTest : public ::testing::Test {
  protected:
    // Writes a portfolio with just this security and returns its directory. Each test gets a new
    // fixture object and with it a new directory, so nothing carries over between tests.
    std::string Write(const fixtures::Security& security) {
        fixtures::Portfolio portfolio;
        portfolio.Add(security);
        fixtures::WritePortfolio(dir.Path(), portfolio);
        return dir.Text();
    }
    fixtures::TempDir dir;
};

// Values are compared exactly, since they must come through reading unchanged. NaN equals nothing,
// not even itself, so a series with missing fields cannot be checked this way. A failed ASSERT
// leaves this function only; the calling test goes on.
void ExpectBars(const browser::ChartSeries& series, const std::vector<fixtures::Bar>& bars) {
    ASSERT_EQ(series.Count(), static_cast<std::int32_t>(bars.size()));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const browser::ChartBar& got = series.Bars[i];
        ASSERT_EQ(got.Day, Day(bars[i].Date)) << i;
        ASSERT_EQ(got.Open, bars[i].Open) << i;
        ASSERT_EQ(got.High, bars[i].High) << i;
        ASSERT_EQ(got.Low, bars[i].Low) << i;
        ASSERT_EQ(got.Close, bars[i].Close) << i;
        ASSERT_EQ(got.Volume, bars[i].Volume) << i;
    }
}

TEST_F(ChartSeriesTest, ReadsEveryBarInFileOrderAcrossSlices) {
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(1000);
    const std::string directory = Write(fixtures::MakeSecurity(1, "ACME", "ACME CORP", bars));
    browser::ChartSeries series;
    qfile::MasterEntry entry{};
    ASSERT_EQ(browser::ReadChartSeries(directory, "ACME", series, &entry), qfile::QfStatus::Success);
    ExpectBars(series, bars);
    EXPECT_FALSE(series.HasTime);
    EXPECT_TRUE(series.HasVolume);
    // Only the nine characters of "ACME CORP" are compared, so whatever may follow them in the
    // entry does not matter.
    EXPECT_EQ(qfile::EntryIssueName(entry).substr(0, 9), "ACME CORP");
    // A ceiling and not an exact size: the series may take at most InterleavedBarSize bytes for
    // each of its 1000 bars.
    EXPECT_LE(series.MemoryBytes(), 1000u * qfile::InterleavedBarSize);
}

TEST_F(ChartSeriesTest, IntradayBarsKeepTheirTimes) {
    fixtures::Security security;
    security.Symbol = "MIN";
    security.IssueName = "MINUTES";
    security.DataFormat = 'I';
    security.Fields = fixtures::StandardFields(7, true);
    // 61 seconds apart: odd seconds as well as even ones.
    security.Bars = fixtures::MakeIntradayBars(900, 2003, 1, 2, 61);
    browser::ChartSeries series;
    ASSERT_EQ(browser::ReadChartSeries(Write(security), "MIN", series), qfile::QfStatus::Success);
    ASSERT_EQ(series.Count(), 900);
    EXPECT_TRUE(series.HasTime);
    // The step is odd, so the sampled indexes alternate between even and odd ones, and at 61
    // seconds a bar that brings up both even and odd seconds.
    for (std::size_t i = 0; i < 900; i += 97) {
        const fixtures::Bar& bar = security.Bars[i];
        EXPECT_EQ(series.Bars[i].Time, bar.Time);
        EXPECT_EQ(series.Bars[i].Day, Day(bar.Date));
    }
}

TEST_F(ChartSeriesTest, FieldsTheFileLacksAreNotANumber) {
    // DATE HIGH LOW CLOSE: no open, no volume.
    fixtures::Security security =
        fixtures::MakeSecurity(1, "HLC", "HIGH LOW CLOSE", fixtures::MakeDailyBars(5));
    // Only the list of fields is cut down; the bars handed to the writer are the usual daily ones.
    security.Fields = fixtures::StandardFields(4);
    browser::ChartSeries series;
    ASSERT_EQ(browser::ReadChartSeries(Write(security), "HLC", series), qfile::QfStatus::Success);
    ASSERT_EQ(series.Count(), 5);
    EXPECT_FALSE(series.HasVolume);
    for (const browser::ChartBar& bar : series.Bars) {
        EXPECT_TRUE(std::isnan(bar.Open));
        EXPECT_TRUE(std::isnan(bar.Volume));
        EXPECT_FALSE(std::isnan(bar.Close));
        // Open is NaN here, and any comparison with NaN is false, so this also fails if BarLow
        // lets the missing field through into its result.
        EXPECT_LE(browser::BarLow(bar), bar.Close);
    }
}

TEST_F(ChartSeriesTest, AShortFileGivesTheBarsItHoldsAndAMissingOneAStatus) {
    fixtures::Security security = fixtures::MakeSecurity(1, "CUT", "CUT SHORT", fixtures::MakeDailyBars(950));
    // The header's number is one more than the bars it claims, so 1201 claims 1200 while 950 are
    // written. The reader has to go by the data and still report success.
    security.HeaderLastRecord = 1201;  // says 1200 bars
    const std::string directory = Write(security);
    browser::ChartSeries series;
    ASSERT_EQ(browser::ReadChartSeries(directory, "CUT", series), qfile::QfStatus::Success);
    ExpectBars(series, security.Bars);

    // The series still holds the 950 bars of the read before, so finding it empty shows that a
    // failed read clears its output.
    EXPECT_EQ(browser::ReadChartSeries(directory, "NONE", series), qfile::QfStatus::FileNotFound);
    EXPECT_TRUE(series.Empty());
}

TEST_F(ChartSeriesTest, TheBuilderTakesTheFillsRowsNewestFirstAndGivesFileOrder) {
    // The quotes fill's reads: slices of 400, newest slice first, each slice's bars newest first.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(1001);
    const std::string directory = Write(fixtures::MakeSecurity(1, "ACME", "ACME CORP", bars));
    // This series has room for one bar only: the read is made for the field layout and the total
    // number of bars, which the builder needs before the first row arrives.
    qfile::QuoteSeries probe;
    ASSERT_EQ(qfile::AllocateSeries(probe, 1), qfile::QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(probe, directory, "ACME", 0, 0), qfile::QfStatus::Success);
    const qfile::FieldLayout layout = qfile::DecodeSourceInfo(probe)->Layout;
    const std::int32_t total = probe.TotalBars;

    browser::ChartSeriesBuilder builder;
    builder.Begin(layout, total);
    qfile::QuoteSeries slice;
    ASSERT_EQ(qfile::AllocateSeries(slice, 400), qfile::QfStatus::Success);
    for (std::int32_t loaded = 0; loaded < total;) {
        // The last slice is the short one. With 1001 bars the slices start at file index 601, 201
        // and 0 and hold 400, 400 and 201 bars.
        const std::int32_t n = std::min<std::int32_t>(400, total - loaded);
        ASSERT_EQ(
            qfile::ReadSeries(slice, directory, "ACME", total - loaded - n, static_cast<std::int16_t>(n)),
            qfile::QfStatus::Success);
        // Going backwards within the slice gives the builder one unbroken descending run: 1000 to
        // 601, 600 to 201, then 200 to 0.
        for (std::int32_t i = n - 1; i >= 0; --i) builder.Add(slice, i);
        loaded += n;
    }
    const browser::ChartSeries series = builder.Finish();
    ExpectBars(series, bars);
    EXPECT_TRUE(builder.Finish().Empty()) << "the builder starts afresh";
}

// A series over the grid's bars, newest first, gives them oldest first without a copy: bar i is the
// grid's bar Count() - 1 - i, a field the layout lacks or a value that is no finite number is NaN.
TEST(ChartSeriesOver, ViewsTheGridsBarsOldestFirstWithoutACopy) {
    const float inf = std::numeric_limits<float>::infinity();
    // The values that are no finite number sit in the bars of days 200 and 100, in high, close and
    // volume; the bar of day 300 has none. The vector is const and shared, so the view can hold on
    // to the bars but cannot alter them.
    auto newestFirst = std::make_shared<const std::vector<qfile::SeriesBar>>(std::vector<qfile::SeriesBar>{
        {300, 1500, 9.0F, 12.0F, 8.0F, 11.0F, 700.0F, 5.0F},
        {200, 1400, 9.0F, inf, 8.0F, std::nanf(""), 600.0F, 5.0F},
        {100, 1300, 9.0F, 10.0F, 7.0F, 9.5F, -inf, 5.0F},
    });
    qfile::FieldLayout layout =
        qfile::FieldLayoutFromBits(0x01 | 0x02 | 0x04 | 0x08 | 0x10);  // no OPEN, no TIME
    browser::ChartSeries series = browser::ChartSeriesOver(newestFirst, layout);
    ASSERT_EQ(series.Count(), 3);
    EXPECT_FALSE(series.HasTime);
    EXPECT_TRUE(series.HasVolume);
    EXPECT_EQ(series.MemoryBytes(), 0U) << "the bars are the grid's";
    std::vector<qfile::DayNumber> days;
    for (const browser::ChartBar& bar : series.Bars) {
        days.push_back(bar.Day);
        // A missing time reads as 0 and not as NaN, so HasTime has to be asked before a time is
        // used.
        EXPECT_EQ(bar.Time, 0) << "the layout has no TIME";
        EXPECT_TRUE(std::isnan(bar.Open)) << "the layout has no OPEN";
    }
    EXPECT_EQ(days, (std::vector<qfile::DayNumber>{100, 200, 300}));
    // Index 0 is the vector's last row, 3 - 1 - 0 = 2, the bar of day 100.
    EXPECT_EQ(series.Bars[0].Close, 9.5F);
    EXPECT_TRUE(std::isnan(series.Bars[0].Volume));
    EXPECT_TRUE(std::isnan(series.Bars[1].High));
    EXPECT_TRUE(std::isnan(series.Bars[1].Close));
    EXPECT_EQ(series.Bars[2].High, 12.0F);

    // With TIME in the layout the times are the grid's; a copy of the series views the same bars.
    layout = qfile::FieldLayoutFromBits(0xFF);
    const browser::ChartSeries timed = browser::ChartSeriesOver(newestFirst, layout);
    const browser::ChartSeries copy = timed;
    // Index 0 of the copy is again the vector's last row, hence 1300. The open of 9 that the
    // earlier layout hid is visible now that the layout has the field.
    EXPECT_EQ(copy.Bars[0].Time, 1300);
    EXPECT_EQ(copy.Bars[2].Open, 9.0F);

    // Bars of finite values alone are taken as they are, but for the fields the layout lacks.
    const auto finite = std::make_shared<const std::vector<qfile::SeriesBar>>(
        std::vector<qfile::SeriesBar>{{100, 0, -1.0F, 10.0F, 7.0F, 9.5F, 70.0F, -1.0F}});
    // The row holds an open of -1, which must not show through: the layout lacks OPEN, so the
    // visited bar has to give NaN even though every stored value is finite.
    const browser::ChartSeries plain =
        browser::ChartSeriesOver(finite, qfile::FieldLayoutFromBits(0x01 | 0x02 | 0x04 | 0x08 | 0x10));
    std::vector<browser::ChartBar> visited;
    // The range is half open: 0 to 1 visits one bar, and 0 to 3 further down visits three.
    plain.Bars.ForEach(0, 1, [&](std::size_t, const browser::ChartBar& bar) { visited.push_back(bar); });
    ASSERT_EQ(visited.size(), 1U);
    EXPECT_TRUE(std::isnan(visited[0].Open));
    EXPECT_EQ(visited[0].High, 10.0F);
    EXPECT_EQ(visited[0].Volume, 70.0F);
    // The same through the view with a value that is no number: each bar as operator[] gives it.
    visited.clear();
    series.Bars.ForEach(0, 3, [&](std::size_t i, const browser::ChartBar& bar) {
        // Two NaN values never compare equal, so the check is whether both sides are NaN, not
        // whether they match.
        EXPECT_EQ(std::isnan(bar.High), std::isnan(series.Bars[i].High)) << i;
        visited.push_back(bar);
    });
    EXPECT_EQ(visited.size(), 3U);
    EXPECT_TRUE(std::isnan(visited[1].High));

    // Bars added to a view are bars of its own, in place of the view.
    series.Bars.push_back(browser::ChartBar{400, 0, 1.0F, 2.0F, 0.5F, 1.5F, 10.0F});
    // The count is 1 and not 4, since the push drops the three viewed bars from the series; the
    // shared vector itself keeps its three.
    ASSERT_EQ(series.Count(), 1);
    EXPECT_EQ(series.Bars[0].Day, 400);
    EXPECT_EQ(newestFirst->size(), 3U);
    // A null pointer is accepted and stands for no bars.
    EXPECT_TRUE(browser::ChartSeriesOver(nullptr, layout).Empty());
}

}  // namespace
