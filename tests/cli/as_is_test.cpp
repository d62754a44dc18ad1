// Bars out of order, as real intraday files hold them: refused by import and append as they stand,
// written exactly in their order with --as-is, then found by check and mended by its fix; and whatever
// export writes, imported back as it is, gives the same data bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Bar;
using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

fixtures::Security Intraday(std::uint16_t number, std::string symbol, std::vector<Bar> bars) {
    fixtures::Security security = fixtures::MakeSecurity(number, symbol, symbol + " INC", std::move(bars));
    security.DataFormat = 'I';
    security.Fields = fixtures::StandardFields(7, true);
    security.WriteDop = false;
    return security;
}

// Two timestamps two seconds apart at odd seconds, alternating count times each (one bar repeating the
// other byte for byte each time), then the day's later bars, and one bar that goes back a day.
std::vector<Bar> AlternatingBars(int count, bool sameValues) {
    std::vector<Bar> bars;
    for (int i = 0; i < count; ++i) {
        const float step = sameValues ? 0.0F : 0.25F * static_cast<float>(i);
        bars.push_back(fixtures::MakeBar(1030103, 10 + step, 11 + step, 9, 10.5F, 100, 7, 100001));
        bars.push_back(fixtures::MakeBar(1030103, 20 + step, 21 + step, 19, 20.5F, 200, 7, 95959));
    }
    bars.push_back(fixtures::MakeBar(1030103, 30, 31, 29, 30.5F, 300, 7, 170517));
    bars.push_back(fixtures::MakeBar(1030102, 40, 41, 39, 40.5F, 400, 7, 170519));
    return bars;
}

class AsIsTest : public ::testing::Test {
  protected:
    std::string At(const std::string& name) const { return (m_dir / name).string(); }
    // The bars of a security as bars writes them, in a file.
    std::string BarsCsv(const std::string& directory, const std::string& key, const std::string& name) {
        const Result bars = RunTool({"bars", directory, key});
        EXPECT_EQ(bars.Status, 0) << bars.Err;
        fixtures::WriteFileBytes(m_dir / name, std::vector<std::uint8_t>(bars.Out.begin(), bars.Out.end()));
        return At(name);
    }

    fixtures::TempDir m_dir;
};

TEST_F(AsIsTest, ImportRefusesRepeatsWithoutAndWritesTheRowsAsTheyStandWith) {
    fixtures::Portfolio original;
    original.Add(Intraday(1, "TICK", AlternatingBars(45, true)));
    fixtures::WritePortfolio(m_dir / "original", original);
    const std::string csv = BarsCsv(At("original"), "TICK", "tick.csv");
    ASSERT_EQ(RunTool({"new", At("copy")}).Status, 0);

    const Result refused = RunTool({"import", At("copy"), csv, "--symbol", "TICK", "--name", "TICK INC"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Out, "");
    const std::vector<std::string> errors = Lines(refused.Err);
    ASSERT_GE(errors.size(), 3U);
    EXPECT_EQ(errors[0], "barvane-cli: import: " + csv +
                             ", line 4, column 2 (Time): the date and time 2003-01-03 10:00:01 is there "
                             "already, on line 2");
    EXPECT_EQ(
        errors[errors.size() - 2],
        "barvane-cli: import: 88 rows repeat a date and time (first on line 4), 46 rows go back in time "
        "(first on line 3); --as-is writes the rows as they are, in their order");
    EXPECT_EQ(errors.back(), "barvane-cli: import: nothing written");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "copy" / "F1.DAT"));

    const Result imported =
        RunTool({"import", At("copy"), csv, "--symbol", "TICK", "--name", "TICK INC", "--as-is"});
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(
        Lines(imported.Out).back(),
        "Written as they are: 88 rows repeat a date and time (first on line 4), 46 rows go back in time "
        "(first on line 3); check reports them and check --fix puts the bars in order");
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "copy" / "F1.DAT"),
              fixtures::ReadFileBytes(m_dir / "original" / "F1.DAT"));
    // The indexes hold the first and last bar as they stand.
    EXPECT_EQ(RunTool({"check", At("copy"), "--only", "index-dates"}).Out, "");

    // The check finds the disorder, and its fix mends it: the bars in order, each repeat gone.
    const Result check = RunTool({"check", At("copy"), "--only", "out-of-order,duplicate"});
    EXPECT_EQ(check.Status, 1);
    const std::vector<std::string> findings = Lines(check.Out);
    ASSERT_EQ(findings.size(), 46U) << check.Out;
    EXPECT_EQ(findings[0],
              "TICK 2003-01-03 09:59:59: out-of-order: dated before the bar before it (2003-01-03 10:00:01)")
        << check.Out;
    const Result fixed = RunTool({"check", At("copy"), "--fix", "out-of-order,duplicate,index-dates"});
    EXPECT_EQ(fixed.Status, 0) << fixed.Out << fixed.Err;
    EXPECT_EQ(RunTool({"check", At("copy")}).Out, "");
    const std::vector<std::string> bars = Lines(RunTool({"bars", At("copy"), "TICK"}).Out);
    ASSERT_EQ(bars.size(), 5U);
    EXPECT_EQ(bars[1].substr(0, 20), "2003-01-02,17:05:19,");
    EXPECT_EQ(bars[2].substr(0, 20), "2003-01-03,09:59:59,");
    EXPECT_EQ(bars[3].substr(0, 20), "2003-01-03,10:00:01,");
    EXPECT_EQ(bars[4].substr(0, 20), "2003-01-03,17:05:17,");
}

