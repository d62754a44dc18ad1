// Every call the rewrite makes to the file system is made to fail in turn: the rewrite either fails
// and leaves the portfolio exactly as it was, or (for the few calls whose failure loses nothing)
// completes; never anything in between.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "editing/engine/change_recovery.h"
#include "editing/engine/master_date.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

fixtures::Portfolio SamplePortfolio() {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(30)));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", fixtures::MakeDailyBars(10)));
    return portfolio;
}

struct Scenario {
    const char* Name;
    editing::EditRequest Request;
};

std::vector<Scenario> Scenarios() {
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(30);
    return {
        {"split", editing::MakeSplitRequest(Day(bars[12].Date), 2, 1)},
        {"delete of the first bar", editing::MakeDeleteRequest(Day(bars[0].Date))},
        {"delete of the last bar", editing::MakeDeleteRequest(Day(bars[29].Date))},
    };
}

// Every call made to fail in turn: the rewrite either fails and leaves every file of the portfolio as
// it was (no backup refreshed, no working file left), or completes, and then the files are exactly
// those of a rewrite without faults once the next open has completed what the journal records.
TEST(RewriteFaults, EveryFailingCallLeavesTheFilesAllOldOrAllNew) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.Name);
        fixtures::TempDir reference;
        fixtures::WritePortfolio(reference.Path(), SamplePortfolio());
        const DirectoryFiles original = ReadDirectoryFiles(reference.Path());
        FaultInjectingFileLayer counter;
        const editing::RewriteOutcome clean =
            editing::RewriteSeriesDetailed(scenario.Request, reference.Text(), "ACME", 30, counter);
        ASSERT_EQ(clean.Result, editing::RewriteResult::Done) << clean.Reason;
        EXPECT_TRUE(clean.Warning.empty()) << clean.Warning;
        const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());
        ASSERT_NE(expected.at("F1.DAT"), original.at("F1.DAT"));
        for (FileCall call : {FileCall::OpenDirectory, FileCall::OpenReadWrite, FileCall::Create,
                              FileCall::ReadAt, FileCall::WriteAt, FileCall::Sync, FileCall::Close,
                              FileCall::Rename, FileCall::Link, FileCall::Lock, FileCall::Access}) {
            EXPECT_GT(counter.Calls(call), 0) << FileCallName(call);
        }

        for (FileCall call : editing_test::EveryFileCall) {
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
                FaultInjectingFileLayer faulty;
                faulty.FailAt(call, nth, ENOSPC);
                const editing::RewriteOutcome outcome =
                    editing::RewriteSeriesDetailed(scenario.Request, dir.Text(), "ACME", 30, faulty);
                ASSERT_TRUE(faulty.Injected());
                if (outcome.Result != editing::RewriteResult::Done) {
                    EXPECT_FALSE(outcome.Reason.empty());
                    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), original);
                    for (const std::string& step : faulty.Log()) {
                        if (step.rfind("Rename ", 0) == 0) {
                            EXPECT_EQ(step, "Rename F1.JNT F1.JNL");
                        }
                    }
                    continue;
                }
                EXPECT_FALSE(editing_test::MustStopTheChange(call)) << "the change went on after the failure";
                // Only a failing flush after the renames, a lock the file system refuses, or a journal
                // left after its renames is worth a warning.
                if (!outcome.Warning.empty()) {
                    EXPECT_TRUE(call == FileCall::Sync || call == FileCall::Lock || call == FileCall::Unlink)
                        << outcome.Warning;
                }
                if (call == FileCall::Unlink) {
                    EXPECT_NE(outcome.Warning.find("F1.JNL could not be removed"), std::string::npos)
                        << outcome.Warning;
                }
                const editing::RecoveryOutcome recovered = editing::RecoverSecurity(dir.Text(), "ACME");
                EXPECT_TRUE(recovered.Problems.empty());
                EXPECT_EQ(ReadDirectoryFiles(dir.Path()), expected);
            }
        }
    }
}

