// The history of a security's changes: history lists the kept states, undo --steps goes back to any,
// and the limits drop the oldest first.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/history_limits.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// Two securities with 30 daily bars each, 1 to 30 January 2020. Most changes go to ACME, while
// BETA shows that a history belongs to one security and that the size limit spans the portfolio.
// The helpers run the tool itself, so each edit and listing passes through the same files a user's
// would.
class HistoryVerbs : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio portfolio;
        portfolio.Add(
            fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(30, 2020, 1, 1)));
        portfolio.Add(
            fixtures::MakeSecurity(2, "BETA", "BETA CORP", fixtures::MakeDailyBars(30, 2020, 1, 1)));
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
    }
    std::string Dir() const { return m_dir.Text(); }
    // The close of the day'th bar set to value, keeping at most states older states.
    void Edit(const std::string& key, int day, int value, const std::string& states = "20",
              const std::string& megabytes = "256") {
        // The day is padded to two digits, so 2 becomes 2020-01-02. It must be a day from 1 to 30,
        // since the bars cover no others.
        const Result edited = RunTool(
            {"edit", Dir(), key, "2020-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day),
             "--close", std::to_string(value), "--kept-states", states, "--kept-megabytes", megabytes});
        // ASSERT leaves Edit alone, not the test that called it, so a failed edit is recorded and
        // the test carries on.
        ASSERT_EQ(edited.Status, 0) << edited.Err;
    }
    std::vector<std::string> History(const std::string& key) {
        const Result listed = RunTool({"history", Dir(), key});
        EXPECT_EQ(listed.Status, 0) << listed.Err;
        // One line stands for one kept state, newest first, with its fields parted by tabs. A
        // security without changes gives an empty list.
        return Lines(listed.Out);
    }
    // Counts fields from 0. The tests use 0 for the number of steps, 2 for the verb, 3 for the
    // command, 4 for the bars and 5 for the file that holds the state.
    static std::string Field(const std::string& line, int index) {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) {
            // The index must be below the number of fields. Past the last tab find gives npos, and
            // npos + 1 wraps to 0, so the search would start again at the first field.
            start = line.find('\t', start) + 1;
        }
        // For the last field find gives npos. The length is then larger than what is left, and
        // substr stops at the end of the line.
        return line.substr(start, line.find('\t', start) - start);
    }

    fixtures::TempDir m_dir;
};

TEST_F(HistoryVerbs, FiveChangesThenUndoFiveStepsGivesBackTheOriginalBytes) {
    const auto original = fixtures::ReadDirectoryFiles(m_dir.Path());
    // Day d gets the close 50 + d, so the five edits set 52 to 56 and each can be told by its
    // value.
    for (int day = 2; day <= 6; ++day) {
        Edit("ACME", day, 50 + day);
    }
    const std::vector<std::string> listed = History("ACME");
    ASSERT_EQ(listed.size(), 5U);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(Field(listed[i], 0), std::to_string(i + 1));
        EXPECT_EQ(Field(listed[i], 2), "edit");
        // The newest edit comes first: i = 0 is 2020-01-06 with close 56, and i = 4 is 2020-01-02
        // with close 52. The recorded command names neither the folder nor the limits Edit passes.
        EXPECT_EQ(Field(listed[i], 3), "barvane-cli edit ACME 2020-01-0" + std::to_string(6 - i) +
                                           " --close " + std::to_string(56 - i));
        EXPECT_EQ(Field(listed[i], 4), "30 bars");
    }
    EXPECT_EQ(Field(listed[0], 5), "F1.BAK");
    // A line describes the data as it was before its change, so the oldest of the five holds the
    // original file. Its last field is used as a path as it stands, unlike the bare F1.BAK of the
    // newest.
    EXPECT_EQ(fixtures::ReadFileBytes(Field(listed[4], 5)), original.at("F1.DAT"));

    const Result undone = RunTool({"undo", Dir(), "ACME", "--steps", "5"});
    ASSERT_EQ(undone.Status, 0) << undone.Err;
    EXPECT_EQ(Lines(undone.Out).at(0),
              "Restored " + Dir() + "F1.DAT as it was before the last 5 changes (30 bars)");
    const auto back = fixtures::ReadDirectoryFiles(m_dir.Path());
    EXPECT_EQ(back.at("F1.DAT"), original.at("F1.DAT"));
    // MASTER has to return together with the data file. Other files are not compared, because the
    // backup and the history have been added since.
    EXPECT_EQ(back.at("MASTER"), original.at("MASTER"));

    // The undo is a change of its own: one step back redoes the five.
    const std::vector<std::string> after = History("ACME");
    ASSERT_EQ(after.size(), 6U);
    EXPECT_EQ(Field(after[0], 2), "undo");
    ASSERT_EQ(RunTool({"undo", Dir(), "ACME"}).Status, 0);
    const Result bars = RunTool({"bars", Dir(), "ACME", "--from", "2020-01-06", "--to", "2020-01-06"});
    // A close of 56 on 6 January is the fifth edit, so one step back from the undo brings all five
    // edits back together.
    EXPECT_NE(bars.Out.find(",56,"), std::string::npos) << bars.Out;

    const Result tooFar = RunTool({"undo", Dir(), "ACME", "--steps", "9"});
    // Nine steps are more than the five edits and two undos made so far. That is a request the
    // history cannot meet, so status 1, whereas --steps 0 below is a mistake on the command line
    // and gives 2.
    EXPECT_EQ(tooFar.Status, 1);
    EXPECT_NE(tooFar.Err.find("changes are kept for F1.DAT: cannot go back 9"), std::string::npos)
        << tooFar.Err;
    EXPECT_EQ(RunTool({"undo", Dir(), "ACME", "--steps", "0"}).Status, 2);
    EXPECT_TRUE(History("BETA").empty());
}

