/*
 * Checks how marks get onto a chart. PlaceMarks turns marks given by day and optional time into
 * bar indexes, ChartMarkBook keeps marks apart by source, directory and key, and
 * SplitCandidateMarks derives split marks from a series. The first two work on series and marks
 * built in memory by Hourly and Mark. The last one reads a portfolio written to a temporary
 * directory, and its marks must agree with what SearchSplits reports to a recording observer for
 * the same files.
 */
#include "browser/chart_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/analysis/split_search.h"
#include "tests/support/portfolio_fixture.h"

namespace {

// days days of perDay bars, each day's bars an hour apart from 10:00.
browser::ChartSeries Hourly(int days, int perDay) {
    // Bar d * perDay + h is the one at hour 10 + h of day 15000 + d; perDay has to stay at 14 or
    // less for the hours to remain within a day.
    browser::ChartSeries series;
    series.HasTime = true;
    for (int d = 0; d < days; ++d) {
        for (int h = 0; h < perDay; ++h) {
            browser::ChartBar bar;
            bar.Day = static_cast<qfile::DayNumber>(15000 + d);
            bar.Time = qfile::MakeTimeOfDay(10 + h, 0, 0);
            bar.Close = 10.0F;
            series.Bars.push_back(bar);
        }
    }
    return series;
}

browser::ChartMark Mark(int day, std::optional<int> hour, std::string text) {
    browser::ChartMark mark;
    mark.Day = static_cast<qfile::DayNumber>(day);
    // Without an hour Time stays empty, which makes it a mark for the day as a whole and not one
    // for midnight.
    if (hour) mark.Time = qfile::MakeTimeOfDay(*hour, 0, 0);
    mark.Text = std::move(text);
    return mark;
}

TEST(ChartMarks, PlacedOnTheirBarOrTheFirstBarOfTheirDay) {
    const browser::ChartSeries series = Hourly(3, 4);  // bars 0-3 day 15000, 4-7 day 15001, 8-11 day 15002
    using browser::MarkSource;
    const std::vector<std::pair<MarkSource, browser::ChartMark>> marks = {
        {MarkSource::DataCheck, Mark(15002, 12, "late")},
        {MarkSource::SplitSearch, Mark(15001, std::nullopt, "split")},
        {MarkSource::DataCheck, Mark(15001, 13, "bar")},
        {MarkSource::DataCheck, Mark(15003, std::nullopt, "gone")},  // no such day any more
        {MarkSource::DataCheck, Mark(15000, 9, "no such time")},
        {MarkSource::DataCheck, Mark(15001, std::nullopt, "same bar")},
    };
    const std::vector<browser::PlacedMark> placed = browser::PlaceMarks(series, marks);
    // Six marks go in and four come out: day 15003 has no bars and day 15000 has none at 9:00. A
    // time that matches no bar drops the mark; it does not fall back to the first bar of the day.
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].Bar, 4);
    EXPECT_EQ(placed[0].Text, "split");
    EXPECT_EQ(placed[0].Source, MarkSource::SplitSearch);
    EXPECT_EQ(placed[1].Bar, 4);
    EXPECT_EQ(placed[1].Text, "same bar");
    EXPECT_EQ(placed[2].Bar, 7);
    EXPECT_EQ(placed[2].Text, "bar");
    // Day 15002 starts at bar 8 with 10:00, so 12:00 is bar 8 + 2 = 10. This mark was given first
    // and comes out last: the result is in bar order.
    EXPECT_EQ(placed[3].Bar, 10);
    EXPECT_EQ(placed[3].Text, "late");
    EXPECT_TRUE(browser::PlaceMarks(browser::ChartSeries{}, marks).empty());
}

