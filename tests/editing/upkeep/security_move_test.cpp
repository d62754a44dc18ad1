// Move: a copy, then a removal, each its own change. A process killed between them leaves the security
// in both portfolios, and the next look at either says so until one of them no longer lists it.

#include "editing/upkeep/security_move.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "tests/editing/support/fault_injecting_file_layer.h"
#include "tests/support/portfolio_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixtures::DirectoryFiles;

// The file numbers directory's indexes list with symbol.
std::vector<int> Listing(const std::string& directory, const std::string& symbol) {
    // Numbers are collected instead of stopping at the first match, so a security listed twice
    // shows up as two entries.
    qfile::PortfolioIndex index;
    std::vector<int> numbers;
    if (qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
        // An unreadable index gives the same empty list as a symbol that is not there, so an empty
        // result alone does not prove a removal.
        return numbers;
    }
    for (const qfile::SecurityEntry& listed : index.Securities) {
        if (listed.Symbol == symbol) {
            numbers.push_back(listed.FileNumber());
        }
    }
    return numbers;
}

// Gives each test two fresh portfolios. The source lists S1 to S3 and X256; the target lists S1
// alone, so whatever is moved there becomes number 2.
class SecurityMove : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::WritePortfolio(m_from.Path(), fixtures::ModernPortfolio(3, 1, 5));
        fixtures::WritePortfolio(m_to.Path(), fixtures::ModernPortfolio(1, 0, 5));
    }
    fixtures::TempDir m_from;
    fixtures::TempDir m_to;
};

TEST_F(SecurityMove, CopiesThenRemovesAndLeavesNoNote) {
    // Read before the move, so the moved bars are checked against the source as it stood at the
    // start.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(m_from.Path());
    const editing::MoveOutcome moved = editing::MoveSecurity(m_from.Text(), "S3", m_to.Text());
    ASSERT_TRUE(moved.Ok()) << ::testing::PrintToString(moved.Copy.Plan.Errors) << moved.Copy.Reason
                            << ::testing::PrintToString(moved.Remove.Errors) << moved.Remove.Reason;
    EXPECT_EQ(Listing(m_from.Text(), "S3"), std::vector<int>{});
    EXPECT_EQ(Listing(m_to.Text(), "S3"), std::vector<int>{2});
    EXPECT_EQ(fixtures::ReadFileBytes(m_to / "F2.DAT"), before.at("F3.DAT"));
    // is_empty throws for a path that does not exist, so this also requires the notes directory
    // itself to remain on both sides.
    EXPECT_TRUE(fs::is_empty(m_from / ".barvane" / "moves"));
    EXPECT_TRUE(fs::is_empty(m_to / ".barvane" / "moves"));
    EXPECT_TRUE(editing::InterruptedMoves(m_from.Text()).empty());

    // Into the portfolio it is in already: refused before anything is written.
    const editing::MoveOutcome same = editing::MoveSecurity(m_from.Text(), "S2", m_from.Text());
    // Copied tells how far a move got; false means that the removal was not reached and the source
    // still lists the security.
    EXPECT_FALSE(same.Copied);
    EXPECT_FALSE(same.Copy.Plan.Errors.empty());
}

