// The verbs that keep a portfolio: copy, move, remove, and undo of a removal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// Portfolio A starts with @1 to @3 in MASTER and EMASTER and @256 in XMASTER. B starts empty, so
// the first security to arrive there becomes F1.DAT with key @1. gtest builds a new fixture object
// for each test, so no test sees what another one copied or removed.
class UpkeepVerbs : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::WritePortfolio(m_dir / "a", fixtures::ModernPortfolio(3, 1, 4));
        // A fatal failure in SetUp keeps the test body from running, so a broken "new" is not
        // reported as a failure of the verb under test.
        ASSERT_EQ(RunTool({"new", B()}).Status, 0);
    }
    // The trailing slash is needed: the expected messages put a file name straight after this
    // text, as in B() + "F1.DAT".
    std::string A() const { return (m_dir / "a").string() + "/"; }
    std::string B() const { return (m_dir / "b").string() + "/"; }

    fixtures::TempDir m_dir;
};

TEST_F(UpkeepVerbs, CopyTellsWhereTheCopyIsAndRefusesASymbolListedThere) {
    const Result copied = RunTool({"copy", A(), "S3", B()});
    ASSERT_EQ(copied.Status, 0) << copied.Err;
    EXPECT_EQ(copied.Out, "Copied @3 of " + A() + " into " + B() +
                              "F1.DAT\nListed in MASTER and EMASTER as S3, " + fixtures::ModernLongName(3) +
                              "; key @1\n");
    EXPECT_EQ(copied.Err, "");
    EXPECT_EQ(RunTool({"bars", B(), "S3"}).Out, RunTool({"bars", A(), "S3"}).Out);

    // B lists S3 by now, so the same command is understood but refused with status 1, and the
    // second error line confirms that nothing was written.
    const Result again = RunTool({"copy", A(), "S3", B()});
    EXPECT_EQ(again.Status, 1);
    EXPECT_EQ(Lines(again.Err),
              (std::vector<std::string>{"barvane-cli: copy: the symbol S3 is listed already (F1.DAT, " +
                                            fixtures::ModernLongName(3) + ") in " + B() +
                                            "; give the copy another with --symbol",
                                        "barvane-cli: copy: nothing written"}));
    // A new symbol is enough to get past the refusal. The key is @2, so the refused copy used up
    // no number.
    const Result other = RunTool({"copy", A(), "S3", B(), "--symbol", "S3B", "--name", "THE SECOND"});
    ASSERT_EQ(other.Status, 0) << other.Err;
    EXPECT_EQ(Lines(other.Out).at(1), "Listed in MASTER and EMASTER as S3B, THE SECOND; key @2");
    // Status 2 stands for a command line that is wrong in itself: here the destination is missing,
    // and below an option is unknown.
    EXPECT_EQ(RunTool({"copy", A(), "S3"}).Status, 2);
    EXPECT_EQ(RunTool({"copy", A(), "S3", B(), "--colour", "red"}).Status, 2);
}

TEST_F(UpkeepVerbs, RemoveThenUndoListsItAgainWithTheSameIndexes) {
    // Both index files are kept as bytes before the removal, so that the undo can be held to
    // restoring them exactly and not merely to listing S2 again.
    const auto master = fixtures::ReadFileBytes(m_dir / "a" / "MASTER");
    const auto emaster = fixtures::ReadFileBytes(m_dir / "a" / "EMASTER");
    const Result removed = RunTool({"remove", A(), "S2"});
    ASSERT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_EQ(removed.Out, "Removed @2 (S2, SECURITY 2) from MASTER and EMASTER of " + A() +
                               "\nIts files stay; barvane-cli undo " + A() + " @2 brings it back\n");
    EXPECT_EQ(RunTool({"bars", A(), "S2"}).Status, 1);
    EXPECT_TRUE(fs::exists(m_dir / "a" / "F2.DAT"));

    const Result undone = RunTool({"undo", A(), "@2"});
    ASSERT_EQ(undone.Status, 0) << undone.Err;
    EXPECT_EQ(undone.Out, "Listed @2 (S2, SECURITY 2) in MASTER and EMASTER of " + A() +
                              " again, where it was before it was removed\n");
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "a" / "MASTER"), master);
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "a" / "EMASTER"), emaster);
    EXPECT_EQ(RunTool({"bars", A(), "S2"}).Status, 0);
    // An unknown symbol gives status 1, while leaving the symbol out gives 2.
    EXPECT_EQ(RunTool({"remove", A(), "NOSUCH"}).Status, 1);
    EXPECT_EQ(RunTool({"remove", A()}).Status, 2);
}

