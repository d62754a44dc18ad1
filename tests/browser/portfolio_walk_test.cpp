/*
 * Checks the search for portfolio directories, which walks a directory tree and collects the
 * directories that hold a master file. The tests build real trees in a temporary directory and
 * look at two results: the list returned, and the progress calls, which give a directory and the
 * number found so far. A directory is reported when it is entered and once more if it is a find.
 * FindPortfolioDirectories is the plain call, while PortfolioWalk also takes a function that asks
 * for a stop and can be run again. Subdirectories may be listed in any order, so the tests sort
 * paths or compare with another walk.
 */
#include "browser/portfolio_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "browser/volume_list.h"
#include "tests/support/portfolio_fixture.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) {
    // The parents are created first because an output stream does not create directories. The
    // stream is a temporary, so the file is written and closed by the end of its statement.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A real portfolio (one security) written by the fixture writer.
void WritePortfolioAt(const fs::path& directory, fixtures::NameCase nameCase = fixtures::NameCase::Upper) {
    fixtures::Portfolio portfolio;
    portfolio.Case = nameCase;
    fixtures::Security security;
    security.IssueName = "ACME";
    security.Symbol = "ACM";
    security.Bars = fixtures::MakeDailyBars(3);
    portfolio.Add(security);
    fixtures::WritePortfolio(directory, portfolio);
}

// Sorts by PortfolioPathLess, the order that the last test checks by itself, which makes results
// comparable whatever order the file system lists entries in.
std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return browser::PortfolioPathLess(a, b); });
    return paths;
}

// One progress call: the directory reported and the number of portfolios found up to then.
struct Visit {
    std::string Directory;
    int Count;
};

class PortfolioWalkTest : public ::testing::Test {
  protected:
    fixtures::TempDir m_temp;
    std::string Root() const { return m_temp.Path().string(); }
    std::string At(const std::string& relative) const { return (m_temp.Path() / relative).string(); }
};

TEST_F(PortfolioWalkTest, FindsEveryMasterFileAndSubdirectory) {
    WritePortfolioAt(m_temp.Path());                                // the root itself
    WritePortfolioAt(m_temp / "B");                                 // found before A if listed first
    WritePortfolioAt(m_temp / "A" / "X");                           // below a directory without one
    WritePortfolioAt(m_temp / "lower", fixtures::NameCase::Lower);  // master
    WritePortfolioAt(m_temp / "mixed", fixtures::NameCase::Mixed);  // Master
    WritePortfolioAt(m_temp / "deep" / "a" / "b" / "c" / "d");      // no depth limit
    fs::create_directories(m_temp / "dirnamed" / "MASTER");         // a directory is no marker
    WritePortfolioAt(m_temp / ".hidden");                           // dot-directories are skipped
    WritePortfolioAt(m_temp / "visible" / ".dot" / "inner");        // ... and all below them
    Touch(m_temp / "dotfile" / ".MASTER");                          // not the marker's name
    Touch(m_temp / "longer" / "MASTERS");                           // nor is this

    // Symbolic links are never followed: not a linked directory, not a linked MASTER file.
    fixtures::TempDir outside;
    WritePortfolioAt(outside.Path() / "elsewhere");
    // Both links lead to a real portfolio, so following either of them would add an entry to the
    // result; a dangling link would prove nothing.
    fs::create_directory_symlink(outside.Path() / "elsewhere", m_temp / "linked");
    fs::create_directories(m_temp / "linkedfile");
    fs::create_symlink(outside.Path() / "elsewhere" / "MASTER", m_temp / "linkedfile" / "MASTER");

    const std::vector<std::string> found = browser::FindPortfolioDirectories(Root());

    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), Root()) << "the root is visited first";
    // The list is in the order of PortfolioPathLess, as the comparison needs. Whole vectors are
    // compared, so a directory too many or one found twice fails as well.
    const std::vector<std::string> expected = {Root(),      At("A/X"),  At("B"), At("deep/a/b/c/d"),
                                               At("lower"), At("mixed")};
    EXPECT_EQ(Sorted(found), expected);
}