TEST(RewriteFaults, TheDataFileIsReplacedByOneRenameAndNeverDeleted) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
    FaultInjectingFileLayer layer;
    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeDeleteRequest(Day(fixtures::MakeDailyBars(1)[0].Date)), dir.Text(), "ACME", 30, layer);
    ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;

    std::vector<std::string> steps;
    for (const std::string& step : layer.Log()) {
        if (step.rfind("Rename ", 0) == 0 || step.rfind("Link ", 0) == 0 || step.rfind("Unlink ", 0) == 0) {
            steps.push_back(step);
        }
    }
    // The backups are second names for the files as they were; the journal goes in place whole, then
    // the renames it records, MASTER (whose lock keeps other changes out) the last, then the journal
    // goes.
    EXPECT_EQ(steps, (std::vector<std::string>{"Link MASTER MASTER.TMB", "Link F1.DAT F1.TMB",
                                               "Rename F1.JNT F1.JNL", "Rename F1.TMP F1.DAT",
                                               "Rename MASTER.TMB MASTER.BAK", "Rename F1.TMB F1.BAK",
                                               "Rename MASTER.NEW MASTER", "Unlink F1.JNL"}));
    EXPECT_EQ(
        Names(ReadDirectoryFiles(dir.Path())),
        (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "F2.DAT", "F2.DOP", "MASTER", "MASTER.BAK"}));
}

// A rename that fails every time it is tried.
class FailingRenameLayer : public FaultInjectingFileLayer {
  public:
    explicit FailingRenameLayer(std::string from) : m_from(std::move(from)) {}
    int Rename(int directoryFd, const std::string& from, const std::string& to) override {
        if (from == m_from) {
            errno = EIO;
            return -1;
        }
        return FaultInjectingFileLayer::Rename(directoryFd, from, to);
    }

  private:
    std::string m_from;
};

TEST(RewriteFaults, ARenameThatFailsAfterTheChangeIsRecordedIsCompletedByTheNextOpen) {
    for (const char* from : {"F1.TMP", "MASTER.NEW", "F1.TMB"}) {
        SCOPED_TRACE(from);
        fixtures::TempDir reference;
        fixtures::WritePortfolio(reference.Path(), SamplePortfolio());
        const editing::EditRequest request =
            editing::MakeDeleteRequest(Day(fixtures::MakeDailyBars(1)[0].Date));
        ASSERT_EQ(editing::RewriteSeriesDetailed(request, reference.Text(), "ACME", 30).Result,
                  editing::RewriteResult::Done);
        const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());

        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
        FailingRenameLayer layer(from);
        const editing::RewriteOutcome outcome =
            editing::RewriteSeriesDetailed(request, dir.Text(), "ACME", 30, layer);
        EXPECT_EQ(outcome.Result, editing::RewriteResult::RenameFailed);
        EXPECT_NE(outcome.Reason.find(from), std::string::npos) << outcome.Reason;
        EXPECT_NE(outcome.Reason.find("completed when the portfolio is next opened"), std::string::npos)
            << outcome.Reason;
        EXPECT_TRUE(std::filesystem::exists(dir / "F1.JNL"));

        // Any read of the security completes the change.
        const editing::RecoveryOutcome recovered = editing::RecoverSecurity(dir.Text(), "ACME");
        EXPECT_EQ(recovered.Completed, 1);
        EXPECT_TRUE(recovered.Problems.empty());
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), expected);
    }
}

TEST(RewriteFaults, ShortWritesGiveTheSameFiles) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.Name);
        fixtures::TempDir whole;
        fixtures::TempDir pieces;
        fixtures::WritePortfolio(whole.Path(), SamplePortfolio());
        fixtures::WritePortfolio(pieces.Path(), SamplePortfolio());
        ASSERT_EQ(editing::RewriteSeriesDetailed(scenario.Request, whole.Text(), "ACME", 30).Result,
                  editing::RewriteResult::Done);
        FaultInjectingFileLayer layer;
        layer.LimitWrites(5);
        ASSERT_EQ(editing::RewriteSeriesDetailed(scenario.Request, pieces.Text(), "ACME", 30, layer).Result,
                  editing::RewriteResult::Done);
        EXPECT_GT(layer.Calls(FileCall::WriteAt), 100);
        EXPECT_EQ(ReadDirectoryFiles(pieces.Path()), ReadDirectoryFiles(whole.Path()));
    }
}

void WriteDirectoryFiles(const std::filesystem::path& directory, const DirectoryFiles& files) {
    for (const auto& [name, bytes] : files) {
        fixtures::WriteFileBytes(directory / name, bytes);
    }
}

