// Import, append and rename with every file-system call made to fail in turn: each either fails with
// every file as it was, or is made, and once the next open has completed its journal every file is as
// the change makes it.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "editing/import/bars_append.h"
#include "editing/import/csv_bars.h"
#include "editing/import/security_import.h"
#include "editing/import/security_rename.h"
#include "tests/editing/import/import_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using editing_test::FaultInjectingFileLayer;
using editing_test::FileCall;
using fixtures::DirectoryFiles;

// Goes by the ending alone, upper case only. A new kind of working file needs its ending added
// here, or leftovers of that kind slip past the checks that use this.
bool IsWorkingFile(const std::string& name) {
    for (const char* end : {".TMP", ".TMB", ".NEW", ".JNL", ".JNT"}) {
        if (name.ends_with(end)) {
            return true;
        }
    }
    return false;
}

// The starting state of each directory in both tests. It must come out the same on each call,
// because files of separately written directories are compared byte for byte.
fixtures::Portfolio Before() {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 1, 5);
    portfolio.MasterLastFileNumber = 3;
    return portfolio;
}

// One change under test. From the same files Run must make the same sequence of calls each time,
// since the calls are counted in one run and failed by number in others. Only calls that go
// through the given layer can be counted or failed.
struct Change {
    const char* Name;
    // Runs the change; true when it was made.
    std::function<bool(const std::string& directory, editing::FileLayer& files)> Run;
};

// Kept as text and parsed anew inside each run, so no run depends on bars that another has
// handled.
const std::string NewBars =
    import_fixtures::CsvOf(fixtures::MakeDailyBars(6, 2009, 3, 1), fixtures::StandardFields(7));

// Each lambda boils its outcome down to Ok(), which decides the state the fault test must then
// find on disk.
const std::vector<Change> Changes = {
    {"import into MASTER and EMASTER",
     [](const std::string& directory, editing::FileLayer& files) {
         return editing::ImportSecurity(directory, {"NEW", "A NEW SECURITY WITH A LONG NAME"},
                                        editing::ParseCsvBars(NewBars, "new.csv"), files)
             .Ok();
     }},
    {"append with new first and last dates",
     [](const std::string& directory, editing::FileLayer& files) {
         // One bar in 1990 and one in 2030 extend the security at both ends, provided its own bars
         // lie between them.
         const std::string csv = import_fixtures::CsvOf(
             {fixtures::MakeBar(fixtures::FileDate(1990, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5),
              fixtures::MakeBar(fixtures::FileDate(2030, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5)},
             fixtures::StandardFields(7));
         return editing::AppendBars(directory, "S2", editing::ParseCsvBars(csv, "more.csv"), {}, files).Ok();
     }},
    {"append into XMASTER",
     [](const std::string& directory, editing::FileLayer& files) {
         return editing::AppendBars(directory, "@256", editing::ParseCsvBars(NewBars, "more.csv"), {}, files)
             .Ok();
     }},
    {"rename in MASTER and EMASTER",
     [](const std::string& directory, editing::FileLayer& files) {
         return editing::RenameSecurity(directory, "S3", {"T3", "THE THIRD, NOW WITH A LONGER NAME"}, files)
             .Ok();
     }},
};

// A first run without faults gives the files expected and the number of calls of each kind. Then,
// for each kind and each number up to that count, a fresh directory gets the same change with that
// one call failing. If a change made five calls of a kind, it would be run five times for that
// kind alone.
TEST(ImportFaults, EveryFailingCallLeavesEveryFileAsItWasOrAsTheChangeMakesIt) {
    for (const Change& change : Changes) {
        SCOPED_TRACE(change.Name);
        fixtures::TempDir reference;
        fixtures::WritePortfolio(reference.Path(), Before());
        const DirectoryFiles original = fixtures::ReadDirectoryFiles(reference.Path());
        // Told to fail nothing, the layer serves here as a plain counter.
        FaultInjectingFileLayer counter;
        ASSERT_TRUE(change.Run(reference.Text(), counter));
        const DirectoryFiles expected = fixtures::ReadDirectoryFiles(reference.Path());
        // If the change altered nothing, the two outcomes checked below would be the same and the
        // test would prove nothing.
        ASSERT_NE(expected, original);
        for (int kind = 0; kind < editing_test::FileCallKinds; ++kind) {
            const auto call = static_cast<FileCall>(kind);
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(editing_test::FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                fixtures::WritePortfolio(dir.Path(), Before());
                FaultInjectingFileLayer faulty;
                faulty.FailAt(call, nth, ENOSPC);
                const bool made = change.Run(dir.Text(), faulty);
                // Without this a fault that was never reached would pass as a success.
                ASSERT_TRUE(faulty.Injected());
                if (!made) {
                    // No recovery runs on this path: a change that reports failure must already
                    // have put the files back itself.
                    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), original);
                    continue;
                }
                // A call may fail after the change already counts as made, leaving work in the
                // journal; recovery has to finish it before the files can be compared.
                const editing::RecoveryOutcome recovered = editing::RecoverDirectory(dir.Text());
                EXPECT_TRUE(recovered.Problems.empty()) << ::testing::PrintToString(recovered.Problems);
                const DirectoryFiles files = fixtures::ReadDirectoryFiles(dir.Path());
                EXPECT_EQ(files, expected);
                for (const auto& [name, bytes] : files) {
                    // Not covered by the comparison above: a working file left by the run without
                    // faults would be in expected too.
                    EXPECT_FALSE(IsWorkingFile(name)) << name << " left behind";
                }
            }
        }
    }
}