TEST_F(HistoryVerbs, TheLimitsDropTheOldestFirst) {
    // Six edits, for days 2 to 7, each allowing three older states beside F1.BAK.
    for (int day = 2; day <= 7; ++day) {
        Edit("ACME", day, 50 + day, "3");
    }
    std::vector<std::string> listed = History("ACME");
    // F1.BAK and the three newest kept.
    ASSERT_EQ(listed.size(), 4U);
    // The four lines are the edits of days 7, 6, 5 and 4. The last one being day 4 shows that
    // those of days 2 and 3 were dropped, the oldest first.
    EXPECT_NE(Field(listed[3], 3).find("2020-01-04"), std::string::npos) << listed[3];

    // A portfolio's states together within a size: the oldest of any security go first.
    const auto size = fs::file_size(m_dir / "F1.DAT");
    const std::string megabytes = "0";
    // With 0 megabytes no older state may stay. The limit covers the whole portfolio, so an edit
    // of BETA also removes the three older states of ACME.
    Edit("BETA", 2, 70, "20", megabytes);
    Edit("BETA", 3, 71, "20", megabytes);
    listed = History("ACME");
    EXPECT_EQ(listed.size(), 1U) << "only F1.BAK is left";
    // The second edit of BETA would have moved the state before the first one into the history.
    // The limit drops it, and just the newest backup is left, which the limit does not touch.
    EXPECT_EQ(History("BETA").size(), 1U);
    EXPECT_GT(size, 0U);
}

TEST(HistoryLimits, BarvaneIniGivesThemAndTheDefaultsStandElse) {
    // The same key under [Chart] must not count, so the result is 7 and not 3. The [History] lines
    // end in CR LF and the others in LF, and both have to be read.
    const editing::HistoryLimits limits =
        cli::HistoryLimitsFromIni("[Chart]\nKeptStates=3\n[History]\r\nKeptStates=7\r\nKeptMegabytes=12\n");
    EXPECT_EQ(limits.StatesPerSecurity, 7);
    // A megabyte is 1 << 20 bytes here, so 12 gives 12,582,912.
    EXPECT_EQ(limits.BytesPerPortfolio, 12ULL << 20);
    // One value is not a number and the other key is absent. Each falls back on its own default,
    // 20 states and 256 megabytes.
    const editing::HistoryLimits defaults = cli::HistoryLimitsFromIni("[History]\nKeptStates=many\n");
    EXPECT_EQ(defaults.StatesPerSecurity, 20);
    EXPECT_EQ(defaults.BytesPerPortfolio, 256ULL << 20);
}

}  // namespace

namespace {

// Every file below the directory, hidden ones too, by relative path.
std::map<std::string, std::vector<std::uint8_t>> Tree(const fs::path& top) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    // The recursive iterator also goes into folders whose names begin with a dot, so what is
    // stored below .barvane is part of the comparison.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), top).string()] = fixtures::ReadFileBytes(entry.path());
        }
    }
    return files;
}

}  // namespace

