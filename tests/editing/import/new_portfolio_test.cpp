/*
 * Creates portfolios of no securities in temporary folders and holds the resulting files against
 * the bytes the fixture writer makes for the same empty portfolio. The first test also pins the
 * header sizes and reads the folder back through the index reader, so the check does not rest on
 * the fixture writer alone. The last test covers refusals, where both the exact reason and the
 * unchanged folder count.
 */
#include "editing/import/new_portfolio.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qfile/portfolio_index.h"
#include "tests/support/portfolio_fixture.h"

namespace {

// What the fixture writer makes of a portfolio of no securities with all three indexes.
fixtures::DirectoryFiles ExpectedEmptyPortfolio() {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    // MASTER is written by default; the other two indexes have to be switched on to get the three
    // files.
    portfolio.Emaster.Write = true;
    portfolio.Xmaster.Write = true;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    return fixtures::ReadDirectoryFiles(dir.Path());
}

TEST(NewPortfolioTest, WritesTheThreeHeadersAsTheFixtureWriterDoes) {
    fixtures::TempDir dir;
    // Neither "new" nor "portfolio" exists yet, so the call has to make both levels.
    const std::filesystem::path target = dir / "new" / "portfolio";
    const editing::ChangeOutcome outcome = editing::CreatePortfolio(target.string());
    ASSERT_TRUE(outcome.Ok()) << outcome.Status.Reason;
    const fixtures::DirectoryFiles files = fixtures::ReadDirectoryFiles(target);
    EXPECT_EQ(files, ExpectedEmptyPortfolio());
    ASSERT_EQ(files.size(), 3U);
    // Literal sizes catch an error that the fixture writer and CreatePortfolio might share.
    EXPECT_EQ(files.at("MASTER"), std::vector<std::uint8_t>(53, 0));
    EXPECT_EQ(files.at("EMASTER"), std::vector<std::uint8_t>(192, 0));
    const fixtures::DecodedXmaster xmaster = fixtures::DecodeXmaster(files.at("XMASTER"));
    EXPECT_EQ(xmaster.RecordCount, 0);
    EXPECT_EQ(xmaster.NextFileNumber, 256);

    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(target.string(), index), qfile::QfStatus::Success);
    EXPECT_TRUE(index.MasterUsed && index.EmasterUsed && index.XmasterUsed);
    EXPECT_TRUE(index.Securities.empty());
    EXPECT_TRUE(index.Warnings.empty()) << ::testing::PrintToString(index.Warnings);
}

TEST(NewPortfolioTest, AnEmptyFolderWillDo) {
    fixtures::TempDir dir;
    ASSERT_TRUE(editing::CreatePortfolio(dir.Path().string()).Ok());
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), ExpectedEmptyPortfolio());
}

TEST(NewPortfolioTest, RefusesAFolderThatHoldsAnythingAndWritesNothing) {
    fixtures::TempDir dir;
    fixtures::WriteFileBytes(dir / "notes.txt", {'x'});
    const editing::ChangeOutcome outcome = editing::CreatePortfolio(dir.Path().string());
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(outcome.Status.Reason,
              dir.Path().string() + " is not empty; a new portfolio needs an empty folder");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()).size(), 1U);

    // A path that names a file gets its own reason, and the file keeps its one byte.
    const std::string file = (dir / "notes.txt").string();
    const editing::ChangeOutcome onFile = editing::CreatePortfolio(file);
    EXPECT_FALSE(onFile.Ok());
    EXPECT_EQ(onFile.Status.Reason, file + " exists and is not a folder");
    EXPECT_EQ(fixtures::ReadFileText(dir / "notes.txt"), "x");
}

}  // namespace
