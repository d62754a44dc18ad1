#include "editing/health/health_repair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "editing/health/health_check.h"
#include "editing/series/undo_change.h"
#include "tests/editing/health/health_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

using editing::HealthCheck;
using editing::HealthCheckSet;
using editing::RewriteResult;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> CheckNames(const std::vector<editing::HealthFinding>& findings) {
    std::vector<std::string> names;
    for (const editing::HealthFinding& finding : findings) {
        names.push_back(std::string(editing::HealthCheckName(finding.Check)) + " " + finding.Key);
    }
    return names;
}

// One repair: the damage done to the healthy portfolio, the security and checks repaired, what the
// repair says it changed, and the files it must leave exactly as the healthy portfolio has them (or
// as the damaged one had them, with the given bytes changed).
struct RepairCase {
    const char* Name;
    std::function<void(HealthyPortfolio&)> Damage;
    std::string Key;
    std::vector<HealthCheck> Checks;
    std::vector<std::string> Changes;
    // Files that end up as in the healthy portfolio (the others stay as damaged, but for the backups).
    std::vector<std::string> Healed;
    // The data file's own name and whether its replacement is made (else only the backup is new).
    std::string DataFile;
    bool DataChanged = true;
    // The damaged indexes' dates disagreed with the data, and the repair changed the data: its undo
    // gives the indexes the dates of the data it restores (no backup says which dates that change
    // found), not the damaged dates.
    bool IndexesFollowData = false;
};

void PrintTo(const RepairCase& row, std::ostream* out) {
    *out << row.Name;
}

const std::vector<fixtures::Bar> Daily = HealthyPortfolio::DailyBars();

std::string Iso(std::int32_t fileDate) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + fileDate / 10000, fileDate / 100 % 100,
                  fileDate % 100);
    return text;
}

