// Undo over bars an update added where the data file lies: no F<n>.BAK is written then, the state
// before is a record; an undo makes it the backup first and goes back through it like any change.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/engine/appended_states.h"
#include "editing/engine/kept_states.h"
#include "editing/engine/security_states.h"
#include "editing/import/daily_file.h"
#include "editing/import/update_apply.h"
#include "editing/import/update_plan.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "editing/series/undo_change.h"
#include "tests/editing/support/appended_fixture.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

using editing::UndoResult;

// Record number of an index whose records are size bytes long.
std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& index, std::size_t size,
                                 std::size_t number) {
    // Record 0 is the index's header, so number 1 is the first security: with a size of 53 it is
    // bytes 53 to 105. The index must hold at least size * (number + 1) bytes, as nothing checks
    // it here.
    return {index.begin() + static_cast<std::ptrdiff_t>(size * number),
            index.begin() + static_cast<std::ptrdiff_t>(size * (number + 1))};
}

// The day of S1's bar index in ModernPortfolio.
qfile::DayNumber S1Day(int index) {
    // The arguments have to stay the same as those ModernPortfolio uses for S1, or the requests
    // would name days without a bar. An index runs from 0 to 11; index 1 is 2001-02-03.
    return Day(fixtures::MakeDailyBars(12, 2001, 2, 2)[static_cast<std::size_t>(index)].Date);
}

TEST(AppendedUndo, AnUndoGivesBackTheBytesBeforeTheUpdateAndASecondRedoesIt) {
    // A MASTER security (its EMASTER record too) and an XMASTER one, each undone on its own.
    for (const char* key : {"S1", "X256"}) {
        SCOPED_TRACE(key);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(2, 1, 12));
        const std::string data = std::string(key) == "S1" ? "F1.DAT" : "F256.MWD";
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        // The inode is noted before the update. A file written beside the old one and renamed over
        // it would have another number, so an equal one afterwards shows that the bar was added in
        // place.
        struct stat inode {};
        ASSERT_EQ(::stat((dir.Path() / data).c_str(), &inode), 0);

        // The day is later than the bars of 2001, so the new bar goes at the end, which is what
        // lets an update extend the file where it lies.
        ASSERT_TRUE(UpdateDays(dir, {std::string(key) + ",20100104,30,31,29,30.5,1000"}, "day one"));
        const DirectoryFiles updated = ReadDirectoryFiles(dir.Path());
        ASSERT_GT(updated.at(data).size(), before.at(data).size());
        EXPECT_EQ(updated.count("F1.BAK") + updated.count("F256.BAK"), 0U) << "written in place";
        struct stat after {};
        ASSERT_EQ(::stat((dir.Path() / data).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, inode.st_ino);
        // At least one of the two indexes must have changed: MASTER for S1, XMASTER for X256.
        // Otherwise the comparisons after the undo would hold even if it restored no index at all.
        ASSERT_NE(
            updated.at("MASTER") == before.at("MASTER") && updated.at("XMASTER") == before.at("XMASTER"),
            true)
            << "the update moves a last date";

        // Read-only, before any settle: the truth about what an undo would do.
        const std::string backup = std::string(key) == "S1" ? "F1.BAK" : "F256.BAK";
        // The path is given although the count above shows that no such file exists yet: the
        // recorded state is what the undo will turn into this file.
        EXPECT_EQ(editing::FindBackupFile(dir.Text(), key), dir.Text() + backup);
        const std::optional<editing::UndoTarget> target = editing::NextUndoTarget(dir.Text(), key);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->Steps, 1);
        EXPECT_EQ(target->Verb, "update");
        EXPECT_EQ(target->Text, "day one");
        // The whole directory is compared, so a query that settled the record early, and so
        // created the backup, would be caught here.
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), updated) << "a listing writes nothing";

        const editing::UndoOutcome undone = UndoAsTheUserDoes(dir, key);
        ASSERT_EQ(undone.Result, UndoResult::Done) << undone.Reason;
        DirectoryFiles now = ReadDirectoryFiles(dir.Path());
        EXPECT_EQ(now.at(data), before.at(data));
        for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
            EXPECT_EQ(now.at(index), before.at(index)) << index;
        }
        // The undo leaves the file it replaced as the backup. That is what makes the second undo
        // below a redo: it changes the data file and the backup round again.
        EXPECT_EQ(now.at(backup), updated.at(data));
        // The record has been used up. If it still counted, the state just restored would be
        // offered as a further step back.
        EXPECT_TRUE(editing::ListAppendedStates(dir.Text(), data).empty());

        const editing::UndoOutcome redone = editing::UndoLastChange(dir.Text(), key);
        ASSERT_EQ(redone.Result, UndoResult::Done) << redone.Reason;
        now = ReadDirectoryFiles(dir.Path());
        EXPECT_EQ(now.at(data), updated.at(data));
        for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
            EXPECT_EQ(now.at(index), updated.at(index)) << index;
        }
        EXPECT_EQ(now.at(backup), before.at(data));
        // The other securities were never touched.
        EXPECT_EQ(now.at("F2.DAT"), before.at("F2.DAT"));
    }
}

