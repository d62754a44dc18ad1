/*
 * Makes a change to a security, undoes it, and compares whole directories before and after. Undo
 * works as an exchange: the backup becomes the data file and the data file becomes the backup, so
 * a second undo redoes the change, and MASTER's dates are brought into line with the restored
 * bars. Most tests first need a rewrite, since that leaves the F1.BAK that undo works from. The
 * exchange can go by hard links or, where the file layer offers none, through copies, and the main
 * tests run both ways. The fault test repeats the undo with one file call failing each time.
 */
#include "editing/series/undo_change.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "editing/engine/change_recovery.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "qfile/status.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

using editing::UndoLastChange;
using editing::UndoOutcome;

// The kernel says the user may not write the data file (whatever its mode bits say).
class DeniedDataLayer : public FaultInjectingFileLayer {
  public:
    // The mode is a bit mask, so a request for reading and writing is refused too. Callers read
    // the cause from errno, which must be set before returning -1. Other names and plain read
    // checks go on to the base layer.
    int Access(int directoryFd, const std::string& name, int mode) override {
        if (name == "F1.DAT" && (mode & W_OK) != 0) {
            errno = EACCES;
            return -1;
        }
        return FaultInjectingFileLayer::Access(directoryFd, name, mode);
    }
};

// ACME uses the F1 files and BETA the F2 files. BETA is there so that a change reaching the wrong
// security shows up in the directory comparison.
fixtures::Portfolio SamplePortfolio() {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(12)));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", fixtures::MakeDailyBars(6)));
    return portfolio;
}

// The index is zero-based, 0 to 11, over the same twelve bars that SamplePortfolio gives ACME. The
// two must stay the same length, or a request would name a day the file does not hold.
qfile::DayNumber BarDay(int index) {
    return Day(fixtures::MakeDailyBars(12)[static_cast<std::size_t>(index)].Date);
}

// Reads MASTER from disk on each call, so a value taken before a change and one taken after it can
// be compared. Entry is zero-based and at() throws when it is out of range.
float EntryDate(const std::filesystem::path& dir, int entry, bool first) {
    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    const fixtures::DecodedMasterEntry& e = master.Entries.at(static_cast<std::size_t>(entry));
    return first ? e.FirstDate : e.LastDate;
}

struct Mode {
    const char* Name;
    bool Links;
};
constexpr Mode Modes[] = {{"by second names", true}, {"through copies", false}};

// With links the call uses the default file layer. Without them a layer that refuses links is
// passed in, which makes undo fall back to copying.
UndoOutcome Undo(const Mode& mode, const fixtures::TempDir& dir, const char* key = "ACME") {
    if (mode.Links) {
        return UndoLastChange(dir.Text(), key);
    }
    FaultInjectingFileLayer layer;
    layer.WithoutLinks();
    return UndoLastChange(dir.Text(), key, layer);
}

