/*
 * Pins down how names in a quote directory are built, matched and recased. Lookups run against a
 * real temporary directory, so these cases need a file system that keeps names differing only in
 * letter case apart. A successful lookup yields the full path with the spelling found on disk, and
 * a failed one yields nullopt.
 */
#include "qfile/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/portfolio_fixture.h"

namespace {

// Empty text stays empty; turning it into "/" would point a relative lookup at the root.
TEST(FileNames, TrailingSlash) {
    EXPECT_EQ(qfile::WithTrailingSlash(""), "");
    EXPECT_EQ(qfile::WithTrailingSlash("/"), "/");
    EXPECT_EQ(qfile::WithTrailingSlash("/data/quotes"), "/data/quotes/");
    EXPECT_EQ(qfile::WithTrailingSlash("/data/quotes/"), "/data/quotes/");
}

TEST(FileNames, SecurityFileNames) {
    EXPECT_EQ(qfile::SecurityFileName(7, "DAT"), "F7.DAT");
    EXPECT_EQ(qfile::SecurityFileName(112, "DOP"), "F112.DOP");
}

TEST(FileNames, FoundInAnyLetterCase) {
    fixtures::TempDir dir;
    for (const char* name : {"master", "f1.dat", "F2.dop", "F3.Dat"}) {
        fixtures::WriteFileBytes(dir / name, {1});
    }
    std::filesystem::create_directory(dir / "f4.dat");  // a directory is not a data file
    EXPECT_EQ(qfile::FindMasterFile(dir.Text()), dir.Text() + "master");
    EXPECT_EQ(qfile::FindMasterFile(dir.Path().string()), dir.Text() + "master");
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 1, "DAT"), dir.Text() + "f1.dat");
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 2, "DOP"), dir.Text() + "F2.dop");
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 3, "DAT"), dir.Text() + "F3.Dat");
    // The wrong kind of entry and a missing one (number 5, next line) give the same nullopt.
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 4, "DAT"), std::nullopt);
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 5, "DAT"), std::nullopt);
    EXPECT_EQ(qfile::FindDirectoryNoCase(dir.Text(), "F4.DAT"), dir.Text() + "f4.dat");
    EXPECT_EQ(qfile::FindFileNoCase(dir.Text() + "missing", "MASTER"), std::nullopt);
}

// With MASTER gone, "Master" beats "master" because 'M' (0x4D) sorts before 'm' (0x6D), so the
// result does not hang on directory listing order.
TEST(FileNames, ExactNameWinsThenFirstInByteOrder) {
    fixtures::TempDir dir;
    for (const char* name : {"master", "Master", "MASTER"}) {
        fixtures::WriteFileBytes(dir / name, {1});
    }
    EXPECT_EQ(qfile::FindMasterFile(dir.Text()), dir.Text() + "MASTER");
    std::filesystem::remove(dir / "MASTER");
    EXPECT_EQ(qfile::FindMasterFile(dir.Text()), dir.Text() + "Master");
}

// Only the file name part of the model path counts: "/p/F7.DAT" gives upper case despite its
// lower-case directory. A mixed-case model leaves the new name as it is.
TEST(FileNames, FollowCase) {
    EXPECT_EQ(qfile::FollowCase("/p/F7.DAT", "f7.bak"), "F7.BAK");
    EXPECT_EQ(qfile::FollowCase("/P/f7.dat", "F7.BAK"), "f7.bak");
    EXPECT_EQ(qfile::FollowCase("Master", "Master.BAK"), "Master.BAK");
    EXPECT_EQ(qfile::FollowCase("MASTER", "master.new"), "MASTER.NEW");
}

TEST(FileNames, EqualsNoCase) {
    EXPECT_TRUE(qfile::EqualsNoCase("ibm corp", "IBM CORP"));
    EXPECT_FALSE(qfile::EqualsNoCase("IBM", "IBM "));
    EXPECT_FALSE(qfile::EqualsNoCase("IBN", "IBM"));
}

}  // namespace
