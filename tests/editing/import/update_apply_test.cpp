// An update planned before another change listed a security: written under the folder's lock with
// the file numbers still free then, or refused whole when there is nothing to plan it again from.

#include "editing/import/update_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/engine/appended_states.h"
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

// Bars that all follow a security's own are added where its file lies, their journal kept as the
// record of the state before; past what one journal takes, the other securities are written anew
// with their F<n>.BAK, and the update is still one change.
TEST(UpdateInPlaceTest, BarsPastWhatAJournalTakesAreWrittenAnew) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    constexpr int Securities = 3;
    constexpr int NewBars = 50000;  // 1.4 MB of records each
    for (int n = 1; n <= Securities; ++n) {
        portfolio.Add(fixtures::MakeSecurity(static_cast<std::uint16_t>(n), "S" + std::to_string(n),
                                             "S" + std::to_string(n),
                                             fixtures::MakeDailyBars(2, 1950, 1, 2)));
    }
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    std::string text;
    for (const fixtures::Bar& bar : fixtures::MakeDailyBars(NewBars, 1960, 1, 4)) {
        const std::string row = "," + std::to_string(fixtures::FullDate(bar.Date)) + ",1,2,0.5,1.5,100,0\n";
        for (int n = 1; n <= Securities; ++n) {
            text += "S" + std::to_string(n) + row;
        }
    }
    const std::vector<editing::DailyFile> files = {editing::ParseDailyFile(text, "days.csv")};
    editing::UpdatePlan plan = editing::PlanUpdate(dir.Text(), files, {});
    ASSERT_EQ(plan.Added, Securities * NewBars);
    const editing::UpdateOutcome outcome = editing::ApplyUpdate(plan, {&files, {}});
    ASSERT_TRUE(outcome.Ok()) << outcome.Reason;

    int inPlace = 0;
    for (int n = 1; n <= Securities; ++n) {
        const std::string data = "F" + std::to_string(n) + ".DAT";
        SCOPED_TRACE(data);
        const std::vector<std::uint8_t> now = fixtures::ReadFileBytes(dir / data);
        EXPECT_EQ(now.size(), before.at(data).size() + NewBars * 28U);
        const std::vector<editing::AppendedState> states = editing::ListAppendedStates(dir.Text(), data);
        std::vector<std::uint8_t> kept;
        if (states.empty()) {
            kept = fixtures::ReadFileBytes(dir / ("F" + std::to_string(n) + ".BAK"));
        } else {
            ++inPlace;
            EXPECT_FALSE(std::filesystem::exists(dir / ("F" + std::to_string(n) + ".BAK")));
            ASSERT_TRUE(editing::ReadAppendedState(dir.Text(), data, states.front(), kept).Ok());
        }
        EXPECT_EQ(kept, before.at(data));
    }
    EXPECT_EQ(inPlace, 2);
}

// Hundreds of securities are merged at once, a few hundred files open at a time: what the plan tells
// (conflicts, skipped rows) and what it writes is in the order of the symbols, as one at a time.
TEST(UpdateInPlaceTest, SecuritiesMergedAtOnceAreToldAndWrittenInTheirOrder) {
    fixtures::TempDir dir;
    constexpr int Master = 255;
    constexpr int Extended = 345;  // past two batches of files
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(Master, Extended, 3));
    std::string text;
    std::vector<std::string> conflicted;
    std::vector<std::string> skipped;  // told as the rows are resolved (not listed) or merged (no data)
    int missing = 0;
    for (int i = 0; i < Master + Extended; ++i) {
        const bool extended = i >= Master;
        const int number = extended ? 256 + i - Master : i + 1;
        const std::string symbol = (extended ? "X" : "S") + std::to_string(number);
        text += symbol + ",20400102,1,2,0.5,1.5,100,0\n";
        if (i % 41 == 3) {
            std::filesystem::remove(dir / ("F" + std::to_string(number) + (extended ? ".MWD" : ".DAT")));
            skipped.push_back(symbol);
            ++missing;
        } else if (i % 37 == 5) {
            // Two rows of one day that disagree: a conflict, and the security is left as it is.
            text += symbol + ",20400103,1,2,0.5,1.5,100,0\n" + symbol + ",20400103,1,2,0.5,1.75,100,0\n";
            conflicted.push_back(symbol);
        }
    }
    for (int i = 7; i < Master + Extended; i += 53) {
        skipped.push_back("U" + std::to_string(i));
        text += skipped.back() + ",20400102,1,2,0.5,1.5,100,0\n";
    }
    const std::vector<editing::DailyFile> files = {editing::ParseDailyFile(text, "day.csv")};
    const editing::UpdatePlan plan = editing::PlanUpdate(dir.Text(), files, {});
    ASSERT_TRUE(plan.Refused.empty()) << plan.Refused.front();
    EXPECT_EQ(plan.Added, Master + Extended - missing);

    // The symbols in the order the plan takes them: each folder's, by the symbol in upper case.
    std::sort(conflicted.begin(), conflicted.end());
    std::sort(skipped.begin(), skipped.end());
    ASSERT_EQ(plan.Conflicts.size(), conflicted.size());
    for (std::size_t i = 0; i < conflicted.size(); ++i) {
        EXPECT_EQ(plan.Conflicts[i].substr(0, conflicted[i].size() + 1), conflicted[i] + ":") << i;
    }
    ASSERT_EQ(plan.Skipped.size(), skipped.size());
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_EQ(plan.Skipped[i].substr(0, skipped[i].size() + 1), skipped[i] + ":") << plan.Skipped[i];
    }
    std::vector<std::string> symbols;
    for (const editing::UpdatedSecurity& security : plan.Securities) {
        symbols.push_back(security.Symbol);
    }
    EXPECT_TRUE(std::is_sorted(symbols.begin(), symbols.end()));
    ASSERT_EQ(plan.Folders.size(), 1U);
    EXPECT_EQ(plan.Folders.front().Writes.size(), static_cast<std::size_t>(Master + Extended - missing) + 3U);
    for (const editing::FileWrite& write : plan.Folders.front().Writes) {
        if (write.Name.find('.') != std::string::npos) {
            EXPECT_TRUE(write.Append.has_value()) << write.Name;
        }
    }
}

}  // namespace