TEST(UndoChange, UndoRestoresTheDataAsItWasAndASecondUndoRedoes) {
    for (const Mode& mode : Modes) {
        SCOPED_TRACE(mode.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
        const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
        ASSERT_EQ(editing::RewriteSeries(editing::MakeSplitRequest(BarDay(6), 2, 1), dir.Text(), "ACME", 12),
                  0);
        const DirectoryFiles changed = ReadDirectoryFiles(dir.Path());
        ASSERT_NE(changed.at("F1.DAT"), original.at("F1.DAT"));
        EXPECT_EQ(editing::FindBackupFile(dir.Text(), "ACME"), dir.Text() + "F1.BAK");

        UndoOutcome outcome = Undo(mode, dir);
        ASSERT_EQ(outcome.Result, editing::UndoResult::Done) << outcome.Reason;
        // Copied tells which way was taken. Without this check the loop could run the same path
        // twice and still pass.
        EXPECT_EQ(outcome.Copied, !mode.Links);
        EXPECT_EQ(outcome.BarsRestored, 12);
        // The split kept all twelve dates, so the undo has no new first or last day to report and
        // MASTER stays as it was.
        EXPECT_FALSE(outcome.NewFirstDay);
        EXPECT_FALSE(outcome.NewLastDay);
        DirectoryFiles files = ReadDirectoryFiles(dir.Path());
        EXPECT_EQ(files.at("F1.DAT"), original.at("F1.DAT"));
        EXPECT_EQ(files.at("F1.BAK"), changed.at("F1.DAT"));
        EXPECT_EQ(files.at("MASTER"), original.at("MASTER"));
        EXPECT_EQ(files.at("F2.DAT"), original.at("F2.DAT"));
        // The full list of names shows that neither a working file nor a MASTER.BAK is left over.
        EXPECT_EQ(Names(files),
                  (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "F2.DAT", "F2.DOP", "MASTER"}));

        outcome = Undo(mode, dir);
        ASSERT_EQ(outcome.Result, editing::UndoResult::Done) << outcome.Reason;
        files = ReadDirectoryFiles(dir.Path());
        // The first undo left the split data in F1.BAK, so undoing again brings that back and
        // returns the original to the backup.
        EXPECT_EQ(files.at("F1.DAT"), changed.at("F1.DAT"));
        EXPECT_EQ(files.at("F1.BAK"), original.at("F1.DAT"));
    }
}

TEST(UndoChange, UndoOfADeleteOfTheFirstOrLastBarPutsTheMasterDateBack) {
    struct Case {
        const char* Name;
        int Bar;
        bool First;
    };
    for (const Mode& mode : Modes) {
        for (const Case& c : {Case{"first bar", 0, true}, Case{"last bar", 11, false}}) {
            SCOPED_TRACE(std::string(mode.Name) + ", " + c.Name);
            fixtures::TempDir dir;
            fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
            const float before = EntryDate(dir.Path(), 0, c.First);
            const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(12);
            ASSERT_EQ(
                editing::RewriteSeries(editing::MakeDeleteRequest(BarDay(c.Bar)), dir.Text(), "ACME", 12), 0);
            const float afterDelete = EntryDate(dir.Path(), 0, c.First);
            // With the first bar gone the series starts at index 1; with the last of twelve gone
            // it ends at index 10. Checking this first makes sure there is a date for the undo to
            // put back.
            ASSERT_EQ(afterDelete, static_cast<float>(bars[c.First ? 1 : 10].Date));

            UndoOutcome outcome = Undo(mode, dir);
            ASSERT_EQ(outcome.Result, editing::UndoResult::Done) << outcome.Reason;
            EXPECT_EQ(EntryDate(dir.Path(), 0, c.First), before);
            // Just the end that moved is reported, and the other day stays empty. A caller can
            // thus tell which MASTER date changed.
            EXPECT_EQ(c.First ? outcome.NewFirstDay : outcome.NewLastDay, BarDay(c.Bar));
            EXPECT_FALSE(c.First ? outcome.NewLastDay : outcome.NewFirstDay);
            EXPECT_EQ(fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / "F1.DAT"), 28, 7).Records.size(),
                      12U);

            outcome = Undo(mode, dir);
            ASSERT_EQ(outcome.Result, editing::UndoResult::Done) << outcome.Reason;
            EXPECT_EQ(EntryDate(dir.Path(), 0, c.First), afterDelete);
            EXPECT_EQ(fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / "F1.DAT"), 28, 7).Records.size(),
                      11U);
        }
    }
}