const std::vector<RepairCase>& RepairCases() {
    static const std::vector<RepairCase> cases = {
        {"out_of_order",
         [](HealthyPortfolio& p) {
             std::swap(p.Acme().Bars[4], p.Acme().Bars[5]);
             std::swap(p.Acme().Bars[7], p.Acme().Bars[8]);
         },
         "ACME",
         {HealthCheck::OutOfOrder},
         {"sorted the bars into date and time order (4 bars moved)"},
         {"F1.DAT"},
         "F1.DAT"},
        {"out_of_order_by_time",
         [](HealthyPortfolio& p) { std::swap(p.Tick().Bars[3], p.Tick().Bars[4]); },
         "TICK",
         {HealthCheck::OutOfOrder},
         {"sorted the bars into date and time order (2 bars moved)"},
         {"F2.DAT"},
         "F2.DAT"},
        // The first bar comes second: the sort moves it to the front, and the indexes that held the
        // old first date follow.
        {"out_of_order_first_bar",
         [](HealthyPortfolio& p) { std::swap(p.Acme().Bars[0], p.Acme().Bars[1]); },
         "ACME",
         {HealthCheck::OutOfOrder},
         {"sorted the bars into date and time order (2 bars moved)",
          "kept in step: MASTER's first date from " + Iso(Daily[1].Date) + " to " + Iso(Daily[0].Date),
          "kept in step: EMASTER's first date from " + Iso(Daily[1].Date) + " to " + Iso(Daily[0].Date)},
         {"F1.DAT", "MASTER", "EMASTER"},
         "F1.DAT"},
        {"duplicate",
         [](HealthyPortfolio& p) {
             auto& bars = p.Acme().Bars;
             bars.insert(bars.begin() + 3, bars[2]);
             bars.insert(bars.begin() + 7, 2, bars[6]);
         },
         "ACME",
         {HealthCheck::Duplicate},
         {"removed 3 bars that repeated the bar before them byte for byte"},
         {"F1.DAT"},
         "F1.DAT"},
        {"count_mismatch",
         [](HealthyPortfolio& p) { p.Tick().HeaderLastRecord = 30; },
         "TICK",
         {HealthCheck::CountMismatch},
         {"set the header's count from 29 bars to the 20 whole records the file holds"},
         {"F2.DAT"},
         "F2.DAT"},
        // A data file cut mid-record: the part of a record goes, kept in the backup.
        {"partial_record",
         [](HealthyPortfolio& p) { p.Tick().TrailingBytes = std::vector<std::uint8_t>(14, 0x41); },
         "TICK",
         {HealthCheck::CountMismatch},
         {"cut the 14 bytes of a record cut short after the last whole record (kept in the backup)"},
         {"F2.DAT"},
         "F2.DAT"},
        // Records of zeros past the count are no bars: they are cut, not counted.
        {"zero_records_past_the_count",
         [](HealthyPortfolio& p) {
             p.Acme().TrailingBytes = std::vector<std::uint8_t>(3 * 4 * p.Acme().Fields.size(), 0);
         },
         "ACME",
         {HealthCheck::CountMismatch},
         {"cut 3 records of zeros after the bars (kept in the backup)"},
         {"F1.DAT"},
         "F1.DAT"},
        // Past the count: the last bar, then two records of zeros. The bar is counted, the zeros go.
        {"a_bar_and_zero_records_past_the_count",
         [](HealthyPortfolio& p) {
             auto& security = p.Acme();
             security.HeaderLastRecord = static_cast<std::uint16_t>(security.Bars.size());
             security.TrailingBytes = std::vector<std::uint8_t>(2 * 4 * security.Fields.size(), 0);
         },
         "ACME",
         {HealthCheck::CountMismatch},
         {"set the header's count from 9 bars to the 10 records that hold data",
          "cut 2 records of zeros after the bars (kept in the backup)"},
         {"F1.DAT"},
         "F1.DAT",
         true,
         true},
        {"index_dates",
         [](HealthyPortfolio& p) {
             p.Acme().LastDate = p.Acme().Bars[8].Date;
             HealthyPortfolio::SetEmasterDate(p.Acme(), 64, static_cast<float>(p.Acme().Bars[0].Date - 1));
         },
         "ACME",
         {HealthCheck::IndexDates},
         {"set MASTER's last date from " + Iso(Daily[8].Date) + " to " + Iso(Daily[9].Date),
          "set EMASTER's first date from " + Iso(Daily[0].Date - 1) + " to " + Iso(Daily[0].Date),
          "set EMASTER's last date from " + Iso(Daily[8].Date) + " to " + Iso(Daily[9].Date)},
         {"MASTER", "EMASTER"},
         "F1.DAT",
         false},
        // An XMASTER security's data lie in F256.MWD, its dates in XMASTER.
        {"xmaster_out_of_order",
         [](HealthyPortfolio& p) { std::swap(p.Wide().Bars[3], p.Wide().Bars[4]); },
         "WIDE",
         {HealthCheck::OutOfOrder},
         {"sorted the bars into date and time order (2 bars moved)"},
         {"F256.MWD"},
         "F256.MWD"},
        {"xmaster_index_dates",
         [](HealthyPortfolio& p) { p.Wide().LastDate = p.Wide().Bars[6].Date; },
         "WIDE",
         {HealthCheck::IndexDates},
         {"set XMASTER's last date from " + Iso(Daily[6].Date) + " to " + Iso(Daily[9].Date)},
         {"XMASTER"},
         "F256.MWD",
         false},
        // Sorted, then the repeats removed, then MASTER set: one change.
        {"all_at_once",
         [](HealthyPortfolio& p) {
             auto& bars = p.Acme().Bars;
             bars.insert(bars.begin() + 6, bars[5]);
             std::swap(bars[2], bars[6]);
             p.Acme().LastDate = bars[3].Date;
         },
         "ACME",
         {HealthCheck::OutOfOrder, HealthCheck::Duplicate, HealthCheck::IndexDates},
         {"sorted the bars into date and time order (3 bars moved)",
          "removed 1 bar that repeated the bar before it byte for byte",
          "set MASTER's last date from " + Iso(Daily[3].Date) + " to " + Iso(Daily[9].Date),
          "set EMASTER's last date from " + Iso(Daily[3].Date) + " to " + Iso(Daily[9].Date)},
         {"F1.DAT", "MASTER", "EMASTER"},
         "F1.DAT",
         true,
         true},
    };
    return cases;
}

class HealthRepairTable : public ::testing::TestWithParam<RepairCase> {};

