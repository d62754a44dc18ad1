// Import (into MASTER and into an XMASTER it makes), append, append --replace, rename, an update that
// adds bars where the files lie, a new portfolio and the health check's repairs, stopped at every call of the
// file layer in turn: by a kill (every later call does nothing), by the power going (only what was flushed
// stays), and by an I/O error in that one call. After the next open of the portfolio (a read) the directory
// holds exactly the old files or exactly the new ones, working files and journals included; a change that
// said done is the new state.

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "editing/health/health_repair.h"
#include "editing/import/bars_append.h"
#include "editing/import/csv_bars.h"
#include "editing/import/new_portfolio.h"
#include "editing/import/security_import.h"
#include "editing/import/security_rename.h"
#include "editing/import/update_apply.h"
#include "tests/editing/health/health_fixtures.h"
#include "tests/editing/import/import_fixtures.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using editing_test::FaultInjectingFileLayer;
using editing_test::FileCall;
using fixtures::DirectoryFiles;

const std::string NewBars =
    import_fixtures::CsvOf(fixtures::MakeDailyBars(6, 2009, 3, 1), fixtures::StandardFields(7));

struct Change {
    const char* Name;
    std::function<void(const std::filesystem::path& dir)> Before;
    // Runs the change below dir (the portfolio); true when it says it was made.
    std::function<bool(const std::string& dir, editing::FileLayer& files)> Run;
    // It extends files where they lie rather than replacing them.
    bool InPlace = false;
};

void Small(const std::filesystem::path& dir) {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 1, 5);
    portfolio.MasterLastFileNumber = 3;
    fixtures::WritePortfolio(dir, portfolio);
}

// MASTER full (255 securities), no XMASTER yet: the next security makes one.
void MasterFull(const std::filesystem::path& dir) {
    fixtures::WritePortfolio(dir, fixtures::ModernPortfolio(255, 0, 2));
}

bool Import(const std::string& dir, editing::FileLayer& files) {
    return editing::ImportSecurity(dir, {"NEW", "A NEW SECURITY WITH A LONG NAME"},
                                   editing::ParseCsvBars(NewBars, "new.csv"), files)
        .Ok();
}

// A repair of the healthy portfolio damaged so.
Change Repair(const char* name, std::function<void(editing_test::HealthyPortfolio&)> damage, std::string key,
              editing::HealthCheck check) {
    return {name,
            [damage](const std::filesystem::path& dir) {
                editing_test::HealthyPortfolio portfolio;
                damage(portfolio);
                portfolio.Write(dir);
            },
            [key, check](const std::string& dir, editing::FileLayer& files) {
                return editing::RepairSecurity(dir, key, editing::HealthCheckSet::None().Add(check), files)
                           .Result == editing::RewriteResult::Done;
            }};
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"import into MASTER and EMASTER", Small, Import},
        {"import into a new XMASTER", MasterFull, Import},
        {"append", Small,
         [](const std::string& dir, editing::FileLayer& files) {
             const std::string csv = import_fixtures::CsvOf(
                 {fixtures::MakeBar(fixtures::FileDate(1990, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5),
                  fixtures::MakeBar(fixtures::FileDate(2030, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5)},
                 fixtures::StandardFields(7));
             return editing::AppendBars(dir, "S2", editing::ParseCsvBars(csv, "more.csv"), {}, files).Ok();
         }},
        {"append --replace", Small,
         [](const std::string& dir, editing::FileLayer& files) {
             std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(5, 2005, 1 + 256 % 12, 1 + 256 % 28);
             for (fixtures::Bar& bar : bars) {
                 bar.Close += 1;
                 bar.High += 1;
             }
             return editing::AppendBars(
                        dir, "@256",
                        editing::ParseCsvBars(import_fixtures::CsvOf(bars, fixtures::StandardFields(7)),
                                              "again.csv"),
                        {true}, files)
                 .Ok();
         }},
        {"rename", Small,
         [](const std::string& dir, editing::FileLayer& files) {
             return editing::RenameSecurity(dir, "S3", {"T3", "THE THIRD, NOW WITH A LONGER NAME"}, files)
                 .Ok();
         }},
        Repair(
            "repair of a record cut short",
            [](editing_test::HealthyPortfolio& p) {
                p.Tick().TrailingBytes = std::vector<std::uint8_t>(14, 0x41);
            },
            "TICK", editing::HealthCheck::CountMismatch),
        Repair(
            "repair of the bars' order, the first date moved",
            [](editing_test::HealthyPortfolio& p) { std::swap(p.Acme().Bars[0], p.Acme().Bars[1]); }, "ACME",
            editing::HealthCheck::OutOfOrder),
        Repair(
            "repair of XMASTER's dates",
            [](editing_test::HealthyPortfolio& p) { p.Wide().LastDate = p.Wide().Bars[6].Date; }, "WIDE",
            editing::HealthCheck::IndexDates),
        {"update: bars added where two files lie, and a new security", Small,
         [](const std::string& dir, editing::FileLayer& files) {
             const std::vector<editing::DailyFile> day = {
                 editing::ParseDailyFile("S1,20400102,1,2,0.5,1.5,100,0\nX256,20400102,3,4,2.5,3.5,300,0\n"
                                         "NEWCO,20400102,5,6,4.5,5.5,500,0\n",
                                         "day.csv")};
             editing::UpdateRequest request;
             request.Create = true;
             editing::UpdatePlan plan = editing::PlanUpdate(dir, day, request);
             return editing::ApplyUpdate(plan, {&day, request}, files).Ok();
         },
         true},
        {"new portfolio", [](const std::filesystem::path&) {},
         [](const std::string& dir, editing::FileLayer& files) {
             return editing::CreatePortfolio(dir, files).Ok();
         }},
    };
    return changes;
}