TEST(UndoChange, RefusedUndosChangeNothing) {
    struct Case {
        const char* Name;
        void (*Prepare)(const fixtures::TempDir& dir);
        editing::UndoResult Result;
        // DenyData selects the layer that refuses write access to F1.DAT. It defaults to false, so
        // cases that don't need it leave it out.
        bool DenyData = false;
    };
    const Case cases[] = {
        {"no backup", [](const fixtures::TempDir&) {}, editing::UndoResult::NoBackup},
        {"a data file the user may not change",
         [](const fixtures::TempDir& dir) {
             // A valid backup has to exist here. Without one the undo would end in NoBackup before
             // the permission mattered.
             fixtures::WriteFileBytes(dir / "F1.BAK", fixtures::ReadFileBytes(dir / "F1.DAT"));
         },
         editing::UndoResult::NotPermitted, true},
        {"a backup shorter than its header",
         [](const fixtures::TempDir& dir) {
             // Three bytes cannot hold a 28-byte header record, so the backup is found but cannot
             // be read as data. The undo must notice this before it replaces anything.
             fixtures::WriteFileBytes(dir / "F1.BAK", {1, 2, 3});
         },
         editing::UndoResult::ReadFailed},
        {"a backup that is a directory",
         [](const fixtures::TempDir& dir) { std::filesystem::create_directory(dir / "F1.BAK"); },
         editing::UndoResult::NoBackup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
        c.Prepare(dir);
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        DeniedDataLayer denied;
        FaultInjectingFileLayer plain;
        // Both layers are passed as a reference to their base class, and Access is virtual, so the
        // override in DeniedDataLayer still applies.
        const UndoOutcome outcome = UndoLastChange(
            dir.Text(), "ACME", c.DenyData ? static_cast<FaultInjectingFileLayer&>(denied) : plain);
        EXPECT_EQ(outcome.Result, c.Result);
        EXPECT_FALSE(outcome.Reason.empty());
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    }
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
    EXPECT_FALSE(editing::FindBackupFile(dir.Text(), "ACME"));
    EXPECT_FALSE(editing::FindBackupFile(dir.Text(), "NOSUCH"));
    EXPECT_EQ(UndoLastChange(dir.Text(), "NOSUCH").Result, editing::UndoResult::SecurityNotFound);
}

TEST(UndoChange, TheBackupIsFoundInAnyLetterCaseAndKeepsItsName) {
    fixtures::Portfolio portfolio = SamplePortfolio();
    portfolio.Case = fixtures::NameCase::Lower;
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::vector<std::uint8_t> original = fixtures::ReadFileBytes(dir / "f1.dat");
    // The day range is wide enough to take in every bar, so prices double throughout and the data
    // file differs from the bytes kept above.
    ASSERT_EQ(editing::RewriteSeries(editing::MakeAdjustRequest(0, 65535, 2, 1), dir.Text(), "ACME", 12), 0);
    const UndoOutcome outcome = UndoLastChange(dir.Text(), "ACME");
    ASSERT_EQ(outcome.Result, editing::UndoResult::Done) << outcome.Reason;
    EXPECT_EQ(outcome.BackupFile, dir.Text() + "f1.bak");
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "f1.dat"), original);
    EXPECT_EQ(Names(ReadDirectoryFiles(dir.Path())),
              (std::vector<std::string>{"f1.bak", "f1.dat", "f1.dop", "f2.dat", "f2.dop", "master"}));
}

