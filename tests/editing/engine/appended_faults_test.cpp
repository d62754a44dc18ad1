// An undo after an update that added bars in place first settles the recorded state as F<n>.BAK,
// then undoes: a failure or the power going at any call of either leaves the security as before
// (settled or not, the same states to go back to) or as after the undo, never anything between.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "editing/engine/appended_states.h"
#include "editing/engine/change_recovery.h"
#include "editing/engine/security_states.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "tests/editing/support/appended_fixture.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

// What the user sees of the security: its data, the indexes, and the states an undo goes back to.
struct Meaning {
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> Master;
    std::vector<std::uint8_t> Emaster;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string, std::string>> States;

    bool operator==(const Meaning&) const = default;
};

Meaning MeaningOf(const fixtures::TempDir& dir) {
    const DirectoryFiles files = ReadDirectoryFiles(dir.Path());
    Meaning meaning{files.at("F1.DAT"), files.at("MASTER"), files.at("EMASTER"), {}};
    const std::string backup = editing::BackupNameOf(dir.Text(), "F1.DAT");
    for (const editing::KeptState& state : editing::ListSecurityStates(dir.Text(), 1, "F1.DAT", backup)) {
        meaning.States.emplace_back(state.Size, state.Digest, state.Verb, state.Text);
    }
    return meaning;
}

// A split (so that there is an older backup to tell apart), then two updates.
void Prepare(const fixtures::TempDir& dir) {
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(2, 0, 12));
    {
        const editing::ScopedChangeLabel label({"split", "split S1"});
        ASSERT_EQ(editing::RewriteSeries(
                      editing::MakeSplitRequest(Day(fixtures::MakeDailyBars(12, 2001, 2, 2)[6].Date), 2, 1),
                      dir.Text(), "S1", 12),
                  0);
    }
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100104,30,31,29,30.5,1000", "S2,20100104,1,2,0.5,1.5,10"}, "day one"));
    ASSERT_TRUE(UpdateDays(dir, {"S1,20100105,30,31,29,30.5,1000"}, "day two"));
}

struct Expected {
    Meaning Old;
    Meaning New;
    int Calls = 0;
    std::array<int, FileCallKinds> Kinds{};
};

Expected Reference() {
    fixtures::TempDir dir;
    Prepare(dir);
    Expected expected;
    expected.Old = MeaningOf(dir);
    FaultInjectingFileLayer counter;
    const editing::UndoOutcome undone = UndoAsTheUserDoes(dir, "S1", counter);
    EXPECT_EQ(undone.Result, editing::UndoResult::Done) << undone.Reason;
    expected.New = MeaningOf(dir);
    expected.Calls = counter.TotalCalls();
    for (int kind = 0; kind < FileCallKinds; ++kind) {
        expected.Kinds[static_cast<std::size_t>(kind)] = counter.Calls(static_cast<FileCall>(kind));
    }
    EXPECT_NE(expected.Old, expected.New);
    EXPECT_EQ(std::get<3>(expected.Old.States.at(0)), "day two");
    return expected;
}

// Old or new, and an undo made again (or none, when it is new) gives the new.
void CheckOldOrNew(const fixtures::TempDir& dir, const Expected& expected, int& old, int& made) {
    const editing::RecoveryOutcome recovered = editing::RecoverSecurity(dir.Text(), "S1");
    EXPECT_TRUE(recovered.Problems.empty()) << recovered.Problems.front();
    const Meaning now = MeaningOf(dir);
    const bool isOld = now == expected.Old;
    const bool isNew = now == expected.New;
    ASSERT_TRUE(isOld || isNew) << "neither as before nor as after; " << now.States.size() << " states kept";
    old += isOld ? 1 : 0;
    made += isNew ? 1 : 0;
    if (isOld) {
        const editing::UndoOutcome again = UndoAsTheUserDoes(dir, "S1");
        ASSERT_EQ(again.Result, editing::UndoResult::Done) << again.Reason;
        EXPECT_EQ(MeaningOf(dir), expected.New);
    }
}

TEST(AppendedUndoFaults, AFailureAtAnyCallOfTheSettleOrTheUndoLeavesTheOldOrTheNewStates) {
    const Expected expected = Reference();
    int old = 0;
    int made = 0;
    for (int kind = 0; kind < FileCallKinds; ++kind) {
        const auto call = static_cast<FileCall>(kind);
        for (int nth = 1; nth <= expected.Kinds[static_cast<std::size_t>(kind)]; ++nth) {
            SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
            fixtures::TempDir dir;
            Prepare(dir);
            FaultInjectingFileLayer layer;
            layer.FailAt(call, nth);
            const editing::UndoOutcome outcome = UndoAsTheUserDoes(dir, "S1", layer);
            if (outcome.Result != editing::UndoResult::Done) {
                EXPECT_FALSE(outcome.Reason.empty());
            }
            CheckOldOrNew(dir, expected, old, made);
        }
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(made, 0);
}

TEST(AppendedUndoFaults, ThePowerGoingAtAnyCallOfTheSettleOrTheUndoLeavesTheOldOrTheNewStates) {
    const Expected expected = Reference();
    int old = 0;
    int made = 0;
    for (int step = 1; step <= expected.Calls + 1; ++step) {
        SCOPED_TRACE("power lost at call " + std::to_string(step) + " of " + std::to_string(expected.Calls));
        fixtures::TempDir dir;
        Prepare(dir);
        FaultInjectingFileLayer layer;
        layer.TrackDurability(dir.Path());
        layer.StopAt(step);
        (void)UndoAsTheUserDoes(dir, "S1", layer);
        layer.LoseUnflushed();
        CheckOldOrNew(dir, expected, old, made);
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(made, 0);
}

}  // namespace
}  // namespace editing_test
