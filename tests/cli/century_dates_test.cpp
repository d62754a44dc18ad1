// Bars dated from 1900 to 2099 through every verb of barvane-cli, the changed files checked byte for
// byte against files the fixture writer makes of the expected bars.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::FileDate;
using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// The edges of the file's date range and of the two-digit-year window, oldest first.
const std::vector<std::int32_t>& EdgeDates() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order matters: EdgeIsoDates and EdgeBars use the same indexes, and the tests name
    // bars by position.
    static const std::vector<std::int32_t> dates = {
        FileDate(1900, 1, 2),   FileDate(1950, 3, 1),   FileDate(1960, 12, 30),
        FileDate(1961, 1, 2),   FileDate(1999, 12, 31), FileDate(2000, 1, 3),
        FileDate(2060, 12, 31), FileDate(2061, 1, 3),   FileDate(2099, 12, 30),
    };
    return dates;
}

// Entry i is the text of EdgeDates()[i], so a date added to one list has to be added at the same
// place in the other.
const char* const EdgeIsoDates[] = {"1900-01-02", "1950-03-01", "1960-12-30", "1961-01-02", "1999-12-31",
                                    "2000-01-03", "2060-12-31", "2061-01-03", "2099-12-30"};

// Closes 40 on 1900-01-02, then 20, 21, ... 27: one 2-for-1 drop, on 1 March 1950.
std::vector<fixtures::Bar> EdgeBars() {
    std::vector<fixtures::Bar> bars;
    for (std::size_t i = 0; i < EdgeDates().size(); ++i) {
        // Only the step from 40 to 20 halves the price; later closes rise by 1. Volume and open
        // interest differ from bar to bar, so a bar changed or removed in the wrong place shows in
        // the byte comparison.
        const float close = i == 0 ? 40.0F : 19.0F + static_cast<float>(i);
        bars.push_back(fixtures::MakeBar(EdgeDates()[i], close - 0.5F, close + 1, close - 1, close,
                                         1000.0F + static_cast<float>(i), 300.0F + static_cast<float>(i)));
    }
    return bars;
}

fixtures::Portfolio PortfolioOf(std::vector<fixtures::Bar> bars) {
    fixtures::Security security = fixtures::MakeSecurity(1, "CENT", "CENTURY CO", std::move(bars));
    fixtures::Portfolio portfolio;
    portfolio.Add(security);
    return portfolio;
}

// Each test gets a fixture object of its own, and so a new directory with the unchanged nine bars.
// Tests that run several changes in a loop write the portfolio again themselves.
class CenturyDates : public ::testing::Test {
  protected:
    void SetUp() override { fixtures::WritePortfolio(m_dir.Path(), PortfolioOf(EdgeBars())); }

    std::string Dir() const { return m_dir.Path().string(); }
    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        return fixtures::ReadFileBytes(m_dir / name);
    }

    // F1.DAT and MASTER are exactly what the writer makes of the expected bars; F1.BAK holds the
    // data file as it was.
    void ExpectFiles(const std::vector<fixtures::Bar>& expected,
                     const std::vector<std::uint8_t>& before) const {
        // The expected files are written to a second directory by the same writer, so headers and
        // record counts are compared along with the bars. The caller has to read the old data file
        // before running the tool, because afterwards only F1.BAK holds it.
        fixtures::TempDir want;
        fixtures::WritePortfolio(want.Path(), PortfolioOf(expected));
        EXPECT_EQ(Bytes("F1.DAT"), fixtures::ReadFileBytes(want / "F1.DAT"));
        EXPECT_EQ(Bytes("MASTER"), fixtures::ReadFileBytes(want / "MASTER"));
        EXPECT_EQ(Bytes("F1.BAK"), before);
    }

    fixtures::TempDir m_dir;
};

TEST_F(CenturyDates, BarsAndSymbolsShowEveryDateAsStored) {
    const Result bars = RunTool({"bars", Dir(), "CENT"});
    ASSERT_EQ(bars.Status, 0) << bars.Err;
    const std::vector<std::string> lines = Lines(bars.Out);
    // One heading line and nine bars, which is why bar i is found at line i + 1 below.
    ASSERT_EQ(lines.size(), 10U);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(lines[i + 1].substr(0, 11), std::string(EdgeIsoDates[i]) + ",") << lines[i + 1];
    }
    // Daily bars have no time, so the second field is empty and two commas meet.
    EXPECT_EQ(lines[1], "1900-01-02,,39.5,41,39,40,1000,300");

    const Result symbols = RunTool({"symbols", Dir()});
    ASSERT_EQ(symbols.Status, 0) << symbols.Err;
    EXPECT_EQ(symbols.Out, "1\tCENT\tCENTURY CO\tD\t1900-01-02\t2099-12-30\t7\n");
}