TEST_F(UpkeepVerbs, MoveCopiesThenRemoves) {
    // The bars have to be read before the move, because afterwards A no longer lists the security.
    const std::string bars = RunTool({"bars", A(), "@256"}).Out;
    const Result moved = RunTool({"move", A(), "@256", B()});
    ASSERT_EQ(moved.Status, 0) << moved.Err;
    EXPECT_EQ(
        Lines(moved.Out),
        (std::vector<std::string>{
            "Copied @256 of " + A() + " into " + B() + "F1.DAT; listed in MASTER and EMASTER as X256, key @1",
            "Removed @256 from XMASTER of " + A() + " (its files stay; barvane-cli undo " + A() +
                " @256 lists it again)"}));
    EXPECT_EQ(moved.Err, "");
    // The security changes both number and index on the way, from @256 in XMASTER to @1 in MASTER,
    // so equal output shows that its bars came through unchanged.
    EXPECT_EQ(RunTool({"bars", B(), "X256"}).Out, bars);
    EXPECT_EQ(RunTool({"bars", A(), "X256"}).Status, 1);
    const Result back = RunTool({"move", B(), "X256", A()});
    EXPECT_EQ(back.Status, 0) << back.Err;
    // The number stays taken by the files left behind: the one moved back gets another.
    EXPECT_EQ(Lines(back.Out).at(0), "Copied @1 of " + B() + " into " + A() +
                                         "F4.DAT; listed in MASTER and EMASTER as X256, key @4");
}

TEST_F(UpkeepVerbs, ConvertMakesANewSecurityBesideTheSourceOrInAnother) {
    // S1 is already listed in A, so the weekly bars get the symbol S1-W and the next number after
    // @3. Made into B below, where S1 is free, the new security keeps the plain symbol.
    const Result weekly = RunTool({"convert", A(), "S1", "--to", "W"});
    ASSERT_EQ(weekly.Status, 0) << weekly.Err;
    EXPECT_EQ(weekly.Out, "Made 2 weekly bars from the 4 of @1 (S1) into " + A() +
                              "F4.DAT\nListed in MASTER and EMASTER as S1-W, SECURITY 1; key @4\n");
    const Result into = RunTool({"convert", A(), "S1", "--to", "M", "--into", B(), "--name", "MONTHS OF S1"});
    ASSERT_EQ(into.Status, 0) << into.Err;
    EXPECT_EQ(Lines(into.Out).at(1), "Listed in MASTER and EMASTER as S1, MONTHS OF S1; key @1");
    const Result symbols = RunTool({"symbols", B()});
    ASSERT_EQ(Lines(symbols.Out).size(), 1U);
    // The 20 characters end with the tab after the period letter M, which leaves the columns that
    // follow unchecked.
    EXPECT_EQ(Lines(symbols.Out)[0].substr(0, 20), "1\tS1\tMONTHS OF S1\tM\t");

    EXPECT_EQ(RunTool({"convert", A(), "S1"}).Status, 2);
    const Result badPeriod = RunTool({"convert", A(), "S1", "--to", "fortnight"});
    EXPECT_EQ(badPeriod.Status, 2);
    EXPECT_EQ(
        badPeriod.Err,
        "barvane-cli: convert: --to is W, M, Q, Y, D or a number of minutes (1 to 1440), not 'fortnight'\n");
    // 15 is a valid period, being within 1 to 1440, so this gets past the command line check and
    // fails with status 1 on the daily source.
    const Result daily = RunTool({"convert", A(), "S1", "--to", "15"});
    EXPECT_EQ(daily.Status, 1);
    EXPECT_EQ(Lines(daily.Err).at(0),
              "barvane-cli: convert: the security S1 (@1) is daily: daily bars and bars of "
              "minutes are made from intraday ones");
}

}  // namespace