// Three changes to S1 are undone one at a time: two updates that left records and, before them, a
// split that left F1.BAK. S2 takes part in the second update alone, to show that an undo of S1
// does not carry S2 back with it.
TEST(AppendedUndo, UndoAgainAndAgainWalksBackThroughUpdatesAndTheEditBefore) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(2, 0, 12));
    const std::vector<std::uint8_t> original = ReadDirectoryFiles(dir.Path()).at("F1.DAT");
    {
        // The label applies while this object lives. The braces end it after the split, so the
        // updates that follow are listed under their own texts.
        const editing::ScopedChangeLabel label({"split", "split S1"});
        // The last argument is the number of bars S1 holds at this moment: 12 here, and 13 in the
        // tests that rewrite after an update has added one.
        ASSERT_EQ(editing::RewriteSeries(editing::MakeSplitRequest(S1Day(6), 2, 1), dir.Text(), "S1", 12), 0);
    }
    const DirectoryFiles split = ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    const DirectoryFiles first = ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100105,30,31,29,30.5,1000", "S2,20100105,1,2,0.5,1.5,10"}, "day two"));
    const DirectoryFiles second = ReadDirectoryFiles(dir.Path());
    EXPECT_EQ(second.at("F1.BAK"), original) << "the split's backup is left as it was";

    // As the history lists them: each update's state before, then the split's.
    const std::vector<editing::KeptState> states =
        editing::ListSecurityStates(dir.Text(), 1, "F1.DAT", "F1.BAK");
    // Labels and the indexes below read three entries, so a shorter list has to stop the test
    // here.
    ASSERT_GE(states.size(), 3U);
    EXPECT_EQ(Labels(states, 3), (std::vector<std::string>{"day two", "day one", "split S1"}));
    EXPECT_TRUE(states[0].IsRecorded && states[1].IsRecorded && states[2].IsBackup);
    // The newest state comes first, and each is the file before its change: states[0], under "day
    // two", is what day one left, and states[1], under "day one", is what the split left.
    EXPECT_EQ(states[0].Size, first.at("F1.DAT").size());
    EXPECT_EQ(states[1].Size, split.at("F1.DAT").size());

    // The first pass has to arrive at the file as day one left it, the second at the file as the
    // split left it. Unlike UndoLastChange after an undo, which redoes, repeated calls of
    // UndoAsTheUserDoes go on to older states.
    for (const DirectoryFiles* expected : {&first, &split}) {
        const std::optional<editing::UndoTarget> target = editing::NextUndoTarget(dir.Text(), "S1");
        ASSERT_TRUE(target);
        const editing::UndoOutcome undone = UndoAsTheUserDoes(dir, "S1");
        ASSERT_EQ(undone.Result, UndoResult::Done) << undone.Reason;
        const DirectoryFiles now = ReadDirectoryFiles(dir.Path());
        EXPECT_EQ(now.at("F1.DAT"), expected->at("F1.DAT"));
        // S1's own records; S2's keep the second update.
        EXPECT_EQ(Record(now.at("MASTER"), 53, 1), Record(expected->at("MASTER"), 53, 1));
        // Record 1 of each index belongs to S1 and record 2 to S2. Putting back a whole older
        // MASTER would restore S1 correctly but lose the last date that day two gave S2, which the
        // next check would show.
        EXPECT_EQ(Record(now.at("EMASTER"), 192, 1), Record(expected->at("EMASTER"), 192, 1));
        EXPECT_EQ(Record(now.at("MASTER"), 53, 2), Record(second.at("MASTER"), 53, 2));
    }
    // The records are used up by now, so this third undo goes back over the split, through the
    // state that F1.BAK held before the loop.
    const editing::UndoOutcome last = UndoAsTheUserDoes(dir, "S1");
    ASSERT_EQ(last.Result, UndoResult::Done) << last.Reason;
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), original);
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F2.DAT"), second.at("F2.DAT")) << "undo works per security";
}