TEST_F(CenturyDates, SplitsNamesACandidateOf1950WithItsFullYear) {
    const Result r = RunTool({"splits", Dir()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Only the fall from 40 to 20 is reported. This verb writes month/day/year, unlike the ISO
    // dates of the others.
    EXPECT_EQ(r.Out, "CENT possible 2 for 1 split on 03/01/1950\nDone search\n");
}

TEST_F(CenturyDates, ASplitScalesExactlyTheBarsBeforeItsDay) {
    // Each split day of the list: the bars before it are scaled, across 1961 and 2000 alike.
    for (std::size_t splitAt = 1; splitAt < EdgeDates().size(); ++splitAt) {
        SCOPED_TRACE(EdgeIsoDates[splitAt]);
        // The round before has scaled the data, so each one starts again from the original bars.
        fixtures::WritePortfolio(m_dir.Path(), PortfolioOf(EdgeBars()));
        const std::vector<std::uint8_t> before = Bytes("F1.DAT");
        const Result r = RunTool({"split", Dir(), "CENT", EdgeIsoDates[splitAt], "2", "1"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(Lines(r.Out)[0], std::string("Split 2 for 1 on ") + EdgeIsoDates[splitAt] + ": " +
                                       std::to_string(splitAt) + (splitAt == 1 ? " bar" : " bars") +
                                       " before it scaled");
        std::vector<fixtures::Bar> expected = EdgeBars();
        // The bar on the split day itself is not scaled. With splitAt 1 only the 1900 bar changes:
        // its close goes from 40 to 20 and its volume from 1000 to 2000.
        for (std::size_t i = 0; i < splitAt; ++i) {
            fixtures::Bar& bar = expected[i];
            // Halving and doubling are exact in binary floating point, so rounding cannot upset
            // the byte comparison.
            for (float* price : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) {
                *price *= 0.5F;
            }
            bar.Volume *= 2;
            bar.OpenInterest *= 2;
        }
        ExpectFiles(expected, before);
    }
}

TEST_F(CenturyDates, DeletingTheFirstOrLastBarMovesTheMasterDate) {
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    const Result first = RunTool({"delete", Dir(), "CENT", "1900-01-02"});
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_EQ(Lines(first.Out)[0], "Deleted 1 bar dated 1900-01-02");
    EXPECT_EQ(Lines(first.Out)[1], "First date in MASTER is now 1950-03-01");
    std::vector<fixtures::Bar> expected = EdgeBars();
    expected.erase(expected.begin());
    ExpectFiles(expected, before);

    // The second delete replaces F1.BAK, which then holds the eight bars left by the first delete,
    // not the original nine.
    const std::vector<std::uint8_t> middle = Bytes("F1.DAT");
    const Result last = RunTool({"delete", Dir(), "CENT", "2099-12-30"});
    ASSERT_EQ(last.Status, 0) << last.Err;
    EXPECT_EQ(Lines(last.Out)[1], "Last date in MASTER is now 2061-01-03");
    expected.pop_back();
    ExpectFiles(expected, middle);
}

TEST_F(CenturyDates, EditDeleteAndAdjustFindTheirDaysOnEitherSideOf1961And2000) {
    struct Case {
        std::vector<std::string> Arguments;
        // Makes in memory the change the command should make on disk, using positions in
        // EdgeDates.
        std::function<void(std::vector<fixtures::Bar>&)> Expect;
    };
    // The table is built inside the test because the arguments need this test's directory. The
    // deletes take bars from the middle, so the first and last dates in MASTER stay. The edit that
    // sets an open of 1 goes below that bar's low of 25, and the value is still stored as given.
    const std::vector<Case> cases = {
        {{"edit", Dir(), "CENT", "1950-03-01", "--close", "20.5"}, [](auto& bars) { bars[1].Close = 20.5F; }},
        {{"edit", Dir(), "CENT", "1960-12-30", "--volume", "7"}, [](auto& bars) { bars[2].Volume = 7; }},
        {{"edit", Dir(), "CENT", "2061-01-03", "--open", "1"}, [](auto& bars) { bars[7].Open = 1; }},
        {{"delete", Dir(), "CENT", "1960-12-30"}, [](auto& bars) { bars.erase(bars.begin() + 2); }},
        {{"delete", Dir(), "CENT", "2060-12-31"}, [](auto& bars) { bars.erase(bars.begin() + 6); }},
        {{"adjust", Dir(), "CENT", "1950-03-01", "2000-01-03", "--price", "2"},
         [](auto& bars) {
             // Both end dates belong to the range: 1950-03-01 is bar 1 and 2000-01-03 is bar 5.
             // Only the four prices double; volume and open interest stay.
             for (std::size_t i = 1; i <= 5; ++i) {
                 for (float* price : {&bars[i].Open, &bars[i].High, &bars[i].Low, &bars[i].Close}) {
                     *price *= 2;
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[3]);
        fixtures::WritePortfolio(m_dir.Path(), PortfolioOf(EdgeBars()));
        const std::vector<std::uint8_t> before = Bytes("F1.DAT");
        const Result r = RunTool(c.Arguments);
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::vector<fixtures::Bar> expected = EdgeBars();
        c.Expect(expected);
        ExpectFiles(expected, before);
    }
}

TEST_F(CenturyDates, DatesOutsideTheFileRangeAreRefused) {
    // The first two lie one day outside the years 1900 to 2099. The third is inside them but does
    // not exist, since 1900 was not a leap year.
    for (const char* date : {"1899-12-31", "2100-01-01", "1900-02-29"}) {
        const Result r = RunTool({"delete", Dir(), "CENT", date});
        EXPECT_EQ(r.Status, 2) << date;
        EXPECT_NE(r.Err.find("is not a date YYYY-MM-DD"), std::string::npos) << r.Err;
    }
    // A delete that goes through leaves F1.BAK behind, so its absence shows that none of the three
    // got as far as changing the data.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "F1.BAK"));
}

}  // namespace
