// An update planned before another change listed a security: written under the folder's lock with
// the file numbers still free then, or refused whole when there is nothing to plan it again from.

#include "editing/import/update_apply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/import/csv_bars.h"
#include "editing/import/security_import.h"
#include "tests/support/portfolio_fixture.h"

namespace {

class UpdateApplyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio portfolio;
        portfolio.Emaster.Write = true;
        portfolio.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(3, 2024, 1, 2)));
        fixtures::WritePortfolio(dir.Path(), portfolio);
        files.push_back(editing::ParseDailyFile(
            "ACME,20240105,10,12,9,11,1000\nNEWCO,20240105,1,2,0.5,1.5,100\n", "day.csv"));
        request.Create = true;
    }
    // Another program lists a security of its own after the update was planned: it takes F2.
    void ImportMeanwhile() {
        const editing::CsvBars csv =
            editing::ParseCsvBars("Date,High,Low,Close\n2024-01-02,2,1,1.5\n", "other.csv");
        ASSERT_TRUE(editing::ImportSecurity(dir.Text(), {"OTHER", "OTHER"}, csv).Ok());
    }

    fixtures::TempDir dir;
    std::vector<editing::DailyFile> files;
    editing::UpdateRequest request;
};

TEST_F(UpdateApplyTest, NewSecuritiesTakeTheNumbersFreeUnderTheLock) {
    editing::UpdatePlan plan = editing::PlanUpdate(dir.Text(), files, request);
    ASSERT_EQ(plan.Securities.size(), 2U);
    EXPECT_EQ(plan.Securities[1].DataName, "F2.DAT");
    ImportMeanwhile();

    const editing::UpdateOutcome outcome = editing::ApplyUpdate(plan, {&files, request});
    ASSERT_TRUE(outcome.Ok()) << outcome.Reason;
    ASSERT_EQ(plan.Securities.size(), 2U);
    EXPECT_EQ(plan.Securities[1].Symbol, "NEWCO");
    EXPECT_EQ(plan.Securities[1].DataName, "F3.DAT");
    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    ASSERT_EQ(master.EntryCount, 3);
    EXPECT_EQ(master.Entries[1].Symbol.substr(0, 5), "OTHER");
    EXPECT_EQ(master.Entries[2].Symbol.substr(0, 5), "NEWCO");
    EXPECT_EQ(master.Entries[2].FileNumber, 3);
    EXPECT_EQ(fixtures::DecodeEmaster(fixtures::ReadFileBytes(dir / "EMASTER")).RecordCount, 3);
}

TEST_F(UpdateApplyTest, WithoutItsSourcesAStalePlanIsRefusedWhole) {
    editing::UpdatePlan plan = editing::PlanUpdate(dir.Text(), files, request);
    ImportMeanwhile();
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    const editing::UpdateOutcome outcome = editing::ApplyUpdate(plan);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(outcome.Reason, dir.Text() + ": F2.DAT exists already; nothing written");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

}  // namespace