TEST(AppendedUndo, UndoOfManyStepsAtOnceCountsTheRecordedStates) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    const DirectoryFiles first = ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100105,30,31,29,30.5,1000"}, "day two"));
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100106,30,31,29,30.5,1000"}, "day three"));
    // Three updates give three states, so four steps are one too many. The request is refused as a
    // whole instead of going back as far as it can, and the undo of two steps that follows still
    // finds the states in place.
    EXPECT_EQ(editing::UndoChanges(dir.Text(), "S1", 4).Result, UndoResult::NoBackup);
    const editing::UndoOutcome undone = editing::UndoChanges(dir.Text(), "S1", 2);
    ASSERT_EQ(undone.Result, UndoResult::Done) << undone.Reason;
    // Two steps back pass over day three and day two, so the file is the one day one left.
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), first.at("F1.DAT"));
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("MASTER"), first.at("MASTER"));
    // Four steps are accepted now although they were too many before: the undo kept the file it
    // replaced as a state of its own, so the original lies one step further back than it did.
    const editing::UndoOutcome all = editing::UndoChanges(dir.Text(), "S1", 4);
    ASSERT_EQ(all.Result, UndoResult::Done) << all.Reason;
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), original.at("F1.DAT"));
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("MASTER"), original.at("MASTER"));
}

TEST(AppendedUndo, AnEditAfterTheUpdateKeepsTheStateBeforeItInTheHistoryInOrder) {
    struct Case {
        const char* Name;
        editing::EditRequest Request;
    };
    // A replaced bar leaves the file as long as the update left it, with its count and added bars:
    // only the records forgetting it keeps the update's state from counting again.
    const Case cases[] = {
        {"delete S1 2001-02-03", editing::MakeDeleteRequest(S1Day(1))},
        {"replace S1 2001-02-03", editing::MakeReplaceRequest(S1Day(1), {1, 2, 0.5F, 1.5F, 10, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
        const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
        ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
        const DirectoryFiles updated = ReadDirectoryFiles(dir.Path());
        {
            const editing::ScopedChangeLabel label({"edit", c.Name});
            // The update has made it 13 bars, and the edit is to one of the older ones, not to the
            // bar just added.
            ASSERT_EQ(editing::RewriteSeries(c.Request, dir.Text(), "S1", 13), 0);
        }
        // The rewrite has turned the recorded state into a kept one before replacing the file,
        // which is why the list is empty here while two kept states are found below.
        EXPECT_TRUE(editing::ListAppendedStates(dir.Text(), "F1.DAT").empty())
            << "the records forget the file";
        const std::vector<editing::KeptState> kept = editing::ListKeptStates(dir.Text(), 1, "F1.BAK");
        ASSERT_EQ(kept.size(), 2U);
        EXPECT_EQ(Labels(kept, 2), (std::vector<std::string>{c.Name, "day one"}));
        // kept[0] is the file before the edit, with the added bar; kept[1] is the file before the
        // update, which until the edit existed as a record.
        EXPECT_EQ(fixtures::ReadFileBytes(kept[0].Path), updated.at("F1.DAT"));
        EXPECT_EQ(fixtures::ReadFileBytes(kept[1].Path), original.at("F1.DAT"));
        // This list joins records with kept states. A record still counted after its state was
        // kept would make it three.
        EXPECT_EQ(editing::ListSecurityStates(dir.Text(), 1, "F1.DAT", "F1.BAK").size(), 2U) << "listed once";

        // Back over the edit, then over the update: each state once, in order.
        ASSERT_EQ(UndoAsTheUserDoes(dir, "S1").Result, UndoResult::Done);
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), updated.at("F1.DAT"));
        // The file again has the very bytes the update left, so a record that had merely been
        // passed over would match once more and offer the original state a second time.
        EXPECT_TRUE(editing::ListAppendedStates(dir.Text(), "F1.DAT").empty());
        const editing::UndoOutcome second = UndoAsTheUserDoes(dir, "S1");
        ASSERT_EQ(second.Result, UndoResult::Done) << second.Reason;
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), original.at("F1.DAT"));
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("MASTER"), original.at("MASTER"));
    }
}

