// Kills a real barvane-cli at random moments. A move: the security is always listed in at least one
// of the two portfolios, and whenever it is in both the next command on either says the move was cut
// short. A run of edits: every state the history lists is whole, one the data file once held.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/process_run.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Lists(const std::string& directory, const std::string& symbol, std::string& warnings) {
    const fixtures::ToolResult listed = fixtures::RunTool({"symbols", directory});
    warnings += listed.Err;
    for (const std::string& line : fixtures::Lines(listed.Out)) {
        if (line.find("\t" + symbol + "\t") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(MoveKill, NeverInNeitherAndACutShortMoveIsTold) {
    // How long a whole move takes here (start-up and flushes included); kills fall before, inside and
    // after it.
    long took = 0;
    {
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir / "a", fixtures::ModernPortfolio(3, 0, 400));
        fixtures::WritePortfolio(dir / "b", fixtures::ModernPortfolio(1, 0, 5));
        const Clock::time_point start = Clock::now();
        const pid_t pid = fixtures::SpawnQuietly(
            {BARVANE_CLI_PATH, "move", (dir / "a").string(), "S3", (dir / "b").string()});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(fixtures::WaitForExit(pid), 0);
        took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    }
    std::mt19937 random(29);
    std::uniform_int_distribution<long> delay(0, took + took / 5);
    int both = 0;
    int moved = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(6);
    for (int run = 0; run < 100 && Clock::now() < end; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir / "a", fixtures::ModernPortfolio(3, 0, 400));
        fixtures::WritePortfolio(dir / "b", fixtures::ModernPortfolio(1, 0, 5));
        const std::string a = (dir / "a").string() + "/";
        const std::string b = (dir / "b").string() + "/";
        const pid_t pid = fixtures::SpawnQuietly({BARVANE_CLI_PATH, "move", a, "S3", b});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        (void)fixtures::WaitForExit(pid);

        std::string warnings;
        const bool inA = Lists(a, "S3", warnings);
        const bool inB = Lists(b, "S3", warnings);
        ASSERT_TRUE(inA || inB) << "in neither portfolio";
        const bool told = warnings.find("was cut short: it is in both portfolios") != std::string::npos;
        if (inA && inB) {
            ++both;
            EXPECT_TRUE(told) << warnings;
            const fixtures::ToolResult finished = fixtures::RunTool({"remove", a, "@3"});
            EXPECT_EQ(finished.Status, 0) << finished.Err;
            std::string after;
            Lists(a, "S3", after);
            Lists(b, "S3", after);
            EXPECT_EQ(after, "");
        } else {
            EXPECT_FALSE(told) << warnings;
            moved += inB ? 1 : 0;
        }
    }
    // For information: how the kills fell.
    std::printf("in both after %d kills, moved whole after %d\n", both, moved);
}

TEST(HistoryKill, EveryKeptStateIsOneTheDataHeld) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Add(
        fixtures::MakeSecurity(1, "LONG", "LONG HISTORY", fixtures::MakeDailyBars(20000, 1962, 1, 2)));
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::string directory = dir.Text();
    std::set<std::vector<std::uint8_t>> held = {fixtures::ReadFileBytes(dir / "F1.DAT")};
    // How long one whole edit takes here; kills fall before, inside and after it.
    const Clock::time_point start = Clock::now();
    const pid_t first = fixtures::SpawnQuietly(
        {BARVANE_CLI_PATH, "edit", directory, "LONG", "1962-01-02", "--close", "0.5", "--kept-states", "4"});
    ASSERT_GT(first, 0);
    ASSERT_EQ(fixtures::WaitForExit(first), 0);
    const long took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    held.insert(fixtures::ReadFileBytes(dir / "F1.DAT"));
    std::mt19937 random(2027);
    std::uniform_int_distribution<long> delay(0, took + took / 2);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(6);
    int kept = 0;
    for (int run = 0; run < 60 && Clock::now() < end; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const pid_t pid = fixtures::SpawnQuietly({BARVANE_CLI_PATH, "edit", directory, "LONG", "1962-01-02",
                                                  "--close", std::to_string(run + 1), "--kept-states", "4"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        (void)fixtures::WaitForExit(pid);
        // The next open completes an interrupted change; what it leaves is a state the data held.
        const fixtures::ToolResult listed = fixtures::RunTool({"history", directory, "LONG"});
        ASSERT_EQ(listed.Status, 0) << listed.Err;
        held.insert(fixtures::ReadFileBytes(dir / "F1.DAT"));
        const std::vector<std::string> lines = fixtures::Lines(listed.Out);
        EXPECT_LE(lines.size(), 5U);
        for (const std::string& line : lines) {
            const std::string file = line.substr(line.rfind('\t') + 1);
            const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(
                file.find('/') == std::string::npos ? dir / file : std::filesystem::path(file));
            EXPECT_TRUE(held.count(bytes) == 1) << file << " holds no state the data held";
        }
        kept = std::max<int>(kept, static_cast<int>(lines.size()));
    }
    EXPECT_GT(kept, 1);
}

}  // namespace
