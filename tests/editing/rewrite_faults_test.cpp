// Every call the rewrite makes to the file system is made to fail in turn: the rewrite either fails
// and leaves F<n>.DAT and MASTER exactly as they were, or (for the few calls whose failure loses
// nothing) completes; never anything in between.

#include <gtest/gtest.h>

#include <algorithm>

#include "editing/edit_request.h"
#include "editing/master_date.h"
#include "editing/series_rewrite.h"
#include "tests/editing/editing_fixtures.h"
#include "tests/editing/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

// ACME is security 1, so its bars lie in F1.DAT, and its 30 bars match the 30 passed to
// RewriteSeriesDetailed below. BETA gives the directory a second data file and MASTER record that
// an edit of ACME has to leave alone.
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

// The days come from the same MakeDailyBars(30) that SamplePortfolio gives ACME, so each request
// hits a bar that exists. bars[0] and bars[29] are the two ends of the series, bars[12] lies
// inside it.
std::vector<Scenario> Scenarios() {
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(30);
    return {
        {"split", editing::MakeSplitRequest(Day(bars[12].Date), 2, 1)},
        {"delete of the first bar", editing::MakeDeleteRequest(Day(bars[0].Date))},
        {"delete of the last bar", editing::MakeDeleteRequest(Day(bars[29].Date))},
    };
}

// The names are those of security 1, the one these tests edit. The fault test uses them twice:
// none may be left after a failure, and nothing else may be unlinked. A new working file of the
// rewrite has to be added here.
bool IsTemporary(const std::string& name) {
    return name == "F1.TMP" || name == "F1.TMB" || name == "MASTER.NEW";
}

// A kind the rewrite does not use costs nothing here: its count from the clean run is 0, so the
// loop over nth does not run for it.
constexpr FileCall AllCalls[] = {FileCall::OpenDirectory, FileCall::OpenRead, FileCall::Create,
                                 FileCall::Stat,          FileCall::Read,     FileCall::Write,
                                 FileCall::WriteAt,       FileCall::Sync,     FileCall::Close,
                                 FileCall::Rename,        FileCall::Unlink};

// A clean run first counts the calls of each kind; then each counted call fails once, in a fresh
// directory of its own. If the clean run makes 4 renames, nth goes from 1 to 4 and four
// directories are written for Rename alone.
TEST(RewriteFaults, EveryFailingCallLeavesDataAndMasterAsTheyWere) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.Name);
        fixtures::TempDir reference;
        fixtures::WritePortfolio(reference.Path(), SamplePortfolio());
        // Taken before the clean rewrite, with expected taken after it from the same directory.
        // Both can be compared with the other directories because SamplePortfolio is written anew
        // in the same way each time.
        const DirectoryFiles original = ReadDirectoryFiles(reference.Path());
        FaultInjectingFileLayer counter;
        const editing::RewriteOutcome clean =
            editing::RewriteSeriesDetailed(scenario.Request, reference.Text(), "ACME", 30, counter);
        ASSERT_EQ(clean.Result, editing::RewriteResult::Done) << clean.Reason;
        const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());
        // If the edit changed nothing, the old and the new bytes would be the same and the checks
        // for one or the other below would prove nothing.
        ASSERT_NE(expected.at("F1.DAT"), original.at("F1.DAT"));
        // A kind with a count of 0 would skip its loop and pass without a single fault, so the
        // kinds the rewrite must use are required to appear.
        for (FileCall call : {FileCall::OpenDirectory, FileCall::OpenRead, FileCall::Create, FileCall::Read,
                              FileCall::Write, FileCall::Sync, FileCall::Close, FileCall::Rename}) {
            EXPECT_GT(counter.Calls(call), 0) << FileCallName(call);
        }

        for (FileCall call : AllCalls) {
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
                FaultInjectingFileLayer faulty;
                faulty.FailAt(call, nth, ENOSPC);
                const editing::RewriteOutcome outcome =
                    editing::RewriteSeriesDetailed(scenario.Request, dir.Text(), "ACME", 30, faulty);
                // The run repeats the clean one up to the fault, so the nth call has to be
                // reached. Without this check a fault that never struck would pass as a harmless
                // one.
                ASSERT_TRUE(faulty.Injected());
                const DirectoryFiles files = ReadDirectoryFiles(dir.Path());

                if (outcome.Result != editing::RewriteResult::Done) {
                    EXPECT_FALSE(outcome.Reason.empty());
                    EXPECT_EQ(files.at("F1.DAT"), original.at("F1.DAT"));
                    EXPECT_EQ(files.at("MASTER"), original.at("MASTER"));
                    for (const auto& [name, bytes] : files) {
                        EXPECT_FALSE(IsTemporary(name)) << name << " left behind";
                        // Backups may have been refreshed; nothing else changes.
                        const bool asBefore = original.count(name) != 0 && original.at(name) == bytes;
                        // Each file must be wholly the old one or wholly the new one. A
                        // half-written file matches neither, and a name found in neither snapshot
                        // fails as well.
                        const bool asAfter = expected.count(name) != 0 && expected.at(name) == bytes;
                        EXPECT_TRUE(asBefore || asAfter) << name;
                    }
                    for (const std::string& step : faulty.Log()) {
                        // rfind with position 0 tests for a prefix, and substr(7) drops the seven
                        // characters of "Unlink ", so "Unlink F1.TMP" is checked as "F1.TMP".
                        if (step.rfind("Unlink ", 0) == 0) {
                            EXPECT_TRUE(IsTemporary(step.substr(7))) << step;
                        }
                    }
                    // The backup an undo restores is replaced only by a rewrite that got as far as
                    // its last renames.
                    if (files.count("F1.BAK") != 0) {
                        // F1.BAK is put in place by the second of four renames, so after a failed
                        // run it can be there when a later rename failed, and it must then hold
                        // the data from before the edit.
                        EXPECT_EQ(call, FileCall::Rename);
                        EXPECT_EQ(files.at("F1.BAK"), original.at("F1.DAT"));
                    }
                } else {
                    // Only a failing close of a file that was only read, or a failing flush of the
                    // directory after the last rename, may leave the change made.
                    const bool lastSync = call == FileCall::Sync && nth == counter.Calls(FileCall::Sync);
                    EXPECT_TRUE(call == FileCall::Close || lastSync);
                    // The warning has to come with the failed last flush and with nothing else: a
                    // failed close that still ends in Done carries none.
                    EXPECT_EQ(lastSync, !outcome.Warning.empty());
                    EXPECT_EQ(files, expected);
                }
                // Close and Sync can end either way, depending on which of their calls fails. For
                // the other kinds Done would mean that an error went unnoticed.
                const bool mustFail = call != FileCall::Close && call != FileCall::Sync;
                if (mustFail) {
                    EXPECT_NE(outcome.Result, editing::RewriteResult::Done);
                }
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

    std::vector<std::string> renames;
    for (const std::string& step : layer.Log()) {
        EXPECT_NE(step.rfind("Unlink ", 0), 0U) << step;
        if (step.rfind("Rename ", 0) == 0) {
            renames.push_back(step);
        }
    }
    // The order is the point: both backups first, then the new MASTER, and the data file last.
    // MASTER.NEW appears twice because its first rename uses the name up, so it has to be written
    // again for the new MASTER.
    EXPECT_EQ(renames, (std::vector<std::string>{"Rename MASTER.NEW MASTER.BAK", "Rename F1.TMB F1.BAK",
                                                 "Rename MASTER.NEW MASTER", "Rename F1.TMP F1.DAT"}));
    EXPECT_EQ(layer.Calls(FileCall::Unlink), 0);
}

