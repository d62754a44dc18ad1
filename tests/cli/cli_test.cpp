/*
 * Checks the command-line tool from outside, by its exit status, standard output and standard
 * error. RunTool takes the arguments as a list and hands back those three results, while
 * RunProgram starts the built program through the shell and collects the same three from files.
 * The fixture writes a small portfolio into a temporary directory before each of its tests, and
 * expected rows are spelled out from the values set there, so a changed bar or entry needs its
 * expected text changed too. The remaining tests build their own portfolio or need none.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Field;

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// Inside this namespace the plain name means the fixture, so the builder type has to be written
// fixtures::Portfolio. GoogleTest makes a new fixture object for each test, which gives each one
// its own m_dir and freshly written files.
class Portfolio : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Security daily;
        daily.FileNumber = 1;
        daily.IssueName = "ACME CORP";
        daily.Symbol = "ACME";
        daily.Fields = fixtures::StandardFields(6);
        // Dates are held as years since 1900, then month and day: 950315 is 1995-03-15 and 1000101
        // is 2000-01-01. Values such as 0.1F and 100.07F have no exact binary form, yet must print
        // as 0.1 and 100.07, and 1e6F must print as 1000000 without an exponent.
        daily.Bars = {fixtures::MakeBar(950315, 12.5F, 12.75F, 12.25F, 12.5F, 15300.0F, 0.0F),
                      fixtures::MakeBar(950316, 12.5F, 13.0F, 0.1F, 12.875F, 1e6F, 0.0F),
                      fixtures::MakeBar(1000101, 100.07F, 101.5F, 99.0F, 100.33F, 7.0F, 0.0F)};

        fixtures::Security intraday;
        intraday.FileNumber = 2;
        intraday.IssueName = "T-BOND";
        intraday.Symbol = "TU2";
        intraday.TextPad = '\0';
        intraday.DataFormat = 'I';
        intraday.Fields = fixtures::StandardFields(7, true);
        // No DOP goes with this security, and the bars test for TU2 still expects each value in
        // its proper column.
        intraday.WriteDop = false;
        intraday.Bars = {fixtures::MakeBar(1030102, 1, 2, 0.5F, 1.5F, 10, 300, 93000),
                         fixtures::MakeBar(1030102, 1.5F, 2, 1, 1.25F, 20, 301, 93130)};

        fixtures::Security brk;
        brk.FileNumber = 3;
        brk.IssueName = "BERKSHIRE A";
        brk.Symbol = "BRK A";
        // With four fields there is no open and no volume: the expected row for BRK A leaves those
        // columns empty instead of printing the zeros passed here.
        brk.Fields = fixtures::StandardFields(4);
        brk.Bars = {fixtures::MakeBar(990104, 0, 70000, 68000, 69000, 0, 0)};

        fixtures::Security noData;
        noData.FileNumber = 4;
        noData.IssueName = "GONE";
        noData.Symbol = "GONE";
        // The entry stands in the master without a data file behind it. It is therefore still
        // listed by symbols, with its zero dates as empty columns, while bars on it must fail with
        // File Open.
        noData.WriteDat = false;
        noData.FirstDate = 0;
        noData.LastDate = 0;

        auto inner = std::make_shared<fixtures::Portfolio>();
        fixtures::Security deep;
        deep.FileNumber = 9;
        deep.IssueName = "DEEP";
        deep.Symbol = "DEEP";
        deep.Fields = fixtures::StandardFields(5);
        deep.Bars = {fixtures::MakeBar(950101, 0, 2, 1, 1.5F, 5, 0)};
        inner->Add(deep);

        fixtures::Portfolio p;
        p.Case = fixtures::NameCase::Lower;
        p.Add(daily).Add(intraday).Add(brk).Add(noData).AddSubDirectory("FUTURES", inner).AddRaw({});
        // Four securities and the sub-directory make five. The raw record added last lies beyond
        // the count, so symbols must stop before it.
        p.EntryCount = 5;
        fixtures::WritePortfolio(m_dir.Path(), p);
    }

    std::string Dir() const { return m_dir.Path().string(); }

    fixtures::TempDir m_dir;
};

TEST_F(Portfolio, SymbolsListsEveryEntry) {
    const Result r = RunTool({"symbols", Dir()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::vector<std::string> expected = {
        "1\tACME\tACME CORP\tD\t1995-03-15\t2000-01-01\t6",
        "2\tTU2\tT-BOND\tI\t2003-01-02\t2003-01-02\t8",
        "3\tBRK A\tBERKSHIRE A\tD\t1999-01-04\t1999-01-04\t4",
        "4\tGONE\tGONE\tD\t\t\t7",
        "0\t\tFUTURES    <DIR>\t\t\t\t0",
    };
    EXPECT_EQ(Lines(r.Out), expected);
}

TEST_F(Portfolio, BarsPrintsExactlyTheBarsHeld) {
    const Result r = RunTool({"bars", Dir(), "acme"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The key was given in lower case and must still find ACME. This security has six fields,
    // without open interest, so its last column stays empty; a printed 0 would claim a value that
    // was never stored.
    EXPECT_EQ(r.Out,
              "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
              "1995-03-15,,12.5,12.75,12.25,12.5,15300,\n"
              "1995-03-16,,12.5,13,0.1,12.875,1000000,\n"
              "2000-01-01,,100.07,101.5,99,100.33,7,\n");
}

TEST_F(Portfolio, BarsWithTimesAndTheStandardLayout) {
    const Result r = RunTool({"bars", Dir(), "TU2"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
              "2003-01-02,09:30:00,1,2,0.5,1.5,10,300\n"
              "2003-01-02,09:31:30,1.5,2,1,1.25,20,301\n");
}

TEST_F(Portfolio, BarsByMultiWordSymbolAndInSubdirectories) {
    const Result brk = RunTool({"bars", Dir(), "BRK A"});
    EXPECT_EQ(brk.Status, 0) << brk.Err;
    EXPECT_EQ(Lines(brk.Out).at(1), "1999-01-04,,,70000,68000,69000,,");
    // DEEP is held only by the FUTURES sub-directory, so the search has to descend from the
    // directory named. The trailing slash must make no difference.
    const Result deep = RunTool({"bars", Dir() + "/", "deep"});
    EXPECT_EQ(deep.Status, 0) << deep.Err;
    EXPECT_EQ(Lines(deep.Out).at(1), "1995-01-01,,,2,1,1.5,5,");
}

TEST_F(Portfolio, MissingSecurityOrFileExitsOneWithAMessage) {
    const Result missing = RunTool({"bars", Dir(), "NOSUCH"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(missing.Err, "barvane-cli: bars: no security 'NOSUCH' in " + Dir() + "/: File Not Found\n");
    const Result unreadable = RunTool({"bars", Dir(), "GONE"});
    EXPECT_EQ(unreadable.Status, 1);
    EXPECT_EQ(unreadable.Err,
              "barvane-cli: bars: cannot read security 'GONE' in " + Dir() + "/: File Open\n");
    const Result noMaster = RunTool({"symbols", Dir() + "/nothing"});
    EXPECT_EQ(noMaster.Status, 1);
    EXPECT_EQ(Lines(noMaster.Err).size(), 1U);
    EXPECT_NE(noMaster.Err.find("File Not Found"), std::string::npos);
}

TEST(Symbols, MasterHoldingFewerEntriesThanItListsFails) {
    fixtures::TempDir dir;
    fixtures::Security s;
    s.IssueName = "ONLY";
    s.Symbol = "ONE";
    s.Bars = fixtures::MakeDailyBars(1);
    fixtures::Portfolio p;
    p.Add(s);
    // One security is added but three are announced. The entry that can be read is still printed
    // before the command fails, hence one line of output together with status 1.
    p.EntryCount = 3;
    fixtures::WritePortfolio(dir.Path(), p);
    const Result r = RunTool({"symbols", dir.Path().string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Lines(r.Out).size(), 1U);
    EXPECT_EQ(r.Err,
              "barvane-cli: symbols: " + dir.Text() + "MASTER lists 3 entries but holds 1: File Read\n");
}

TEST(Bars, LongSeriesReadsBackBitForBit) {
    fixtures::TempDir dir;
    fixtures::Security s;
    s.IssueName = "LONG";
    s.Symbol = "LONG";
    s.DataFormat = 'I';
    s.Fields = fixtures::StandardFields(7, true);
    s.Bars = fixtures::MakeIntradayBars(1234);
    fixtures::Portfolio p;
    p.Add(s);
    fixtures::WritePortfolio(dir.Path(), p);
    const Result r = RunTool({"bars", dir.Path().string(), "LONG"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    // One header line and 1234 bars. This must be an ASSERT, because the loop below indexes
    // lines[i + 1] without a check of its own.
    ASSERT_EQ(lines.size(), 1235U);
    for (std::size_t i = 0; i < s.Bars.size(); ++i) {
        const fixtures::Bar& bar = s.Bars[i];
        std::istringstream row(lines[i + 1]);
        std::vector<std::string> cells;
        // getline yields no last empty cell when a row ends in a comma, so eight cells also prove
        // that the open interest column is filled.
        for (std::string cell; std::getline(row, cell, ',');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 8U) << lines[i + 1];
        char date[16];
        // For a stored date of 1030102 the parts are 1900 + 103 = 2003, 10301 % 100 = 1 and 102 %
        // 100 = 2, printed as 2003-01-02.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + bar.Date / 10000, (bar.Date / 100) % 100,
                      bar.Date % 100);
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", bar.Time / 10000, (bar.Time / 100) % 100,
                      bar.Time % 100);
        ASSERT_EQ(cells[0], date);
        ASSERT_EQ(cells[1], time);
        const float values[] = {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume, bar.OpenInterest};
        for (int k = 0; k < 6; ++k) {
            // The comparison is exact on purpose: the printed decimal must read back as the same
            // float, so a fixed number of digits that loses the last bits would fail. Cells 0 and
            // 1 are date and time, hence k + 2.
            ASSERT_EQ(std::strtof(cells[static_cast<std::size_t>(k + 2)].c_str(), nullptr), values[k])
                << lines[i + 1];
        }
    }
}

TEST(Usage, WrongCommandLinesExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"symbols"},
        {"symbols", "a", "b"},
        {"bars", "dir"},
        {"bars", "a", "b", "c"},
        {"--help", "nosuch"},
    };
    for (const auto& arguments : cases) {
        const Result r = RunTool(arguments);
        EXPECT_EQ(r.Status, 2) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(r.Out, "");
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(r.Err.rfind("barvane-cli: ", 0), 0U) << r.Err;
    }
}

TEST(Usage, HelpExplainsEveryCommand) {
    for (const char* flag : {"--help", "-h", "help"}) {
        const Result r = RunTool({flag});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        for (const cli::Verb& verb : cli::VerbTable()) {
            EXPECT_NE(r.Out.find(std::string("barvane-cli ") + verb.Name + " " + verb.Usage()),
                      std::string::npos);
            EXPECT_NE(r.Out.find(verb.Summary), std::string::npos);
        }
        EXPECT_NE(r.Out.find("Date,Time,Open,High,Low,Close,Volume,OpenInterest"), std::string::npos);
        EXPECT_NE(r.Out.find("Exit status"), std::string::npos);
    }
    const Result bars = RunTool({"bars", "--help"});
    EXPECT_EQ(bars.Status, 0);
    EXPECT_EQ(bars.Out.rfind("Usage: barvane-cli bars DIR KEY", 0), 0U);
}

TEST(Usage, VersionNamesTheProgramAndItsVersion) {
    const Result r = RunTool({"--version"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, std::string("barvane-cli ") + BARVANE_VERSION + "\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(RunTool({"--help"}).Out.find("barvane-cli --version\n"), std::string::npos);
}

// The real program: exit statuses and streams as a script sees them.
Result RunProgram(const std::string& arguments, const fixtures::TempDir& scratch) {
    const std::string outPath = (scratch / "out.txt").string();
    const std::string errPath = (scratch / "err.txt").string();
    // The arguments go to the shell as they stand, so callers put their own quotes around a
    // directory. Both streams are redirected to separate files, which the next run with the same
    // scratch directory overwrites; they are read into the result before returning.
    const std::string command =
        std::string(BARVANE_CLI_PATH) + " " + arguments + " >" + outPath + " 2>" + errPath;
    const int raw = std::system(command.c_str());
    Result result;
    // system() returns a wait status, not the exit code. A program ended by a signal becomes -1,
    // which equals none of the statuses expected.
    result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.Out = fixtures::ReadFileText(outPath);
    result.Err = fixtures::ReadFileText(errPath);
    return result;
}

TEST_F(Portfolio, ProgramExitStatuses) {
    // The captured streams go to a directory of their own, so they never appear among the
    // portfolio's files.
    fixtures::TempDir scratch;
    const Result help = RunProgram("--help", scratch);
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("barvane-cli bars DIR KEY"), std::string::npos);
    const Result bars = RunProgram("bars '" + Dir() + "' ACME", scratch);
    EXPECT_EQ(bars.Status, 0);
    EXPECT_EQ(Lines(bars.Out).size(), 4U);
    const Result missing = RunProgram("bars '" + Dir() + "' NOSUCH", scratch);
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(Lines(missing.Err).size(), 1U);
    EXPECT_NE(missing.Err.find("NOSUCH"), std::string::npos);
    EXPECT_EQ(RunProgram("", scratch).Status, 2);
}

}  // namespace
