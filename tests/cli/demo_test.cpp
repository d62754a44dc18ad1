/*
 * Has the demo verb write its sample portfolio into a temporary directory and reads the result
 * back by several routes: bar by bar through the qfile library, as decoded master bytes and DOP
 * text, and through the keys chosen for each master entry. The counts, prices and names expected
 * here are fixed, so a change to the generated data has to be followed in these tests. A last test
 * works without the fixture, to compare two runs and to try directories that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "editing/keys/security_key.h"
#include "qfile/data_file.h"
#include "qfile/master_directory.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

// Puts the verb in front of the arguments and returns the exit status. Standard output is dropped;
// standard error is copied only if the caller passes a string for it.
int RunDemo(const std::vector<std::string>& arguments, std::string* errText = nullptr) {
    std::vector<std::string> all = {"demo"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const fixtures::ToolResult result = fixtures::RunTool(all);
    if (errText) *errText = result.Err;
    return result.Status;
}

// The two flags work both ways: true demands a value other than zero in each bar, false demands
// zero throughout.
struct Expected {
    std::string Key;
    int Bars;
    bool Time;
    bool OpenInterest;
};

// Every bar of the security, oldest first, read through the library in slices.
qfile::QuoteSeries ReadAll(const std::string& directory, const std::string& key) {
    qfile::QuoteSeries series;
    // GoogleTest's ASSERT macros return without a value and so cannot be used in a function that
    // returns a series. The room for 2000 bars exceeds the longest security, ACME with 1260, so
    // one read can fetch a whole series.
    EXPECT_EQ(qfile::AllocateSeries(series, 2000), qfile::QfStatus::Success);
    EXPECT_EQ(qfile::ReadSeries(series, directory, key, 0, 2000), qfile::QfStatus::Success) << key;
    return series;
}

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(RunDemo({m_dir}), cli::ExitOk); }
    // Must stay declared ahead of m_dir, whose initialiser calls m_temp.Path(): members are built
    // in the order of their declaration.
    fixtures::TempDir m_temp;
    std::string m_dir = (m_temp.Path() / "demo").string();
};

TEST_F(DemoTest, EverySecurityReadsBackThroughTheLibrary) {
    const Expected securities[] = {
        {"ACME", 1260, false, false},  {"GLBX", 750, false, false},    {"BRK A", 500, false, false},
        {"BRK B", 500, false, false},  {"INITECH", 400, false, false}, {"CL", 600, false, true},
        {"ACME 5M", 780, true, false}, {"IDXF", 750, false, false},    {"BNDF", 750, false, false},
    };
    for (const Expected& e : securities) {
        const qfile::QuoteSeries series = ReadAll(m_dir, e.Key);
        ASSERT_EQ(series.TotalBars, e.Bars) << e.Key;
        ASSERT_EQ(series.Count, e.Bars) << e.Key;
        for (int i = 0; i < series.Count; ++i) {
            ASSERT_GT(series.Date.At(i), 0) << e.Key << " bar " << i;
            if (i > 0) {
                // Strictly later, by date and then by time. Daily bars have time 0, so two of them
                // on the same day fail, while the five-minute bars may share a date.
                const bool later =
                    series.Date.At(i) > series.Date.At(i - 1) ||
                    (series.Date.At(i) == series.Date.At(i - 1) && series.Time.At(i) > series.Time.At(i - 1));
                ASSERT_TRUE(later) << e.Key << " bar " << i;
            }
            ASSERT_GE(series.High.At(i), std::max(series.Open.At(i), series.Close.At(i)))
                << e.Key << " " << i;
            ASSERT_LE(series.Low.At(i), std::min(series.Open.At(i), series.Close.At(i))) << e.Key << " " << i;
            ASSERT_GT(series.Low.At(i), 0.0F) << e.Key;
            ASSERT_GT(series.Volume.At(i), 0.0F) << e.Key;
            ASSERT_EQ(series.OpenInterest.At(i) > 0.0F, e.OpenInterest) << e.Key;
            ASSERT_EQ(series.Time.At(i) != 0, e.Time) << e.Key;
        }
        EXPECT_EQ(series.Date.At(series.Count - 1), qfile::MakeDayNumber(2024, 12, 31)) << e.Key;
    }
}

TEST_F(DemoTest, OneSecurityHoldsAnUnrecordedTwoForOneSplit) {
    const qfile::QuoteSeries series = ReadAll(m_dir, "GLBX");
    std::vector<int> halvings;
    for (int i = 1; i < series.Count; ++i) {
        const float ratio = series.Close.At(i) / series.Close.At(i - 1);
        // A halving gives a ratio near 0.5, so 0.6 leaves some room for the day's own movement.
        // Exactly one such drop is allowed, at bar 480, the first at the new price level.
        if (ratio < 0.6F) halvings.push_back(i);
    }
    ASSERT_EQ(halvings, std::vector<int>{480});
    const float ratio = series.Close.At(480) / series.Close.At(479);
    EXPECT_NEAR(ratio, 0.5F, 0.05F);
}

TEST_F(DemoTest, MasterFilesAsOtherToolsReadThem) {
    const fixtures::DecodedMaster master =
        fixtures::DecodeMaster(fixtures::ReadFileBytes(m_temp.Path() / "demo" / "MASTER"));
    // Seven securities and the entry for the FUNDS sub-directory.
    ASSERT_EQ(master.EntryCount, 8);
    ASSERT_EQ(master.Entries.size(), 8u);
    EXPECT_EQ(master.Header[2], 8) << "the next free file number";
    const fixtures::DecodedMasterEntry& acme = master.Entries[0];
    EXPECT_EQ(acme.FileNumber, 1);
    // Six fields of four bytes each make 24.
    EXPECT_EQ(acme.RecordLength, 24);
    EXPECT_EQ(acme.FieldCount, 6);
    // Names and symbols are decoded at their full width of 16 characters, so the padding blanks
    // are part of the expected text.
    EXPECT_EQ(acme.IssueName, "ACME INDUSTRIES ");
    EXPECT_EQ(acme.Symbol, "ACME            ");
    EXPECT_EQ(acme.DataFormat, 'D');
    // 1241231 stands for 2024-12-31, with the year counted from 1900. A float holds whole numbers
    // of this size exactly, so plain equality will do.
    EXPECT_EQ(acme.LastDate, 1241231.0F);
    EXPECT_EQ(master.Entries[6].DataFormat, 'I');
    EXPECT_EQ(master.Entries[7].IssueName, "FUNDS      <DIR>");
    EXPECT_EQ(
        fixtures::ReadFileText(m_temp.Path() / "demo" / "F7.DOP"),
        "\"DATE\",0,0\r\n\"TIME\",0,0\r\n\"OPEN\",2,2\r\n\"HIGH\",2,2\r\n\"LOW\",2,2\r\n\"CLOSE\",2,2\r\n"
        "\"VOL\",0,0\r\n");

    qfile::MasterEntry entry;
    std::string entryDirectory;
    ASSERT_EQ(qfile::FindMasterEntry(m_dir, "BNDF", entry, entryDirectory), qfile::QfStatus::Success);
    // BNDF is found from the top directory, and the directory handed back is the one that holds
    // it, with a slash at its end.
    EXPECT_EQ(entryDirectory, m_dir + "/FUNDS/");
}

TEST_F(DemoTest, EveryRowHasAKeyThatOpensIt) {
    qfile::MasterFile master;
    ASSERT_EQ(qfile::ReadMasterFile(m_dir + "/MASTER", master), qfile::QfStatus::Success);
    std::vector<std::string> keys;
    for (const qfile::MasterEntry& entry : master.Entries)
        keys.push_back(editing::ChooseSecurityKey(m_dir, entry).value_or("-"));
    // BRK B and ACME 5M share a first word with an earlier row, INITECH has no symbol: their names open
    // them; the sub-directory entry is no security.
    EXPECT_EQ(keys, (std::vector<std::string>{"ACME", "GLBX", "BRK", "BERKSHIRE HATH B", "INITECH", "CL",
                                              "ACME 5 MINUTE", "-"}));
}

TEST(Demo, IsTheSameEveryTimeAndNeverWritesOverAnything) {
    fixtures::TempDir temp;
    ASSERT_EQ(RunDemo({(temp.Path() / "a").string()}), cli::ExitOk);
    // Both directories must agree byte for byte, so neither the clock, a random seed nor the
    // directory's name may enter the data.
    ASSERT_EQ(RunDemo({(temp.Path() / "b").string()}), cli::ExitOk);
    for (const char* file : {"MASTER", "F1.DAT", "F2.DAT", "F7.DAT", "FUNDS/MASTER", "FUNDS/F2.DAT"})
        EXPECT_EQ(fixtures::ReadFileBytes(temp.Path() / "a" / file),
                  fixtures::ReadFileBytes(temp.Path() / "b" / file))
            << file;

    const auto before = fixtures::ReadFileBytes(temp.Path() / "a" / "MASTER");
    std::string err;
    EXPECT_EQ(RunDemo({(temp.Path() / "a").string()}, &err), cli::ExitFailure);
    EXPECT_NE(err.find("not empty"), std::string::npos) << err;
    EXPECT_EQ(fixtures::ReadFileBytes(temp.Path() / "a" / "MASTER"), before);

    // Any file at all in the directory keeps it from being used.
    std::filesystem::create_directories(temp.Path() / "c");
    // One unrelated file is enough for a refusal, and the check must come before the first write:
    // no MASTER may appear beside it.
    fixtures::WriteFileBytes(temp.Path() / "c" / "notes.txt", {'x'});
    EXPECT_EQ(RunDemo({(temp.Path() / "c").string()}), cli::ExitFailure);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "c" / "MASTER"));

    EXPECT_EQ(RunDemo({}), cli::ExitUsage);
    EXPECT_EQ(RunDemo({"x", "y"}), cli::ExitUsage);
}

}  // namespace
