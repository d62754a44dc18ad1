// barvane-cli on portfolios with EMASTER and XMASTER: the combined list, keys by file number, and the
// bars of F<n>.MWD securities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// YYYY-MM-DD of an on-file date number.
std::string Iso(std::int32_t fileDate) {
    char text[16];
    // The date number counts years from 1900 in front of two digits each for month and day:
    // 1050121 gives 1900 + 105 = 2005, then 10501 % 100 = 1 and 1050121 % 100 = 21, so
    // "2005-01-21". The ten characters and their NUL fit the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + fileDate / 10000, (fileDate / 100) % 100,
                  fileDate % 100);
    return text;
}

// Gives each test a portfolio of 300 securities in a directory of its own: file numbers 1 to 255,
// then 45 more, 256 to 300, that XMASTER lists. GoogleTest makes a new fixture object for each
// test, so nothing one test does to the files reaches another.
class ModernPortfolio : public ::testing::Test {
  protected:
    void SetUp() override { fixtures::WritePortfolio(m_dir.Path(), fixtures::ModernPortfolio(255, 45, 12)); }

    std::string Dir() const { return m_dir.Path().string(); }

    fixtures::TempDir m_dir;
};

TEST_F(ModernPortfolio, SymbolsListsAllThreeHundred) {
    const Result r = RunTool({"symbols", Dir()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 300U);
    // The expected dates come from making the same bars again. Month and day follow from the file
    // number n as 1 + n % 12 and 1 + n % 28: 3 gives April 4, and 300 gives January 21 for the
    // last line below. A change to how the portfolio helper dates its bars must be repeated here.
    const std::vector<fixtures::Bar> third = fixtures::MakeDailyBars(12, 2001, 4, 4);
    EXPECT_EQ(lines[2], "3\tS3\tSECURITY 3 WITH A LONG NAME OF ITS OWN\tD\t" + Iso(third.front().Date) +
                            "\t" + Iso(third.back().Date) + "\t7");
    // Searching backwards from position 0 can match only at the start of the line, so this tests a
    // prefix.
    EXPECT_EQ(lines[3].rfind("4\tS4\tSECURITY 4\tD\t", 0), 0U) << lines[3];
    const std::vector<fixtures::Bar> last = fixtures::MakeDailyBars(12, 2005, 1, 21);
    EXPECT_EQ(lines[299], "300\tX300\tEXTENDED SECURITY 300\tD\t" + Iso(last.front().Date) + "\t" +
                              Iso(last.back().Date) + "\t7");
    for (int n = 1; n <= 300; ++n) {
        EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)].substr(0, std::to_string(n).size() + 1),
                  std::to_string(n) + "\t");
    }
}

