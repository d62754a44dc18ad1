// Changes tried as an adversary would: two at once, other programs' files at the names a change uses,
// links out of the portfolio, hostile names, another user's files, lying counts. Each test is one way
// a change could lose or corrupt data, write outside its files, hang or say something untrue.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Lines;
using fixtures::RunTool;
using Bytes = std::vector<std::uint8_t>;

fixtures::Portfolio Acme(int bars = 12) {
    fixtures::Portfolio portfolio;
    portfolio.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(bars, 1995, 1, 2)));
    return portfolio;
}

std::string DateOfBar(int bars, int index) {
    const std::int32_t date = fixtures::MakeDailyBars(bars, 1995, 1, 2)[static_cast<std::size_t>(index)].Date;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + date / 10000, date / 100 % 100, date % 100);
    return text;
}

std::vector<std::string> Cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), BARVANE_CLI_PATH);
    return arguments;
}

// The names in a directory, sorted; the hidden folder of kept states (the history) left out.
std::vector<std::string> NamesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory)) {
        if (item.path().filename() != ".barvane") {
            names.push_back(item.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Holds an exclusive open-file-description lock on a file, as a change in another process does.
class HeldLock {
  public:
    explicit HeldLock(const fs::path& file) : m_fd(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        m_locked = m_fd >= 0 && ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    bool Locked() const { return m_locked; }

  private:
    int m_fd = -1;
    bool m_locked = false;
};

// Two splits of one security started at the same moment: one waits for the other, both are made, one
// after the other, and F1.BAK holds the data between them.
TEST(ChangeSafety, TwoSplitsAtTheSameMomentAreMadeOneAfterTheOther) {
    constexpr int Bars = 20000;
    const std::string day = DateOfBar(Bars, Bars / 2);
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), Acme(Bars));
    const std::vector<std::string> split = {"split", reference.Text(), "ACME", day, "2", "1"};
    ASSERT_EQ(RunTool(split).Status, 0);
    const Bytes once = fixtures::ReadFileBytes(reference / "F1.DAT");
    ASSERT_EQ(RunTool(split).Status, 0);
    const Bytes twice = fixtures::ReadFileBytes(reference / "F1.DAT");

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Acme(Bars));
        const std::vector<std::string> command = Cli({"split", dir.Text(), "ACME", day, "2", "1"});
        fixtures::ChildProcess first(command);
        fixtures::ChildProcess second(command);
        const fixtures::ProcessResult a = first.Finish();
        const fixtures::ProcessResult b = second.Finish();
        EXPECT_FALSE(a.TimedOut || b.TimedOut);
        EXPECT_EQ(a.Status, 0) << a.Err;
        EXPECT_EQ(b.Status, 0) << b.Err;
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), twice);
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), once);
        EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "MASTER"}));
    }
}

// Hears a file closed by a process that had it open for writing: a change trying its lock opens the
// file to read and write, finds the lock held and closes it again.
class WriterCloses {
  public:
    explicit WriterCloses(const fs::path& file) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, file.c_str(), IN_CLOSE_WRITE) >= 0;
    }
    ~WriterCloses() {
        if (m_fd >= 0) ::close(m_fd);
    }
    WriterCloses(const WriterCloses&) = delete;
    WriterCloses& operator=(const WriterCloses&) = delete;

    bool Watching() const { return m_watching; }
    // Whether another such close came (one not heard before) within the bound.
    bool Next(std::chrono::milliseconds bound) {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(bound.count())) != 1) return false;
        alignas(inotify_event) char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

  private:
    int m_fd = -1;
    bool m_watching = false;
};

// Far longer than any wait of a change: a bound on a test that would otherwise hang, not a timing.
constexpr std::chrono::milliseconds Bound{20000};

