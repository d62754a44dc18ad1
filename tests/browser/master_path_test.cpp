/*
 * Checks that a path to a MASTER file is split into the path itself and its portfolio directory,
 * and that other endings and overlong paths give no result.
 */
#include "browser/master_path.h"

#include <gtest/gtest.h>

namespace {

struct DeriveCase {
    std::string Path;
    std::string Directory;
};

TEST(MasterPath, DirectoryIsThePathCutAtItsLastSlash) {
    const DeriveCase cases[] = {
        {"/data/stocks/MASTER", "/data/stocks"},
        {"/data/MASTER", "/data"},
        {"/MASTER", "/"},   // a portfolio in the root of "/"
        {"//MASTER", "/"},  // the root entry "/" followed by "/MASTER"
        {"/mnt/usb/MASTER", "/mnt/usb"},
        {"/data//MASTER", "/data"},
        {"MASTER", ""},  // no slash: an empty directory
        {"rel/dir/MASTER", "rel/dir"},
    };
    for (const DeriveCase& c : cases) {
        const auto parts = browser::DeriveMasterPath(c.Path);
        // Stops before the dereferences below if no parts came back.
        ASSERT_TRUE(parts) << c.Path;
        EXPECT_EQ(parts->MasterPath, c.Path);
        EXPECT_EQ(parts->PortfolioDir, c.Directory) << c.Path;
    }
}

TEST(MasterPath, RefusesPathsNotEndingInMasterOrBeyondThePlatformLimit) {
    for (const char* path : {"/data/master", "/data/Master", "/data/MASTER/", "/data/MASTERS", "", "/"})
        EXPECT_FALSE(browser::DeriveMasterPath(path)) << path;

    // The 8 covers the leading slash and "/MASTER", the 1 a terminating null. The string is thus
    // one character short of kMaxPathLength, the longest accepted; the two characters added below
    // take it over.
    const std::string longest = "/" + std::string(browser::kMaxPathLength - 1 - 8, 'd') + "/MASTER";
    ASSERT_EQ(longest.size() + 1, browser::kMaxPathLength);
    EXPECT_TRUE(browser::DeriveMasterPath(longest));
    EXPECT_FALSE(browser::DeriveMasterPath("/d" + longest)) << "refused, never cut";
}

}  // namespace
