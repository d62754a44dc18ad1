/*
 * Builds the small portfolios that the series rewrite tests work on and gives them a fixture with
 * short calls for writing, rewriting and reading back. A test writes a portfolio into a temporary
 * directory, runs a rewrite on ACME and compares the resulting bytes with those from before. BETA
 * is there so that a change to the wrong security's MASTER entry shows up. Tests that loop over
 * cases make a directory of their own for each case, because a rewrite changes the files it is
 * given.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "qfile/status.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

// The rewrite tests' portfolio: ACME and BETA of five daily bars each, in a temporary directory.
namespace editing_test::series_rewrite_test {

using editing::MakeAdjustRequest;
using editing::MakeDeleteRequest;
using editing::MakeReplaceRequest;
using editing::MakeSplitRequest;
using editing::RewriteOutcome;
using editing::RewriteResult;
using editing::RewriteSeriesDetailed;
using fixtures::DecodeDataFile;
using fixtures::DecodeMaster;
using fixtures::ReadFileBytes;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The dates rise, with a gap at 950107 and 950108 that lets tests ask for a day between two bars.
inline std::vector<fixtures::Bar> FiveBars() {
    return {
        MakeBar(950103, 49, 51, 48, 50, 1000, 300), MakeBar(950104, 51, 53, 50, 52, 1200, 310),
        MakeBar(950105, 52, 54, 51, 53, 1300, 320), MakeBar(950106, 53, 55, 52, 54, 1400, 330),
        MakeBar(950109, 54, 56, 53, 55, 1500, 340),
    };
}

inline fixtures::Portfolio WithAcme(fixtures::Security acme) {
    fixtures::Portfolio portfolio;
    // ACME goes in first, which makes its MASTER entry record 1, the number that callers pass to
    // WithEntryDate.
    portfolio.Add(std::move(acme));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", FiveBars()));
    return portfolio;
}

inline fixtures::Security Acme(std::vector<fixtures::Bar> bars = FiveBars()) {
    return MakeSecurity(1, "ACME", "ACME CORP", std::move(bars));
}

// The MASTER bytes with one entry's date (offset 25 first, 29 last) set as an on-file date number.
inline std::vector<std::uint8_t> WithEntryDate(std::vector<std::uint8_t> master, int record, int offset,
                                               std::int32_t fileDate) {
    const std::array<std::uint8_t, 4> mbf = Mbf(static_cast<float>(fileDate));
    // MASTER records are 53 bytes long and record 0 is the header, so the first date of record 1
    // lies at 53 + 25 = 78.
    std::copy(mbf.begin(), mbf.end(), master.begin() + 53 * record + offset);
    return master;
}

// Four bars a day, at 09:00, 11:00, 13:00 and 15:00, on 2, 3 and 4 January 2003.
inline fixtures::Security IntradayAcme(int bars = 12) {
    // A step of 7200 seconds gives the two hours between bars. The default of 12 bars fills three
    // days, and 4 bars fill just one.
    fixtures::Security acme =
        MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeIntradayBars(bars, 2003, 1, 2, 7200));
    // The time field makes eight columns, so these records are 32 bytes long where the daily ones
    // have 28.
    acme.Fields = fixtures::StandardFields(7, true);
    acme.DataFormat = 'I';
    return acme;
}

class SeriesRewrite : public ::testing::Test {
  protected:
    std::filesystem::path Path(const std::string& name) const { return m_dir / name; }
    std::vector<std::uint8_t> Bytes(const std::string& name) const { return ReadFileBytes(m_dir / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }
    void Write(const fixtures::Portfolio& portfolio) { fixtures::WritePortfolio(m_dir.Path(), portfolio); }
    // The count of shown bars defaults to 5 to match FiveBars; a test with another series has to
    // pass its own, since a delete can be refused because of it.
    RewriteOutcome Rewrite(const editing::EditRequest& request, std::int32_t shown = 5,
                           const std::string& key = "ACME") {
        return RewriteSeriesDetailed(request, m_dir.Text(), key, shown);
    }

    fixtures::TempDir m_dir;
};

}  // namespace editing_test::series_rewrite_test