// A change that finds another holding the lock tries again and again for a few seconds, then says so
// and changes nothing; one that is let in while it tries is made.
TEST(ChangeSafety, AChangeWaitsForAnotherAFewSecondsThenSaysOneIsInProgress) {
    for (const char* locked : {"F1.DAT", "MASTER"}) {
        SCOPED_TRACE(locked);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Acme());
        const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
        const std::vector<std::string> split = Cli({"split", dir.Text(), "ACME", DateOfBar(12, 6), "2", "1"});
        HeldLock lock(dir / locked);
        ASSERT_TRUE(lock.Locked());
        {
            WriterCloses tries(dir / locked);
            ASSERT_TRUE(tries.Watching());
            fixtures::ChildProcess refused(split);
            EXPECT_TRUE(tries.Next(Bound)) << "the change never tried the lock";
            EXPECT_TRUE(tries.Next(Bound)) << "the change did not try the lock again";
            const fixtures::ProcessResult r = refused.Finish();
            EXPECT_FALSE(r.TimedOut);
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, std::string("barvane-cli: split: Split Edit Failed: another change of ") +
                                 locked +
                                 " is in progress (another Barvane window or command); try again when it has "
                                 "finished\n");
            // Its wait is a few seconds (three), whatever the machine's speed: never less.
            EXPECT_GE(r.Took, std::chrono::milliseconds(2500));
            EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
        }

        // Let in once it is seen trying.
        WriterCloses tries(dir / locked);
        ASSERT_TRUE(tries.Watching());
        fixtures::ChildProcess waiting(split);
        ASSERT_TRUE(tries.Next(Bound)) << "the change never tried the lock";
        lock.Release();
        const fixtures::ProcessResult let = waiting.Finish();
        EXPECT_FALSE(let.TimedOut);
        EXPECT_EQ(let.Status, 0) << let.Err;
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), before.at("F1.DAT"));
    }
}

// A hard or symbolic link at a working name to a file outside the portfolio: the outside file is never
// written and keeps its mode; the name is cleared and the change made with a file of its own.
TEST(ChangeSafety, ALinkAtAWorkingNameNeverLeadsTheChangeOutside) {
    for (const char* name : {"F1.TMP", "F1.TMB", "F1.JNT", "MASTER.NEW", "MASTER.TMB"}) {
        SCOPED_TRACE(name);
        fixtures::TempDir outside;
        const fs::path precious = outside / "precious.txt";
        fixtures::WriteFileBytes(precious, {'k', 'e', 'e', 'p'});
        ::chmod(precious.c_str(), 0600);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Acme());
        for (bool symbolic : {false, true}) {
            SCOPED_TRACE(symbolic ? "a symbolic link" : "a hard link");
            fixtures::WritePortfolio(dir.Path(), Acme());
            for (const char* backup : {"F1.BAK", "MASTER.BAK"}) {
                fs::remove(dir / backup);
            }
            if (symbolic) {
                fs::create_symlink(precious, dir / name);
            } else {
                fs::create_hard_link(precious, dir / name);
            }
            const fixtures::ToolResult r = RunTool({"delete", dir.Text(), "ACME", DateOfBar(12, 0)});
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_EQ(fixtures::ReadFileBytes(precious), (Bytes{'k', 'e', 'e', 'p'}));
            struct stat info {};
            ASSERT_EQ(::stat(precious.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600U);
            EXPECT_EQ(info.st_nlink, 1U);
            EXPECT_EQ(NamesIn(dir.Path()),
                      (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "MASTER", "MASTER.BAK"}));
        }
    }
    // A directory there cannot be cleared without losing what it holds: the change stops and says so.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Acme());
    fs::create_directory(dir / "F1.TMP");
    fixtures::WriteFileBytes(dir / "F1.TMP" / "inside", {'x'});
    const fixtures::ToolResult r = RunTool({"split", dir.Text(), "ACME", DateOfBar(12, 6), "2", "1"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "barvane-cli: split: Split Edit Failed: F1.TMP is a directory; it stands where a change "
              "writes its working file: remove it\n");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"F1.DAT", "F1.DOP", "F1.TMP", "MASTER"}));
}