// A record holds for the file as the update left it. Each case changes that file in another way
// after the update, and the undo then has to pass over the record and go back to the state kept
// before the split.
TEST(AppendedUndo, AFileChangedByAnotherProgramAfterTheUpdateFallsBackToTheOrdinaryBackup) {
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Change;
    };
    const Case cases[] = {
        {"a bar added after",
         [](const std::filesystem::path& file) {
             std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(file);
             bytes.insert(bytes.end(), bytes.end() - 28, bytes.end());
             fixtures::WriteFileBytes(file, bytes);
         }},
        {"the added bar's close rewritten",
         [](const std::filesystem::path& file) {
             std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(file);
             // Index size - 10 is byte 18 of the last 28-byte bar, inside its fifth four-byte
             // field (bytes 16 to 19). The length and the bar count stay as they were, so the
             // content alone gives the change away.
             bytes[bytes.size() - 10] ^= 0x40;
             fixtures::WriteFileBytes(file, bytes);
         }},
        {"cut back to the bars before",
         [](const std::filesystem::path& file) {
             std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(file);
             bytes.resize(bytes.size() - 28);
             // One bar of 28 bytes is gone, so the count in the header goes down by one as well
             // and the file stays consistent in itself, as a program that removed the bar would
             // leave it.
             bytes[2] = static_cast<std::uint8_t>(bytes[2] - 1);
             fixtures::WriteFileBytes(file, bytes);
         }},
        {"another file of other bars",
         [](const std::filesystem::path& file) {
             // Written beside it first, so that it cannot get the inode back.
             std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(file);
             // One bit of the last bar differs while the length stays the same, and the rename
             // below gives the file another inode as well.
             bytes[bytes.size() - 5] ^= 0x01;
             const std::filesystem::path copy = file.parent_path() / "F1.CPY";
             fixtures::WriteFileBytes(copy, bytes);
             std::filesystem::rename(copy, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
        const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
        {
            // The split provides the ordinary backup to fall back to; the update after it leaves
            // that backup alone, so it still holds the original bytes.
            const editing::ScopedChangeLabel label({"split", "split S1"});
            ASSERT_EQ(editing::RewriteSeries(editing::MakeSplitRequest(S1Day(6), 2, 1), dir.Text(), "S1", 12),
                      0);
        }
        ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
        // The record counts before the change, so the empty list afterwards is the effect of the
        // change and not of an update that recorded nothing.
        ASSERT_EQ(editing::ListAppendedStates(dir.Text(), "F1.DAT").size(), 1U);
        c.Change(dir.Path() / "F1.DAT");
        // Read after the change, because these are the bytes the undo replaces and therefore has
        // to keep.
        const std::vector<std::uint8_t> changed = fixtures::ReadFileBytes(dir.Path() / "F1.DAT");

        EXPECT_TRUE(editing::ListAppendedStates(dir.Text(), "F1.DAT").empty());
        const std::optional<editing::UndoTarget> target = editing::NextUndoTarget(dir.Text(), "S1");
        ASSERT_TRUE(target);
        // The update is no longer offered: its state before would not be the state before what the
        // file holds now.
        EXPECT_EQ(target->Text, "split S1");
        const editing::UndoOutcome undone = editing::UndoLastChange(dir.Text(), "S1");
        ASSERT_EQ(undone.Result, UndoResult::Done) << undone.Reason;
        const DirectoryFiles now = ReadDirectoryFiles(dir.Path());
        EXPECT_EQ(now.at("F1.DAT"), original.at("F1.DAT"));
        // What the other program wrote is not lost: it becomes the backup, so another undo could
        // bring it back.
        EXPECT_EQ(now.at("F1.BAK"), changed);
    }
}

TEST(AppendedUndo, TheSameBytesInAnotherFileStillUndoTheUpdate) {
    // Told by their bytes: a copy put in its place (a drive mounted again numbers files anew) is the
    // file the update extended.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    const std::filesystem::path copy = dir.Path() / "F1.CPY";
    // The copy is a new file with a new inode but equal bytes. The record must still be found, so
    // a changed inode alone may not rule it out; the test above covers a new file whose bytes
    // differ.
    fixtures::WriteFileBytes(copy, fixtures::ReadFileBytes(dir.Path() / "F1.DAT"));
    std::filesystem::rename(copy, dir.Path() / "F1.DAT");
    ASSERT_EQ(editing::ListAppendedStates(dir.Text(), "F1.DAT").size(), 1U);
    const editing::UndoOutcome undone = editing::UndoLastChange(dir.Text(), "S1");
    ASSERT_EQ(undone.Result, UndoResult::Done) << undone.Reason;
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), original.at("F1.DAT"));
}

