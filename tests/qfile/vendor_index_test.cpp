// Index files as the vendors' own programs write them: EMASTER records of securities MASTER does not
// list, and text fields with bytes after the NUL that ends them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/portfolio_index.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::QfStatus;
using qfile::SecurityIndex;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

const qfile::SecurityEntry* Listed(const qfile::PortfolioIndex& index, std::uint16_t number) {
    for (const qfile::SecurityEntry& security : index.Securities) {
        if (!security.IsSubdirectory() && security.FileNumber() == number) {
            return &security;
        }
    }
    return nullptr;
}

std::int32_t BarsOf(const std::string& directory, const std::string& key) {
    qfile::QuoteSeries series;
    if (qfile::AllocateSeries(series, 1) != QfStatus::Success ||
        qfile::ReadSeries(series, directory, key, 0, 0) != QfStatus::Success) {
        return -1;
    }
    return series.TotalBars;
}

// EMASTER lists file number 16, MASTER does not, and F16.DAT is there: the security is listed from
// EMASTER's record, after MASTER's, and opens by symbol and by number. Number 17 has no data file: it
// is not listed, and the warning says so.
TEST(EmasterOnly, ASecurityWithItsDataFileIsListedFromEmastersRecord) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(6, 0, 3);
    fixtures::Security sixteen =
        fixtures::MakeSecurity(16, "SIXTEEN", "SIXTEEN INC", fixtures::MakeDailyBars(9, 2004, 3, 1));
    sixteen.LongName = "SIXTEEN INCORPORATED, LISTED BY EMASTER ALONE";
    portfolio.EmasterOnly.push_back(sixteen);
    fixtures::WritePortfolio(dir.Path(), portfolio);

    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    EXPECT_TRUE(index.Warnings.empty()) << Joined(index.Warnings);
    ASSERT_EQ(index.Securities.size(), 7U);
    const qfile::SecurityEntry& listed = index.Securities.back();
    EXPECT_EQ(listed.FileNumber(), 16);
    EXPECT_EQ(listed.Index, SecurityIndex::Emaster);
    EXPECT_EQ(listed.Symbol, "SIXTEEN");
    EXPECT_EQ(listed.Name, "SIXTEEN INC");
    EXPECT_EQ(listed.LongName, sixteen.LongName);
    EXPECT_EQ(listed.ListName(), sixteen.LongName);
    EXPECT_EQ(BarsOf(dir.Text(), "SIXTEEN"), 9);
    EXPECT_EQ(BarsOf(dir.Text(), "@16"), 9);
    // MASTER's securities are as they were.
    for (std::uint16_t n = 1; n <= 6; ++n) {
        ASSERT_NE(Listed(index, n), nullptr) << n;
        EXPECT_EQ(Listed(index, n)->Index, SecurityIndex::Master) << n;
    }

    fixtures::Security seventeen = fixtures::MakeSecurity(17, "GONE", "GONE INC", fixtures::MakeDailyBars(3));
    seventeen.WriteDat = false;
    seventeen.WriteDop = false;
    portfolio.EmasterOnly.push_back(seventeen);
    fixtures::TempDir other;
    fixtures::WritePortfolio(other.Path(), portfolio);
    qfile::PortfolioIndex without;
    ASSERT_EQ(qfile::ReadPortfolioIndex(other.Text(), without), QfStatus::Success);
    ASSERT_EQ(without.Warnings.size(), 1U) << Joined(without.Warnings);
    EXPECT_EQ(without.Warnings[0],
              other.Text() + "EMASTER: lists file numbers that MASTER does not (17); they are not listed");
    EXPECT_NE(Listed(without, 16), nullptr);
    EXPECT_EQ(Listed(without, 17), nullptr);
    EXPECT_EQ(BarsOf(other.Text(), "GONE"), -1);
}

// Bytes after the NUL that ends a symbol or name, in MASTER, EMASTER and XMASTER: each field reads up
// to its NUL, the securities pair and open as before, and no warning is given.
TEST(StrayBytesAfterNul, AreReadSilentlyInEveryIndex) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(6, 4, 3);
    fixtures::AddStrayTextBytes(portfolio);
    // Past the NUL of a field, not in its last place.
    std::get<fixtures::Security>(portfolio.Entries[1]).IndexPatches[11 + 5] = 'q';
    portfolio.Extended[1].IndexPatches[10] = 'Q';
    fixtures::WritePortfolio(dir.Path(), portfolio);

    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    EXPECT_TRUE(index.Warnings.empty()) << Joined(index.Warnings);
    ASSERT_EQ(index.Securities.size(), 10U);
    const qfile::SecurityEntry* s2 = Listed(index, 2);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->Symbol, "S2");
    EXPECT_EQ(s2->Name, "SECURITY 2");
    EXPECT_EQ(s2->LongName, fixtures::ModernLongName(2));
    EXPECT_EQ(Listed(index, 257)->Symbol, "X257");
    EXPECT_EQ(Listed(index, 258)->Name, "EXTENDED SECURITY 258");
    for (const char* key : {"S2", "X257", "X258", "@2"}) {
        EXPECT_EQ(BarsOf(dir.Text(), key), 3) << key;
    }
}

}  // namespace
