// The verbs of barvane-cli that report on and change a security's data.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/edit_arguments.h"
#include "editing/analysis/series_report.h"
#include "qfile/date_time.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// A bar with a range of 1 either side of its close.
fixtures::Bar MakeBar(std::int32_t date, float close, float volume) {
    // The open is set to the close and open interest is always 10. For a close of 26 the printed
    // row therefore holds 26,27,25,26, which the expected rows below rely on.
    return fixtures::MakeBar(date, close, close + 1, close - 1, close, volume, 10);
}

class EditingVerbs : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Security acme;
        acme.FileNumber = 1;
        acme.IssueName = "ACME CORP";
        acme.Symbol = "ACME";
        // From 1999-12-31 to 2000-01-03 the close falls from 52 to 26 while the volume rises from
        // 1100 to 2400, which the splits search must report as 2 for 1. Many expected rows are
        // worked out from these four bars.
        acme.Bars = {MakeBar(991230, 50, 1000), MakeBar(991231, 52, 1100), MakeBar(1000103, 26, 2400),
                     MakeBar(1000104, 27, 2500)};
        fixtures::Security flat;
        flat.FileNumber = 2;
        flat.IssueName = "FLAT INC";
        flat.Symbol = "FLAT";
        // Six fields leave out open interest, so an edit of that field on FLAT has nothing to
        // write to. The steady price keeps FLAT out of the splits found.
        flat.Fields = fixtures::StandardFields(6);
        flat.Bars = {MakeBar(950102, 10, 5), MakeBar(950103, 10, 5), MakeBar(950104, 10, 5)};
        fixtures::Portfolio portfolio;
        portfolio.Add(acme).Add(flat);
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
    }

    std::string Dir() const { return m_dir.Path().string(); }
    // Element 0 is the header line, so the first bar is at index 1 and a security with four bars
    // gives five lines.
    std::vector<std::string> Bars(const std::string& key) const {
        const Result bars = RunTool({"bars", Dir(), key});
        EXPECT_EQ(bars.Status, 0) << bars.Err;
        return Lines(bars.Out);
    }
    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        return fixtures::ReadFileBytes(m_dir / name);
    }

    fixtures::TempDir m_dir;
};

