// Changes while another program works on the same files, over files far larger than what they hold
// (sparse), and the backups of a change that is not made.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fixtures::Portfolio Sample() {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(12)));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", fixtures::MakeDailyBars(6)));
    return portfolio;
}

qfile::DayNumber BarDay(int index) {
    return Day(fixtures::MakeDailyBars(12)[static_cast<std::size_t>(index)].Date);
}

// Writes bytes into a file where it stands, as another program would.
void WriteInPlace(const fs::path& path, const Bytes& bytes, off_t offset, bool append = false) {
    const int fd = ::open(path.c_str(), O_WRONLY | (append ? O_APPEND : 0));
    ASSERT_GE(fd, 0);
    const ssize_t put =
        append ? ::write(fd, bytes.data(), bytes.size()) : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    ASSERT_EQ(put, static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Another program changes F1.DAT or MASTER while a change is under way (after the change read them,
// before it replaces anything): the change refuses, writes nothing, and the other program's change
// stays.
TEST(ChangeSafety, AnotherProgramsChangeMadeMeanwhileIsNeverLost) {
    const Bytes bar(28, 0x41);
    const struct {
        const char* Name;
        editing::EditRequest Request;
        std::function<void(const fs::path&)> OtherProgram;
        const char* Changed;
    } cases[] = {
        {"a bar appended during a delete", editing::MakeDeleteRequest(BarDay(5)),
         [&](const fs::path& dir) { WriteInPlace(dir / "F1.DAT", bar, 0, true); }, "F1.DAT"},
        {"a bar appended during a split", editing::MakeSplitRequest(BarDay(5), 2, 1),
         [&](const fs::path& dir) { WriteInPlace(dir / "F1.DAT", bar, 0, true); }, "F1.DAT"},
        {"a value changed where it stands during a split", editing::MakeSplitRequest(BarDay(5), 2, 1),
         [&](const fs::path& dir) {
             WriteInPlace(dir / "F1.DAT", {1, 2, 3, 4}, 28 * 3 + 8);
         },
         "F1.DAT"},
        {"the data file replaced during a split", editing::MakeSplitRequest(BarDay(5), 2, 1),
         [&](const fs::path& dir) {
             Bytes data = fixtures::ReadFileBytes(dir / "F1.DAT");
             data[28 * 2 + 8] ^= 1;
             fixtures::WriteFileBytes(dir / "other.tmp", data);
             fs::rename(dir / "other.tmp", dir / "F1.DAT");
         },
         "F1.DAT"},
        {"a MASTER entry renamed during a delete of the first bar", editing::MakeDeleteRequest(BarDay(0)),
         [&](const fs::path& dir) {
             WriteInPlace(dir / "MASTER", {'R', 'E', 'N', 'A', 'M', 'E', 'D', ' '}, 53 + 7);
         },
         "MASTER"},
        {"a MASTER entry renamed during a split", editing::MakeSplitRequest(BarDay(5), 2, 1),
         [&](const fs::path& dir) {
             WriteInPlace(dir / "MASTER", {'R', 'E', 'N', 'A', 'M', 'E', 'D', ' '}, 53 + 7);
         },
         "MASTER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Sample());
        DirectoryFiles afterOther;
        FaultInjectingFileLayer layer;
        // The backup's second name is the last step before the change is recorded.
        layer.Before(FileCall::Link, 1, [&] {
            c.OtherProgram(dir.Path());
            afterOther = ReadDirectoryFiles(dir.Path());
            // Less the change's own working files, which go with it.
            std::erase_if(afterOther, [](const auto& file) {
                return file.first == "F1.TMP" || file.first == "MASTER.NEW";
            });
        });
        const editing::RewriteOutcome outcome =
            editing::RewriteSeriesDetailed(c.Request, dir.Text(), "ACME", 12, layer);
        ASSERT_FALSE(afterOther.empty()) << "the other program never ran";
        EXPECT_EQ(outcome.Result, editing::RewriteResult::ChangedElsewhere);
        EXPECT_EQ(outcome.Reason, std::string(c.Changed) +
                                      " was changed by another program while this change was made; nothing "
                                      "was written and the backup is as it was");
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), afterOther);
    }
}

// Another program renames the entry after the change looked it up, before it locked MASTER: a key that
// named the security by that name or symbol names nothing now, so the change is refused and writes
// nothing; a key that still names it (its file number, the part not renamed) is changed under the new
// name.
TEST(ChangeSafety, AnEntryRenamedBeforeTheLockIsChangedOnlyWhileTheKeyStillNamesIt) {
    const struct {
        const char* Key;
        off_t Offset;  // in the first entry's record
        Bytes Renamed;
        bool Made;
    } cases[] = {
        {"ACME", 36, {'Z', 'Z', 'Z', 'Z'}, false},
        {"ACME CORP", 7, {'O', 'T', 'H', 'E', 'R', ' ', 'C', 'O', ' '}, false},
        {"@1", 36, {'Z', 'Z', 'Z', 'Z'}, true},
        {"ACME", 7, {'O', 'T', 'H', 'E', 'R', ' ', 'C', 'O', ' '}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " renamed at " + std::to_string(c.Offset));
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Sample());
        const Bytes data = fixtures::ReadFileBytes(dir / "F1.DAT");
        DirectoryFiles afterOther;
        FaultInjectingFileLayer layer;
        // The first lock is MASTER's: the lookup is done, the entry not yet read under the lock.
        layer.Before(FileCall::Lock, 1, [&] {
            WriteInPlace(dir / "MASTER", c.Renamed, 53 + c.Offset);
            afterOther = ReadDirectoryFiles(dir.Path());
        });
        const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
            editing::MakeSplitRequest(BarDay(5), 2, 1), dir.Text(), c.Key, 12, layer);
        ASSERT_FALSE(afterOther.empty()) << "the other program never ran";
        if (c.Made) {
            EXPECT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
            EXPECT_NE(fixtures::ReadFileBytes(dir / "F1.DAT"), data);
            EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), data);
            EXPECT_EQ(fixtures::ReadFileBytes(dir / "MASTER"), afterOther.at("MASTER"));
        } else {
            EXPECT_EQ(outcome.Result, editing::RewriteResult::ChangedElsewhere);
            EXPECT_EQ(outcome.Reason,
                      "MASTER was changed by another program while this change was made; nothing was written "
                      "and the backup is as it was");
            EXPECT_EQ(ReadDirectoryFiles(dir.Path()), afterOther);
        }
    }
}