TEST(AppendedUndo, ASecurityWithoutAnyChangeKeptHasNothingToUndoOnceItsFileIsChanged) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    // No edit comes before this update, so there is no F1.BAK. The record is the one way back, and
    // it stops counting once the last byte is changed.
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(dir.Path() / "F1.DAT");
    bytes.back() ^= 1;
    fixtures::WriteFileBytes(dir.Path() / "F1.DAT", bytes);
    EXPECT_FALSE(editing::FindBackupFile(dir.Text(), "S1"));
    EXPECT_FALSE(editing::NextUndoTarget(dir.Text(), "S1"));
    EXPECT_EQ(editing::UndoLastChange(dir.Text(), "S1").Result, UndoResult::NoBackup);
    // An undo that finds nothing has to leave the file alone, including the change that made the
    // record useless.
    EXPECT_EQ(fixtures::ReadFileBytes(dir.Path() / "F1.DAT"), bytes);
}

TEST(AppendedUndo, TheStatesListedBeforeASettleAreThoseTheUndoCountsAfterIt) {
    // Size and digest identify a state by its content and the order is kept. Path and kind are
    // left out because they change when a record becomes a file.
    const auto digests = [](const std::vector<editing::KeptState>& states) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
        for (const editing::KeptState& state : states) {
            found.emplace_back(state.Size, state.Digest);
        }
        return found;
    };
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    const std::vector<std::uint8_t> original = ReadDirectoryFiles(dir.Path()).at("F1.DAT");
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    {
        const editing::ScopedChangeLabel label({"split", "split S1"});
        ASSERT_EQ(editing::RewriteSeries(editing::MakeSplitRequest(S1Day(6), 2, 1), dir.Text(), "S1", 13), 0);
    }
    // Back to the very first bytes, which the history holds already; then two updates in place, the
    // older of whose states is those bytes again.
    ASSERT_EQ(editing::UndoChanges(dir.Text(), "S1", 2).Result, UndoResult::Done);
    ASSERT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), original);
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one again"));
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100105,30,31,29,30.5,1000"}, "day two"));
    // Records and kept states together, as a user would see them before choosing how many steps to
    // go back.
    const std::vector<editing::KeptState> before =
        editing::ListSecurityStates(dir.Text(), 1, "F1.DAT", editing::BackupNameOf(dir.Text(), "F1.DAT"));
    ASSERT_TRUE(before.front().IsRecorded);
    // Settling turns the records into files. If it dropped a state or kept one twice, the same
    // number of steps would lead to another state than the one listed.
    ASSERT_TRUE(editing::SettleAppendedStates(dir.Text(), "S1").Ok());
    // Kept states alone are read this time, and they must match the joined list from before,
    // including the bytes that occur in it more than once.
    const std::vector<editing::KeptState> after = editing::ListKeptStates(dir.Text(), 1, "F1.BAK");
    EXPECT_EQ(digests(before), digests(after));
    // The newest recorded state, the one before day two, has to end up as F1.BAK, since the backup
    // is the first step back.
    EXPECT_EQ(fixtures::ReadFileBytes(dir.Path() / "F1.BAK").size(), before.front().Size);
}