// Another user's file at a working name (in a shared folder): it is not trusted, and the new data file
// belongs to the data file's owner, not to that user.
TEST(ChangeSafety, AnotherUsersFileAtAWorkingNameDoesNotHandOverTheDataFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another user";
    }
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Acme());
    struct stat before {};
    ASSERT_EQ(::stat((dir / "F1.DAT").c_str(), &before), 0);
    fixtures::WriteFileBytes(dir / "F1.TMP", {'x'});
    ASSERT_EQ(::chown((dir / "F1.TMP").c_str(), fixtures::NobodyUser(), fixtures::NobodyGroup()), 0);
    ::chmod((dir / "F1.TMP").c_str(), 0666);

    const fixtures::ToolResult r = RunTool({"split", dir.Text(), "ACME", DateOfBar(12, 6), "2", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct stat after {};
    ASSERT_EQ(::stat((dir / "F1.DAT").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_FALSE(fs::exists(dir / "F1.TMP"));
}

// A FIFO at a working name (or where the data file should be) makes nothing hang.
TEST(ChangeSafety, AFifoAtANameTheChangeUsesDoesNotHangIt) {
    for (const char* name : {"F1.TMP", "F1.TMB", "F1.JNT", "MASTER.NEW", "MASTER.TMB"}) {
        SCOPED_TRACE(name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Acme());
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0666), 0);
        fixtures::ProcessOptions options;
        options.TimeLimit = std::chrono::milliseconds(10000);
        const fixtures::ProcessResult r =
            fixtures::RunProcess(Cli({"delete", dir.Text(), "ACME", DateOfBar(12, 0)}), options);
        EXPECT_FALSE(r.TimedOut);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_FALSE(fs::exists(dir / name));
    }
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Acme());
    fs::remove(dir / "F1.DAT");
    ASSERT_EQ(::mkfifo((dir / "F1.DAT").c_str(), 0666), 0);
    fixtures::ProcessOptions options;
    options.TimeLimit = std::chrono::milliseconds(10000);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"split", dir.Text(), "ACME", DateOfBar(12, 6), "2", "1"},
          std::vector<std::string>{"bars", dir.Text(), "ACME"},
          std::vector<std::string>{"undo", dir.Text(), "ACME"}}) {
        SCOPED_TRACE(arguments[0]);
        const fixtures::ProcessResult r = fixtures::RunProcess(Cli(arguments), options);
        EXPECT_FALSE(r.TimedOut);
        EXPECT_EQ(r.Status, 1) << r.Err;
    }
}

// Links in the portfolio are read through but never written through: a sub-directory, a data file or
// a MASTER that is a link is refused by name, and nothing outside changes.
TEST(ChangeSafety, AChangeNeverWritesThroughASymbolicLink) {
    fixtures::TempDir other;
    fixtures::WritePortfolio(other.Path(), Acme());
    const fixtures::DirectoryFiles otherBefore = fixtures::ReadDirectoryFiles(other.Path());

    fixtures::TempDir top;
    fixtures::Portfolio portfolio;
    portfolio.AddSubDirectory("SUB");
    fixtures::WritePortfolio(top.Path(), portfolio);
    fs::create_directory_symlink(other.Path(), top / "SUB");
    // Reading through the link is allowed.
    const fixtures::ToolResult bars = RunTool({"bars", top.Text(), "ACME"});
    EXPECT_EQ(bars.Status, 0) << bars.Err;
    EXPECT_EQ(Lines(bars.Out).size(), 13U);
    const fixtures::ToolResult split = RunTool({"split", top.Text(), "ACME", DateOfBar(12, 6), "2", "1"});
    EXPECT_EQ(split.Status, 1);
    EXPECT_EQ(split.Err, "barvane-cli: split: Split Edit Failed: " + top.Text() +
                             "SUB is a symbolic link: a change does not write through links\n");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(other.Path()), otherBefore);

    for (const char* name : {"F1.DAT", "MASTER"}) {
        SCOPED_TRACE(name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Acme());
        fixtures::TempDir elsewhere;
        fs::rename(dir / name, elsewhere / name);
        fs::create_symlink(elsewhere / name, dir / name);
        const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(elsewhere.Path());
        EXPECT_EQ(RunTool({"bars", dir.Text(), "ACME"}).Status, 0);
        const fixtures::ToolResult r = RunTool({"delete", dir.Text(), "ACME", DateOfBar(12, 0)});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, std::string("barvane-cli: delete: Delete Edit Failed: ") + name +
                             " is a symbolic link: a change does not write through links\n");
        EXPECT_EQ(fixtures::ReadDirectoryFiles(elsewhere.Path()), before);
        EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"F1.DAT", "F1.DOP", "MASTER"}));
    }
}