TEST(ChartMarks, EachSourceReplacesOnlyItsOwnMarks) {
    using browser::MarkSource;
    browser::ChartMarkBook book;
    book.SetMarks(MarkSource::SplitSearch, "/p/",
                  {{"ACME", Mark(100, std::nullopt, "s1")},
                   {"BETA", Mark(101, std::nullopt, "s2")},
                   {"ACME", Mark(102, std::nullopt, "s3")}});
    book.SetMarks(MarkSource::DataCheck, "/p/", {{"ACME", Mark(103, 10, "c1")}});
    auto acme = book.MarksFor("/p/", "ACME");
    ASSERT_EQ(acme.size(), 3u);
    EXPECT_EQ(acme[0].second.Text, "s1");
    EXPECT_EQ(acme[1].second.Text, "s3");
    EXPECT_EQ(acme[2].second.Text, "c1");
    EXPECT_EQ(acme[2].first, MarkSource::DataCheck);
    EXPECT_TRUE(book.MarksFor("/other/", "ACME").empty());
    EXPECT_TRUE(book.MarksFor("/p/", "acme").empty()) << "keys are the rows' keys, as they are";

    // A new search of another portfolio: the split marks of the first are gone, its check marks stay.
    book.SetMarks(MarkSource::SplitSearch, "/q/", {{"ACME", Mark(104, std::nullopt, "q1")}});
    acme = book.MarksFor("/p/", "ACME");
    ASSERT_EQ(acme.size(), 1u);
    EXPECT_EQ(acme[0].second.Text, "c1");
    // The two sources now hold marks of different directories at once, so the directory belongs to
    // a source's set of marks and not to the book as a whole.
    EXPECT_EQ(book.MarksFor("/q/", "ACME").size(), 1u);
    book.ClearMarks(MarkSource::DataCheck);
    EXPECT_TRUE(book.MarksFor("/p/", "ACME").empty());
}

// Entry i of Lines and entry i of Days belong to the same candidate, in the order the search
// reports them; the comparison by index relies on that.
class RecordingObserver : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate& candidate) override {
        Lines.push_back(candidate.Line);
        Days.push_back(candidate.Day);
    }
    std::vector<std::string> Lines;
    std::vector<qfile::DayNumber> Days;
};

TEST(ChartMarks, SplitCandidatesAreThoseTheSplitSearchLists) {
    // 1200 bars (three of the search's chunks): halved at 300, doubled back at 799 (the border of two
    // chunks), thirded at 1000.
    std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(1200);
    for (int i = 0; i < 1200; ++i) {
        fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
        // The level changes at three bars only: 100 to 50 at bar 300, 50 to 100 at bar 799, and
        // 100 to 33.33 at bar 1000. All other neighbouring closes are equal.
        const float level = i < 300 ? 100.0F : i < 799 ? 50.0F : i < 1000 ? 100.0F : 100.0F / 3.0F;
        bar.Close = level;
        bar.Open = level;
        bar.High = level * 1.01F;
        bar.Low = level * 0.99F;
    }
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Add(fixtures::MakeSecurity(1, "JUMPY", "JUMPY INC", bars));
    fixtures::WritePortfolio(dir.Path(), portfolio);

    RecordingObserver search;
    editing::SearchSplits(dir.Text(), {{"JUMPY", std::string("JUMPY"), std::nullopt}}, search);
    // The count is pinned here so that two empty lists cannot pass as agreement further down.
    ASSERT_EQ(search.Lines.size(), 3u);

    browser::ChartSeries series;
    ASSERT_EQ(browser::ReadChartSeries(dir.Text(), "JUMPY", series), qfile::QfStatus::Success);
    const std::vector<browser::ChartMark> marks = browser::SplitCandidateMarks(series, "JUMPY");
    ASSERT_EQ(marks.size(), search.Lines.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].Text, search.Lines[i]);
        EXPECT_EQ(marks[i].Day, search.Days[i]);
        EXPECT_FALSE(marks[i].Time) << "a daily series' marks have no time";
    }
    // Agreement with the search would also hold if both were off by the same number of bars, so
    // one mark is tied to the bar where the price is known to halve.
    EXPECT_EQ(marks[0].Day, series.Bars[300].Day);
}

}  // namespace