TEST_F(AsIsTest, AppendWritesTheRowsAfterTheLastBarInTheirOrder) {
    fixtures::Portfolio portfolio;
    portfolio.Add(Intraday(1, "TICK",
                           {fixtures::MakeBar(1030106, 1, 2, 0.5F, 1.5F, 10, 7, 90001),
                            fixtures::MakeBar(1030106, 1, 2, 0.5F, 1.5F, 10, 7, 90003)}));
    fixtures::WritePortfolio(m_dir / "p", portfolio);
    const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(m_dir / "p" / "F1.DAT");
    fixtures::Portfolio rows;
    rows.Add(Intraday(1, "ROWS", AlternatingBars(2, false)));
    fixtures::WritePortfolio(m_dir / "rows", rows);
    const std::string csv = BarsCsv(At("rows"), "ROWS", "rows.csv");

    const Result refused = RunTool({"append", At("p"), "TICK", csv});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(
        refused.Err.find("2 rows repeat a date and time (first on line 4), 3 rows go back in time (first "
                         "on line 3); --as-is writes the rows as they are"),
        std::string::npos)
        << refused.Err;
    EXPECT_EQ(RunTool({"append", At("p"), "TICK", csv, "--as-is", "--replace"}).Status, 2);

    const Result appended = RunTool({"append", At("p"), "TICK", csv, "--as-is"});
    ASSERT_EQ(appended.Status, 0) << appended.Err;
    EXPECT_EQ(Lines(appended.Out)[0],
              "Appended 6 bars in " + At("p") + "/F1.DAT: 8 bars from 2003-01-06 to 2003-01-02");
    // The data file: its header counts 8 bars, its two bars stay, the six rows follow as rows has them.
    const std::vector<std::uint8_t> after = fixtures::ReadFileBytes(m_dir / "p" / "F1.DAT");
    const std::vector<std::uint8_t> written = fixtures::ReadFileBytes(m_dir / "rows" / "F1.DAT");
    std::vector<std::uint8_t> expected = before;
    expected.insert(expected.end(), written.begin() + 32, written.end());
    expected[2] = 9;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(RunTool({"check", At("p"), "--only", "index-dates"}).Out, "");
}

// A portfolio as real intraday data has it, odd seconds and disorder, exported a file per security
// and each file imported as it is into a new portfolio: the same data bytes.
TEST_F(AsIsTest, ExportThenImportAsItIsGivesBackTheSameDataBytes) {
    fixtures::Portfolio portfolio;
    portfolio.Add(Intraday(1, "ODD", fixtures::MakeIntradayBars(700, 2003, 1, 2, 61)));
    portfolio.Add(Intraday(2, "ALT", AlternatingBars(45, false)));
    std::vector<Bar> daily = fixtures::MakeDailyBars(40, 2001, 5, 1);
    daily.insert(daily.begin() + 20, daily[25]);  // a date again, and a step back
    daily.push_back(daily[3]);
    portfolio.Add(fixtures::MakeSecurity(3, "DAY", "DAILY", daily));
    fixtures::Security noOi = Intraday(4, "NOOI", AlternatingBars(3, false));
    noOi.Fields = fixtures::StandardFields(6, true);
    portfolio.Add(noOi);
    fixtures::WritePortfolio(m_dir / "real", portfolio);

    const Result exported = RunTool({"export", At("real"), "--out", At("csv")});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    const struct {
        const char* File;
        const char* Symbol;
        int Number;
    } files[] = {{"F1-ODD.csv", "ODD", 1},
                 {"F2-ALT.csv", "ALT", 2},
                 {"F3-DAY.csv", "DAY", 3},
                 {"F4-NOOI.csv", "NOOI", 4}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.File);
        const std::string copy = At(std::string("copy-") + file.Symbol);
        ASSERT_EQ(RunTool({"new", copy}).Status, 0);
        const Result imported = RunTool({"import", copy, (m_dir / "csv" / file.File).string(), "--symbol",
                                         file.Symbol, "--name", file.Symbol, "--as-is"});
        ASSERT_EQ(imported.Status, 0) << imported.Err;
        EXPECT_EQ(
            fixtures::ReadFileBytes(std::filesystem::path(copy) / "F1.DAT"),
            fixtures::ReadFileBytes(
                m_dir / "real" / fixtures::SecurityFileName(file.Number, "DAT", fixtures::NameCase::Upper)));
        EXPECT_EQ(RunTool({"bars", copy, file.Symbol}).Out, RunTool({"bars", At("real"), file.Symbol}).Out);
    }
}

}  // namespace