// f1.dat beside an old F1.BAK (of another program, or an older copy): an edit writes f1.bak, and the
// undo restores that one, whatever the letter case, and names the other.
TEST(ChangeSafety, UndoRestoresTheBackupTheLastChangeWrote) {
    fixtures::Portfolio portfolio = Acme();
    portfolio.Case = fixtures::NameCase::Lower;
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const Bytes original = fixtures::ReadFileBytes(dir / "f1.dat");
    const Bytes stale = {'s', 't', 'a', 'l', 'e'};
    fixtures::WriteFileBytes(dir / "F1.BAK", stale);

    ASSERT_EQ(RunTool({"edit", dir.Text(), "ACME", DateOfBar(12, 3), "--close", "99"}).Status, 0);
    const Bytes edited = fixtures::ReadFileBytes(dir / "f1.dat");
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "f1.bak"), original);

    const fixtures::ToolResult undo = RunTool({"undo", dir.Text(), "ACME"});
    ASSERT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "f1.dat"), original);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "f1.bak"), edited);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), stale);
    EXPECT_EQ(Lines(undo.Out).at(1),
              "The data as it was until now: " + dir.Text() + "f1.bak (undo again to redo)");
    EXPECT_EQ(undo.Err,
              "barvane-cli: undo: warning: other backups left as they are: F1.BAK (the last change "
              "wrote f1.bak)\n");
}

// Names from the files never reach the terminal as control bytes, in any verb.
TEST(ChangeSafety, NamesWithTerminalEscapesArePrintedHarmless) {
    fixtures::Portfolio portfolio;
    fixtures::Security named =
        fixtures::MakeSecurity(1, "ESCP", "\x1b]0;pwned\x07\x1b[2J", fixtures::MakeDailyBars(12, 1995, 1, 2));
    portfolio.Add(named);
    // A security known by its name (no symbol), which holds escapes, with a split the search finds.
    std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(12, 1995, 1, 2);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const float close = i < 6 ? 100.0F : 50.0F;
        bars[i] = fixtures::MakeBar(bars[i].Date, close, close + 2, close - 2, close, 1000, 10);
    }
    portfolio.Add(fixtures::MakeSecurity(2, "", "AB\x1b[2J", bars));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    const auto harmless = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F ||
                   (byte >= 0x80 && byte < 0xA0);
        });
    };
    const fixtures::ToolResult report = RunTool({"report", dir.Text(), "ESCP"});
    EXPECT_EQ(report.Status, 0) << report.Err;
    EXPECT_TRUE(harmless(report.Out)) << report.Out;
    EXPECT_NE(report.Out.find("?]0;pwned??[2J"), std::string::npos) << report.Out;
    const fixtures::ToolResult splits = RunTool({"splits", dir.Text()});
    EXPECT_EQ(splits.Status, 0) << splits.Err;
    EXPECT_TRUE(harmless(splits.Out)) << splits.Out;
    EXPECT_NE(splits.Out.find("AB?[2J possible 2 for 1 split on"), std::string::npos) << splits.Out;
    const fixtures::ToolResult missing = RunTool({"bars", dir.Text(), "NO\x1b[2JSUCH"});
    EXPECT_TRUE(harmless(missing.Err)) << missing.Err;

    // Every other verb that names securities, and an update whose file holds such a symbol.
    fixtures::TempDir other;
    ASSERT_EQ(RunTool({"new", other.Text()}).Status, 0);
    const std::string rows = (dir / "rows.csv").string();
    const std::string csv =
        "SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME\nNO\x1b[2JSUCH,19950120,1,2,0.5,1.5,100\n";
    fixtures::WriteFileBytes(rows, Bytes(csv.begin(), csv.end()));
    for (const std::vector<std::string>& arguments : {
             std::vector<std::string>{"symbols", dir.Text()},
             std::vector<std::string>{"export", dir.Text()},
             std::vector<std::string>{"check", dir.Text()},
             std::vector<std::string>{"update", dir.Text(), rows},
             std::vector<std::string>{"convert", dir.Text(), "ESCP", "--to", "W"},
             std::vector<std::string>{"copy", dir.Text(), "ESCP", other.Text()},
             std::vector<std::string>{"rename", dir.Text(), "ESCP", "--name", "PLAIN"},
             std::vector<std::string>{"move", dir.Text(), "@2", other.Text()},
             std::vector<std::string>{"remove", other.Text(), "@1"},
         }) {
        SCOPED_TRACE(arguments[0]);
        const fixtures::ToolResult r = RunTool(arguments);
        EXPECT_TRUE(harmless(r.Out)) << r.Out;
        EXPECT_TRUE(harmless(r.Err)) << r.Err;
    }
}

