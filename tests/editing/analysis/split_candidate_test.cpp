/*
 * Checks how a possible stock split is recognised from two neighbouring bars. The older close
 * divided by the newer one is compared with a table of ratios, and the price gap between the bars
 * must also be large enough. The tests go from the table and the pair matching to the search at
 * one index of a series and the line of text it yields.
 */
#include "editing/analysis/split_candidate.h"

#include <gtest/gtest.h>

#include "qfile/quote_series.h"
#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

using editing::BarPrices;
using editing::SplitRatio;

// Matches are returned in the order of this table, so reordering it would reorder the results
// wherever two ratios fit the same pair.
TEST(SplitCandidate, RatiosAreTestedInTheirTableOrder) {
    const std::array<SplitRatio, 10> expected = {
        {{1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 4}, {4, 1}, {4, 3}}};
    EXPECT_EQ(editing::SplitRatios, expected);
}

TEST(SplitCandidate, PairsOfBars) {
    struct Case {
        const char* Name;
        BarPrices Older;
        BarPrices Newer;
        std::vector<SplitRatio> Expected;
    };
    // Prices are high, low, close. In the first case the closes give 100 / 50 = 2 and the gap is
    // 98 - 52 = 46. The second has the same closes but a gap of only 98 - 70 = 28, so it is
    // rejected. Bars without a close give -1 / -1 = 1, which fits no ratio.
    const Case cases[] = {
        {"2 for 1 across a gap of 46 over 40", {102, 98, 100}, {52, 49, 50}, {{2, 1}}},
        {"2 for 1 with a gap of 28 only", {102, 98, 100}, {70, 49, 50}, {}},
        {"1 for 2 on a price rise", {52, 48, 50}, {102, 98, 100}, {{1, 2}}},
        {"R = 0.7 matches 2 for 3, then 3 for 4", {71, 69, 70}, {101, 99, 100}, {{2, 3}, {3, 4}}},
        {"R = 1.4 matches 3 for 2, then 4 for 3", {141, 139, 140}, {101, 99, 100}, {{3, 2}, {4, 3}}},
        {"a zero old close", {102, 98, 0}, {52, 49, 50}, {}},
        {"a zero new close", {102, 98, 100}, {52, 49, 0}, {}},
        {"no close field", {-1, -1, -1}, {-1, -1, -1}, {}},
        {"3 for 1", {31, 29, 30}, {10.5F, 9.5F, 10}, {{3, 1}}},
        {"1 for 4", {26, 24, 25}, {101, 99, 100}, {{1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(editing::MatchSplitRatios(c.Older, c.Newer), c.Expected);
    }
}

TEST(SplitCandidate, TheRatioWindowIsOpenAtTenPercentEitherSide) {
    const SplitRatio twoForOne{2, 1};
    EXPECT_TRUE(editing::RatioMatches(1.81, twoForOne));
    EXPECT_TRUE(editing::RatioMatches(2.19, twoForOne));
    EXPECT_FALSE(editing::RatioMatches(1.79, twoForOne));
    EXPECT_FALSE(editing::RatioMatches(2.21, twoForOne));
    // No window reaches this range: the nearest limits are 0.825, for 3 for 4, and 1.2, for 4 for
    // 3. Ordinary price changes therefore match nothing.
    for (int hundredths = 83; hundredths <= 119; ++hundredths) {
        for (const SplitRatio& ratio : editing::SplitRatios) {
            EXPECT_FALSE(editing::RatioMatches(hundredths / 100.0, ratio)) << hundredths;
        }
    }
}

TEST(SplitCandidate, TestSplitCandidateListsLinesForBarsKAndKPlusOne) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 3), qfile::QfStatus::Success);
    series.Key = "ACME";
    const BarPrices bars[] = {{102, 98, 100}, {101, 99, 100}, {52, 49, 50}};
    for (int i = 0; i < 3; ++i) {
        series.Date.At(i) = static_cast<qfile::DayNumber>(Day(950103) + i);
        series.High.At(i) = bars[i].High;
        series.Low.At(i) = bars[i].Low;
        series.Close.At(i) = bars[i].Close;
    }
    std::vector<editing::SplitCandidate> found;
    // Index k compares bars k and k + 1. At 0 the closes are equal; at 1 they halve, and the
    // candidate carries the date of the newer bar; 2 is the last bar and has no successor.
    EXPECT_EQ(editing::TestSplitCandidate(series, 0, found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(editing::TestSplitCandidate(series, 1, found), 1);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].Line, "ACME possible 2 for 1 split on 01/05/95");
    EXPECT_EQ(found[0].Day, Day(950105));
    EXPECT_EQ(found[0].Ratio, (SplitRatio{2, 1}));
    EXPECT_EQ(editing::TestSplitCandidate(series, 2, found), 0);
}

TEST(SplitCandidate, LinesShowTheDateAsMonthDayYear) {
    // Day 1000229 is in 2000, a leap year, and the line shows only the last two digits of the
    // year.
    EXPECT_EQ(editing::SplitCandidateLine("BRK A", {3, 2}, Day(1000229)),
              "BRK A possible 3 for 2 split on 02/29/00");
}

}  // namespace
}  // namespace editing_test