TEST_P(HealthRepairTable, RepairsByteForByteWithItsBackupAndUndo) {
    const RepairCase& row = GetParam();
    fixtures::TempDir healthy;
    HealthyPortfolio().Write(healthy.Path());
    const DirectoryFiles healed = ReadDirectoryFiles(healthy.Path());

    HealthyPortfolio damaged;
    row.Damage(damaged);
    fixtures::TempDir dir;
    damaged.Write(dir.Path());
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());

    HealthCheckSet checks;
    for (HealthCheck check : row.Checks) {
        checks.Add(check);
    }
    const editing::RepairOutcome outcome = editing::RepairSecurity(dir.Text(), row.Key, checks);
    ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
    EXPECT_EQ(outcome.Changes, row.Changes);
    EXPECT_EQ(outcome.DataFile, dir.Text() + row.DataFile);

    // Every file as the healthy portfolio has it, or as it was, and the backups of what was replaced.
    const DirectoryFiles after = ReadDirectoryFiles(dir.Path());
    const std::string backup = row.DataFile.substr(0, row.DataFile.find('.')) + ".BAK";
    DirectoryFiles expected = before;
    for (const std::string& name : row.Healed) {
        expected[name] = healed.at(name);
        if (name != row.DataFile) {
            expected[name + ".BAK"] = before.at(name);
        }
    }
    expected[backup] = before.at(row.DataFile);
    EXPECT_EQ(Names(after), Names(expected));
    for (const auto& [name, bytes] : expected) {
        EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes) << name;
    }
    EXPECT_EQ(after.at(row.DataFile) != before.at(row.DataFile), row.DataChanged);

    // The check finds none of what was repaired.
    editing::HealthCheckOptions options;
    options.Checks = checks;
    EXPECT_EQ(CheckNames(editing::CollectPortfolioHealth(dir.Text(), options).Findings),
              std::vector<std::string>{});

    // Undo puts the data back as the repair found it, and every index byte the repair changed.
    const editing::UndoOutcome undo = editing::UndoLastChange(dir.Text(), row.Key);
    ASSERT_EQ(undo.Result, editing::UndoResult::Done) << undo.Reason;
    const DirectoryFiles undone = ReadDirectoryFiles(dir.Path());
    EXPECT_EQ(undone.at(row.DataFile), before.at(row.DataFile));
    EXPECT_EQ(undone.at(backup), after.at(row.DataFile));
    for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
        if (before.count(index) != 0 && !row.IndexesFollowData) {
            EXPECT_TRUE(undone.at(index) == before.at(index)) << index << " is not as the repair found it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRepair, HealthRepairTable, ::testing::ValuesIn(RepairCases()),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return info.param.Name; });

TEST(HealthRepair, UndoAfterAnIndexRepairBringsNoOlderChangeBack) {
    // An edit first (its backup holds the bars before it), then an index repair: the repair's backup
    // is the data as the repair found it, so an undo restores that, not the state before the edit.
    HealthyPortfolio portfolio;
    portfolio.Acme().LastDate = portfolio.Acme().Bars[8].Date;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    fixtures::WriteFileBytes(dir / "F1.BAK", {1, 2, 3});
    const Bytes data = fixtures::ReadFileBytes(dir / "F1.DAT");

    const editing::RepairOutcome outcome =
        editing::RepairSecurity(dir.Text(), "ACME", HealthCheckSet::None().Add(HealthCheck::IndexDates));
    ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.BAK"), data);
    ASSERT_EQ(editing::UndoLastChange(dir.Text(), "ACME").Result, editing::UndoResult::Done);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), data);
}

