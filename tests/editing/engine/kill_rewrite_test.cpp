// Kills a real barvane-cli at random points while it changes a large data file, hundreds of times, and
// checks after every kill and the next open of the portfolio (a read by another barvane-cli) that
// F1.DAT, MASTER and their backups are all old or all new: a change may be cut off at any instant
// without losing or mixing a byte, and MASTER's dates never disagree with the data file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/portfolio_fixture.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// About 1.7 MB of F1.DAT: long enough that a kill lands inside the rewrite most of the time.
constexpr int BarCount = 60000;
constexpr int KillsPerScenario = 200;
// Each scenario stops killing after this long once it has made the fewest runs that tell; on a slow
// or busy machine (a sanitizer build, other builds beside it) it goes on to those, but never past
// the hard limit.
constexpr auto ScenarioBudget = std::chrono::seconds(12);
constexpr auto ScenarioLimit = std::chrono::seconds(40);
constexpr int FewestKills = 60;

// A whole file in one read (the kill loop reads megabytes per run, also in unoptimised builds); empty
// when it does not exist.
Bytes ReadWhole(const fs::path& path) {
    Bytes bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

// Which security a scenario changes: F1.DAT of MASTER, or F256.MWD of XMASTER (MASTER and EMASTER
// then list a small security of their own, which the change leaves alone).
enum class Listed { InMaster, InXmaster };

// The files a change replaces, as one state: F1.DAT, MASTER and their backups (empty when missing).
struct State {
    Bytes Dat, Master, Backup, MasterBackup;
    bool operator==(const State&) const = default;
};

class KillScenario {
  public:
    // verbArguments: the verb, then its arguments after DIR. prepare, when given, is a change made
    // first (an undo needs one to undo); the state it leaves is the old state.
    KillScenario(std::vector<std::string> verbArguments, std::vector<std::string> prepare = {},
                 int bars = BarCount, Listed listed = Listed::InMaster) {
        fixtures::Security security;
        security.FileNumber = 1;
        security.IssueName = "LONG HISTORY";
        security.Symbol = "LONG";
        security.Bars = fixtures::MakeDailyBars(bars, 1962, 1, 2);
        fixtures::Portfolio portfolio;
        if (listed == Listed::InMaster) {
            portfolio.Add(security);
        } else {
            portfolio.Emaster.Write = true;
            portfolio.Add(fixtures::MakeSecurity(1, "SMALL", "SMALL", fixtures::MakeDailyBars(3)));
            security.FileNumber = 256;
            security.WriteDop = false;
            portfolio.Extended.push_back(security);
            m_data = "F256.MWD";
            m_backup = "F256.BAK";
            m_index = "XMASTER";
            m_own = {"F1.DAT", "F1.DOP", "MASTER", "EMASTER"};
        }
        for (const std::string* name : {&m_data, &m_backup, &m_index}) {
            m_own.push_back(*name);
        }
        m_own.push_back(m_index + ".BAK");
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
        m_arguments = Command(verbArguments);
        if (!prepare.empty()) {
            const pid_t pid = fixtures::SpawnQuietly(Command(prepare));
            if (pid <= 0 || fixtures::WaitForExit(pid) != 0) {
                throw std::runtime_error("the change before the scenario failed");
            }
        }
        Old = Read();
    }

    std::vector<std::string> Command(const std::vector<std::string>& verbArguments) const {
        std::vector<std::string> command = {BARVANE_CLI_PATH, verbArguments.front(), m_dir.Text()};
        command.insert(command.end(), verbArguments.begin() + 1, verbArguments.end());
        return command;
    }

    // The data file changed, its backup, and the index whose dates follow it (MASTER, or XMASTER) with
    // its backup.
    State Read() const {
        return {ReadWhole(m_dir / m_data), ReadWhole(m_dir / m_index), ReadWhole(m_dir / m_backup),
                ReadWhole(m_dir / (m_index + ".BAK"))};
    }

    // The portfolio's own files; anything else in the directory is a working file or a journal.
    // The hidden folder holds the kept states of earlier changes (the history), not a leftover.
    bool IsOwnFile(const std::string& name) const {
        return name == ".barvane" || std::find(m_own.begin(), m_own.end(), name) != m_own.end();
    }

    // Puts the old state back; the files a killed run left beside it stay unless asked (a journal never
    // stays: it is completed by the next open, which every run here is followed by).
    void Restore(bool removeLeftovers) {
        const std::string indexBackup = m_index + ".BAK";
        using Target = std::pair<const std::string*, const Bytes*>;
        for (const auto& [name, bytes] :
             {Target{&m_data, &Old.Dat}, Target{&m_index, &Old.Master}, Target{&m_backup, &Old.Backup},
              Target{&indexBackup, &Old.MasterBackup}}) {
            // Whole new files: a leftover working file may be a second name of the one there now.
            fs::remove(m_dir / *name);
            if (!bytes->empty()) {
                fixtures::WriteFileBytes(m_dir / *name, *bytes);
            }
        }
        if (removeLeftovers) {
            for (const std::string& name : Leftovers()) {
                fs::remove(m_dir / name);
            }
        }
    }

    // Names in the directory other than the portfolio's own files.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_dir.Path())) {
            const std::string name = item.path().filename().string();
            if (!IsOwnFile(name)) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Runs to their end from the old state: the new state, and how long the fastest run took.
    void RunToTheEnd() {
        for (int run = 0; run < 3; ++run) {
            Restore(true);
            const auto start = Clock::now();
            const pid_t pid = fixtures::SpawnQuietly(m_arguments);
            ASSERT_GT(pid, 0) << "cannot start " << m_arguments[0];
            ASSERT_EQ(fixtures::WaitForExit(pid), 0) << "the command failed without being killed";
            const Clock::duration took = Clock::now() - start;
            RunTime = run == 0 ? took : std::min(RunTime, took);
            if (run > 0) {
                ASSERT_EQ(Read(), New) << "two runs gave different results";
            }
            New = Read();
            ASSERT_TRUE(Leftovers().empty()) << "a finished run left " << Leftovers().front();
        }
    }

    pid_t Start() const { return fixtures::SpawnQuietly(m_arguments); }

    // The next open of the portfolio: a read, by the whole directory or by the security.
    int OpenAgain(int run) const {
        const pid_t pid = fixtures::SpawnQuietly(Command(
            run % 2 == 0 ? std::vector<std::string>{"symbols"} : std::vector<std::string>{"report", "LONG"}));
        return pid > 0 ? fixtures::WaitForExit(pid) : -1;
    }

    State Old, New;
    Clock::duration RunTime{};

  private:
    fixtures::TempDir m_dir;
    std::vector<std::string> m_arguments;
    std::string m_data = "F1.DAT";
    std::string m_backup = "F1.BAK";
    std::string m_index = "MASTER";
    std::vector<std::string> m_own = {"F1.DOP"};
};

struct Tally {
    int Runs = 0;
    int Old = 0;
    int New = 0;
    int CutMidway = 0;      // a kill that left the change's own files behind
    int Completed = 0;      // a kill after the change was recorded, completed by the next open
    int Disagreements = 0;  // after the next open: the files neither all old nor all new
};

void KillRepeatedly(KillScenario& scenario, Tally& tally) {
    // Delays spread over the whole run and a little past it, so kills land before, during and after
    // the change.
    std::mt19937 random(20240611);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(scenario.RunTime) * 5 / 4;
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, span.count()));
    const auto start = Clock::now();
    const auto more = [&](int run) {
        const auto now = Clock::now();
        return run < KillsPerScenario && now < start + ScenarioLimit &&
               (now < start + ScenarioBudget || run < FewestKills);
    };
    for (int run = 0; more(run); ++run) {
        // Every other run keeps what the last killed run left behind, as a user's next attempt would.
        const bool clean = run % 2 == 0;
        scenario.Restore(clean);
        const pid_t pid = scenario.Start();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        const int exit = fixtures::WaitForExit(pid);
        const std::vector<std::string> left = scenario.Leftovers();
        const bool journal = std::any_of(left.begin(), left.end(), [](const std::string& name) {
            return name.size() > 4 && name.substr(name.size() - 4) == ".JNL";
        });

        ASSERT_EQ(scenario.OpenAgain(run), 0)
            << "run " << run << ": the portfolio cannot be read after the kill";
        const State now = scenario.Read();
        const bool isOld = now == scenario.Old;
        const bool isNew = now == scenario.New;
        if (!isOld && !isNew) {
            ++tally.Disagreements;
            ADD_FAILURE() << "run " << run
                          << ": after the next open the files are neither all old nor all new"
                          << " (F1.DAT "
                          << (now.Dat == scenario.Old.Dat   ? "old"
                              : now.Dat == scenario.New.Dat ? "new"
                                                            : "torn")
                          << ", MASTER "
                          << (now.Master == scenario.Old.Master   ? "old"
                              : now.Master == scenario.New.Master ? "new"
                                                                  : "torn")
                          << ", F1.BAK "
                          << (now.Backup == scenario.Old.Backup   ? "old"
                              : now.Backup == scenario.New.Backup ? "new"
                                                                  : "torn")
                          << ")";
        }
        if (exit == 0) {
            ASSERT_TRUE(isNew) << "run " << run << ": finished, but not all of it is in place";
        }
        for (const std::string& name : scenario.Leftovers()) {
            ASSERT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".JNL")
                << "run " << run << ": the next open left " << name;
        }

        ++tally.Runs;
        tally.Old += isOld ? 1 : 0;
        tally.New += isNew ? 1 : 0;
        tally.CutMidway += clean && !left.empty() ? 1 : 0;
        tally.Completed += journal && isNew ? 1 : 0;
    }
    // A last run from whatever the kills left behind must still finish with the new state.
    scenario.Restore(false);
    const pid_t pid = scenario.Start();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(fixtures::WaitForExit(pid), 0) << "the command fails after earlier runs were killed";
    EXPECT_TRUE(scenario.Read() == scenario.New);
}

