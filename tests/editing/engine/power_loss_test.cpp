// The power goes at every step of a change in turn: the disk keeps only what was flushed (a file's
// contents once it was synced, a directory's names once the directory was synced; unflushed writes
// and renames are lost). After the next open of the portfolio, the portfolio's files are then exactly
// as before the change or exactly as after it, and running the change again gives the new files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "editing/series/undo_change.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

fixtures::Portfolio Sample() {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(30)));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", fixtures::MakeDailyBars(6)));
    return portfolio;
}

qfile::DayNumber BarDay(int index) {
    return Day(fixtures::MakeDailyBars(30)[static_cast<std::size_t>(index)].Date);
}

// The portfolio's own files; working files a lost change leaves are not among them (the next change
// clears them, never trusting them).
DirectoryFiles OwnFiles(const std::filesystem::path& dir) {
    DirectoryFiles files = ReadDirectoryFiles(dir);
    std::erase_if(files, [](const auto& file) {
        const std::string& name = file.first;
        for (const char* working : {".TMP", ".TMB", ".NEW", ".JNT"}) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, working) == 0) {
                return true;
            }
        }
        return false;
    });
    return files;
}

struct Scenario {
    const char* Name;
    std::function<bool(editing::FileLayer&, const fixtures::TempDir&)> Change;  // true when made
    std::function<void(const fixtures::TempDir&)> Before;                       // the state before it
};

std::vector<Scenario> Scenarios() {
    auto rewrite = [](editing::EditRequest request) {
        return [request](editing::FileLayer& files, const fixtures::TempDir& dir) {
            return editing::RewriteSeriesDetailed(request, dir.Text(), "ACME", 30, files).Result ==
                   editing::RewriteResult::Done;
        };
    };
    auto fresh = [](const fixtures::TempDir& dir) { fixtures::WritePortfolio(dir.Path(), Sample()); };
    return {
        {"split", rewrite(editing::MakeSplitRequest(BarDay(12), 2, 1)), fresh},
        {"delete of the first bar", rewrite(editing::MakeDeleteRequest(BarDay(0))), fresh},
        {"delete of the last bar", rewrite(editing::MakeDeleteRequest(BarDay(29))), fresh},
        {"undo of a delete of the first bar",
         [](editing::FileLayer& files, const fixtures::TempDir& dir) {
             return editing::UndoLastChange(dir.Text(), "ACME", files).Result == editing::UndoResult::Done;
         },
         [](const fixtures::TempDir& dir) {
             fixtures::WritePortfolio(dir.Path(), Sample());
             ASSERT_EQ(editing::RewriteSeries(editing::MakeDeleteRequest(BarDay(0)), dir.Text(), "ACME", 30),
                       0);
         }},
    };
}

TEST(PowerLoss, AfterEveryStepTheFilesAreExactlyOldOrExactlyNew) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.Name);
        fixtures::TempDir reference;
        scenario.Before(reference);
        const DirectoryFiles old = ReadDirectoryFiles(reference.Path());
        FaultInjectingFileLayer counter;
        ASSERT_TRUE(scenario.Change(counter, reference));
        const DirectoryFiles changed = ReadDirectoryFiles(reference.Path());
        ASSERT_NE(changed, old);
        const int steps = counter.TotalCalls();

        int stayedOld = 0;
        int becameNew = 0;
        for (int step = 1; step <= steps + 1; ++step) {
            SCOPED_TRACE("power lost at call " + std::to_string(step) + " of " + std::to_string(steps));
            fixtures::TempDir dir;
            scenario.Before(dir);
            FaultInjectingFileLayer layer;
            layer.TrackDurability(dir.Path());
            layer.StopAt(step);
            (void)scenario.Change(layer, dir);
            layer.LoseUnflushed();

            // The next open: a read of the security completes what the journal records.
            const editing::RecoveryOutcome recovered = editing::RecoverSecurity(dir.Text(), "ACME");
            EXPECT_TRUE(recovered.Problems.empty()) << recovered.Problems.front();
            const DirectoryFiles now = OwnFiles(dir.Path());
            const bool isOld = now == old;
            const bool isNew = now == changed;
            EXPECT_TRUE(isOld || isNew)
                << "neither old nor new; names: " << ::testing::PrintToString(Names(now));
            stayedOld += isOld ? 1 : 0;
            becameNew += isNew ? 1 : 0;
            // What is left of a change that was lost is never trusted: the change made again gives
            // the new files.
            if (isOld) {
                FaultInjectingFileLayer again;
                ASSERT_TRUE(scenario.Change(again, dir));
                EXPECT_EQ(ReadDirectoryFiles(dir.Path()), changed);
            } else {
                EXPECT_EQ(ReadDirectoryFiles(dir.Path()), changed);
            }
        }
        // Steps before the change counts as made and after it.
        EXPECT_GT(stayedOld, 0);
        EXPECT_GT(becameNew, 0);
        std::printf("%s: %d steps, old after %d, new after %d\n", scenario.Name, steps, stayedOld, becameNew);
    }
}

}  // namespace
}  // namespace editing_test