TEST(HealthRepair, IndexDatesOfEveryYearAFileCanHoldAreSetExactly) {
    // Bars of 1900 and of 2099: every index gets the bar's own date.
    for (const int year : {1900, 1950, 2099}) {
        HealthyPortfolio portfolio;
        portfolio.Acme().Bars = fixtures::MakeDailyBars(10, year, 3, 1);
        portfolio.Acme().FirstDate = portfolio.Acme().Bars[2].Date;
        portfolio.Wide().Bars = fixtures::MakeDailyBars(10, year, 3, 1);
        portfolio.Wide().LastDate = portfolio.Wide().Bars[2].Date;
        fixtures::TempDir dir;
        portfolio.Write(dir.Path());
        const std::vector<editing::SecurityRepair> repairs =
            editing::RepairFindings(editing::CollectPortfolioHealth(dir.Text()).Findings,
                                    HealthCheckSet::None().Add(HealthCheck::IndexDates));
        ASSERT_EQ(repairs.size(), 2U) << year;
        for (const editing::SecurityRepair& repair : repairs) {
            EXPECT_EQ(repair.Outcome.Result, RewriteResult::Done) << year << " " << repair.Outcome.Reason;
        }
        EXPECT_TRUE(editing::CollectPortfolioHealth(dir.Text()).Findings.empty()) << year;
        const fixtures::DecodedMaster master =
            fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
        EXPECT_EQ(master.Entries[0].FirstDate, static_cast<float>(portfolio.Acme().Bars[0].Date)) << year;
        const fixtures::DecodedEmaster emaster =
            fixtures::DecodeEmaster(fixtures::ReadFileBytes(dir / "EMASTER"));
        EXPECT_EQ(emaster.Records[0].FirstDate, static_cast<float>(portfolio.Acme().Bars[0].Date)) << year;
        const fixtures::DecodedXmaster xmaster =
            fixtures::DecodeXmaster(fixtures::ReadFileBytes(dir / "XMASTER"));
        EXPECT_EQ(xmaster.Records[0].LastDate, fixtures::FullDate(portfolio.Wide().Bars[9].Date)) << year;
    }
}

TEST(HealthRepair, NothingToRepairWritesNothing) {
    HealthyPortfolio portfolio;
    // Bars that share a date but differ are only reported.
    portfolio.Acme().Bars[4].Date = portfolio.Acme().Bars[3].Date;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    const editing::RepairOutcome outcome =
        editing::RepairSecurity(dir.Text(), "ACME", editing::RepairableChecks());
    EXPECT_EQ(outcome.Result, RewriteResult::NothingToChange) << outcome.Reason;
    EXPECT_TRUE(outcome.Changes.empty());
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
}

TEST(HealthRepair, ChecksWithoutOneRightAnswerAreNotRepaired) {
    HealthyPortfolio portfolio;
    portfolio.Acme().Bars[2].High = portfolio.Acme().Bars[2].Low - 1;
    portfolio.Acme().Bars[5].Close = 100;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    HealthCheckSet all = HealthCheckSet::All();
    EXPECT_EQ(editing::RepairSecurity(dir.Text(), "ACME", all).Result, RewriteResult::NothingToChange);
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    EXPECT_FALSE(editing::RepairableChecks().Has(HealthCheck::HighBelowLow));
    EXPECT_TRUE(editing::RepairableChecks().Has(HealthCheck::CountMismatch));
}

TEST(HealthRepair, RepairFindingsMakesOneChangePerSecurityAndLeavesTheRestReported) {
    HealthyPortfolio portfolio;
    std::swap(portfolio.Acme().Bars[4], portfolio.Acme().Bars[5]);
    portfolio.Acme().Bars.insert(portfolio.Acme().Bars.begin() + 8, portfolio.Acme().Bars[7]);
    portfolio.Tick().HeaderLastRecord = 25;
    portfolio.Tick().Bars[10].High = portfolio.Tick().Bars[10].Low - 1;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    fixtures::TempDir healthy;
    HealthyPortfolio().Write(healthy.Path());

    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text());
    EXPECT_EQ(CheckNames(check.Findings),
              (std::vector<std::string>{"out-of-order ACME", "duplicate ACME", "count-mismatch TICK",
                                        "high-below-low TICK"}));
    const std::vector<editing::SecurityRepair> repairs =
        editing::RepairFindings(check.Findings, editing::RepairableChecks());
    ASSERT_EQ(repairs.size(), 2U);
    EXPECT_EQ(repairs[0].Key, "ACME");
    EXPECT_TRUE(repairs[0].Checks.Has(HealthCheck::OutOfOrder) &&
                repairs[0].Checks.Has(HealthCheck::Duplicate));
    EXPECT_EQ(repairs[0].Outcome.Result, RewriteResult::Done) << repairs[0].Outcome.Reason;
    EXPECT_EQ(repairs[1].Key, "TICK");
    EXPECT_EQ(repairs[1].Outcome.Result, RewriteResult::Done) << repairs[1].Outcome.Reason;
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), fixtures::ReadFileBytes(healthy / "F1.DAT"));

    EXPECT_EQ(CheckNames(editing::CollectPortfolioHealth(dir.Text()).Findings),
              std::vector<std::string>{"high-below-low TICK"});
    // Only the checks asked for are repaired.
    EXPECT_TRUE(
        editing::RepairFindings(check.Findings, HealthCheckSet::None().Add(HealthCheck::Spike)).empty());
}