TEST_F(SecurityMove, KilledBetweenItsChangesItIsInBothAndTheNextOpenSaysSo) {
    // A real process is killed here, since a returned error would let the move tidy up after
    // itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The last argument is called between the copy and the removal. Leaving through _exit runs
        // no destructors, so the child neither cleans up the move nor tears down the fixture's
        // directories, which the parent still needs.
        editing::MoveSecurity(m_from.Text(), "@256", m_to.Text(), editing::SystemFileLayer(),
                              [] { ::_exit(9); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 9 comes from the hook alone; a move that ran to its end without calling it would give
    // 0.
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the move never got between its changes";

    EXPECT_EQ(Listing(m_from.Text(), "X256"), std::vector<int>{256});
    // X256 was extended security 256 in the source, but the target has room in MASTER, so there it
    // is number 2.
    EXPECT_EQ(Listing(m_to.Text(), "X256"), std::vector<int>{2});
    // Each side has to tell the same story on its own, because a user may open either portfolio
    // first.
    for (const fixtures::TempDir* side : {&m_from, &m_to}) {
        const std::vector<std::string> told = editing::InterruptedMoves(side->Text());
        ASSERT_EQ(told.size(), 1U);
        EXPECT_NE(told[0].find("a move of X256 from " + m_from.Text() + " to " + m_to.Text() +
                               " was cut short: it is in both portfolios"),
                  std::string::npos)
            << told[0];
        // The suggested command names the security by its number in the source, the side where the
        // removal is still due.
        EXPECT_NE(told[0].find("barvane-cli remove " + m_from.Text() + " @256 finishes it"),
                  std::string::npos)
            << told[0];
    }
    // Told until the removal is made; then the notes go.
    ASSERT_TRUE(editing::RemoveSecurity(m_from.Text(), "@256").Ok());
    EXPECT_TRUE(editing::InterruptedMoves(m_to.Text()).empty());
    EXPECT_TRUE(editing::InterruptedMoves(m_from.Text()).empty());
    EXPECT_TRUE(fs::is_empty(m_from / ".barvane" / "moves"));
    EXPECT_TRUE(fs::is_empty(m_to / ".barvane" / "moves"));
}

// Fails every call of a move in turn and sorts the results by where the security ends up. Being
// listed in neither portfolio is the one result that is not allowed.
TEST_F(SecurityMove, EveryFailingCallLeavesTheSecurityInOneOrBothAndTellsOfBoth) {
    // Declared outside the block because its counts bound the loops below, while the directories
    // of the counting run can go.
    editing_test::FaultInjectingFileLayer counter;
    {
        fixtures::TempDir from;
        fixtures::TempDir to;
        fixtures::WritePortfolio(from.Path(), fixtures::ModernPortfolio(3, 1, 5));
        fixtures::WritePortfolio(to.Path(), fixtures::ModernPortfolio(1, 0, 5));
        ASSERT_TRUE(editing::MoveSecurity(from.Text(), "S2", to.Text(), counter).Ok());
    }
    int outcomes[3] = {0, 0, 0};  // nothing changed, in both, moved
    for (int kind = 0; kind < editing_test::FileCallKinds; ++kind) {
        const auto call = static_cast<editing_test::FileCall>(kind);
        for (int nth = 1; nth <= counter.Calls(call); ++nth) {
            SCOPED_TRACE(std::string(editing_test::FileCallName(call)) + " #" + std::to_string(nth));
            fixtures::TempDir from;
            fixtures::TempDir to;
            fixtures::WritePortfolio(from.Path(), fixtures::ModernPortfolio(3, 1, 5));
            fixtures::WritePortfolio(to.Path(), fixtures::ModernPortfolio(1, 0, 5));
            const DirectoryFiles original = fixtures::ReadDirectoryFiles(to.Path());
            editing_test::FaultInjectingFileLayer faulty;
            faulty.FailAt(call, nth, ENOSPC);
            const editing::MoveOutcome moved = editing::MoveSecurity(from.Text(), "S2", to.Text(), faulty);
            // A fault can leave either portfolio with a half-finished change, so both are
            // recovered, through the normal file layer, before their indexes are read.
            editing::RecoverDirectory(from.Text());
            editing::RecoverDirectory(to.Text());
            const bool inFrom = !Listing(from.Text(), "S2").empty();
            const bool inTo = !Listing(to.Text(), "S2").empty();
            ASSERT_TRUE(inFrom || inTo) << "in neither portfolio";
            if (!moved.Copied) {
                EXPECT_TRUE(inFrom);
                // When the copy is reported as not made, the target must have its old bytes and no
                // warning may remain about a move that never began to take effect.
                EXPECT_EQ(fixtures::ReadDirectoryFiles(to.Path()), original);
                EXPECT_TRUE(editing::InterruptedMoves(from.Text()).empty());
                ++outcomes[0];
            } else if (inFrom && inTo) {
                // Listed on both sides means that the removal failed, so the move may not claim
                // success and both sides must warn, once each.
                EXPECT_FALSE(moved.Ok());
                EXPECT_EQ(editing::InterruptedMoves(from.Text()).size(), 1U);
                EXPECT_EQ(editing::InterruptedMoves(to.Text()).size(), 1U);
                ++outcomes[1];
            } else {
                // Exactly one side lists it here, and since the copy was made, that has to be the
                // target.
                EXPECT_FALSE(inFrom);
                ++outcomes[2];
            }
        }
    }
    // Both kinds of failure must have occurred, or the checks in their branches would never have
    // run.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

}  // namespace
