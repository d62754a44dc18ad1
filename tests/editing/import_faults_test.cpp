// Import, append and rename with every file-system call made to fail in turn: each either fails with
// every file as it was, or is made, and once the next open has completed its journal every file is as
// the change makes it.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "editing/bars_append.h"
#include "editing/change_recovery.h"
#include "editing/csv_bars.h"
#include "editing/security_import.h"
#include "editing/security_rename.h"
#include "tests/editing/fault_injecting_file_layer.h"
#include "tests/editing/import_fixtures.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using editing_test::FaultInjectingFileLayer;
using editing_test::FileCall;
using fixtures::DirectoryFiles;

// Tells by the ending, in capitals, whether a name belongs to a change in progress. .BAK is not
// among the endings, since a backup is meant to stay.
bool IsWorkingFile(const std::string& name) {
    for (const char* end : {".TMP", ".TMB", ".NEW", ".JNL", ".JNT"}) {
        if (name.ends_with(end)) {
            return true;
        }
    }
    return false;
}

// Gives the same portfolio on every call. The test relies on this, because files from one
// directory are compared with those of another.
fixtures::Portfolio Before() {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 1, 5);
    portfolio.MasterLastFileNumber = 3;
    return portfolio;
}

struct Change {
    // Has to make the same file calls each time it runs: they are counted in one run and made to
    // fail by number in later ones.
    const char* Name;
    // Runs the change; true when it was made.
    std::function<bool(const std::string& directory, editing::FileLayer& files)> Run;
};

const std::string NewBars =
    import_fixtures::CsvOf(fixtures::MakeDailyBars(6, 2009, 3, 1), fixtures::StandardFields(7));

const std::vector<Change> Changes = {
    {"import into MASTER and EMASTER",
     [](const std::string& directory, editing::FileLayer& files) {
         // The name has 31 characters, more than the 16 MASTER keeps, so EMASTER's long name is
         // needed too.
         return editing::ImportSecurity(directory, {"NEW", "A NEW SECURITY WITH A LONG NAME"},
                                        editing::ParseCsvBars(NewBars, "new.csv"), files)
             .Ok();
     }},
    {"append with new first and last dates",
     [](const std::string& directory, editing::FileLayer& files) {
         // Two bars many years apart, one for each end of the history, so that a single append
         // moves both dates.
         const std::string csv = import_fixtures::CsvOf(
             {fixtures::MakeBar(fixtures::FileDate(1990, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5),
              fixtures::MakeBar(fixtures::FileDate(2030, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5)},
             fixtures::StandardFields(7));
         return editing::AppendBars(directory, "S2", editing::ParseCsvBars(csv, "more.csv"), {}, files).Ok();
     }},
    {"append into XMASTER",
     [](const std::string& directory, editing::FileLayer& files) {
         // "@256" picks the security by its file number, here the one in F256.MWD.
         return editing::AppendBars(directory, "@256", editing::ParseCsvBars(NewBars, "more.csv"), {}, files)
             .Ok();
     }},
    {"rename in MASTER and EMASTER",
     [](const std::string& directory, editing::FileLayer& files) {
         return editing::RenameSecurity(directory, "S3", {"T3", "THE THIRD, NOW WITH A LONGER NAME"}, files)
             .Ok();
     }},
};

TEST(ImportFaults, EveryFailingCallLeavesEveryFileAsItWasOrAsTheChangeMakesIt) {
    for (const Change& change : Changes) {
        SCOPED_TRACE(change.Name);
        fixtures::TempDir reference;
        fixtures::WritePortfolio(reference.Path(), Before());
        const DirectoryFiles original = fixtures::ReadDirectoryFiles(reference.Path());
        // No failure is set on this layer, so it just counts the calls of a complete run. The same
        // run leaves the files that later passes are compared with.
        FaultInjectingFileLayer counter;
        ASSERT_TRUE(change.Run(reference.Text(), counter));
        const DirectoryFiles expected = fixtures::ReadDirectoryFiles(reference.Path());
        // If the change altered nothing, old and new would be equal and the checks below would
        // prove nothing.
        ASSERT_NE(expected, original);
        for (int kind = 0; kind < editing_test::FileCallKinds; ++kind) {
            const auto call = static_cast<FileCall>(kind);
            // Every call of the complete run gets its turn: four calls of a kind mean four passes,
            // each in a new directory.
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(editing_test::FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                fixtures::WritePortfolio(dir.Path(), Before());
                FaultInjectingFileLayer faulty;
                faulty.FailAt(call, nth, ENOSPC);
                const bool made = change.Run(dir.Text(), faulty);
                // Makes sure the chosen call was reached. Otherwise the pass would be an ordinary
                // run.
                ASSERT_TRUE(faulty.Injected());
                if (!made) {
                    // Compared without recovery first: a change that reports failure must already
                    // have left the files as they were.
                    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), original);
                    continue;
                }
                // A change can be made although a call failed, with its journal still to be
                // completed. This does the part of the next open.
                const editing::RecoveryOutcome recovered = editing::RecoverDirectory(dir.Text());
                EXPECT_TRUE(recovered.Problems.empty()) << ::testing::PrintToString(recovered.Problems);
                const DirectoryFiles files = fixtures::ReadDirectoryFiles(dir.Path());
                EXPECT_EQ(files, expected);
                // A working file left by the complete run would be in the expected files as well
                // and pass the comparison, so the names are checked separately.
                for (const auto& [name, bytes] : files) {
                    EXPECT_FALSE(IsWorkingFile(name)) << name << " left behind";
                }
            }
        }
    }
}

}  // namespace
