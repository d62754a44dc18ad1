// Kills a real barvane-cli at random points while it updates many securities at once, and checks after
// every kill and the next open of the portfolio that the portfolio's files are all as they were or all
// updated: no security gets its bar without the others, no index disagrees with a data file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/portfolio_fixture.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Securities = 40;
constexpr int BarsEach = 1000;
constexpr int MostKills = 150;
// Killing stops after the budget once the fewest runs that tell are made; on a busy machine it goes on
// to those, but never past the limit.
constexpr int FewestKills = 10;
constexpr auto Budget = std::chrono::seconds(10);
constexpr auto Limit = std::chrono::seconds(60);

// The portfolio's own files: indexes, data, layouts and backups; working files and journals aside.
fixtures::DirectoryFiles OwnFiles(const fs::path& directory) {
    fixtures::DirectoryFiles files = fixtures::ReadDirectoryFiles(directory);
    std::erase_if(files, [](const auto& entry) {
        const std::string& name = entry.first;
        const std::size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        return !(extension.empty() || extension == "DAT" || extension == "DOP" || extension == "BAK" ||
                 extension == "MWD");
    });
    return files;
}

// A portfolio of Securities daily securities, dir/p, and dir/day.csv with a bar of 2024-01-05 for each
// of them (and, with newSymbol, for NEWCO, which it does not list).
fs::path ManySecurities(const fs::path& dir, bool newSymbol) {
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    std::string day;
    for (int n = 1; n <= Securities; ++n) {
        const std::string symbol = "S" + std::to_string(n);
        portfolio.Add(fixtures::MakeSecurity(static_cast<std::uint16_t>(n), symbol, symbol,
                                             fixtures::MakeDailyBars(BarsEach, 2010, 1, 1)));
        day += symbol + ",20240105,1,2,0.5,1.5,100,7\n";
    }
    if (newSymbol) {
        day += "NEWCO,20240105,1,2,0.5,1.5,100,7\n";
    }
    fixtures::WriteFileBytes(dir / "day.csv", std::vector<std::uint8_t>(day.begin(), day.end()));
    return fixtures::WritePortfolio(dir / "p", portfolio);
}

void Restore(const fs::path& directory, const fixtures::DirectoryFiles& files) {
    fs::remove_all(directory);
    fs::create_directories(directory);
    for (const auto& [name, bytes] : files) {
        fixtures::WriteFileBytes(directory / name, bytes);
    }
}

TEST(UpdateKillTest, AKilledUpdateOfManySecuritiesLeavesAllOrNothing) {
    fixtures::TempDir dir;
    const fs::path top = ManySecurities(dir.Path(), true);
    const std::vector<std::string> update = {BARVANE_CLI_PATH, "update", top.string(),
                                             (dir / "day.csv").string(), "--create"};
    const std::vector<std::string> open = {BARVANE_CLI_PATH, "symbols", top.string()};

    const fixtures::DirectoryFiles before = OwnFiles(top);
    Clock::duration took = Clock::duration::max();
    fixtures::DirectoryFiles after;
    for (int run = 0; run < 2; ++run) {
        Restore(top, before);
        const auto start = Clock::now();
        ASSERT_EQ(fixtures::WaitForExit(fixtures::SpawnQuietly(update)), 0);
        took = std::min(took, Clock::now() - start);
        after = OwnFiles(top);
    }
    ASSERT_NE(after, before);
    ASSERT_EQ(after.count("F41.DAT"), 1U);

    std::mt19937 random(20270103);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took) * 5 / 4;
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, span.count()));
    int runs = 0;
    int old = 0;
    int updated = 0;
    const auto start = Clock::now();
    const auto more = [&] {
        const auto now = Clock::now();
        return runs < MostKills && now < start + Limit && (now < start + Budget || runs < FewestKills);
    };
    for (; more(); ++runs) {
        Restore(top, before);
        const pid_t pid = fixtures::SpawnQuietly(update);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        fixtures::WaitForExit(pid);
        std::string leftBehind;
        for (const auto& entry : fs::directory_iterator(top)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".TM") != std::string::npos || name.find(".JN") != std::string::npos ||
                name.find(".NEW") != std::string::npos) {
                leftBehind += " " + name;
            }
        }
        ASSERT_EQ(fixtures::WaitForExit(fixtures::SpawnQuietly(open)), 0)
            << "the next open failed after run " << runs;
        const fixtures::DirectoryFiles now = OwnFiles(top);
        if (now == before) {
            ++old;
        } else if (now == after) {
            ++updated;
        } else {
            std::string differing;
            for (const auto& [name, bytes] : now) {
                const bool wasOld = before.count(name) != 0 && before.at(name) == bytes;
                const bool isNew = after.count(name) != 0 && after.at(name) == bytes;
                if (!isNew) {
                    differing += " " + name + (wasOld ? "=old" : "");
                }
            }
            for (const auto& [name, bytes] : after) {
                differing += now.count(name) == 0 ? " missing " + name : std::string();
            }
            FAIL() << "left by the kill:" << leftBehind << "\nafter run " << runs
                   << " the files are neither all old nor all updated:" << differing;
        }
        for (const auto& entry : fs::directory_iterator(top)) {
            const std::string name = entry.path().filename().string();
            ASSERT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".JNL")
                << "the next open left the journal " << name;
        }
    }
    EXPECT_GE(runs, FewestKills);
    EXPECT_EQ(old + updated, runs);
    std::printf("%d kills: %d left as they were, %d updated\n", runs, old, updated);
}

