// The verbs that bring data in: new, import, append and rename.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

TEST(NewVerbTest, MakesAnEmptyPortfolioThatSymbolsLists) {
    fixtures::TempDir dir;
    const std::string target = (dir / "quotes").string();
    const Result made = RunTool({"new", target});
    EXPECT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(made.Out, "New empty portfolio in " + target + " (MASTER, EMASTER, XMASTER)\n");
    EXPECT_EQ(made.Err, "");
    const Result listed = RunTool({"symbols", target});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(listed.Err, "");

    const Result again = RunTool({"new", target});
    EXPECT_EQ(again.Status, 1);
    EXPECT_EQ(again.Err, "barvane-cli: new: " + target +
                             " is not empty; a new portfolio needs an empty folder; nothing written\n");
    EXPECT_EQ(RunTool({"new"}).Status, 2);
}

}  // namespace
