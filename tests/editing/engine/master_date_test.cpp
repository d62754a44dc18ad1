/*
 * Checks how first and last dates are set in MASTER, using portfolios written to temporary
 * directories. The tests go from the edit of the bytes in memory, through the names of companion
 * files, to the update on disk, whose result is compared with that of the edit in memory. MASTER
 * is laid out in 53-byte records with its header as record 0, so entry n starts at byte 53 * n.
 */
#include "editing/engine/master_date.h"

#include <gtest/gtest.h>

#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

TEST(MasterDate, WithMasterDatesSetsOnlyListedSecurityEntriesOfTheFileNumber) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(3, "AAA", "AAA", fixtures::MakeDailyBars(3)));
    portfolio.Add(MakeSecurity(4, "BBB", "BBB", fixtures::MakeDailyBars(3)));
    portfolio.AddSubDirectory("STOCKS");
    portfolio.Add(MakeSecurity(3, "AAA2", "AAA TWO", fixtures::MakeDailyBars(3)));
    portfolio.Add(MakeSecurity(3, "HIDDEN", "PAST THE COUNT", fixtures::MakeDailyBars(3)));
    // Records 1 and 4 carry file number 3 within the count. The fifth entry carries it too but
    // lies past the count, so it must stay as it is.
    portfolio.EntryCount = 4;
    portfolio.MasterTrailingBytes = {1, 2, 3};
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    std::vector<std::uint8_t> master = fixtures::ReadFileBytes(dir / "MASTER");
    master[53 * 3] = 3;  // the sub-directory entry carries the file number too

    const std::vector<std::uint8_t> result = editing::WithMasterDates(master, 3, Mbf(1000101), std::nullopt);
    std::vector<std::uint8_t> expected = master;
    for (int record : {1, 4}) {
        const auto mbf = Mbf(1000101);
        std::copy(mbf.begin(), mbf.end(), expected.begin() + 53 * record + 25);
    }
    EXPECT_EQ(result, expected);

    // A date not given leaves its field alone: here just the last date of record 2 moves.
    const std::vector<std::uint8_t> last = editing::WithMasterDates(master, 4, std::nullopt, Mbf(950315));
    EXPECT_EQ(fixtures::DecodeMaster(last).Entries[1].LastDate, 950315.0F);
    EXPECT_EQ(fixtures::DecodeMaster(last).Entries[1].FirstDate,
              fixtures::DecodeMaster(master).Entries[1].FirstDate);
}

// The extension decides the case, not the stem: F7.dat gives F7.bak. Mixed case, as in Dat or
// Master, gives lower case.
TEST(MasterDate, CompanionNamesFollowTheLetterCase) {
    EXPECT_EQ(editing::SiblingName("F7.DAT", "TMP"), "F7.TMP");
    EXPECT_EQ(editing::SiblingName("f7.dat", "TMP"), "f7.tmp");
    EXPECT_EQ(editing::SiblingName("F7.dat", "BAK"), "F7.bak");
    EXPECT_EQ(editing::SiblingName("F7.Dat", "BAK"), "F7.bak");
    EXPECT_EQ(editing::InCaseOf("master", "BAK"), "bak");
    EXPECT_EQ(editing::InCaseOf("MASTER", "bak"), "BAK");
    EXPECT_EQ(editing::InCaseOf("Master", "NEW"), "new");
}

TEST(MasterDate, UpdateMasterDateKeepsTheOldMasterAsBackup) {
    fixtures::Portfolio portfolio;
    portfolio.Case = fixtures::NameCase::Lower;
    portfolio.Add(MakeSecurity(1, "AAA", "AAA", fixtures::MakeDailyBars(3)));
    portfolio.Add(MakeSecurity(2, "BBB", "BBB", fixtures::MakeDailyBars(3)));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(dir / "master");

    ASSERT_EQ(
        editing::UpdateMasterDate(dir.Text() + "master", editing::MasterDateField::First, 2, Mbf(1000101)),
        0);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "master.bak"), before);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "master"),
              editing::WithMasterDates(before, 2, Mbf(1000101), std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(dir / "master.new"));

    // The directory does not exist, so the update must return something other than 0.
    EXPECT_NE(
        editing::UpdateMasterDate(dir.Text() + "missing/master", editing::MasterDateField::First, 2, Mbf(1)),
        0);
}

}  // namespace
}  // namespace editing_test