void ExpectKillsSpread(const Tally& tally) {
    EXPECT_GE(tally.Runs, FewestKills);
    // Kills landed before the change was made and after, and inside the change itself.
    EXPECT_GT(tally.Old, 0);
    EXPECT_GT(tally.New, 0);
    EXPECT_GT(tally.CutMidway, 0);
    EXPECT_EQ(tally.Disagreements, 0);
}

void Report(const char* name, const KillScenario& scenario, const Tally& tally) {
    std::printf(
        "%s: %d kills, all old %d / all new %d, cut inside the change %d, completed by the next open %d, "
        "disagreeing %d; one run %.1f ms\n",
        name, tally.Runs, tally.Old, tally.New, tally.CutMidway, tally.Completed, tally.Disagreements,
        std::chrono::duration<double, std::milli>(scenario.RunTime).count());
}

// Kills the scenario's command again and again, checks after each kill and next open that its files
// are all old or all new and that kills landed before, inside and after the change, and tells the tally.
void KillAndCheck(KillScenario& scenario, const char* name) {
    Tally tally;
    ASSERT_NO_FATAL_FAILURE(KillRepeatedly(scenario, tally));
    ExpectKillsSpread(tally);
    Report(name, scenario, tally);
}

TEST(KillDuringRewrite, SplitLeavesTheFilesAllOldOrAllNew) {
    // A 2-for-1 split in the middle of the history: half the records change; MASTER stays as it is.
    KillScenario scenario({"split", "LONG", "2044-03-15", "2", "1"});
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.New.Dat, scenario.Old.Dat);
    ASSERT_EQ(scenario.New.Master, scenario.Old.Master);
    ASSERT_EQ(scenario.New.Backup, scenario.Old.Dat);
    KillAndCheck(scenario, "split");
}

