// Kills a real barvane-cli undo of an update that added bars in place, at random points of its settle
// (the recorded state made F1.BAK) and of the undo itself, and checks after every kill and the next
// open that the security is as before (settled or not: the same data and the same states to go back
// to) or as after the undo.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "editing/engine/security_states.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// About 1.1 MB of F1.DAT, so that a kill lands inside the settle's copy and the undo most of the time.
constexpr int BarCount = 40000;
constexpr int FewestKills = 60;
constexpr auto Budget = std::chrono::seconds(10);
constexpr auto Limit = std::chrono::seconds(40);

struct Meaning {
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> Master;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> States;

    bool operator==(const Meaning&) const = default;
};

class AppendedKill {
  public:
    AppendedKill() {
        fixtures::Portfolio portfolio;
        portfolio.Add(
            fixtures::MakeSecurity(1, "LONG", "LONG HISTORY", fixtures::MakeDailyBars(BarCount, 1962, 1, 2)));
        fixtures::WritePortfolio(Pristine(), portfolio);
        const std::string day = (m_top.Path() / "day.csv").string();
        const std::string row = "LONG,20900102,30,31,29,30.5,1000\n";
        fixtures::WriteFileBytes(day, std::vector<std::uint8_t>(row.begin(), row.end()));
        for (const std::vector<std::string>& command :
             {Command(Pristine(), {"delete", "LONG", "1962-01-02"}), Command(Pristine(), {"update", day})}) {
            const pid_t pid = fixtures::SpawnQuietly(command);
            if (pid <= 0 || fixtures::WaitForExit(pid) != 0) {
                ADD_FAILURE() << "cannot prepare: " << command[1];
            }
        }
        Old = Read(Pristine());
        // The update wrote no F1.BAK of its own: the delete's is there, the update's state recorded.
        EXPECT_EQ(std::get<2>(Old.States.at(0)), "update");
        EXPECT_EQ(std::get<2>(Old.States.at(1)), "delete");
    }

    fs::path Pristine() const { return m_top.Path() / "pristine"; }
    fs::path Dir() const { return m_top.Path() / "p"; }

    static std::vector<std::string> Command(const fs::path& dir, const std::vector<std::string>& verb) {
        std::vector<std::string> command = {BARVANE_CLI_PATH, verb.front(), dir.string() + "/"};
        command.insert(command.end(), verb.begin() + 1, verb.end());
        return command;
    }

    static Meaning Read(const fs::path& dir) {
        const std::string text = dir.string() + "/";
        Meaning meaning{fixtures::ReadFileBytes(dir / "F1.DAT"), fixtures::ReadFileBytes(dir / "MASTER"), {}};
        const std::string backup = editing::BackupNameOf(text, "F1.DAT");
        for (const editing::KeptState& state : editing::ListSecurityStates(text, 1, "F1.DAT", backup)) {
            meaning.States.emplace_back(state.Size, state.Digest, state.Verb);
        }
        return meaning;
    }

    // The portfolio as before the undo, its hidden folder too.
    void Restore() const {
        fs::remove_all(Dir());
        fs::copy(Pristine(), Dir(), fs::copy_options::recursive);
    }

    Meaning Old;
    Meaning New;
    Clock::duration RunTime{};

  private:
    fixtures::TempDir m_top;
};

TEST(KillDuringAppendedUndo, TheSecurityIsAsBeforeOrAsAfterTheUndo) {
    AppendedKill scenario;
    for (int run = 0; run < 3; ++run) {
        scenario.Restore();
        const auto start = Clock::now();
        const pid_t pid = fixtures::SpawnQuietly(AppendedKill::Command(scenario.Dir(), {"undo", "LONG"}));
        ASSERT_GT(pid, 0);
        ASSERT_EQ(fixtures::WaitForExit(pid), 0) << "the undo failed without being killed";
        const Clock::duration took = Clock::now() - start;
        scenario.RunTime = run == 0 ? took : std::min(scenario.RunTime, took);
        scenario.New = AppendedKill::Read(scenario.Dir());
    }
    ASSERT_NE(scenario.New, scenario.Old);
    ASSERT_EQ(scenario.New.Data.size(), scenario.Old.Data.size() - 28);

    std::mt19937 random(20270103);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(scenario.RunTime) * 5 / 4;
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, span.count()));
    int old = 0;
    int made = 0;
    const auto begun = Clock::now();
    for (int run = 0;; ++run) {
        const auto now = Clock::now();
        if (now > begun + Limit || (now > begun + Budget && run >= FewestKills)) {
            break;
        }
        scenario.Restore();
        const pid_t pid = fixtures::SpawnQuietly(AppendedKill::Command(scenario.Dir(), {"undo", "LONG"}));
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        (void)fixtures::WaitForExit(pid);
        // The next open completes what a journal records.
        const pid_t open = fixtures::SpawnQuietly(AppendedKill::Command(scenario.Dir(), {"report", "LONG"}));
        ASSERT_EQ(open > 0 ? fixtures::WaitForExit(open) : -1, 0) << "run " << run;
        const Meaning after = AppendedKill::Read(scenario.Dir());
        const bool isOld = after == scenario.Old;
        const bool isNew = after == scenario.New;
        ASSERT_TRUE(isOld || isNew) << "run " << run << ": neither as before nor as after the undo (data "
                                    << (after.Data == scenario.Old.Data   ? "old"
                                        : after.Data == scenario.New.Data ? "new"
                                                                          : "torn")
                                    << ", " << after.States.size() << " states)";
        old += isOld ? 1 : 0;
        made += isNew ? 1 : 0;
        if (isOld && run % 4 == 0) {
            // Undone again from what the kill left: the new state.
            const pid_t again =
                fixtures::SpawnQuietly(AppendedKill::Command(scenario.Dir(), {"undo", "LONG"}));
            ASSERT_EQ(again > 0 ? fixtures::WaitForExit(again) : -1, 0) << "run " << run;
            ASSERT_EQ(AppendedKill::Read(scenario.Dir()), scenario.New) << "run " << run;
        }
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(made, 0);
    std::printf("undo after an update in place: %d kills, as before %d, as after %d; one run %.1f ms\n",
                old + made, old, made, std::chrono::duration<double, std::milli>(scenario.RunTime).count());
}

}  // namespace