TEST(HealthRepair, ASecurityNoLookupFindsIsReportedAndNothingChanges) {
    HealthyPortfolio portfolio;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    const editing::RepairOutcome outcome =
        editing::RepairSecurity(dir.Text(), "NOSUCH", HealthCheckSet::None().Add(HealthCheck::OutOfOrder));
    EXPECT_EQ(outcome.Result, RewriteResult::SecurityNotFound);
    EXPECT_FALSE(outcome.Reason.empty());
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
}

TEST(HealthRepair, AFailureOnTheWayLeavesEveryFileAsItWas) {
    HealthyPortfolio portfolio;
    std::swap(portfolio.Acme().Bars[0], portfolio.Acme().Bars[1]);
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    // The repair writes F1.TMP, MASTER.NEW and EMASTER.NEW before anything is replaced: the creation
    // or the write of each fails in turn.
    for (const FileCall call : {FileCall::Create, FileCall::WriteAt}) {
        for (int nth = 1; nth <= 3; ++nth) {
            FaultInjectingFileLayer files;
            files.FailAt(call, nth, ENOSPC);
            const editing::RepairOutcome outcome = editing::RepairSecurity(
                dir.Text(), "ACME", HealthCheckSet::None().Add(HealthCheck::OutOfOrder), files);
            EXPECT_NE(outcome.Result, RewriteResult::Done) << FileCallName(call) << " " << nth;
            EXPECT_FALSE(outcome.Reason.empty()) << FileCallName(call) << " " << nth;
            EXPECT_TRUE(outcome.Changes.empty());
            EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before) << FileCallName(call) << " " << nth;
        }
    }
}

// The file system refuses to remove F1.TMP.
class KeepsDataWorkingFile : public FaultInjectingFileLayer {
  public:
    int Unlink(int directoryFd, const std::string& name) override {
        if (name == "F1.TMP") {
            errno = EIO;
            return -1;
        }
        return FaultInjectingFileLayer::Unlink(directoryFd, name);
    }
};

// A repair that fails after writing F1.TMP, which then cannot be removed: the reason names it, every
// other file is as it was, and the next repair clears it.
TEST(HealthRepair, AWorkingFileThatCannotBeRemovedIsNamedAndClearedByTheNextRepair) {
    HealthyPortfolio portfolio;
    std::swap(portfolio.Acme().Bars[0], portfolio.Acme().Bars[1]);
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    const HealthCheckSet repairs = HealthCheckSet::None().Add(HealthCheck::OutOfOrder);

    fixtures::TempDir reference;
    portfolio.Write(reference.Path());
    ASSERT_EQ(editing::RepairSecurity(reference.Text(), "ACME", repairs).Result, RewriteResult::Done);

    KeepsDataWorkingFile files;
    files.FailAt(FileCall::Create, 2, ENOSPC);
    const editing::RepairOutcome outcome = editing::RepairSecurity(dir.Text(), "ACME", repairs, files);
    EXPECT_NE(outcome.Result, RewriteResult::Done);
    EXPECT_NE(outcome.Reason.find("No space left on device"), std::string::npos) << outcome.Reason;
    EXPECT_NE(
        outcome.Reason.find(
            "the working file F1.TMP could not be removed: Input/output error; the next change clears it"),
        std::string::npos)
        << outcome.Reason;
    DirectoryFiles left = ReadDirectoryFiles(dir.Path());
    EXPECT_TRUE(left.contains("F1.TMP"));
    left.erase("F1.TMP");
    EXPECT_EQ(left, before);

    const editing::RepairOutcome again = editing::RepairSecurity(dir.Text(), "ACME", repairs);
    EXPECT_EQ(again.Result, RewriteResult::Done) << again.Reason;
    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), ReadDirectoryFiles(reference.Path()));
}

}  // namespace
}  // namespace editing_test
