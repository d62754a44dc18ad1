// Kills a real barvane-cli at random points while it rewrites a large data file, hundreds of times,
// and checks after every kill that F<n>.DAT and MASTER each hold exactly their old or exactly their
// new contents: a rewrite may be cut off at any instant without losing or mixing a byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// About 1.7 MB of F1.DAT: long enough that a kill lands inside the rewrite most of the time.
constexpr int BarCount = 60000;
constexpr int KillsPerScenario = 250;
// Each scenario stops killing after this long, however many runs it made (a slow sanitizer build).
constexpr auto ScenarioBudget = std::chrono::seconds(15);
constexpr int FewestKills = 60;

pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The exit status, or -1 when the process did not exit normally.
int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// Files the rewrite writes beside F1.DAT and MASTER while it works.
const std::vector<std::string> WorkFiles = {"F1.TMP", "MASTER.NEW", "MASTER.TMP", "F1.BAK.TMP"};

// Which security the scenario changes: F1.DAT of MASTER, or F256.MWD of XMASTER (the MASTER then
// lists a small security of its own, and EMASTER is written too).
enum class Index { Master, Xmaster };

class KillScenario {
  public:
    KillScenario(std::vector<std::string> verbArguments, Index index = Index::Master) {
        fixtures::Security security;
        security.FileNumber = 1;
        security.IssueName = "LONG HISTORY";
        security.Symbol = "LONG";
        security.Bars = fixtures::MakeDailyBars(BarCount, 1962, 1, 2);
        fixtures::Portfolio portfolio;
        if (index == Index::Master) {
            portfolio.Add(security);
        } else {
            portfolio.Emaster.Write = true;
            portfolio.Add(fixtures::MakeSecurity(1, "SMALL", "SMALL", fixtures::MakeDailyBars(3)));
            security.FileNumber = 256;
            security.WriteDop = false;
            portfolio.Extended.push_back(security);
            m_data = "F256.MWD";
            m_index = "XMASTER";
            m_own = {"MASTER", "EMASTER", "F1.DAT", "F1.DOP"};
        }
        m_own.push_back(m_data);
        m_own.push_back(m_index);
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
        m_arguments = {BARVANE_CLI_PATH};
        m_arguments.push_back(verbArguments.front());
        m_arguments.push_back(m_dir.Text());
        m_arguments.insert(m_arguments.end(), verbArguments.begin() + 1, verbArguments.end());
        OldDat = ReadWhole(Dat());
        OldMaster = ReadWhole(Master());
    }

    // The data file changed and the index whose dates follow it (MASTER, or XMASTER).
    fs::path Dat() const { return m_dir / m_data; }
    fs::path Master() const { return m_dir / m_index; }
    fs::path Backup() const { return m_dir / (m_data.substr(0, m_data.find('.')) + ".BAK"); }

    // Puts the old contents back; the files a killed run left beside them stay unless asked.
    void Restore(bool removeLeftovers) {
        fixtures::WriteFileBytes(Dat(), OldDat);
        fixtures::WriteFileBytes(Master(), OldMaster);
        if (removeLeftovers) {
            for (const auto& item : fs::directory_iterator(m_dir.Path())) {
                if (!IsOwn(item.path().filename().string())) {
                    fs::remove(item.path());
                }
            }
        }
    }