// Whether the file system keeps holes; a test of holes means nothing without.
bool KeepsHoles(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_blocks) * 512 < (1U << 20);
}

std::uint64_t Allocated(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

Bytes Head(const fs::path& file, std::size_t size) {
    Bytes bytes(size);
    const int fd = ::open(file.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, bytes.data(), size, 0), static_cast<ssize_t>(size));
    ::close(fd);
    return bytes;
}

constexpr std::uint64_t FourGiB = std::uint64_t{4} << 30;

// A MASTER of 4 GiB that counts two entries (a damaged or hostile file): a delete of the first bar
// reads only the records it counts, and the new MASTER and MASTER.BAK keep its holes.
TEST(ChangeSafety, AHugeSparseMasterIsReadOnlyForTheRecordsItCounts) {
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), Sample());
    ASSERT_EQ(
        editing::RewriteSeriesDetailed(editing::MakeDeleteRequest(BarDay(0)), reference.Text(), "ACME", 12)
            .Result,
        editing::RewriteResult::Done);
    const Bytes expected = fixtures::ReadFileBytes(reference / "MASTER");
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "second names" : "copies");
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Sample());
        fs::resize_file(dir / "MASTER", FourGiB + 7);
        if (!KeepsHoles(dir / "MASTER")) {
            GTEST_SKIP() << "the file system keeps no holes";
        }
        FaultInjectingFileLayer files;
        if (!links) {
            files.WithoutLinks();
        }
        const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
            editing::MakeDeleteRequest(BarDay(0)), dir.Text(), "ACME", 12, files);
        ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
        EXPECT_LT(files.BytesRead(), std::uint64_t{8} << 20);
        for (const char* name : {"MASTER", "MASTER.BAK"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fs::file_size(dir / name), FourGiB + 7);
            EXPECT_LT(Allocated(dir / name), std::uint64_t{1} << 20);
        }
        EXPECT_EQ(Head(dir / "MASTER", expected.size()), expected);
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), fixtures::ReadFileBytes(reference / "F1.DAT"));
    }
}