TEST_F(PortfolioWalkTest, VisitsDepthFirstADirectoryBeforeEverythingBelowIt) {
    // Creating the leaves creates their parents: A, A/A1, A/A1/A11, A/A2, B, B/B1, B/B2, B/B2/B21
    // and C make nine directories.
    for (const char* dir : {"A/A1/A11", "A/A2", "B/B1", "B/B2/B21", "C"})
        fs::create_directories(m_temp / dir);
    for (const char* dir : {"A/A1", "B/B2/B21", "C"}) WritePortfolioAt(m_temp / dir);

    std::vector<std::string> visited;
    browser::FindPortfolioDirectories(Root(), [&](const std::string& directory, int) {
        // A find is reported twice in a row, so only a change of directory counts as a visit.
        // Coming back to a directory later would still be added and then fail the check for
        // uniqueness.
        if (visited.empty() || visited.back() != directory) visited.push_back(directory);
    });

    const std::set<std::string> unique(visited.begin(), visited.end());
    EXPECT_EQ(unique.size(), visited.size()) << "each directory is visited once";
    EXPECT_EQ(visited.size(), 10u);  // the root and nine directories
    ASSERT_FALSE(visited.empty());
    EXPECT_EQ(visited.front(), Root());
    // Pre-order: whatever lies below a directory follows it at once, as one block.
    for (size_t i = 0; i < visited.size(); ++i) {
        // The slash keeps a sibling out: without it a directory A/A10 would pass for one below
        // A/A1.
        const std::string prefix = visited[i] + "/";
        size_t end = i + 1;
        while (end < visited.size() && visited[end].rfind(prefix, 0) == 0) ++end;
        // end is the first path past the block. A path with the same prefix after it means that
        // the walk left the directory and came back to it.
        for (size_t k = end; k < visited.size(); ++k)
            EXPECT_NE(visited[k].rfind(prefix, 0), 0u) << visited[k] << " is cut off from " << visited[i];
        // The parent of the root lies outside the walk, so the root is left out of this check.
        if (i > 0) {
            const std::string parent = fs::path(visited[i]).parent_path().string();
            const auto at = std::find(visited.begin(), visited.begin() + static_cast<long>(i), parent);
            EXPECT_NE(at, visited.begin() + static_cast<long>(i)) << visited[i] << " before its parent";
        }
    }
}

TEST_F(PortfolioWalkTest, ProgressReportsEachDirectoryAndEachFind) {
    WritePortfolioAt(m_temp / "one");
    WritePortfolioAt(m_temp / "two");
    // A directory without a master file gives a visit without a find, so the count has to stay as
    // it is there.
    fs::create_directories(m_temp / "empty");

    std::vector<Visit> visits;
    const std::vector<std::string> found =
        browser::FindPortfolioDirectories(Root(), [&](const std::string& directory, int count) {
            visits.push_back({directory, count});
        });

    // Four directories, two of them reported again when found.
    ASSERT_EQ(visits.size(), 6u);
    EXPECT_EQ(visits.front().Directory, Root());
    EXPECT_EQ(visits.front().Count, 0);
    // The highest count reported so far; it may stay or rise by one, but never fall.
    int last = 0;
    for (size_t i = 0; i < visits.size(); ++i) {
        EXPECT_GE(visits[i].Count, last);
        if (visits[i].Count > last) {
            // A find is reported right after the directory's own visit, with the count raised by one.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(visits[i].Directory, visits[i - 1].Directory);
            EXPECT_EQ(visits[i].Count, last + 1);
            // The find that raises the count from last to last + 1 is entry last of the result, so
            // the list is in the order the finds were reported.
            EXPECT_EQ(found[static_cast<size_t>(last)], visits[i].Directory);
        }
        last = visits[i].Count;
    }
    EXPECT_EQ(last, 2);
}