// Another program changes MASTER just before the change would be recorded, and the removal of the
// first working file fails: the change says so, naming the file, every other file is as the other
// program left it, and the same change made again clears the name and leaves no working file.
TEST(ImportFaults, AWorkingFileThatCannotBeRemovedIsNamedAndClearedByTheNextChange) {
    using Run = std::function<std::pair<bool, std::string>(const std::string&, editing::FileLayer&)>;
    // The three operations return different outcome types, so each lambda reduces its own to the
    // success flag and the reason, and one body can check them all.
    const struct {
        const char* Name;
        Run Change;
    } cases[] = {
        {"import",
         [](const std::string& directory, editing::FileLayer& files) {
             const editing::ImportOutcome outcome = editing::ImportSecurity(
                 directory, {"NEW", "A NEW SECURITY"}, editing::ParseCsvBars(NewBars, "new.csv"), files);
             return std::make_pair(outcome.Ok(), outcome.Reason);
         }},
        {"append",
         [](const std::string& directory, editing::FileLayer& files) {
             const editing::AppendOutcome outcome = editing::AppendBars(
                 directory, "@256", editing::ParseCsvBars(NewBars, "more.csv"), {}, files);
             return std::make_pair(outcome.Ok(), outcome.Reason);
         }},
        {"rename",
         [](const std::string& directory, editing::FileLayer& files) {
             const editing::RenameOutcome outcome =
                 editing::RenameSecurity(directory, "S3", {"T3", "THE THIRD"}, files);
             return std::make_pair(outcome.Ok(), outcome.Reason);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Before());
        DirectoryFiles afterOther;
        FaultInjectingFileLayer layer;
        // Only the first removal fails. The later ones go through, which is why exactly one
        // working file is expected to remain.
        layer.FailAt(FileCall::Unlink, 1, ENOSPC);
        // The backups' second names are the last step before the change is recorded.
        layer.Before(FileCall::Link, 1, [&] {
            // Runs in the middle of the change, ahead of its first Link call. One added byte is
            // enough to make MASTER differ from what the change had read.
            std::vector<std::uint8_t> master = fixtures::ReadFileBytes(dir / "MASTER");
            master.push_back(0);
            fixtures::WriteFileBytes(dir / "MASTER", master);
            // Taken after the other program's write, so it holds the longer MASTER that must
            // survive, along with any working files present at that moment.
            afterOther = fixtures::ReadDirectoryFiles(dir.Path());
        });
        const auto [made, reason] = c.Change(dir.Text(), layer);
        // An empty snapshot means the change never came to a Link call, and the checks below would
        // be meaningless.
        ASSERT_FALSE(afterOther.empty()) << "the other program never ran";
        EXPECT_FALSE(made);
        EXPECT_NE(reason.find("was changed by another program"), std::string::npos) << reason;
        DirectoryFiles left = fixtures::ReadDirectoryFiles(dir.Path());
        std::vector<std::string> working;
        for (const auto& [name, bytes] : left) {
            if (IsWorkingFile(name)) {
                working.push_back(name);
            }
        }
        // Must hold before working[0] is used below.
        ASSERT_EQ(working.size(), 1U) << ::testing::PrintToString(working);
        // The injected ENOSPC has to surface as the system's text for it, next to the name of the
        // file actually left on disk.
        EXPECT_NE(reason.find("the working file " + working[0] +
                              " could not be removed: No space left on device; the next change clears it"),
                  std::string::npos)
            << reason;
        // The one leftover has been accounted for; what remains is compared with the snapshot.
        left.erase(working[0]);
        // Less the working files the change had made by the time the other program ran.
        std::erase_if(afterOther, [](const auto& file) { return IsWorkingFile(file.first); });
        EXPECT_EQ(left, afterOther);

        // The second attempt starts from the MASTER with the added byte and with the leftover
        // still in place, this time with no fault set.
        FaultInjectingFileLayer clean;
        const auto [again, why] = c.Change(dir.Text(), clean);
        EXPECT_TRUE(again) << why;
        for (const auto& [name, bytes] : fixtures::ReadDirectoryFiles(dir.Path())) {
            EXPECT_FALSE(IsWorkingFile(name)) << name << " left behind";
        }
    }
}

}  // namespace