// Deleting the first or the last bar shortens F1.DAT and moves a MASTER date: two files change, and
// after the next open they always agree.
TEST(KillDuringRewrite, DeleteOfTheFirstBarLeavesDataFileAndMasterAgreeing) {
    KillScenario scenario({"delete", "LONG", "1962-01-02"});
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.New.Dat, scenario.Old.Dat);
    ASSERT_NE(scenario.New.Master, scenario.Old.Master);
    ASSERT_EQ(scenario.New.MasterBackup, scenario.Old.Master);
    KillAndCheck(scenario, "delete of the first bar");
}

TEST(KillDuringRewrite, DeleteOfTheLastBarLeavesDataFileAndMasterAgreeing) {
    // Fewer bars, so the last lies within the dates a command takes (to 2099).
    constexpr int Bars = 40000;
    const std::int32_t last = fixtures::MakeDailyBars(Bars, 1962, 1, 2).back().Date;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + last / 10000, last / 100 % 100, last % 100);
    KillScenario scenario({"delete", "LONG", date}, {}, Bars);
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.New.Master, scenario.Old.Master);
    KillAndCheck(scenario, "delete of the last bar");
}

// An undo of a delete of the first bar: F1.DAT and F1.BAK change places and MASTER's date goes back.
TEST(KillDuringRewrite, UndoLeavesDataFileBackupAndMasterAgreeing) {
    KillScenario scenario({"undo", "LONG"}, {"delete", "LONG", "1962-01-02"});
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_EQ(scenario.New.Dat, scenario.Old.Backup);
    ASSERT_EQ(scenario.New.Backup, scenario.Old.Dat);
    ASSERT_NE(scenario.New.Master, scenario.Old.Master);
    KillAndCheck(scenario, "undo");
}

// The same for F256.MWD of XMASTER: the data file and XMASTER's first date change as one, MASTER and
// EMASTER stay as they are.
TEST(KillDuringRewrite, DeleteOfTheFirstBarOfAnMwdFileLeavesItAndXmasterAgreeing) {
    KillScenario scenario({"delete", "@256", "1962-01-02"}, {}, BarCount, Listed::InXmaster);
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.New.Dat, scenario.Old.Dat);
    ASSERT_NE(scenario.New.Master, scenario.Old.Master);
    ASSERT_EQ(scenario.New.MasterBackup, scenario.Old.Master);
    KillAndCheck(scenario, "delete of the first bar of F256.MWD");
}

}  // namespace
