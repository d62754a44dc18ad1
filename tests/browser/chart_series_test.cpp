#include "browser/chart_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"

namespace {

qfile::DayNumber Day(std::int32_t fileDate) {
    return qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
}

class ChartSeriesTest : public ::testing::Test {
  protected:
    std::string Write(const fixtures::Security& security) {
        fixtures::Portfolio portfolio;
        portfolio.Add(security);
        fixtures::WritePortfolio(dir.Path(), portfolio);
        return dir.Text();
    }
    fixtures::TempDir dir;
};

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
    EXPECT_EQ(qfile::EntryIssueName(entry).substr(0, 9), "ACME CORP");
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
    security.Fields = fixtures::StandardFields(4);
    browser::ChartSeries series;
    ASSERT_EQ(browser::ReadChartSeries(Write(security), "HLC", series), qfile::QfStatus::Success);
    ASSERT_EQ(series.Count(), 5);
    EXPECT_FALSE(series.HasVolume);
    for (const browser::ChartBar& bar : series.Bars) {
        EXPECT_TRUE(std::isnan(bar.Open));
        EXPECT_TRUE(std::isnan(bar.Volume));
        EXPECT_FALSE(std::isnan(bar.Close));
        EXPECT_LE(browser::BarLow(bar), bar.Close);
    }
}

TEST_F(ChartSeriesTest, AShortFileGivesTheBarsItHoldsAndAMissingOneAStatus) {
    fixtures::Security security = fixtures::MakeSecurity(1, "CUT", "CUT SHORT", fixtures::MakeDailyBars(950));
    security.HeaderLastRecord = 1201;  // says 1200 bars
    const std::string directory = Write(security);
    browser::ChartSeries series;
    ASSERT_EQ(browser::ReadChartSeries(directory, "CUT", series), qfile::QfStatus::Success);
    ExpectBars(series, security.Bars);

    EXPECT_EQ(browser::ReadChartSeries(directory, "NONE", series), qfile::QfStatus::FileNotFound);
    EXPECT_TRUE(series.Empty());
}

TEST_F(ChartSeriesTest, TheBuilderTakesTheFillsRowsNewestFirstAndGivesFileOrder) {
    // The quotes fill's reads: slices of 400, newest slice first, each slice's bars newest first.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(1001);
    const std::string directory = Write(fixtures::MakeSecurity(1, "ACME", "ACME CORP", bars));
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
        const std::int32_t n = std::min<std::int32_t>(400, total - loaded);
        ASSERT_EQ(
            qfile::ReadSeries(slice, directory, "ACME", total - loaded - n, static_cast<std::int16_t>(n)),
            qfile::QfStatus::Success);
        for (std::int32_t i = n - 1; i >= 0; --i) builder.Add(slice, i);
        loaded += n;
    }
    const browser::ChartSeries series = builder.Finish();
    ExpectBars(series, bars);
    EXPECT_TRUE(builder.Finish().Empty()) << "the builder starts afresh";
}

}  // namespace