// A data file of 4 GiB whose header counts twelve bars: a split changes those, keeps every byte that
// is there, and neither the new file nor its backup fills out the holes.
TEST(ChangeSafety, ASparseDataFileStaysSparse) {
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), Sample());
    const std::size_t dataSize = fixtures::ReadFileBytes(reference / "F1.DAT").size();
    const Bytes original = fixtures::ReadFileBytes(reference / "F1.DAT");
    ASSERT_EQ(editing::RewriteSeriesDetailed(editing::MakeSplitRequest(BarDay(6), 2, 1), reference.Text(),
                                             "ACME", 12)
                  .Result,
              editing::RewriteResult::Done);
    const Bytes expected = fixtures::ReadFileBytes(reference / "F1.DAT");

    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "second names" : "copies");
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Sample());
        fs::resize_file(dir / "F1.DAT", FourGiB);
        if (!KeepsHoles(dir / "F1.DAT")) {
            GTEST_SKIP() << "the file system keeps no holes";
        }
        FaultInjectingFileLayer files;
        if (!links) {
            files.WithoutLinks();
        }
        const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
            editing::MakeSplitRequest(BarDay(6), 2, 1), dir.Text(), "ACME", 12, files);
        ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
        EXPECT_LT(files.BytesRead(), std::uint64_t{8} << 20);
        for (const auto& [name, head] : {std::pair{"F1.DAT", &expected}, std::pair{"F1.BAK", &original}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fs::file_size(dir / name), FourGiB);
            EXPECT_LT(Allocated(dir / name), std::uint64_t{1} << 20);
            EXPECT_EQ(Head(dir / name, dataSize), *head);
        }
    }
}

// A change that is not made replaces no backup: MASTER.BAK and F1.BAK stay what they were, whether the
// change is refused or fails late.
TEST(ChangeSafety, BackupsAreReplacedOnlyWhenTheChangeIsMade) {
    const Bytes oldMasterBackup = {'o', 'l', 'd', ' ', 'M'};
    const Bytes oldBackup = {'o', 'l', 'd', ' ', 'F'};
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Sample());
        fixtures::WriteFileBytes(dir / "MASTER.BAK", oldMasterBackup);
        fixtures::WriteFileBytes(dir / "F1.BAK", oldBackup);
        FaultInjectingFileLayer layer;
        if (way == 0) {
            layer.Before(FileCall::Link, 1, [&] { WriteInPlace(dir / "F1.DAT", Bytes(28, 1), 0, true); });
        } else if (way == 1) {
            // The journal's working file: the last file written before the change counts as made.
            layer.FailAt(FileCall::Create, 3, ENOSPC);
        } else {
            layer.FailAt(FileCall::Rename, 1, EIO);
        }
        const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
            editing::MakeDeleteRequest(BarDay(0)), dir.Text(), "ACME", 12, layer);
        EXPECT_NE(outcome.Result, editing::RewriteResult::Done);
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "MASTER.BAK"), oldMasterBackup);
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), oldBackup);
        EXPECT_EQ(Names(ReadDirectoryFiles(dir.Path())),
                  (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "F2.DAT", "F2.DOP", "MASTER",
                                            "MASTER.BAK"}));
    }
}

}  // namespace
}  // namespace editing_test
