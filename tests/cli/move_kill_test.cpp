// Kills a real barvane-cli move at random moments: the security is always listed in at least one of
// the two portfolios, and whenever it is in both the next command on either says the move was cut
// short.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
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

}  // namespace