// A change keeps every file it replaces open until it is made: an update of more securities than a
// session's default limit of open files raises the program's own limit rather than failing.
TEST(UpdateKillTest, AnUpdateOfMoreSecuritiesThanTheDefaultLimitOfOpenFilesIsMade) {
    fixtures::TempDir dir;
    constexpr int Master = 255;
    constexpr int Extended = 45;
    const fs::path top = fixtures::WritePortfolio(dir / "p", fixtures::ModernPortfolio(Master, Extended, 3));
    std::string day;
    for (int i = 0; i < Master + Extended; ++i) {
        day += (i < Master ? "S" + std::to_string(i + 1) : "X" + std::to_string(256 + i - Master)) +
               ",20400102,1,2,0.5,1.5,100,7\n";
    }
    fixtures::WriteFileBytes(dir / "day.csv", std::vector<std::uint8_t>(day.begin(), day.end()));
    const fixtures::DirectoryFiles before = OwnFiles(top);

    fixtures::ProcessOptions options;
    options.OpenFiles = 64;
    const fixtures::ProcessResult result =
        fixtures::RunProcess({BARVANE_CLI_PATH, "update", top.string(), (dir / "day.csv").string()}, options);
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("Bars added: 300,"), std::string::npos) << result.Out;
    const fixtures::DirectoryFiles after = OwnFiles(top);
    for (const auto& [name, bytes] : before) {
        if (name.ends_with(".DAT") || name.ends_with(".MWD")) {
            EXPECT_GT(after.at(name).size(), bytes.size()) << name;
        }
    }
}

// Two programs apply the same day's file at once: the one that takes the portfolio's lock second plans
// again under it and finds every bar held, so each security gets its bar once.
TEST(UpdateKillTest, TwoUpdatesOfOneDayAtOnceAddEachBarOnce) {
    fixtures::TempDir dir;
    const fs::path top = ManySecurities(dir.Path(), false);
    const fixtures::DirectoryFiles before = OwnFiles(top);
    const std::vector<std::string> update = {BARVANE_CLI_PATH, "update", top.string(),
                                             (dir / "day.csv").string()};

    fixtures::ChildProcess first(update);
    fixtures::ChildProcess second(update);
    const fixtures::ProcessResult one = first.Finish();
    const fixtures::ProcessResult two = second.Finish();
    ASSERT_EQ(one.Status, 0) << one.Err;
    ASSERT_EQ(two.Status, 0) << two.Err;
    const std::string added = "Bars added: " + std::to_string(Securities) + ",";
    const std::string held = "already held: " + std::to_string(Securities);
    EXPECT_TRUE((one.Out.find(added) != std::string::npos && two.Out.find(held) != std::string::npos) ||
                (two.Out.find(added) != std::string::npos && one.Out.find(held) != std::string::npos))
        << one.Out << "\n"
        << two.Out;
    const fixtures::DirectoryFiles after = OwnFiles(top);
    for (int n = 1; n <= Securities; ++n) {
        const std::string data = "F" + std::to_string(n) + ".DAT";
        EXPECT_EQ(after.at(data).size(), before.at(data).size() + 28U) << data;
    }
    const fixtures::ProcessResult checked = fixtures::RunProcess({BARVANE_CLI_PATH, "check", top.string()});
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
}

}  // namespace
