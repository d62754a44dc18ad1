// A folder of many files whose MASTER lists many sub-directories that are not there: every lookup of
// a name that misses lists the folder, unless the operation keeps one listing of it. Each directory is
// listed at most once per operation, so a missing name costs what a present one does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/posix_file.h"
#include "qfile/quote_series.h"
#include "tests/support/portfolio_fixture.h"

namespace {

constexpr int Files = 3000;
constexpr int MissingDirectories = 200;

// A portfolio whose MASTER lists MissingDirectories sub-directories that do not exist, then one that
// does under another letter case ("real" for REAL) with the security ACME, in a folder of Files other
// files.
fixtures::TempDir& Crowded() {
    static fixtures::TempDir dir;
    static const bool written = [] {
        fixtures::Portfolio inner;
        inner.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(900)));
        fixtures::Portfolio top;
        for (int i = 0; i < MissingDirectories; ++i) {
            top.AddSubDirectory("M" + std::to_string(i));
        }
        top.Entries.emplace_back(
            fixtures::SubDirectory{"REAL", "real", std::make_shared<fixtures::Portfolio>(inner)});
        fixtures::WritePortfolio(dir.Path(), top);
        for (int i = 0; i < Files; ++i) {
            std::ofstream(dir / ("note" + std::to_string(i) + ".txt")) << "x";
        }
        return true;
    }();
    (void)written;
    return dir;
}

class ListingCount {
  public:
    ListingCount() {
        qfile::SetListingTrace([this](const std::string& directory) { ++m_counts[directory]; });
    }
    ~ListingCount() { qfile::SetListingTrace({}); }
    int Of(const std::string& directory) const {
        const auto found = m_counts.find(directory);
        return found == m_counts.end() ? 0 : found->second;
    }
    int Total() const {
        int total = 0;
        for (const auto& [directory, count] : m_counts) {
            total += count;
        }
        return total;
    }

  private:
    std::map<std::string, int> m_counts;
};

TEST(DirectoryListing, ALookupListsEachDirectoryOnceHoweverManyNamesAreMissing) {
    const fixtures::TempDir& dir = Crowded();
    ListingCount listings;
    qfile::MasterEntry entry;
    std::string entryDirectory;
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "ACME", entry, entryDirectory), qfile::QfStatus::Success);
    EXPECT_EQ(entryDirectory, dir.Text() + "real/");
    EXPECT_EQ(listings.Of(dir.Text()), 1);
    // A key that no MASTER lists walks every entry again: still one listing.
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "NOSUCH", entry, entryDirectory),
              qfile::QfStatus::FileNotFound);
    EXPECT_EQ(listings.Of(dir.Text()), 2);
}

TEST(DirectoryListing, AnOperationOfManyReadsListsEachDirectoryOnce) {
    const fixtures::TempDir& dir = Crowded();
    ListingCount listings;
    {
        // Reading a security slice by slice, as the browser and the export do.
        const qfile::DirectoryListingScope operation;
        qfile::QuoteSeries series;
        ASSERT_EQ(qfile::AllocateSeries(series, 100), qfile::QfStatus::Success);
        for (std::int32_t start = 0; start < 900; start += 100) {
            ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "ACME", start, 100), qfile::QfStatus::Success);
        }
    }
    EXPECT_EQ(listings.Of(dir.Text()), 1);
    EXPECT_LE(listings.Total(), 2);
}

// A scope of fixed names trusts its listing for the names a directory lacks; an ordinary one still
// finds a file of the exact name made after the listing.
TEST(DirectoryListing, AScopeOfFixedNamesTrustsTheListingForAbsentNames) {
    fixtures::TempDir dir;
    std::ofstream(dir / "Present.txt") << "x";
    const std::string later = (dir / "LATER").string();
    for (const auto names :
         {qfile::DirectoryListingScope::Names::Fixed, qfile::DirectoryListingScope::Names::MayChange}) {
        std::filesystem::remove(later);
        const qfile::DirectoryListingScope scope(names);
        EXPECT_FALSE(qfile::KnownAbsentNoCase(dir.Text(), "LATER")) << "not listed yet";
        EXPECT_FALSE(qfile::OpenNoCase(dir.Text(), "LATER").Present);
        std::ofstream(later) << "x";
        const bool fixed = names == qfile::DirectoryListingScope::Names::Fixed;
        EXPECT_EQ(qfile::KnownAbsentNoCase(dir.Text(), "LATER"), fixed);
        EXPECT_EQ(qfile::OpenNoCase(dir.Text(), "LATER").Present, !fixed);
        EXPECT_EQ(qfile::FindFileNoCase(dir.Text(), "LATER").has_value(), !fixed);
        EXPECT_FALSE(qfile::KnownAbsentNoCase(dir.Text(), "PRESENT.TXT"));
        EXPECT_EQ(qfile::OpenNoCase(dir.Text(), "PRESENT.TXT").Path, dir.Text() + "Present.txt");
    }
    // Without a scope nothing is trusted.
    EXPECT_FALSE(qfile::KnownAbsentNoCase(dir.Text(), "NOPE"));
    EXPECT_TRUE(qfile::OpenNoCase(dir.Text(), "LATER").Present);
}

}  // namespace