TEST_F(ModernPortfolio, BarsOfAnMwdSecurityByFileNumberAndBySymbol) {
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(12, 2005, 1, 21);
    const Result byNumber = RunTool({"bars", Dir(), "@300"});
    EXPECT_EQ(byNumber.Status, 0) << byNumber.Err;
    const std::vector<std::string> lines = Lines(byNumber.Out);
    // A header line and the 12 bars, so bar i is on line i + 1.
    ASSERT_EQ(lines.size(), 13U);
    EXPECT_EQ(lines[1].substr(0, 11), Iso(bars[0].Date) + ",");
    EXPECT_EQ(lines[12].substr(0, 11), Iso(bars[11].Date) + ",");
    // The symbol is stored as X300; the lower-case key must find it all the same. Comparing whole
    // outputs shows that number, symbol and name lead to the same bars.
    const Result bySymbol = RunTool({"bars", Dir(), "x300"});
    EXPECT_EQ(bySymbol.Status, 0) << bySymbol.Err;
    EXPECT_EQ(bySymbol.Out, byNumber.Out);
    const Result byName = RunTool({"bars", Dir(), "EXTENDED SECURITY 300"});
    EXPECT_EQ(byName.Out, byNumber.Out);

    // @N reaches MASTER's securities as well.
    const Result master = RunTool({"bars", Dir(), "@3"});
    EXPECT_EQ(master.Status, 0) << master.Err;
    EXPECT_EQ(master.Out, RunTool({"bars", Dir(), "S3"}).Out);

    // One past the highest file number in the portfolio.
    const Result none = RunTool({"bars", Dir(), "@301"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err, "barvane-cli: bars: no security '@301' in " + Dir() + "/: File Not Found\n");
}

TEST(ModernSymbols, DamagedIndexesAreReportedAndReadAsFarAsSound) {
    struct Case {
        const char* Name;
        // A plain function pointer, which the table's lambdas convert to because they capture
        // nothing. It changes the description of the portfolio, so it must run before the files
        // are written.
        void (*Damage)(fixtures::Portfolio& portfolio);
        int Status;
        std::size_t Lines;
        const char* Warning;  // after "barvane-cli: symbols: DIR/"
    };
    // Each case starts from 5 securities in MASTER and 3 in XMASTER. A cut at 150 * 3 + 20 bytes
    // leaves XMASTER's header, two whole records and 20 bytes of the third, hence 5 + 2 lines. A
    // cut at 192 * 3 leaves EMASTER's header and two records, yet all 5 + 3 are listed, since
    // MASTER still has every one of its own.
    const std::vector<Case> cases = {
        {"XMASTER stub", [](fixtures::Portfolio& p) { p.Xmaster.CutTo = 12; }, 0, 5,
         "XMASTER: shorter than its header; not used"},
        {"XMASTER cut short", [](fixtures::Portfolio& p) { p.Xmaster.CutTo = 150 * 3 + 20; }, 1, 5 + 2,
         "XMASTER: the header lists 3 records but the file holds 2; those are read"},
        {"EMASTER of another portfolio",
         [](fixtures::Portfolio& p) {
             // Only the symbol written to EMASTER changes; MASTER keeps its own, which makes the
             // two disagree on all five file numbers. The reference matters, as a copy would leave
             // the portfolio undamaged.
             for (fixtures::MasterItem& item : p.Entries) {
                 std::get<fixtures::Security>(item).EmasterSymbol = "OTHER";
             }
         },
         0, 5 + 3,
         "EMASTER: 5 records name another symbol than MASTER does for the same file number (1, 2, 3, 4, 5); "
         "it "
         "may belong to another portfolio, and their long names are not used"},
        {"EMASTER cut short", [](fixtures::Portfolio& p) { p.Emaster.CutTo = 192 * 3; }, 0, 5 + 3,
         "EMASTER: the header lists 5 records but the file holds 2; those are read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::Portfolio portfolio = fixtures::ModernPortfolio(5, 3, 2);
        c.Damage(portfolio);
        fixtures::WritePortfolio(dir.Path(), portfolio);
        const Result r = RunTool({"symbols", dir.Path().string()});
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(Lines(r.Out).size(), c.Lines);
        // The whole error output is compared, so a second warning would fail the case as surely as
        // a missing one.
        EXPECT_EQ(r.Err, "barvane-cli: symbols: " + dir.Text() + c.Warning + "\n");
    }
}

// What the vendors' programs write is no damage: bytes after the NUL that ends a symbol or name in
// all three indexes, and a security only EMASTER lists (with its data file), pass every verb without a
// warning; the check finds nothing wrong with them.
TEST(ModernSymbols, WhatVendorsWriteIsReadWithoutAWarning) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(5, 3, 4);
    // Number 16 lies between MASTER's 1 to 5 and XMASTER's 256 to 258, so the security is expected
    // as the sixth line of the list.
    portfolio.EmasterOnly.push_back(
        fixtures::MakeSecurity(16, "SIXTEEN", "SIXTEEN INC", fixtures::MakeDailyBars(4, 2004, 3, 1)));
    fixtures::AddStrayTextBytes(portfolio);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::string path = dir.Path().string();
    const Result symbols = RunTool({"symbols", path});
    EXPECT_EQ(symbols.Status, 0);
    EXPECT_EQ(symbols.Err, "");
    const std::vector<std::string> lines = Lines(symbols.Out);
    // 5 from MASTER, 1 from EMASTER alone and 3 from XMASTER.
    ASSERT_EQ(lines.size(), 9U);
    EXPECT_EQ(lines[0].substr(0, 5), "1\tS1\t");
    EXPECT_EQ(lines[5].rfind("16\tSIXTEEN\tSIXTEEN INC\tD\t", 0), 0U) << lines[5];
    EXPECT_EQ(lines[6].substr(0, 9), "256\tX256\t");
    for (const std::vector<std::string>& verb :
         std::vector<std::vector<std::string>>{{"bars", path, "S2"},
                                               {"bars", path, "SIXTEEN"},
                                               {"bars", path, "X257"},
                                               {"export", path},
                                               {"report", path, "S3"},
                                               {"check", path}}) {
        SCOPED_TRACE(verb[0]);
        const Result r = RunTool(verb);
        EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
        EXPECT_EQ(r.Err, "");
    }
    // Findings of the check may be on its standard output with a status of 0, so the text is
    // searched for the index names too.
    const Result check = RunTool({"check", path});
    EXPECT_EQ(check.Out.find("EMASTER"), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find("XMASTER"), std::string::npos) << check.Out;

    // The security only EMASTER lists is changed as any other: its first bar deleted, EMASTER's first
    // date follows, and MASTER, which does not list it, stays as it was.
    const std::vector<std::uint8_t> master = fixtures::ReadFileBytes(dir / "MASTER");
    const Result deleted = RunTool({"delete", path, "SIXTEEN", "2004-03-01"});
    EXPECT_EQ(deleted.Status, 0) << deleted.Err;
    EXPECT_EQ(Lines(deleted.Out).at(1), "First date in EMASTER is now 2004-03-02") << deleted.Out;
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "MASTER"), master);
    const Result after = RunTool({"check", path});
    EXPECT_EQ(after.Status, 0) << after.Out << after.Err;
    EXPECT_EQ(RunTool({"bars", path, "@16"}).Out.find("2004-03-01"), std::string::npos);
}