TEST(AppendedUndo, AnUpdateMadeAgainAfterItsUndoIsUndoneAgain) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    const DirectoryFiles original = ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    const DirectoryFiles updated = ReadDirectoryFiles(dir.Path());
    ASSERT_EQ(UndoAsTheUserDoes(dir, "S1").Result, UndoResult::Done);
    // The same file again: it adds the bar where the restored file lies.
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one again"));
    // The same bar added to the restored file gives the same bytes as the first time, so an old
    // record could be mistaken for the new one. The text checked below tells which of them is
    // used.
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), updated.at("F1.DAT"));
    const std::optional<editing::UndoTarget> target = editing::NextUndoTarget(dir.Text(), "S1");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Text, "day one again");
    ASSERT_EQ(UndoAsTheUserDoes(dir, "S1").Result, UndoResult::Done);
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), original.at("F1.DAT"));
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("MASTER"), original.at("MASTER"));
    // Nothing older than the first update: the undos on the way are passed over.
    EXPECT_FALSE(editing::NextUndoTarget(dir.Text(), "S1"));
}

TEST(AppendedUndo, TheCountOfStatesDropsTheOldestRecords) {
    const editing::HistoryLimits limits = editing::CurrentHistoryLimits();
    // The count goes down to 2 while the limit in bytes stays as it was, so it is the count that
    // drops a record here.
    editing::SetHistoryLimits({2, limits.BytesPerPortfolio});
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    // states[0] is the original file and states[i] the file after the i-th update, so states[1] is
    // what 20100104 left.
    std::vector<std::vector<std::uint8_t>> states{ReadDirectoryFiles(dir.Path()).at("F1.DAT")};
    for (const char* day : {"20100104", "20100105", "20100106"}) {
        // The day serves as the label too, so the texts of the remaining records tell which update
        // each belongs to.
        ASSERT_TRUE(UpdateDays(dir, {std::string("S1,") + day + ",30,31,29,30.5,1000"}, day));
        states.push_back(ReadDirectoryFiles(dir.Path()).at("F1.DAT"));
    }
    const std::vector<editing::AppendedState> recorded = editing::ListAppendedStates(dir.Text(), "F1.DAT");
    // Three updates leave two records, the newest first. The one dropped belongs to 20100104, and
    // its state before, states[0], can no longer be reached.
    ASSERT_EQ(recorded.size(), 2U);
    EXPECT_EQ(recorded[0].Text, "20100106");
    EXPECT_EQ(recorded[1].Text, "20100105");
    // Back two, and no further: the first update's state is gone with its record.
    EXPECT_EQ(editing::UndoChanges(dir.Text(), "S1", 3).Result, UndoResult::NoBackup);
    const editing::UndoOutcome undone = editing::UndoChanges(dir.Text(), "S1", 2);
    ASSERT_EQ(undone.Result, UndoResult::Done) << undone.Reason;
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), states[1]);
    editing::SetHistoryLimits(limits);
}

// The split leaves an older F1.BAK with the original bytes. An undo that went on after the failed
// settle would restore that file and take back the split along with the update.
TEST(AppendedUndo, AnUndoThatCannotSettleFailsWithItsReasonAndRestoresNothing) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(1, 0, 12));
    {
        const editing::ScopedChangeLabel label({"split", "split S1"});
        ASSERT_EQ(editing::RewriteSeries(editing::MakeSplitRequest(S1Day(6), 2, 1), dir.Text(), "S1", 12), 0);
    }
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    const DirectoryFiles updated = ReadDirectoryFiles(dir.Path());
    // The backup cannot be written: the settle stops, and the older backup is not put back instead.
    FaultInjectingFileLayer layer;
    // The fault is set on the layer given to the undo, so the split and the update before it are
    // not affected. Injected() shows that the undo really tried to create a file.
    layer.FailAt(FileCall::Create, 1, ENOSPC);
    const editing::UndoOutcome undone = editing::UndoLastChange(dir.Text(), "S1", layer);
    EXPECT_TRUE(layer.Injected());
    EXPECT_EQ(undone.Result, UndoResult::WriteFailed);
    EXPECT_NE(undone.Reason.find("No space left"), std::string::npos) << undone.Reason;
    // The comparison covers the whole directory, so the older F1.BAK has to be intact and no
    // partly written file may remain.
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), updated);
    // The record must outlive the failure, so that the same undo can be tried again once there is
    // space.
    EXPECT_EQ(editing::ListAppendedStates(dir.Text(), "F1.DAT").size(), 1U);
}

}  // namespace
}  // namespace editing_test