TEST_F(PortfolioWalkTest, AStopEndsTheWalkAndKeepsWhatWasFound) {
    for (const char* dir : {"a", "b", "c", "d/e"}) WritePortfolioAt(m_temp / dir);
    // A full walk of the same tree supplies the order to compare with, since the order of a, b, c
    // and d is up to the file system.
    const std::vector<std::string> all = browser::FindPortfolioDirectories(Root());
    ASSERT_EQ(all.size(), 4u);

    // Stop once the second portfolio is found: the walk enters no further directory.
    int found = 0;
    int entered = 0;
    int enteredAfterStop = 0;
    browser::PortfolioWalk walk(
        [&](const std::string&, int count) {
            // An unchanged count means that a directory was entered, a raised one that a portfolio
            // was found. The comparison has to come before found is updated, or a find would be
            // taken for an entry. The stop function reads the same variable, so the second find is
            // what asks for the stop.
            if (count == found) (found >= 2 ? enteredAfterStop : entered)++;
            found = count;
        },
        [&] { return found >= 2; });
    const std::vector<std::string> kept = walk.Run(Root());
    EXPECT_TRUE(walk.Stopped());
    EXPECT_EQ(enteredAfterStop, 0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept, std::vector<std::string>(all.begin(), all.begin() + 2)) << "the first two, in walk order";

    // A stop asked for before the start finds nothing; the next run of the same walk starts afresh.
    bool stop = true;
    // The progress function may be empty. The flag is captured by reference, so clearing it
    // further down reaches this same walk object.
    browser::PortfolioWalk stopped({}, [&] { return stop; });
    EXPECT_TRUE(stopped.Run(Root()).empty());
    EXPECT_TRUE(stopped.Stopped());
    stop = false;
    EXPECT_EQ(stopped.Run(Root()).size(), 4u);
    EXPECT_FALSE(stopped.Stopped());
}

TEST_F(PortfolioWalkTest, PathsBelowTheRootAreJoinedWithOneSlash) {
    WritePortfolioAt(m_temp / "sub");
    // Simply adding "/sub" to this root would give a double slash. The result is compared as text,
    // so such a path would fail although it names the same directory.
    const std::vector<std::string> found = browser::FindPortfolioDirectories(Root() + "/");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], At("sub"));
}

TEST_F(PortfolioWalkTest, AMissingRootOrAFileAsRootFindsNothing) {
    Touch(m_temp / "file");
    for (const std::string& root : {At("missing"), At("file")}) {
        int reports = 0;
        EXPECT_TRUE(
            browser::FindPortfolioDirectories(root, [&](const std::string&, int) { ++reports; }).empty());
        // The root is reported once even though it cannot be listed, so a caller sees one visit
        // and no find.
        EXPECT_EQ(reports, 1) << root;
    }
}

// Runs the walk as an ordinary user: permissions do not stop the superuser, so when the tests run as
// root the walk runs in a child process that has given up its rights.
std::vector<std::string> WalkWithoutPrivileges(const std::string& root) {
    if (geteuid() != 0) return browser::FindPortfolioDirectories(root);
    // The child writes to channel[1] and the parent reads from channel[0]. Paths travel one to a
    // line, so the directory names used here must not contain a line break.
    int channel[2];
    if (pipe(channel) != 0) return {"pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The group has to go first: once the user is changed, the process no longer has the right
        // to change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        std::string out;
        for (const std::string& dir : browser::FindPortfolioDirectories(root)) out += dir + "\n";
        const ssize_t written = write(channel[1], out.data(), out.size());
        // _exit ends the child at once, without the exit handlers and buffered output it inherited
        // from the test program. The code tells the parent whether the whole text was written.
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    // The parent has to close its own copy of the writing end; otherwise read would wait forever
    // after the child is gone, as end of file comes only when no writer is left.
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    // The wait comes after reading to the end: a child with more output than the pipe holds would
    // block in write while the parent waited for it to exit.
    waitpid(child, &status, 0);
    // A child that failed becomes a list with one text that is no path, so the caller's comparison
    // fails and shows the reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed"};
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) found.push_back(line);
    return found;
}