    // Names in the directory other than the portfolio's own files and the data file's backup.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_dir.Path())) {
            const std::string name = item.path().filename().string();
            if (!IsOwn(name) && item.path() != Backup()) {
                names.push_back(name);
            }
        }
        return names;
    }

    bool IsOwn(const std::string& name) const {
        return std::find(m_own.begin(), m_own.end(), name) != m_own.end() || name == "F1.DOP";
    }

    // Runs to their end from the old contents: the new contents, and how long the fastest run took.
    void RunToTheEnd() {
        for (int run = 0; run < 3; ++run) {
            Restore(true);
            const auto start = Clock::now();
            const pid_t pid = Spawn(m_arguments);
            ASSERT_GT(pid, 0) << "cannot start " << m_arguments[0];
            ASSERT_EQ(Wait(pid), 0) << "the command failed without being killed";
            const Clock::duration took = Clock::now() - start;
            RunTime = run == 0 ? took : std::min(RunTime, took);
            if (run > 0) {
                ASSERT_EQ(ReadWhole(Dat()), NewDat) << "two runs gave different results";
            }
            NewDat = ReadWhole(Dat());
            NewMaster = ReadWhole(Master());
            ASSERT_EQ(ReadWhole(Backup()), OldDat);
        }
    }

    pid_t Start() const { return Spawn(m_arguments); }

    Bytes OldDat, OldMaster, NewDat, NewMaster;
    Clock::duration RunTime{};

  private:
    fixtures::TempDir m_dir;
    std::vector<std::string> m_arguments;
    std::string m_data = "F1.DAT";
    std::string m_index = "MASTER";
    std::vector<std::string> m_own;
};

struct Tally {
    int Runs = 0;
    int DatOld = 0;
    int DatNew = 0;
    int MasterOld = 0;
    int MasterNew = 0;
    int CutMidway = 0;          // a kill that left the rewrite's own files behind
    int MasterAheadOfData = 0;  // MASTER already new, F1.DAT still old
};

void KillRepeatedly(KillScenario& scenario, Tally& tally) {
    // Delays spread over the whole run and a little past it, so kills land before, during and after
    // the rewrite.
    std::mt19937 random(20240611);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(scenario.RunTime) * 5 / 4;
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, span.count()));
    const auto deadline = Clock::now() + ScenarioBudget;
    for (int run = 0; run < KillsPerScenario && Clock::now() < deadline; ++run) {
        // Every other run keeps what the last killed run left behind, as a user's next attempt would.
        const bool clean = run % 2 == 0;
        scenario.Restore(clean);
        const Bytes backupBefore = ReadWhole(scenario.Backup());
        const pid_t pid = scenario.Start();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        const int exit = Wait(pid);

        const Bytes dat = ReadWhole(scenario.Dat());
        const Bytes master = ReadWhole(scenario.Master());
        const bool datOld = dat == scenario.OldDat;
        const bool datNew = dat == scenario.NewDat;
        const bool masterOld = master == scenario.OldMaster;
        const bool masterNew = master == scenario.NewMaster;
        ASSERT_TRUE(datOld || datNew)
            << "run " << run << ": F1.DAT is neither old nor new (" << dat.size() << " bytes)";
        ASSERT_TRUE(masterOld || masterNew) << "run " << run << ": MASTER is neither old nor new";
        if (exit == 0) {
            ASSERT_TRUE(datNew && masterNew) << "run " << run << ": finished, but not all of it is in place";
        }
        // The backup is the previous one or a whole copy of the old data file.
        const Bytes backup = ReadWhole(scenario.Backup());
        ASSERT_TRUE(backup == backupBefore || backup == scenario.OldDat)
            << "run " << run << ": F1.BAK is torn";

        ++tally.Runs;
        tally.DatOld += datOld && !datNew ? 1 : 0;
        tally.DatNew += datNew && !datOld ? 1 : 0;
        tally.MasterOld += masterOld && !masterNew ? 1 : 0;
        tally.MasterNew += masterNew && !masterOld ? 1 : 0;
        tally.CutMidway += clean && !scenario.Leftovers().empty() ? 1 : 0;
        tally.MasterAheadOfData += masterNew && !masterOld && datOld && !datNew ? 1 : 0;
    }
    // A last run from whatever the kills left behind must still finish with the new contents.
    scenario.Restore(false);
    const pid_t pid = scenario.Start();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(Wait(pid), 0) << "the command fails after earlier runs were killed";
    EXPECT_EQ(ReadWhole(scenario.Dat()), scenario.NewDat);
    EXPECT_EQ(ReadWhole(scenario.Master()), scenario.NewMaster);
}