TEST(RewriteFaults, AFailedDataRenamePutsBackTheMasterItReplaced) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
    const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
    FaultInjectingFileLayer layer;
    layer.FailAt(FileCall::Rename, 4, EACCES);  // F1.TMP over F1.DAT, after the MASTER went in place
    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeDeleteRequest(Day(fixtures::MakeDailyBars(1)[0].Date)), dir.Text(), "ACME", 30, layer);
    EXPECT_EQ(outcome.Result, editing::RewriteResult::RenameFailed);
    EXPECT_NE(outcome.Reason.find("F1.TMP"), std::string::npos) << outcome.Reason;
    const DirectoryFiles files = ReadDirectoryFiles(dir.Path());
    // The third rename had already put the new MASTER in place when the fourth failed, so equal
    // bytes here mean that it was put back.
    EXPECT_EQ(files.at("MASTER"), original.at("MASTER"));
    EXPECT_EQ(files.at("F1.DAT"), original.at("F1.DAT"));
    EXPECT_EQ(files.count("F1.TMP"), 0U);
}

TEST(RewriteFaults, ShortWritesGiveTheSameFiles) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.Name);
        fixtures::TempDir whole;
        fixtures::TempDir pieces;
        fixtures::WritePortfolio(whole.Path(), SamplePortfolio());
        fixtures::WritePortfolio(pieces.Path(), SamplePortfolio());
        ASSERT_EQ(editing::RewriteSeriesDetailed(scenario.Request, whole.Text(), "ACME", 30).Result, editing::RewriteResult::Done);
        FaultInjectingFileLayer layer;
        // The limit forces the rewrite to go on after a write that took part of its bytes. If it
        // dropped the rest or began again at the wrong place, the two directories would differ.
        // More than 100 Write calls show that the limit took effect.
        layer.LimitWrites(5);
        ASSERT_EQ(editing::RewriteSeriesDetailed(scenario.Request, pieces.Text(), "ACME", 30, layer).Result,
                  editing::RewriteResult::Done);
        EXPECT_GT(layer.Calls(FileCall::Write), 100);
        EXPECT_EQ(ReadDirectoryFiles(pieces.Path()), ReadDirectoryFiles(whole.Path()));
    }
}

TEST(RewriteFaults, UpdateMasterDateLeavesTheMasterWhenAStepFails) {
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), SamplePortfolio());
    const DirectoryFiles original = ReadDirectoryFiles(reference.Path());
    FaultInjectingFileLayer counter;
    const editing::MbfBytes value = Mbf(1000101);
    // A status of 0 means success. This clean run supplies both the call counts and the bytes that
    // a later run ending in 0 must match.
    ASSERT_EQ(editing::UpdateMasterDate(reference.Text() + "MASTER", editing::MasterDateField::Last, 1, value,
                                        counter),
              0);
    const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());

    for (FileCall call : AllCalls) {
        for (int nth = 1; nth <= counter.Calls(call); ++nth) {
            SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
            fixtures::TempDir dir;
            fixtures::WritePortfolio(dir.Path(), SamplePortfolio());
            FaultInjectingFileLayer faulty;
            faulty.FailAt(call, nth);
            const std::int16_t status = editing::UpdateMasterDate(
                dir.Text() + "MASTER", editing::MasterDateField::Last, 1, value, faulty);
            const DirectoryFiles files = ReadDirectoryFiles(dir.Path());
            // A failing call may still end in 0, but then the whole directory has to equal the
            // finished update. Any other status requires the old MASTER and no MASTER.NEW left
            // behind.
            if (status != 0) {
                EXPECT_EQ(files.at("MASTER"), original.at("MASTER"));
                EXPECT_EQ(files.count("MASTER.NEW"), 0U);
            } else {
                EXPECT_EQ(files, expected);
            }
        }
    }
}

}  // namespace
}  // namespace editing_test