TEST_F(HistoryVerbs, UpdatesThatAddBarsInPlaceAreListedAndUndoneOneByOneAndAtOnce) {
    // This edit leaves an F1.BAK behind, so the updates that follow have a backup they could
    // overwrite.
    Edit("ACME", 2, 52);
    const auto edited = fixtures::ReadDirectoryFiles(m_dir.Path());
    // The CSV lies in a sub-folder of its own, apart from the portfolio files that the snapshots
    // of the top folder are about.
    const fs::path day = m_dir.Path() / "in" / "day.csv";
    const auto update = [&](const std::string& rows) {
        fs::create_directories(day.parent_path());
        // Each call replaces the same day.csv, so the second update sees its own row and not those
        // of the first.
        fixtures::WriteFileBytes(day, std::vector<std::uint8_t>(rows.begin(), rows.end()));
        const Result updated = RunTool({"update", Dir(), day.string()});
        ASSERT_EQ(updated.Status, 0) << updated.Out << updated.Err;
    };
    // The first update adds 1 March to both securities, the next adds 2 March to ACME alone. That
    // lets the later steps check that undoing ACME leaves BETA as it is.
    update("ACME,20200301,30,31,29,30.5,1000\nBETA,20200301,30,31,29,30.5,1000\n");
    const auto first = fixtures::ReadDirectoryFiles(m_dir.Path());
    update("ACME,20200302,30,31,29,30.5,1000\n");
    const auto second = fixtures::ReadDirectoryFiles(m_dir.Path());
    EXPECT_EQ(second.at("F1.BAK"), edited.at("F1.BAK")) << "bars added in place write no backup";

    // Taken before the listing, because the states from bars added in place have no file of their
    // own in the top folder and a listing must not create one.
    const auto tree = Tree(m_dir.Path());
    const std::vector<std::string> listed = History("ACME");
    EXPECT_EQ(Tree(m_dir.Path()), tree) << "a listing writes nothing";
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(Field(listed[0], 2), "update");
    // Before the second update there were 30 + 1 = 31 bars, and before the first one 30.
    EXPECT_EQ(Field(listed[0], 4), "31 bars");
    EXPECT_NE(Field(listed[0], 5).find(".barvane/appended/"), std::string::npos) << listed[0];
    EXPECT_EQ(Field(listed[1], 2), "update");
    EXPECT_EQ(Field(listed[1], 4), "30 bars");
    EXPECT_EQ(Field(listed[2], 2), "edit");
    EXPECT_EQ(Field(listed[2], 5), "F1.BAK");
    // Only the first update had a row for BETA.
    ASSERT_EQ(History("BETA").size(), 1U);

    // One step: the state before the second update, byte for byte, its MASTER dates too.
    const Result undone = RunTool({"undo", Dir(), "ACME"});
    ASSERT_EQ(undone.Status, 0) << undone.Err;
    auto now = fixtures::ReadDirectoryFiles(m_dir.Path());
    EXPECT_EQ(now.at("F1.DAT"), first.at("F1.DAT"));
    // The whole MASTER can be compared here, because the second update changed nothing but ACME.
    EXPECT_EQ(now.at("MASTER"), first.at("MASTER"));
    // The undo puts the data it replaces, with both updates in it, into F1.BAK, and that is what
    // makes the redo below possible.
    EXPECT_EQ(now.at("F1.BAK"), second.at("F1.DAT"));
    const std::vector<std::string> after = History("ACME");
    // The data itself is no kept state: the second update (undone), the first, the edit.
    ASSERT_EQ(after.size(), 3U);
    // The state of 31 bars is now the data itself and has left the list. The undo's line stands
    // for the data with both updates, and the two older states keep their places behind it.
    EXPECT_EQ(Field(after[0], 2), "undo");
    EXPECT_EQ(Field(after[1], 2), "update");
    EXPECT_EQ(Field(after[1], 4), "30 bars");
    EXPECT_EQ(Field(after[2], 2), "edit");

    // Redone, then back over both updates at once: the edit's state, BETA keeping its update.
    ASSERT_EQ(RunTool({"undo", Dir(), "ACME"}).Status, 0);
    // Undoing the undo gives the file with both added bars again, byte for byte.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()).at("F1.DAT"), second.at("F1.DAT"));
    // Two steps pass over the second and the first update and end at the data the edit left.
    const Result both = RunTool({"undo", Dir(), "ACME", "--steps", "2"});
    ASSERT_EQ(both.Status, 0) << both.Err;
    now = fixtures::ReadDirectoryFiles(m_dir.Path());
    EXPECT_EQ(now.at("F1.DAT"), edited.at("F1.DAT"));
    EXPECT_EQ(now.at("MASTER").size(), edited.at("MASTER").size());
    // BETA keeps its update, so the MASTER as a whole may differ from the one after the edit. Its
    // length must match, and the contents are compared for bytes 53 to 105 alone.
    EXPECT_EQ(std::vector<std::uint8_t>(now.at("MASTER").begin() + 53, now.at("MASTER").begin() + 106),
              std::vector<std::uint8_t>(edited.at("MASTER").begin() + 53, edited.at("MASTER").begin() + 106));
    // BETA's bar of 1 March is still there, although ACME has gone back to before the update that
    // brought both.
    EXPECT_EQ(now.at("F2.DAT"), first.at("F2.DAT"));
}