TEST_F(PortfolioWalkTest, UnreadableDirectoriesAreSkipped) {
    WritePortfolioAt(m_temp / "locked");
    WritePortfolioAt(m_temp / "locked" / "inner");
    WritePortfolioAt(m_temp / "open");
    fs::create_directories(m_temp / "listonly" / "below");
    WritePortfolioAt(m_temp / "listonly" / "below");
    const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    // The child's user owns none of these files, so everything is opened to others first. The
    // restrictions must come after this loop, because an ordinary user could not iterate through a
    // locked directory.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_temp.Path()))
        fs::permissions(entry.path(),
                        entry.is_directory() ? everyone : fs::perms::owner_read | fs::perms::others_read);
    // The iterator yields what is below the root but not the root itself, which the child needs to
    // enter as well.
    fs::permissions(m_temp.Path(), everyone);
    fs::permissions(m_temp / "locked", fs::perms::none);
    // Readable but not searchable: its entries cannot be examined, so nothing below it is entered.
    fs::permissions(m_temp / "listonly", fs::perms::owner_read | fs::perms::others_read);

    const std::vector<std::string> found = WalkWithoutPrivileges(Root());
    // The owner's rights are given back before the check, so that the tree can be listed and
    // removed again whatever its outcome.
    fs::permissions(m_temp / "locked", fs::perms::owner_all);
    fs::permissions(m_temp / "listonly", fs::perms::owner_all);
    EXPECT_EQ(found, std::vector<std::string>{At("open")});
}

// The walk stays on its file system: a mount point below the root (here, below /dev) is not entered.
TEST(PortfolioWalkVolume, DoesNotEnterOtherFileSystems) {
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    struct stat devStat {};
    ASSERT_EQ(stat("/dev", &devStat), 0);
    std::vector<std::string> otherMounts;
    for (const browser::MountRecord& mount : browser::ParseMountInfo(text.str())) {
        struct stat st {};
        // The trailing slash leaves out /dev itself. Only directories whose device number differs
        // from that of /dev count; a bind mount of the same file system has the same number and
        // could not be told apart this way. The fields of st are read only after stat has
        // succeeded.
        if (mount.MountPath.rfind("/dev/", 0) == 0 && stat(mount.MountPath.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_dev != devStat.st_dev)
            otherMounts.push_back(mount.MountPath);
    }
    if (otherMounts.empty()) GTEST_SKIP() << "no file system is mounted below /dev here";

    std::set<std::string> visited;
    // A set is enough here, as only membership matters and a find would be reported twice.
    browser::FindPortfolioDirectories("/dev",
                                      [&](const std::string& directory, int) { visited.insert(directory); });
    // Without this check the loop below would also pass for a walk that entered nothing.
    EXPECT_TRUE(visited.count("/dev"));
    for (const std::string& mount : otherMounts) EXPECT_FALSE(visited.count(mount)) << mount;
}

TEST(PortfolioPathOrder, IgnoresCaseAndPutsADirectoryBeforeWhatIsBelowIt) {
    const std::vector<std::string> input = {"/v/b", "/v/A/x", "/v", "/v/a", "/v/B/c", "/v/a/X"};
    // With case ignored, /v/A/x and /v/a/X are equal, so bytes decide and the capital A (65) comes
    // before a (97). /v/a comes ahead of both because it is the directory above them, and all of
    // these precede /v/b.
    EXPECT_EQ(Sorted(input), (std::vector<std::string>{"/v", "/v/a", "/v/A/x", "/v/a/X", "/v/b", "/v/B/c"}));
    EXPECT_TRUE(browser::PortfolioPathLess("/", "/a"));
    // std::sort needs a strict order, in which no path is less than itself.
    EXPECT_FALSE(browser::PortfolioPathLess("/a", "/a"));
    EXPECT_TRUE(browser::PortfolioPathLess("/Data", "/data")) << "ties broken by byte order";
}

}  // namespace