// The next open: what a read verb does before it reads.
void OpenAgain(const fixtures::TempDir& dir) {
    const editing::RecoveryOutcome recovered = editing::RecoverDirectory(dir.Text());
    EXPECT_TRUE(recovered.Problems.empty()) << ::testing::PrintToString(recovered.Problems);
}

struct Reference {
    DirectoryFiles Old;
    DirectoryFiles New;
    FaultInjectingFileLayer Counter;
    // A file of the portfolio is written where it lies: a kill between two of its writes matters too.
    bool WritesInPlace = false;
};

void MakeReference(const Change& change, Reference& reference) {
    fixtures::TempDir dir;
    change.Before(dir.Path());
    reference.Old = fixtures::ReadDirectoryFiles(dir.Path());
    ASSERT_TRUE(change.Run(dir.Text(), reference.Counter));
    reference.New = fixtures::ReadDirectoryFiles(dir.Path());
    ASSERT_NE(reference.New, reference.Old);
    reference.WritesInPlace = std::filesystem::exists(dir / ".barvane/appended");
    ASSERT_EQ(reference.WritesInPlace, change.InPlace);
}

std::string StateName(const DirectoryFiles& now, const Reference& reference) {
    return now == reference.Old ? "old" : now == reference.New ? "new" : "neither old nor new";
}

class ChangeCrash : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ChangeCrash, AKillOrPowerLossAtEveryCallLeavesExactlyTheOldOrTheNewFilesAfterTheNextOpen) {
    const Change& change = Changes()[GetParam()];
    SCOPED_TRACE(change.Name);
    Reference reference;
    ASSERT_NO_FATAL_FAILURE(MakeReference(change, reference));
    const int calls = reference.Counter.TotalCalls();
    for (const bool powerLoss : {false, true}) {
        int old = 0;
        int made = 0;
        for (int call = 1; call <= calls; ++call) {
            // The steps that change what is on the disk: every rename, flush, new name and removal.
            const FileCall kind = reference.Counter.Sequence()[static_cast<std::size_t>(call - 1)];
            if (kind != FileCall::Rename && kind != FileCall::Sync && kind != FileCall::Link &&
                kind != FileCall::Unlink && kind != FileCall::Create && kind != FileCall::SyncFileSystem &&
                !(kind == FileCall::WriteAt && reference.WritesInPlace)) {
                continue;
            }
            SCOPED_TRACE(std::string(powerLoss ? "power lost" : "killed") + " at call " +
                         std::to_string(call) + " of " + std::to_string(calls));
            fixtures::TempDir dir;
            change.Before(dir.Path());
            FaultInjectingFileLayer layer;
            if (powerLoss) {
                layer.TrackDurability(dir.Path());
            }
            layer.StopAt(call);
            (void)change.Run(dir.Text(), layer);
            if (powerLoss) {
                layer.LoseUnflushed();
            }
            OpenAgain(dir);
            const DirectoryFiles now = fixtures::ReadDirectoryFiles(dir.Path());
            ASSERT_TRUE(now == reference.Old || now == reference.New)
                << StateName(now, reference)
                << "; names: " << ::testing::PrintToString(editing_test::Names(now));
            old += now == reference.Old ? 1 : 0;
            made += now == reference.New ? 1 : 0;
            // Nothing of a change cut short stands in the way of making it again.
            if (now == reference.Old && call % 7 == 0) {
                FaultInjectingFileLayer again;
                ASSERT_TRUE(change.Run(dir.Text(), again));
                EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), reference.New);
            }
        }
        EXPECT_GT(old, 0);
        EXPECT_GT(made, 0);
    }
}