// A change that stops, and then cannot remove its working file (the removal fails): the failure names
// the file left, nothing else differs from a change stopped cleanly, and the next change clears the
// name without using what stands there (here even a second name of the backup).
TEST(RewriteFaults, AWorkingFileThatCannotBeRemovedIsNamedAndClearedByTheNextChange) {
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(30);
    // No bar on the first day of the range: refused only once the copy is written.
    editing::EditRequest refusedDelete = editing::MakeDeleteRequest(Day(bars[0].Date));
    refusedDelete.FromDay = qfile::PreviousDay(Day(bars[0].Date));
    refusedDelete.ToDay = Day(bars[5].Date);
    const editing::EditRequest split = editing::MakeSplitRequest(Day(bars[12].Date), 2, 1);
    const std::vector<std::uint8_t> bar(28, 0x41);
    auto appendBar = [&bar](const std::filesystem::path& dir) {
        std::vector<std::uint8_t> data = fixtures::ReadFileBytes(dir / "F1.DAT");
        data.insert(data.end(), bar.begin(), bar.end());
        fixtures::WriteFileBytes(dir / "F1.DAT", data);
    };
    const struct {
        const char* Name;
        bool Undo;
        const editing::EditRequest* Request;
        int LinkBeforeCommit;  // the other program changes F1.DAT before this Link (0: no other program)
        const char* Failure;
    } cases[] = {
        {"a delete refused once its copy is written", false, &refusedDelete, 0, "no bar is dated"},
        {"a split of files another program changed", false, &split, 1, "was changed by another program"},
        {"an undo of files another program changed", true, nullptr, 2, "was changed by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
        if (c.Undo) {
            ASSERT_EQ(editing::RewriteSeriesDetailed(split, dir.Text(), "ACME", 30).Result,
                      editing::RewriteResult::Done);
        }
        DirectoryFiles stopped = ReadDirectoryFiles(dir.Path());
        FaultInjectingFileLayer layer;
        layer.FailAt(FileCall::Unlink, 1, EIO);
        if (c.LinkBeforeCommit > 0) {
            layer.Before(FileCall::Link, c.LinkBeforeCommit, [&] {
                appendBar(dir.Path());
                stopped = ReadDirectoryFiles(dir.Path());
                stopped.erase("F1.TMP");
            });
        }
        std::string reason;
        if (c.Undo) {
            const editing::UndoOutcome outcome = editing::UndoLastChange(dir.Text(), "ACME", layer);
            EXPECT_EQ(outcome.Result, editing::UndoResult::ChangedElsewhere);
            reason = outcome.Reason;
        } else {
            const editing::RewriteOutcome outcome =
                editing::RewriteSeriesDetailed(*c.Request, dir.Text(), "ACME", 30, layer);
            EXPECT_NE(outcome.Result, editing::RewriteResult::Done);
            reason = outcome.Reason;
        }
        ASSERT_TRUE(layer.Injected());
        EXPECT_NE(reason.find(c.Failure), std::string::npos) << reason;
        EXPECT_NE(reason.find("the working file F1.TMP could not be removed: Input/output error; the next "
                              "change clears it"),
                  std::string::npos)
            << reason;
        DirectoryFiles left = ReadDirectoryFiles(dir.Path());
        ASSERT_TRUE(left.contains("F1.TMP"));
        left.erase("F1.TMP");
        EXPECT_EQ(left, stopped);

        // The undo's working file is a second name of the backup: it must not be written through.
        struct stat leftover {};
        struct stat backup {};
        ASSERT_EQ(::lstat((dir / "F1.TMP").c_str(), &leftover), 0);
        const bool linkedToBackup =
            ::lstat((dir / "F1.BAK").c_str(), &backup) == 0 && leftover.st_ino == backup.st_ino;
        EXPECT_EQ(linkedToBackup, c.Undo);
        // A second name outside the portfolio, in a folder of this test's own, shows whether the next
        // change writes through the leftover.
        fixtures::TempDir keptDir;
        const std::filesystem::path kept = keptDir / "kept.tmp";
        ASSERT_EQ(::link((dir / "F1.TMP").c_str(), kept.c_str()), 0) << std::strerror(errno);
        const std::vector<std::uint8_t> leftoverBytes = fixtures::ReadFileBytes(dir / "F1.TMP");

        // The next change, beside the same change made where nothing was left.
        fixtures::TempDir reference;
        WriteDirectoryFiles(reference.Path(), stopped);
        const editing::EditRequest next = editing::MakeSplitRequest(Day(bars[20].Date), 3, 1);
        ASSERT_EQ(editing::RewriteSeriesDetailed(next, reference.Text(), "ACME", 30).Result,
                  editing::RewriteResult::Done);
        const editing::RewriteOutcome again = editing::RewriteSeriesDetailed(next, dir.Text(), "ACME", 30);
        EXPECT_EQ(again.Result, editing::RewriteResult::Done) << again.Reason;
        EXPECT_TRUE(again.Warning.empty()) << again.Warning;
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), ReadDirectoryFiles(reference.Path()));
        EXPECT_EQ(fixtures::ReadFileBytes(kept), leftoverBytes);
    }
}