// Root changes a user's file: the new file is still the user's. A user changes a root-owned 0644 file
// in a folder the user may write: refused, by the kernel's check rather than the mode bits.
TEST(ChangeSafety, AChangedFileKeepsItsOwnerAndOnlyWhoMayChangeItDoes) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Acme());
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "F1.DAT").c_str(), 1234, 1234), 0);
        ::chmod((dir / "F1.DAT").c_str(), 0664);
        ASSERT_EQ(RunTool({"edit", dir.Text(), "ACME", DateOfBar(12, 3), "--close", "99"}).Status, 0);
        struct stat info {};
        ASSERT_EQ(::stat((dir / "F1.DAT").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1234U);
        EXPECT_EQ(info.st_gid, 1234U);
        EXPECT_EQ(info.st_mode & 07777, 0664U);
        ASSERT_EQ(::stat((dir / "F1.BAK").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1234U);
        ASSERT_EQ(::chown((dir / "F1.DAT").c_str(), 0, 0), 0);
    }
    ::chmod((dir / "F1.DAT").c_str(), ::geteuid() == 0 ? 0644 : 0444);
    ::chmod(dir.Path().c_str(), 0777);
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    fixtures::ProcessOptions asUser;
    std::vector<std::string> command = Cli({"edit", dir.Text(), "ACME", DateOfBar(12, 4), "--close", "7"});
    // The build folder may lie where nobody cannot reach it (a checkout in a private temporary
    // folder), so nobody runs a copy of the program from a folder open to all.
    fixtures::TempDir programDir;
    if (::geteuid() == 0) {
        asUser.User = fixtures::NobodyUser();
        asUser.Group = fixtures::NobodyGroup();
        const std::filesystem::path copy = programDir / "barvane-cli";
        std::filesystem::copy_file(command.front(), copy);
        ASSERT_EQ(::chmod(programDir.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
        command.front() = copy.string();
    }
    const fixtures::ProcessResult r = fixtures::RunProcess(command, asUser);
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_EQ(r.Err,
              "barvane-cli: edit: Single Date Edit Failed: you may not change F1.DAT: Permission denied\n");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

// A MASTER count that does not fit the file (-1 read as 65535 included) is reported as such; no verb
// says it listed the portfolio.
TEST(ChangeSafety, AMasterCountThatLiesIsReportedByEveryVerbThatListsIt) {
    fixtures::Portfolio portfolio = Acme();
    portfolio.Add(fixtures::MakeSecurity(2, "BETA", "BETA INC", fixtures::MakeDailyBars(5)));
    portfolio.EntryCount = -1;
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const fixtures::ToolResult symbols = RunTool({"symbols", dir.Text()});
    EXPECT_EQ(symbols.Status, 1);
    EXPECT_EQ(Lines(symbols.Out).size(), 2U);
    EXPECT_EQ(symbols.Err,
              "barvane-cli: symbols: " + dir.Text() + "MASTER lists 65535 entries but holds 2: File Read\n");
    const fixtures::ToolResult splits = RunTool({"splits", dir.Text()});
    EXPECT_EQ(splits.Status, 1);
    EXPECT_EQ(splits.Out, "Done search\n");
    EXPECT_EQ(splits.Err,
              "barvane-cli: splits: " + dir.Text() +
                  "MASTER lists 65535 entries but holds 2; only those were searched: File Read\n");
    // The securities it does hold are found, read and changed as usual.
    EXPECT_EQ(RunTool({"bars", dir.Text(), "BETA"}).Status, 0);
}

}  // namespace