TEST(ModernSymbols, PortfoliosWithoutMaster) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 4);
    // The three securities below 256 can now come only from EMASTER, and the two from 256 on from
    // XMASTER. The steps that follow take away one index after the other in the same directory, so
    // their order matters.
    portfolio.WriteMaster = false;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const Result r = RunTool({"symbols", dir.Path().string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[2].rfind("3\tS3\tSECURITY 3 WITH A LONG NAME OF ITS OWN\tD\t", 0), 0U) << lines[2];
    EXPECT_EQ(lines[4].rfind("257\tX257\tEXTENDED SECURITY 257\tD\t", 0), 0U) << lines[4];
    EXPECT_EQ(Lines(RunTool({"bars", dir.Path().string(), "S2"}).Out).size(), 5U);
    EXPECT_EQ(Lines(RunTool({"bars", dir.Path().string(), "@257"}).Out).size(), 5U);

    std::filesystem::remove(dir / "EMASTER");
    const Result alone = RunTool({"symbols", dir.Path().string()});
    EXPECT_EQ(alone.Status, 0) << alone.Err;
    // Only 256 and 257 are left, the two that XMASTER lists.
    EXPECT_EQ(Lines(alone.Out).size(), 2U);

    std::filesystem::remove(dir / "XMASTER");
    const Result none = RunTool({"symbols", dir.Path().string()});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err, "barvane-cli: symbols: no MASTER, EMASTER or XMASTER file in " + dir.Text() +
                            ": File Not Found\n");
}