// The flush that makes the journal sure fails, and nothing can be removed (the journal is not taken
// back, the working files stay): the journal stands, so the change counts as made and is carried out
// now, saying the flush failed, rather than reported as failed and completed by the next open.
class UnsureJournalLayer : public FaultInjectingFileLayer {
  public:
    int Rename(int directoryFd, const std::string& from, const std::string& to) override {
        m_journalPlaced = m_journalPlaced || (from == "F1.JNT" && to == "F1.JNL");
        return FaultInjectingFileLayer::Rename(directoryFd, from, to);
    }
    int Sync(int fd) override {
        if (m_journalPlaced && !m_syncFailed) {
            m_syncFailed = true;
            errno = EIO;
            return -1;
        }
        return FaultInjectingFileLayer::Sync(fd);
    }
    int Unlink(int, const std::string&) override {
        errno = EIO;
        return -1;
    }

  private:
    bool m_journalPlaced = false;
    bool m_syncFailed = false;
};

TEST(RewriteFaults, AJournalThatCannotBeTakenBackIsCarriedOut) {
    const editing::EditRequest request = editing::MakeDeleteRequest(Day(fixtures::MakeDailyBars(1)[0].Date));
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), SamplePortfolio());
    ASSERT_EQ(editing::RewriteSeriesDetailed(request, reference.Text(), "ACME", 30).Result,
              editing::RewriteResult::Done);

    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
    UnsureJournalLayer layer;
    const editing::RewriteOutcome outcome =
        editing::RewriteSeriesDetailed(request, dir.Text(), "ACME", 30, layer);
    EXPECT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
    EXPECT_NE(outcome.Warning.find("the change is made, but cannot flush the directory"), std::string::npos)
        << outcome.Warning;
    EXPECT_NE(outcome.Warning.find("F1.JNL could not be removed"), std::string::npos) << outcome.Warning;
    const editing::RecoveryOutcome recovered = editing::RecoverSecurity(dir.Text(), "ACME");
    EXPECT_TRUE(recovered.Problems.empty());
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), ReadDirectoryFiles(reference.Path()));
}

TEST(RewriteFaults, UpdateMasterDateLeavesTheMasterWhenAStepFails) {
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), SamplePortfolio());
    const DirectoryFiles original = ReadDirectoryFiles(reference.Path());
    FaultInjectingFileLayer counter;
    const editing::MbfBytes value = Mbf(1000101);
    ASSERT_EQ(editing::UpdateMasterDate(reference.Text() + "MASTER", editing::MasterDateField::Last, 1, value,
                                        counter),
              0);
    const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());

    for (FileCall call : editing_test::EveryFileCall) {
        for (int nth = 1; nth <= counter.Calls(call); ++nth) {
            SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
            fixtures::TempDir dir;
            fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
            FaultInjectingFileLayer faulty;
            faulty.FailAt(call, nth);
            const std::int16_t status = editing::UpdateMasterDate(
                dir.Text() + "MASTER", editing::MasterDateField::Last, 1, value, faulty);
            if (status != 0) {
                EXPECT_EQ(ReadDirectoryFiles(dir.Path()), original);
            } else {
                (void)editing::RecoverDirectory(dir.Text());
                EXPECT_EQ(ReadDirectoryFiles(dir.Path()), expected);
            }
        }
    }
}

}  // namespace
}  // namespace editing_test
