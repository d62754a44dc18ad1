#include "qfile/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qfile/posix_file.h"

#include "tests/support/portfolio_fixture.h"

namespace {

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
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 4, "DAT"), std::nullopt);
    EXPECT_EQ(qfile::FindSecurityFile(dir.Text(), 5, "DAT"), std::nullopt);
    EXPECT_EQ(qfile::FindDirectoryNoCase(dir.Text(), "F4.DAT"), dir.Text() + "f4.dat");
    EXPECT_EQ(qfile::FindFileNoCase(dir.Text() + "missing", "MASTER"), std::nullopt);
}

TEST(FileNames, ExactNameWinsThenFirstInByteOrder) {
    fixtures::TempDir dir;
    for (const char* name : {"master", "Master", "MASTER"}) {
        fixtures::WriteFileBytes(dir / name, {1});
    }
    EXPECT_EQ(qfile::FindMasterFile(dir.Text()), dir.Text() + "MASTER");
    std::filesystem::remove(dir / "MASTER");
    EXPECT_EQ(qfile::FindMasterFile(dir.Text()), dir.Text() + "Master");
}

// The name index answers as FindFileNoCase does, listing each directory once for all its questions.
TEST(NameIndex, AnswersAsTheOneShotLookupsDoWithOneListingPerDirectory) {
    fixtures::TempDir dir;
    for (const char* name : {"master", "Master", "f1.dat", "F2.dop", "F3.Dat", "F5.DAT"}) {
        fixtures::WriteFileBytes(dir / name, {1});
    }
    std::filesystem::create_directory(dir / "f4.dat");
    std::filesystem::create_directory(dir / "Sub");
    std::filesystem::create_symlink(dir / "F5.DAT", dir / "f6.dat");
    std::filesystem::create_directory_symlink(dir / "Sub", dir / "link");
    const std::vector<std::string> files = {"MASTER", "master", "F1.DAT", "F2.DOP", "F3.DAT", "F4.DAT",
                                            "F5.DAT", "F6.DAT", "F7.DAT", "SUB",    "a/b",    ""};
    const std::vector<std::string> directories = {"SUB", "sub", "LINK", "F4.DAT", "F1.DAT", "NONE"};

    qfile::NameIndex names;
    const std::int64_t before = qfile::DirectoryListingsTaken();
    // Asked twice over: the second round comes from the listing.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : files) {
            EXPECT_EQ(names.FindFile(dir.Text(), name), qfile::FindFileNoCase(dir.Text(), name)) << name;
        }
        for (const std::string& name : directories) {
            EXPECT_EQ(names.FindDirectory(dir.Path().string(), name), qfile::FindDirectoryNoCase(dir.Text(), name))
                << name;
        }
    }
    EXPECT_TRUE(names.IsListed(dir.Text()));
    // One listing by the index; the one-shot lookups above list the directory for every miss.
    qfile::NameIndex counted;
    const std::int64_t start = qfile::DirectoryListingsTaken();
    for (int round = 0; round < 3; ++round) {
        for (const char* name : {"F7.DAT", "F7.DOP", "EMASTER", "XMASTER", "F1.DAT", "Master"}) {
            counted.FindFile(dir.Text(), name);
        }
    }
    EXPECT_EQ(qfile::DirectoryListingsTaken() - start, 1);
    EXPECT_GT(start - before, 1);

    // A name written as it is on disk needs no listing at all.
    qfile::NameIndex exact;
    const std::int64_t beforeExact = qfile::DirectoryListingsTaken();
    EXPECT_EQ(exact.FindFile(dir.Text(), "F5.DAT"), dir.Text() + "F5.DAT");
    EXPECT_EQ(qfile::OpenNoCase(dir.Text(), "f1.dat", &exact).Path, dir.Text() + "f1.dat");
    EXPECT_EQ(qfile::DirectoryListingsTaken(), beforeExact);
    EXPECT_FALSE(exact.IsListed(dir.Text()));
    // Once listed, opening goes by the listing: F1.DAT opens f1.dat, a missing file is not present.
    EXPECT_FALSE(qfile::OpenNoCase(dir.Text(), "F9.DAT", &exact).Present);
    EXPECT_TRUE(exact.IsListed(dir.Text()));
    const qfile::OpenResult opened = qfile::OpenNoCase(dir.Text(), "F1.DAT", &exact);
    EXPECT_TRUE(opened.File.IsOpen());
    EXPECT_EQ(opened.Path, dir.Text() + "f1.dat");
    EXPECT_EQ(qfile::DirectoryListingsTaken() - beforeExact, 1);
    // A directory that is not there lists as empty, once.
    EXPECT_EQ(exact.FindFile(dir.Text() + "missing", "MASTER"), std::nullopt);
    EXPECT_EQ(exact.FindFile(dir.Text() + "missing/", "MASTER"), std::nullopt);
}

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