TEST_P(ChangeCrash, AnIoErrorInAnyCallFailsTheChangeWithTheOldFilesOrMakesItWhole) {
    const Change& change = Changes()[GetParam()];
    SCOPED_TRACE(change.Name);
    Reference reference;
    ASSERT_NO_FATAL_FAILURE(MakeReference(change, reference));
    for (int kind = 0; kind < editing_test::FileCallKinds; ++kind) {
        const auto call = static_cast<FileCall>(kind);
        if (call != FileCall::ReadAt && call != FileCall::WriteAt && call != FileCall::Sync &&
            call != FileCall::Rename && call != FileCall::Link && call != FileCall::Create &&
            call != FileCall::Truncate && call != FileCall::Unlink && call != FileCall::SyncFileSystem) {
            continue;
        }
        for (int nth = 1; nth <= reference.Counter.Calls(call); ++nth) {
            SCOPED_TRACE(std::string(editing_test::FileCallName(call)) + " #" + std::to_string(nth));
            fixtures::TempDir dir;
            change.Before(dir.Path());
            FaultInjectingFileLayer faulty;
            faulty.FailAt(call, nth, EIO);
            const bool said = change.Run(dir.Text(), faulty);
            ASSERT_TRUE(faulty.Injected());
            OpenAgain(dir);
            const DirectoryFiles now = fixtures::ReadDirectoryFiles(dir.Path());
            if (said) {
                EXPECT_EQ(StateName(now, reference), "new");
            } else {
                EXPECT_TRUE(now == reference.Old || now == reference.New)
                    << StateName(now, reference)
                    << "; names: " << ::testing::PrintToString(editing_test::Names(now));
            }
        }
    }
}

// The next open itself fails at one of its reads, writes, flushes or renames while it completes a
// change cut off after it was recorded: the journal stays, nothing is half done, and the open after
// it completes the change.
TEST_P(ChangeCrash, AnOpenThatFailsWhileItCompletesAChangeLeavesItForTheNextOpen) {
    const Change& change = Changes()[GetParam()];
    SCOPED_TRACE(change.Name);
    Reference reference;
    ASSERT_NO_FATAL_FAILURE(MakeReference(change, reference));
    // Cut off at the first rename after the journal's: the change is recorded, none of it in place.
    int renames = 0;
    int cut = 0;
    for (std::size_t call = 0; call < reference.Counter.Sequence().size() && cut == 0; ++call) {
        if (reference.Counter.Sequence()[call] == FileCall::Rename && ++renames == 2) {
            cut = static_cast<int>(call) + 1;
        }
    }
    ASSERT_GT(cut, 0);
    const auto interrupted = [&](const fixtures::TempDir& dir) {
        change.Before(dir.Path());
        FaultInjectingFileLayer layer;
        layer.StopAt(cut);
        (void)change.Run(dir.Text(), layer);
    };
    FaultInjectingFileLayer counter;
    {
        fixtures::TempDir dir;
        interrupted(dir);
        (void)editing::RecoverDirectory(dir.Text(), counter);
        ASSERT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), reference.New);
    }
    for (const FileCall call : {FileCall::ReadAt, FileCall::Sync, FileCall::Rename, FileCall::Unlink}) {
        for (int nth = 1; nth <= counter.Calls(call); ++nth) {
            SCOPED_TRACE(std::string(editing_test::FileCallName(call)) + " #" + std::to_string(nth));
            fixtures::TempDir dir;
            interrupted(dir);
            FaultInjectingFileLayer faulty;
            faulty.FailAt(call, nth, EIO);
            (void)editing::RecoverDirectory(dir.Text(), faulty);
            OpenAgain(dir);
            EXPECT_EQ(StateName(fixtures::ReadDirectoryFiles(dir.Path()), reference), "new");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, ChangeCrash, ::testing::Range<std::size_t>(0, Changes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = Changes()[info.param].Name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
