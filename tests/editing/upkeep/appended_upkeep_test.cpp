// Copy, move, remove and convert of a security whose last updates added bars in place: the states
// before stay with the files they were recorded for, and no other security takes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/engine/appended_states.h"
#include "editing/upkeep/security_copy.h"
#include "editing/upkeep/security_move.h"
#include "editing/upkeep/security_remove.h"
#include "editing/upkeep/series_convert.h"
#include "tests/editing/support/appended_fixture.h"
#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

// MASTER's record number.
std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& master, std::size_t number) {
    // Records are 53 bytes and count from 0, so record 1 is bytes 53 to 105. The master must hold
    // at least number + 1 records.
    return {master.begin() + static_cast<std::ptrdiff_t>(53 * number),
            master.begin() + static_cast<std::ptrdiff_t>(53 * (number + 1))};
}

// A portfolio of its own, OTHER in F1.
fixtures::Portfolio Other() {
    // With F1 already taken here, a security that comes in needs another data file, so the tests
    // take its name from the plan.
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "OTHER", "OTHER INC", fixtures::MakeDailyBars(3)));
    return portfolio;
}

// The directory's files ahead of both updates and after the second; the state between the two is
// not kept.
struct Updated {
    DirectoryFiles Before;
    DirectoryFiles After;
};

// S1 and S2 of ModernPortfolio, S1 updated in place twice.
Updated Prepare(const fixtures::TempDir& dir) {
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(2, 0, 12));
    // Read before the first update, because this is what the undos are later measured against.
    Updated updated{ReadDirectoryFiles(dir.Path()), {}};
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and would not compile
    // in a function that gives one back.
    EXPECT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000"}, "day one"));
    EXPECT_TRUE(UpdateDays(dir, {"S1,20100105,30,31,29,30.5,1000"}, "day two"));
    updated.After = ReadDirectoryFiles(dir.Path());
    // One state for each update, so two undos are possible.
    EXPECT_EQ(editing::ListAppendedStates(dir.Text(), "F1.DAT").size(), 2U);
    return updated;
}

// Undone twice, S1 is as before both updates.
void ExpectUndoneToBefore(const fixtures::TempDir& dir, const Updated& updated) {
    // Each undo takes back one update, the newest first: from day two to day one, then to the
    // start.
    for (int i = 0; i < 2; ++i) {
        const editing::UndoOutcome undone = UndoAsTheUserDoes(dir, "S1");
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(undone.Result, editing::UndoResult::Done) << undone.Reason;
    }
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()).at("F1.DAT"), updated.Before.at("F1.DAT"));
}

TEST(AppendedUpkeep, ACopyTakesTheBarsAndNoneOfTheStates) {
    // Both passes expect the same, so it makes no difference whether the copy lies beside the
    // states of S1 or in a directory that has none.
    for (const bool samePortfolio : {true, false}) {
        SCOPED_TRACE(samePortfolio ? "beside it" : "into another portfolio");
        fixtures::TempDir dir;
        fixtures::TempDir other;
        fixtures::WritePortfolio(other.Path(), Other());
        const Updated updated = Prepare(dir);
        const std::string into = samePortfolio ? dir.Text() : other.Text();
        editing::CopyRequest request;
        request.Symbol = "COPY";
        const editing::CopyOutcome copied = editing::CopySecurity(dir.Text(), "S1", into, request);
        ASSERT_TRUE(copied.Ok()) << copied.Reason;
        // Joined without a separator, so this relies on Text() ending in one.
        const std::string copyData = into + copied.Plan.DataName;
        // The copy holds the bars of both updates, but has no states, no backup and nothing to
        // undo: its history starts with the copy.
        EXPECT_EQ(fixtures::ReadFileBytes(copyData), updated.After.at("F1.DAT"));
        EXPECT_TRUE(editing::ListAppendedStates(into, copied.Plan.DataName).empty());
        EXPECT_FALSE(editing::FindBackupFile(into, "COPY"));
        EXPECT_FALSE(editing::NextUndoTarget(into, "COPY"));
        // Undoing S1 comes before the last check, to show that the copy keeps its bytes while the
        // file of S1 goes back.
        ExpectUndoneToBefore(dir, updated);
        EXPECT_EQ(fixtures::ReadFileBytes(copyData), updated.After.at("F1.DAT")) << "the copy is left alone";
    }
}

TEST(AppendedUpkeep, AMovedOrRemovedSecurityLeavesItsStatesWithItsFilesForTheUndoOfTheRemoval) {
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "moved" : "removed");
        fixtures::TempDir dir;
        fixtures::TempDir other;
        fixtures::WritePortfolio(other.Path(), Other());
        const Updated updated = Prepare(dir);
        if (move) {
            const editing::MoveOutcome moved = editing::MoveSecurity(dir.Text(), "S1", other.Text());
            // A move is a copy followed by a removal and either can fail, so the message shows
            // both reasons.
            ASSERT_TRUE(moved.Ok()) << moved.Copy.Reason << moved.Remove.Reason;
            EXPECT_EQ(fixtures::ReadFileBytes(other.Text() + moved.Copy.Plan.DataName),
                      updated.After.at("F1.DAT"));
            // The moved security arrives with its bars but with nothing to undo in its new
            // portfolio.
            EXPECT_FALSE(editing::NextUndoTarget(other.Text(), moved.Copy.Plan.Key()));
        } else {
            ASSERT_TRUE(editing::RemoveSecurity(dir.Text(), "S1").Ok());
        }
        // Not listed: nothing to settle, nothing lost.
        EXPECT_FALSE(editing::NextUndoTarget(dir.Text(), "S1"));
        // The undo must refuse by the missing symbol, although two states for F1.DAT still lie in
        // the directory; the next line checks that the refusal used up neither.
        EXPECT_EQ(editing::UndoLastChange(dir.Text(), "S1").Result, editing::UndoResult::SecurityNotFound);
        EXPECT_EQ(editing::ListAppendedStates(dir.Text(), "F1.DAT").size(), 2U);
        const editing::RestoreOutcome restored = editing::RestoreRemovedSecurity(dir.Text(), "@1");
        ASSERT_TRUE(restored.Ok()) << restored.Reason;
        // The restored security must find its states again and go back through both updates.
        ExpectUndoneToBefore(dir, updated);
        // Compared after the undos, since Before was read ahead of the updates. Only record 1 is
        // compared, not the whole MASTER.
        EXPECT_EQ(Record(ReadDirectoryFiles(dir.Path()).at("MASTER"), 1),
                  Record(updated.Before.at("MASTER"), 1));
    }
}

TEST(AppendedUpkeep, AConvertedSeriesIsANewSecurityWithoutTheStates) {
    fixtures::TempDir dir;
    const Updated updated = Prepare(dir);
    editing::ConvertRequest request;
    request.To = editing::ConvertPeriod::Weekly;
    const editing::ConvertOutcome converted = editing::ConvertSecurity(dir.Text(), "S1", request);
    ASSERT_TRUE(converted.Ok());
    // The 12 bars written by Prepare and the two its updates added, so the conversion reads the
    // updated series.
    EXPECT_EQ(converted.SourceBars, 14);
    EXPECT_FALSE(editing::NextUndoTarget(dir.Text(), converted.Symbol));
    // The conversion neither takes nor drops the states of S1, and the undos that follow show they
    // still work.
    EXPECT_EQ(editing::ListAppendedStates(dir.Text(), "F1.DAT").size(), 2U);
    ExpectUndoneToBefore(dir, updated);
}

}  // namespace
}  // namespace editing_test