TEST_F(EditingVerbs, ReportPrintsTheReportText) {
    const Result r = RunTool({"report", Dir(), "acme"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The command must pass on the library's text unchanged, so the layout of the report is not
    // repeated here.
    EXPECT_EQ(r.Out, editing::BuildSeriesReport(m_dir.Text(), "acme"));
    EXPECT_NE(r.Out.find("Num quotes                4\n"), std::string::npos) << r.Out;

    const Result missing = RunTool({"report", Dir(), "NOPE"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_NE(missing.Err.find("about data failed"), std::string::npos) << missing.Err;
}

TEST_F(EditingVerbs, SplitsPrintsTheCandidatesThenDoneSearch) {
    const Result r = RunTool({"splits", Dir()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Here the date is printed as month, day and two-digit year, unlike the ISO dates other
    // commands take and print. The last line depends on the result: "Done search" after at least
    // one candidate, "No candidate splits found" otherwise.
    EXPECT_EQ(r.Out, "ACME possible 2 for 1 split on 01/03/00\nDone search\n");

    fixtures::TempDir flatOnly;
    fixtures::Security flat;
    flat.IssueName = "FLAT INC";
    flat.Symbol = "FLAT";
    flat.Bars = {MakeBar(950102, 10, 5), MakeBar(950103, 10, 5)};
    fixtures::Portfolio portfolio;
    portfolio.Add(flat);
    fixtures::WritePortfolio(flatOnly.Path(), portfolio);
    const Result none = RunTool({"splits", flatOnly.Path().string()});
    EXPECT_EQ(none.Status, 0) << none.Err;
    EXPECT_EQ(none.Out, "No candidate splits found\n");
}

TEST_F(EditingVerbs, SplitsListsASecurityThatCannotBeReadAndGoesOn) {
    // Only the data file goes; the master still lists ACME, so the search meets an entry it cannot
    // open. It has to name that entry in the output, continue with FLAT and still end with status
    // 1.
    std::filesystem::remove(m_dir / "F1.DAT");
    const Result r = RunTool({"splits", Dir()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "ACME could not be read: File Open\nNo candidate splits found\n");
    EXPECT_EQ(r.Err, "barvane-cli: splits: 1 security could not be read\n");

    fixtures::TempDir other;
    // Here the readable security comes first and the one without a data file second. The candidate
    // already found must be kept in the output, although the status is 1.
    fixtures::WritePortfolio(other.Path(), [] {
        fixtures::Security acme;
        acme.FileNumber = 1;
        acme.IssueName = "ACME CORP";
        acme.Symbol = "ACME";
        acme.Bars = {MakeBar(991231, 52, 1100), MakeBar(1000103, 26, 2400)};
        fixtures::Portfolio portfolio;
        portfolio.Add(acme);
        fixtures::Security gone;
        gone.FileNumber = 2;
        gone.IssueName = "GONE";
        gone.Symbol = "GONE";
        gone.WriteDat = false;
        portfolio.Add(gone);
        return portfolio;
    }());
    const Result found = RunTool({"splits", other.Path().string()});
    EXPECT_EQ(found.Status, 1);
    EXPECT_EQ(found.Out,
              "ACME possible 2 for 1 split on 01/03/00\nGONE could not be read: File Open\nDone search\n");
}

TEST_F(EditingVerbs, EditReplacesOnlyTheFieldsGiven) {
    // Both ways of giving a value are used, separate and after an equals sign.
    const Result r = RunTool({"edit", Dir(), "ACME", "2000-01-03", "--close", "25.5", "--volume=2600"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out),
              (std::vector<std::string>{"Edited 1 bar dated 2000-01-03",
                                        "Backup of the data as it was: " + m_dir.Text() + "F1.BAK"}));
    // Open, high and low stay at 26, 27 and 25, and open interest at 10: nothing is recalculated
    // from the new close.
    EXPECT_EQ(Bars("ACME")[3], "2000-01-03,,26,27,25,25.5,2600,10");
    EXPECT_EQ(Bars("ACME")[4], "2000-01-04,,27,28,26,27,2500,10");

    // A field the file does not have brings a warning on standard error, not a failure.
    const Result warned = RunTool({"edit", Dir(), "FLAT", "1995-01-03", "--oi", "7"});
    EXPECT_EQ(warned.Status, 0) << warned.Err;
    EXPECT_NE(warned.Err.find("no OI field"), std::string::npos) << warned.Err;
}

TEST_F(EditingVerbs, EditWithATimeReplacesOnlyThatIntradayBar) {
    // Four bars a day, at 09:00, 11:00, 13:00 and 15:00, on 2, 3 and 4 January 2003.
    fixtures::TempDir dir;
    fixtures::Security tick;
    tick.IssueName = "TICK";
    tick.Symbol = "TICK";
    tick.DataFormat = 'I';
    tick.Fields = fixtures::StandardFields(7, true);
    tick.Bars = fixtures::MakeIntradayBars(12, 2003, 1, 2, 7200);
    fixtures::Portfolio portfolio;
    portfolio.Add(tick);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::string path = dir.Path().string();
    const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(dir / "F1.DAT");

    const Result missing =
        RunTool({"edit", path, "TICK", "2003-01-03", "--time", "12:00:00", "--close", "1"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err,
              "barvane-cli: edit: Single Date Edit Failed: no bar is dated 2003-01-03 at 12:00:00\n");
    // The search for the bar has to come before the backup is made, or a failed edit would leave
    // an F1.BAK behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "F1.BAK"));

    const Result r = RunTool({"edit", path, "TICK", "2003-01-03", "--time=11:00:00", "--close", "99.5"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out)[0], "Edited 1 bar dated 2003-01-03 at 11:00:00");
    const std::vector<std::uint8_t> after = fixtures::ReadFileBytes(dir / "F1.DAT");
    ASSERT_EQ(after.size(), before.size());
    // The header, then bars[5], the 11:00 bar of 3 January: its CLOSE, the sixth field, alone changes.
    const std::size_t close = 32 * 6 + 4 * 5;
    // Eight fields of four bytes make a record of 32, and the header takes the room of one.
    // bars[5] thus starts at 32 * 6 = 192 and its CLOSE at 192 + 20 = 212, so only bytes 212 to
    // 215 may differ.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < close || i >= close + 4) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    const Result bars = RunTool({"bars", path, "TICK"});
    EXPECT_NE(bars.Out.find("2003-01-03,11:00:00,"), std::string::npos) << bars.Out;
    EXPECT_NE(bars.Out.find(",99.5,"), std::string::npos) << bars.Out;

    // Without --time the date stands for the whole day, so its four bars are changed together.
    const Result day = RunTool({"edit", path, "TICK", "2003-01-03", "--volume", "5"});
    EXPECT_EQ(day.Status, 0) << day.Err;
    EXPECT_EQ(Lines(day.Out)[0], "Edited 4 bars dated 2003-01-03");

    // A file without times has one bar a day: the date alone names it.
    const Result daily =
        RunTool({"edit", Dir(), "ACME", "2000-01-03", "--time", "11:00:00", "--close", "25.5"});
    EXPECT_EQ(daily.Status, 0) << daily.Err;
    EXPECT_NE(daily.Err.find("no TIME field; --time is ignored"), std::string::npos) << daily.Err;
    EXPECT_EQ(Lines(daily.Out)[0], "Edited 1 bar dated 2000-01-03");
}

// Times at odd seconds, two of them in one two-second step, as bars and export write them and as
// --time names them; a split of the series changes values only, never a stored time.
TEST(OddSeconds, BarsExportTimeAndSplitKeepEveryStoredSecond) {
    fixtures::TempDir dir;
    fixtures::Security tick;
    tick.IssueName = "TICK";
    tick.Symbol = "TICK";
    tick.DataFormat = 'I';
    tick.Fields = fixtures::StandardFields(7, true);
    const std::pair<std::int32_t, std::int32_t> stamps[] = {
        {1030102, 93001}, {1030102, 170516}, {1030102, 170517}, {1030102, 170519},
        {1030103, 90001}, {1030103, 100003}, {1030106, 111111}};
    // Prices rise by 2 from bar to bar, so a row can be recognised by its price: the third bar, at
    // 17:05:17, has 24, and the seventh, on 2003-01-06, has 32.
    float price = 20.0F;
    for (const auto& [date, time] : stamps) {
        tick.Bars.push_back(fixtures::MakeBar(date, price, price + 1, price - 1, price, 1000, 10, time));
        price += 2.0F;
    }
    fixtures::Portfolio portfolio;
    portfolio.Add(tick);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::string path = dir.Path().string();

    const Result bars = RunTool({"bars", path, "TICK"});
    ASSERT_EQ(bars.Status, 0) << bars.Err;
    const std::vector<std::string> lines = Lines(bars.Out);
    ASSERT_EQ(lines.size(), 8U);
    const char* const times[] = {"09:30:01", "17:05:16", "17:05:17", "17:05:19",
                                 "09:00:01", "10:00:03", "11:11:11"};
    for (std::size_t i = 0; i < 7; ++i) {
        // Ten characters of date and a comma come first, so the time starts at offset 11; the nine
        // characters taken are the time and the comma after it.
        EXPECT_EQ(lines[i + 1].substr(11, 9), std::string(times[i]) + ",") << lines[i + 1];
    }
    const Result exported = RunTool({"export", path});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_NE(exported.Out.find(".,1,TICK,2003-01-02,17:05:17,24,"), std::string::npos) << exported.Out;

    // --time names one second: 17:05:16 is edited, 17:05:17 deleted, each alone.
    const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(dir / "F1.DAT");
    const Result edited =
        RunTool({"edit", path, "TICK", "2003-01-02", "--time", "17:05:16", "--close", "99.5"});
    ASSERT_EQ(edited.Status, 0) << edited.Err;
    EXPECT_EQ(Lines(edited.Out)[0], "Edited 1 bar dated 2003-01-02 at 17:05:16");
    const std::vector<std::uint8_t> afterEdit = fixtures::ReadFileBytes(dir / "F1.DAT");
    const std::size_t close = 32 * 2 + 4 * 5;  // the header, bars[0], then bars[1]'s CLOSE
    for (std::size_t i = 0; i < afterEdit.size(); ++i) {
        if (i < close || i >= close + 4) {
            ASSERT_EQ(afterEdit[i], before[i]) << "byte " << i;
        }
    }
    const Result deleted = RunTool({"delete", path, "TICK", "2003-01-02", "--time", "17:05:17"});
    ASSERT_EQ(deleted.Status, 0) << deleted.Err;
    EXPECT_EQ(Lines(deleted.Out)[0], "Deleted 1 bar dated 2003-01-02 at 17:05:17");
    // The expected file is built from the one before. The 17:05:17 bar is bars[2], which lies
    // behind the header and two records, so bytes 96 to 127 are cut out and the header byte at
    // offset 2 goes down by one. The remaining records must move up unchanged.
    std::vector<std::uint8_t> expected = afterEdit;
    expected.erase(expected.begin() + 32 * 3, expected.begin() + 32 * 4);
    expected[2] = static_cast<std::uint8_t>(expected[2] - 1);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), expected);
    // No bar has this second, though 17:05:16 and 17:05:19 are close by. A search that rounded
    // times would hit a neighbour; this one must find nothing.
    const Result none = RunTool({"delete", path, "TICK", "2003-01-02", "--time", "17:05:18"});
    EXPECT_EQ(none.Status, 1);

    // A split halves the prices before 2003-01-06; every record keeps its date and time bytes.
    const std::vector<std::uint8_t> beforeSplit = fixtures::ReadFileBytes(dir / "F1.DAT");
    const Result split = RunTool({"split", path, "TICK", "2003-01-06", "2", "1"});
    ASSERT_EQ(split.Status, 0) << split.Err;
    const std::vector<std::uint8_t> afterSplit = fixtures::ReadFileBytes(dir / "F1.DAT");
    ASSERT_EQ(afterSplit.size(), beforeSplit.size());
    // Starts at 1 to skip the header. The first eight bytes of a record are its date and time
    // fields.
    for (std::size_t record = 1; record * 32 < afterSplit.size(); ++record) {
        for (std::size_t i = record * 32; i < record * 32 + 8; ++i) {
            ASSERT_EQ(afterSplit[i], beforeSplit[i]) << "record " << record << " byte " << i;
        }
    }
    const Result again = RunTool({"bars", path, "TICK"});
    const std::vector<std::string> now = Lines(again.Out);
    // A header and six bars, as one of the seven was deleted.
    ASSERT_EQ(now.size(), 7U);
    // The first bar's price goes from 20 to 10.
    EXPECT_EQ(now[1].substr(0, 23), "2003-01-02,09:30:01,10,");
    // The third bar is now 17:05:19, because 17:05:17 has gone.
    EXPECT_EQ(now[3].substr(0, 20), "2003-01-02,17:05:19,");
    // The bar on the split date itself keeps its 32: only earlier bars are scaled.
    EXPECT_EQ(now[6].substr(0, 23), "2003-01-06,11:11:11,32,");
}

TEST_F(EditingVerbs, EditOfADayWithoutBarsKeepsTheBackupOfTheLastChange) {
    // A successful edit comes first so that there is a backup to lose. The failed edit after it
    // must leave F1.BAK alone, since writing it again would replace the state before the good edit
    // with the present one.
    ASSERT_EQ(RunTool({"edit", Dir(), "ACME", "2000-01-03", "--close", "25.5"}).Status, 0);
    const std::vector<std::uint8_t> data = Bytes("F1.DAT");
    const std::vector<std::uint8_t> backup = Bytes("F1.BAK");

    const Result none = RunTool({"edit", Dir(), "ACME", "2000-01-05", "--close", "1"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(none.Err, "barvane-cli: edit: Single Date Edit Failed: no bar is dated 2000-01-05\n");
    EXPECT_EQ(Bytes("F1.DAT"), data);
    EXPECT_EQ(Bytes("F1.BAK"), backup);
}

TEST_F(EditingVerbs, SplitScalesTheBarsBeforeItsDate) {
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    const Result r = RunTool({"split", Dir(), "ACME", "2000-01-03", "2", "1"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out).at(0), "Split 2 for 1 on 2000-01-03: 2 bars before it scaled");
    const std::vector<std::string> bars = Bars("ACME");
    // For 2 for 1 the prices are divided by 2 and volume and open interest multiplied by 2: a
    // close of 50 becomes 25, 1000 becomes 2000 and 10 becomes 20. The bar of 2000-01-03 is
    // already at the new level and stays as it is.
    EXPECT_EQ(bars[1], "1999-12-30,,25,25.5,24.5,25,2000,20");
    EXPECT_EQ(bars[2], "1999-12-31,,26,26.5,25.5,26,2200,20");
    EXPECT_EQ(bars[3], "2000-01-03,,26,27,25,26,2400,10");
    // The backup must be the exact file from before the split, not a rewritten copy of its bars.
    EXPECT_EQ(Bytes("F1.BAK"), before);
}

TEST_F(EditingVerbs, AdjustMultipliesTheRangeAndDefaultsToOne) {
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    // With neither --price nor --volume both factors are 1, so the command succeeds but has
    // nothing to write.
    const Result unchanged = RunTool({"adjust", Dir(), "ACME", "1999-12-30", "2000-01-04"});
    EXPECT_EQ(unchanged.Status, 0) << unchanged.Err;
    EXPECT_EQ(Lines(unchanged.Out),
              (std::vector<std::string>{"Nothing needed changing: every bar already holds what was asked; no "
                                        "file was written and the backup is kept as it was"}));
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "F1.BAK"));

    const Result r =
        RunTool({"adjust", Dir(), "ACME", "1999-12-31", "2000-01-03", "--price", "0.5", "--volume", "3"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> bars = Bars("ACME");
    EXPECT_EQ(bars[1], "1999-12-30,,50,51,49,50,1000,10");
    // Both ends of the range are included. The price factor 0.5 turns 52 into 26, and the volume
    // factor 3 turns 1100 into 3300 and also open interest from 10 into 30. The bar of 1999-12-30
    // lies before the range and is unchanged.
    EXPECT_EQ(bars[2], "1999-12-31,,26,26.5,25.5,26,3300,30");
    EXPECT_EQ(bars[3], "2000-01-03,,13,13.5,12.5,13,7200,30");
}

TEST_F(EditingVerbs, AdjustOfARangeWithoutBarsTouchesNoFile) {
    // Makes a backup first, so that the loop can tell an untouched F1.BAK from one written anew.
    ASSERT_EQ(RunTool({"edit", Dir(), "ACME", "2000-01-03", "--close", "25.5"}).Status, 0);
    const std::vector<std::uint8_t> data = Bytes("F1.DAT");
    const std::vector<std::uint8_t> backup = Bytes("F1.BAK");
    const struct {
        const char* From;
        const char* To;
    } ranges[] = {{"2000-01-01", "2000-01-02"}, {"2000-01-04", "1999-12-30"}};
    // The first range falls into the gap between the bars of 1999-12-31 and 2000-01-03; the second
    // has its ends the wrong way round. Both count as empty and succeed with status 0.
    for (const auto& range : ranges) {
        const Result r = RunTool({"adjust", Dir(), "ACME", range.From, range.To, "--price", "2"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, std::string("No bar lies from ") + range.From + " to " + range.To +
                             ": nothing changed, no file touched\n");
        EXPECT_EQ(Bytes("F1.DAT"), data);
        EXPECT_EQ(Bytes("F1.BAK"), backup);
    }
}

TEST_F(EditingVerbs, DeleteRemovesTheDayAndFollowsTheMasterDates) {
    const Result r = RunTool({"delete", Dir(), "ACME", "2000-01-04"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Removing the last bar makes the date in MASTER wrong, so that file is rewritten too and gets
    // a backup of its own. Deleting a bar in the middle would leave the last date as it is.
    EXPECT_EQ(Lines(r.Out), (std::vector<std::string>{
                                "Deleted 1 bar dated 2000-01-04", "Last date in MASTER is now 2000-01-03",
                                "Backup of the data as it was: " + m_dir.Text() + "F1.BAK"}));
    EXPECT_EQ(Bars("ACME").size(), 4U);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "MASTER.BAK"));
}

TEST_F(EditingVerbs, FailedRewritesExitOneWithTheCommandsOwnWords) {
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    const Result missingDay = RunTool({"delete", Dir(), "ACME", "2000-01-01"});
    EXPECT_EQ(missingDay.Status, 1);
    // A security that exists but lacks the day is reported in the command's own terms, while an
    // unknown key gives the general message about the missing security.
    EXPECT_EQ(missingDay.Err, "barvane-cli: delete: Delete Edit Failed: no bar is dated 2000-01-01\n");

    const Result unknown = RunTool({"split", Dir(), "NOPE", "2000-01-03", "2", "1"});
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_EQ(unknown.Err,
              "barvane-cli: split: no security 'NOPE' in " + m_dir.Text() + ": File Not Found\n");
}

// Changes that change nothing are told so and write nothing: F1.BAK keeps what an undo restores.
TEST_F(EditingVerbs, ChangesThatChangeNothingWriteNoFileAndSaySo) {
    // The split makes the F1.BAK that the following commands have to preserve; the snapshot is
    // taken only after it.
    ASSERT_EQ(RunTool({"split", Dir(), "ACME", "2000-01-03", "2", "1"}).Status, 0);
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(m_dir.Path());
    // The three ways to ask for no change: a ratio of 1 to 1, factors of 1, and values the bar
    // already holds. The bar of 2000-01-04 still has close 27 and volume 2500, because the split
    // before reached only earlier bars.
    const std::vector<std::vector<std::string>> cases = {
        {"split", Dir(), "ACME", "2000-01-03", "1", "1"},
        {"adjust", Dir(), "ACME", "1999-12-30", "2000-01-04", "--price", "1", "--volume", "1"},
        {"edit", Dir(), "ACME", "2000-01-04", "--close", "27", "--volume", "2500"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[0]);
        const Result r = RunTool(arguments);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out,
                  "Nothing needed changing: every bar already holds what was asked; no file was written "
                  "and the backup is kept as it was\n");
        EXPECT_EQ(r.Err, "");
        // Compares the whole directory, so a rewritten MASTER or a new backup of it would also be
        // noticed.
        EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), before);
    }
}

TEST_F(EditingVerbs, SecurityWithoutBarsIsRefusedInPlainWords) {
    fixtures::Security empty;
    empty.FileNumber = 1;
    empty.IssueName = "EMPTY CO";
    // No bars are added, so the data file is written without any.
    empty.Symbol = "EMPTY";
    fixtures::Portfolio portfolio;
    portfolio.Add(empty);
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(dir / "F1.DAT");

    const struct {
        std::vector<std::string> Arguments;
        const char* Words;
    } cases[] = {
        {{"split", dir.Path().string(), "EMPTY", "2000-01-03", "2", "1"},
         "split: Invalid Data Entered: the security holds no bars"},
        {{"adjust", dir.Path().string(), "EMPTY", "2000-01-03", "2000-01-04"},
         "adjust: Invalid Data Entered: the security holds no bars"},
        {{"edit", dir.Path().string(), "EMPTY", "2000-01-03", "--close", "1"},
         "edit: Single Date Edit Failed: no bar is dated 2000-01-03"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.Arguments);
        // Only a status other than 0 is asked for; the message is what tells the cases apart.
        EXPECT_NE(r.Status, 0) << c.Words;
        EXPECT_EQ(r.Err, std::string("barvane-cli: ") + c.Words + "\n");
    }
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "F1.BAK"));
}

// Follows one file through its states: no backup and therefore no undo, then a delete, an undo
// that brings back the original bytes, and a second undo that returns to the deleted state. This
// works because undo swaps data and backup instead of copying one over the other, so nothing is
// lost on the way.
TEST_F(EditingVerbs, UndoExchangesTheDataWithItsBackupAndAgainRedoes) {
    const std::vector<std::uint8_t> original = Bytes("F1.DAT");
    const Result none = RunTool({"undo", Dir(), "ACME"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err, "barvane-cli: undo: Undo Last Change Failed: there is no F1.BAK in " + m_dir.Text() +
                            ": no change to undo\n");
    EXPECT_EQ(Bytes("F1.DAT"), original);

    ASSERT_EQ(RunTool({"delete", Dir(), "ACME", "2000-01-04"}).Status, 0);
    const std::vector<std::uint8_t> deleted = Bytes("F1.DAT");
    const Result undo = RunTool({"undo", Dir(), "ACME"});
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    // The restored file again ends on 2000-01-04, so the last date in MASTER has to go back along
    // with the data.
    EXPECT_EQ(Lines(undo.Out),
              (std::vector<std::string>{
                  "Restored " + m_dir.Text() + "F1.DAT as it was before the last change (4 bars)",
                  "The data as it was until now: " + m_dir.Text() + "F1.BAK (undo again to redo)",
                  "Last date in MASTER is now 2000-01-04"}));
    EXPECT_EQ(Bytes("F1.DAT"), original);
    EXPECT_EQ(Bars("ACME").size(), 5U);

    const Result redo = RunTool({"undo", Dir(), "ACME"});
    EXPECT_EQ(redo.Status, 0) << redo.Err;
    EXPECT_EQ(Bytes("F1.DAT"), deleted);
    // The redo must move the date in MASTER forward to the deleted state again, not only the data
    // file.
    EXPECT_EQ(Lines(redo.Out).back(), "Last date in MASTER is now 2000-01-03");

    EXPECT_EQ(RunTool({"undo", Dir()}).Status, 2);
}

TEST_F(EditingVerbs, WrongInputIsRefusedBeforeAnyFileIsTouched) {
    // Status 2 covers more than bad syntax. A split on 2000-01-05 or 1999-12-29 and an adjust up
    // to 2000-01-05 are well formed but lie outside the bars held, which run from 1999-12-30 to
    // 2000-01-04. An edit given --time but no field has nothing to change, and 2000-02-30 is no
    // day of the calendar.
    const std::vector<std::vector<std::string>> cases = {
        {"edit", Dir(), "ACME", "2000-01-03"},
        {"edit", Dir(), "ACME", "2000-01-03", "--close"},
        {"edit", Dir(), "ACME", "2000-01-03", "--close", "abc"},
        {"edit", Dir(), "ACME", "2000-01-03", "--close", "1", "--close", "2"},
        {"edit", Dir(), "ACME", "2000-01-03", "--colour", "1"},
        {"edit", Dir(), "ACME", "03/01/00", "--close", "1"},
        {"edit", Dir(), "ACME", "2000-01-03", "--time", "11:00:00"},
        {"edit", Dir(), "ACME", "2000-01-03", "--time", "24:00:00", "--close", "1"},
        {"edit", Dir(), "ACME", "2000-01-03", "--time", "11:00", "--close", "1"},
        {"split", Dir(), "ACME", "2000-01-03", "0", "1"},
        {"split", Dir(), "ACME", "2000-01-03", "2", "-1"},
        {"split", Dir(), "ACME", "2000-01-05", "2", "1"},
        {"split", Dir(), "ACME", "1999-12-29", "2", "1"},
        {"split", Dir(), "ACME", "2000-01-03", "2"},
        {"adjust", Dir(), "ACME", "1999-12-30", "2000-01-05"},
        {"adjust", Dir(), "ACME", "1999-12-30", "2000-01-04", "--price", "0"},
        {"delete", Dir(), "ACME", "2000-02-30"},
        {"report", Dir()},
        {"splits"},
    };
    for (const auto& arguments : cases) {
        const Result r = RunTool(arguments);
        // Short command lines have no fourth argument to show, hence the check of the size.
        EXPECT_EQ(r.Status, 2) << arguments[0] << " " << (arguments.size() > 3 ? arguments[3] : "");
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("barvane-cli: ", 0), 0U) << r.Err;
    }
    // One check after the loop is enough: had any of the refused commands made a backup, it would
    // still be there.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "F1.BAK"));
}

TEST(EditArguments, IsoDates) {
    // Day 1 is 1961-01-01. The 34 years up to 1995 have 12410 days and 8 leap days, so 1995-01-01
    // is day 12419; 31 + 28 + 14 more days give 12492 for 15 March.
    EXPECT_EQ(cli::ParseIsoDate("1995-03-15"), qfile::DayNumber{12492});
    EXPECT_EQ(cli::ParseIsoDate("2000-01-01"), qfile::DayNumber{14245});
    EXPECT_EQ(cli::ParseIsoDate("2000-02-29"), qfile::DayNumber{14304});
    EXPECT_EQ(cli::ParseIsoDate("1961-01-01"), qfile::DayNumber{1});
    // The day before day 1 is -1, as the count has no day 0. Subtracting day numbers across that
    // point therefore gives one too many.
    EXPECT_EQ(cli::ParseIsoDate("1960-12-31"), qfile::DayNumber{-1});
    EXPECT_EQ(cli::ParseIsoDate("1900-01-01"), qfile::MakeDayNumber(1900, 1, 1));
    EXPECT_EQ(cli::ParseIsoDate("2099-12-31"), qfile::MakeDayNumber(2099, 12, 31));
    // 1900 was not a leap year, so 1 March follows directly on 28 February, and 1900-02-29 is
    // refused below. 2000 was one.
    EXPECT_EQ(cli::ParseIsoDate("1900-03-01"), qfile::NextDay(qfile::MakeDayNumber(1900, 2, 28)));
    // Years run from 1900 to 2099. The form is strict: four, two and two digits with hyphens, and
    // not even a blank after them.
    for (const char* bad : {"1899-12-31", "2100-01-01", "1900-02-29", "1999-02-29", "1995-13-01",
                            "1995-04-31", "1995-3-15", "95-03-15", "1995/03/15", "", "1995-03-15 "}) {
        EXPECT_FALSE(cli::ParseIsoDate(bad).has_value()) << bad;
    }
}

TEST(EditArguments, IsoTimes) {
    EXPECT_EQ(cli::ParseIsoTime("00:00:00"), qfile::TimeOfDay{0});
    EXPECT_EQ(cli::ParseIsoTime("09:30:00"), qfile::MakeTimeOfDay(9, 30, 0));
    EXPECT_EQ(cli::ParseIsoTime("23:59:59"), qfile::MakeTimeOfDay(23, 59, 59));
    // A time of day is a plain number with the digits HHMMSS, so 17:05:17 is 170517. Such numbers
    // sort correctly, but their differences are not seconds.
    EXPECT_EQ(cli::ParseIsoTime("17:05:17"), 170517);
    // Hours end at 23, minutes and seconds at 59. Both digits of the hour and the seconds are
    // required, so 9:30:00 and 09:30 are refused.
    for (const char* bad : {"24:00:00", "12:60:00", "12:00:60", "9:30:00", "09:30", "09-30-00", "093000", "",
                            "09:30:00 ", "+9:30:00"}) {
        EXPECT_FALSE(cli::ParseIsoTime(bad).has_value()) << bad;
    }
}

TEST(EditArguments, Numbers) {
    EXPECT_EQ(cli::ParseNumber("12.5"), 12.5F);
    EXPECT_EQ(cli::ParseNumber("-3"), -3.0F);
    EXPECT_EQ(cli::ParseNumber("1e3"), 1000.0F);
    EXPECT_EQ(cli::ParseNumber("+0.25E1"), 2.5F);
    // The whole text must be one decimal number that fits a float. The C function strtof would by
    // itself take nan, inf, 0x10 and a leading blank, and would stop quietly at the x in 1.5x, so
    // these need refusing explicitly; 1e50 is beyond the range of a float.
    for (const char* bad : {"", "abc", "1.5x", "nan", "inf", "1e50", "0x10", " 5", "5 ", "1,5"}) {
        EXPECT_FALSE(cli::ParseNumber(bad).has_value()) << bad;
    }
}

}  // namespace