// Every changing verb reaches an .MWD security by @N, and a delete of its first bar moves XMASTER's
// first date while MASTER and EMASTER stay as they are.
TEST(ModernVerbs, EveryChangingVerbReachesAnMwdSecurityByItsFileNumber) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(3, 3, 6));
    const std::string d = dir.Path().string();
    // The same bars as security 258 was written with: 258 % 12 and 258 % 28 are both 6, so they
    // start on July 7, 2005. The dates given to the verbs below depend on this match.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(6, 2005, 1 + 258 % 12, 1 + 258 % 28);
    const std::vector<std::uint8_t> master = fixtures::ReadFileBytes(dir / "MASTER");
    const std::vector<std::uint8_t> emaster = fixtures::ReadFileBytes(dir / "EMASTER");

    const Result edit = RunTool({"edit", d, "@258", Iso(bars[2].Date), "--close", "77.5"});
    EXPECT_EQ(edit.Status, 0) << edit.Err;
    EXPECT_EQ(Lines(edit.Out).back(), "Backup of the data as it was: " + dir.Text() + "F258.BAK");
    EXPECT_EQ(Lines(RunTool({"bars", d, "@258"}).Out).at(3).substr(0, 11), Iso(bars[2].Date) + ",");
    EXPECT_NE(RunTool({"bars", d, "@258"}).Out.find(",77.5,"), std::string::npos);

    // A split changes the bars before its day and no other; an adjustment the bars of its days.
    const std::vector<std::string> edited = Lines(RunTool({"bars", d, "@258"}).Out);
    const Result split = RunTool({"split", d, "@258", Iso(bars[3].Date), "2", "1"});
    EXPECT_EQ(split.Status, 0) << split.Err;
    EXPECT_EQ(Lines(split.Out).at(0), "Split 2 for 1 on " + Iso(bars[3].Date) + ": 3 bars before it scaled");
    const std::vector<std::string> wasSplit = Lines(RunTool({"bars", d, "@258"}).Out);
    ASSERT_EQ(wasSplit.size(), edited.size());
    for (std::size_t line = 1; line < edited.size(); ++line) {
        EXPECT_EQ(wasSplit[line] == edited[line], line > 3) << wasSplit[line];
    }
    const Result adjust =
        RunTool({"adjust", d, "X258", Iso(bars[0].Date), Iso(bars[1].Date), "--price", "2"});
    EXPECT_EQ(adjust.Status, 0) << adjust.Err;
    const std::vector<std::string> adjusted = Lines(RunTool({"bars", d, "@258"}).Out);
    ASSERT_EQ(adjusted.size(), edited.size());
    for (std::size_t line = 1; line < edited.size(); ++line) {
        EXPECT_EQ(adjusted[line] == wasSplit[line], line > 2) << adjusted[line];
    }

    const Result del = RunTool({"delete", d, "@258", Iso(bars[0].Date)});
    EXPECT_EQ(del.Status, 0) << del.Err;
    EXPECT_EQ(Lines(del.Out),
              (std::vector<std::string>{"Deleted 1 bar dated " + Iso(bars[0].Date),
                                        "First date in XMASTER is now " + Iso(bars[1].Date),
                                        "Backup of the data as it was: " + dir.Text() + "F258.BAK"}));
    const fixtures::DecodedXmaster xmaster =
        fixtures::DecodeXmaster(fixtures::ReadFileBytes(dir / "XMASTER"));
    // File numbers 256, 257 and 258 are XMASTER's records 1 to 3, so 258 is at index 2. The
    // expected date goes through FullDate because XMASTER's form of a date is not the number the
    // bars carry.
    EXPECT_EQ(xmaster.Records.at(2).FirstDate, fixtures::FullDate(bars[1].Date));
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "MASTER"), master);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "EMASTER"), emaster);

    // Takes back the delete: the first bar returns, making a header and 6 bars again, and
    // XMASTER's first date must return with it.
    const Result undo = RunTool({"undo", d, "@258"});
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(Lines(undo.Out).back(), "First date in XMASTER is now " + Iso(bars[0].Date));
    EXPECT_EQ(Lines(RunTool({"bars", d, "@258"}).Out).size(), 7U);

    const Result report = RunTool({"report", d, "@258"});
    EXPECT_EQ(report.Status, 0) << report.Err;
    EXPECT_NE(report.Out.find("Listed in                 XMASTER record 3\n"), std::string::npos)
        << report.Out;

    // A MASTER security's first-bar delete moves MASTER's and EMASTER's dates.
    const std::vector<fixtures::Bar> first = fixtures::MakeDailyBars(6, 2001, 2, 2);
    const Result both = RunTool({"delete", d, "@1", Iso(first[0].Date)});
    EXPECT_EQ(both.Status, 0) << both.Err;
    EXPECT_EQ(Lines(both.Out).at(1), "First date in MASTER and EMASTER is now " + Iso(first[1].Date));
    // EMASTER's date is compared as a float of the date number. Numbers of this size, around
    // 1010202, are below 2^24 and so exact in a float, which makes plain equality sound.
    EXPECT_EQ(fixtures::DecodeEmaster(fixtures::ReadFileBytes(dir / "EMASTER")).Records.at(0).FirstDate,
              static_cast<float>(first[1].Date));
}

}  // namespace