// Every call made to fail in turn, with second names and through copies: the undo either fails and
// leaves every file as it was, or completes, and then the files are those of an undo without faults
// once the next open has completed what the journal records.
TEST(UndoChange, EveryFailingCallLeavesTheFilesAllOldOrAllNew) {
    // Deleting the first bar makes the undo change MASTER as well as the data file. With two files
    // to replace, a fault between them could leave one old and one new.
    const auto prepare = [](const fixtures::TempDir& dir) {
        fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
        ASSERT_EQ(editing::RewriteSeries(editing::MakeDeleteRequest(BarDay(0)), dir.Text(), "ACME", 12), 0);
    };
    for (const Mode& mode : Modes) {
        SCOPED_TRACE(mode.Name);
        fixtures::TempDir reference;
        prepare(reference);
        const DirectoryFiles original = ReadDirectoryFiles(reference.Path());
        FaultInjectingFileLayer counter;
        if (!mode.Links) {
            counter.WithoutLinks();
        }
        // This undo without faults does two jobs: it gives the expected final files, and its
        // counter says how many calls of each kind there are to fail.
        ASSERT_EQ(UndoLastChange(reference.Text(), "ACME", counter).Result, editing::UndoResult::Done);
        const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());
        ASSERT_NE(expected.at("MASTER"), original.at("MASTER"));

        for (int kind = 0; kind < FileCallKinds; ++kind) {
            const auto call = static_cast<FileCall>(kind);
            // Calls are numbered from 1. A kind the undo does not use has a count of 0 and is
            // skipped.
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                prepare(dir);
                FaultInjectingFileLayer faulty;
                if (!mode.Links) {
                    faulty.WithoutLinks();
                }
                faulty.FailAt(call, nth, EIO);
                const UndoOutcome outcome = UndoLastChange(dir.Text(), "ACME", faulty);
                // Up to the fault the run makes the same calls as the counted one, so call number
                // nth must be reached. If it were not, the checks below would pass without having
                // tested a failure.
                ASSERT_TRUE(faulty.Injected());
                // A result other than Done promises untouched files. Done may still leave recorded
                // work open, so recovery runs before the comparison with the reference.
                if (outcome.Result != editing::UndoResult::Done) {
                    EXPECT_FALSE(outcome.Reason.empty());
                    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), original);
                } else {
                    (void)editing::RecoverSecurity(dir.Text(), "ACME");
                    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), expected);
                }
            }
        }
    }
}

// A backup that is a second name of the data file itself (made by hand): undo and a change both work,
// and leave no working name behind.
TEST(UndoChange, ABackupThatIsTheDataFileItselfLeavesNothingBehind) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
    // Both names now refer to one file. POSIX rename does nothing when source and target are links
    // to the same file, so an exchange built on renames could leave its working name in place.
    std::filesystem::create_hard_link(dir / "F1.DAT", dir / "F1.BAK");
    const std::vector<std::uint8_t> data = fixtures::ReadFileBytes(dir / "F1.DAT");
    ASSERT_EQ(UndoLastChange(dir.Text(), "ACME").Result, editing::UndoResult::Done);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), data);
    EXPECT_EQ(Names(ReadDirectoryFiles(dir.Path())),
              (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "F2.DAT", "F2.DOP", "MASTER"}));
    // The split has to write a new file and not change the shared one in place; otherwise F1.BAK
    // would show the scaled prices too.
    ASSERT_EQ(editing::RewriteSeries(editing::MakeSplitRequest(BarDay(6), 2, 1), dir.Text(), "ACME", 12), 0);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), data);
    EXPECT_EQ(Names(ReadDirectoryFiles(dir.Path())),
              (std::vector<std::string>{"F1.BAK", "F1.DAT", "F1.DOP", "F2.DAT", "F2.DOP", "MASTER"}));
}

TEST(UndoChange, ALinkRefusedForAnotherReasonIsNotRetriedThroughCopies) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
    ASSERT_EQ(editing::RewriteSeries(editing::MakeDeleteRequest(BarDay(11)), dir.Text(), "ACME", 12), 0);
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    FaultInjectingFileLayer layer;
    // EACCES means the link was denied, not that links are unavailable. Copying is meant for the
    // second case, so the undo has to stop here with WriteFailed and name the file.
    layer.FailAt(FileCall::Link, 1, EACCES);
    const UndoOutcome outcome = UndoLastChange(dir.Text(), "ACME", layer);
    EXPECT_EQ(outcome.Result, editing::UndoResult::WriteFailed);
    EXPECT_NE(outcome.Reason.find("F1.BAK"), std::string::npos) << outcome.Reason;
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    // Creating F1.TMP would be the sign of the copying path. The text is compared exactly, so it
    // must follow the log's wording and the name of the working file.
    for (const std::string& step : layer.Log()) {
        EXPECT_NE(step, "Create F1.TMP");
    }
}

}  // namespace
}  // namespace editing_test