void ExpectKillsSpread(const Tally& tally) {
    EXPECT_GE(tally.Runs, FewestKills);
    // Kills landed before the rename and after it, and inside the rewrite itself.
    EXPECT_GT(tally.DatOld, 0);
    EXPECT_GT(tally.DatNew, 0);
    EXPECT_GT(tally.CutMidway, 0);
}

TEST(KillDuringRewrite, SplitLeavesTheDataFileOldOrNew) {
    // A 2-for-1 split in the middle of the history: half the records change; MASTER stays as it is.
    const std::string splitDay = "2044-03-15";
    KillScenario scenario({"split", "LONG", splitDay, "2", "1"});
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.NewDat, scenario.OldDat);
    ASSERT_EQ(scenario.NewMaster, scenario.OldMaster);
    Tally tally;
    ASSERT_NO_FATAL_FAILURE(KillRepeatedly(scenario, tally));
    ExpectKillsSpread(tally);
    std::printf("split: %d kills, F1.DAT old %d / new %d, cut inside the rewrite %d; one run %.1f ms\n",
                tally.Runs, tally.DatOld, tally.DatNew, tally.CutMidway,
                std::chrono::duration<double, std::milli>(scenario.RunTime).count());
}

TEST(KillDuringRewrite, DeleteOfTheFirstBarLeavesDataFileAndMasterEachOldOrNew) {
    // Deleting the first bar shortens F1.DAT and moves MASTER's first date: two files change.
    KillScenario scenario({"delete", "LONG", "1962-01-02"});
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.NewDat, scenario.OldDat);
    ASSERT_NE(scenario.NewMaster, scenario.OldMaster);
    Tally tally;
    ASSERT_NO_FATAL_FAILURE(KillRepeatedly(scenario, tally));
    ExpectKillsSpread(tally);
    EXPECT_GT(tally.MasterOld, 0);
    EXPECT_GT(tally.MasterNew, 0);
    std::printf(
        "delete: %d kills, F1.DAT old %d / new %d, MASTER old %d / new %d (new before F1.DAT %d), cut "
        "inside the rewrite %d; one run %.1f ms\n",
        tally.Runs, tally.DatOld, tally.DatNew, tally.MasterOld, tally.MasterNew, tally.MasterAheadOfData,
        tally.CutMidway, std::chrono::duration<double, std::milli>(scenario.RunTime).count());
}

TEST(KillDuringRewrite, DeleteOfTheFirstBarOfAnMwdFileLeavesItAndXmasterEachOldOrNew) {
    // The same for F256.MWD: the data file and XMASTER's first date change; MASTER and EMASTER stay.
    KillScenario scenario({"delete", "@256", "1962-01-02"}, Index::Xmaster);
    ASSERT_NO_FATAL_FAILURE(scenario.RunToTheEnd());
    ASSERT_NE(scenario.NewDat, scenario.OldDat);
    ASSERT_NE(scenario.NewMaster, scenario.OldMaster);
    Tally tally;
    ASSERT_NO_FATAL_FAILURE(KillRepeatedly(scenario, tally));
    ExpectKillsSpread(tally);
    EXPECT_GT(tally.MasterOld, 0);
    EXPECT_GT(tally.MasterNew, 0);
    std::printf(
        "delete in F256.MWD: %d kills, F256.MWD old %d / new %d, XMASTER old %d / new %d (new before the "
        "data "
        "%d), cut inside the rewrite %d; one run %.1f ms\n",
        tally.Runs, tally.DatOld, tally.DatNew, tally.MasterOld, tally.MasterNew, tally.MasterAheadOfData,
        tally.CutMidway, std::chrono::duration<double, std::milli>(scenario.RunTime).count());
}

}  // namespace
