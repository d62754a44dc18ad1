// barvane-cli update: daily files of many securities into a portfolio, checked on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// Creates the parent directory first because the input folder of a test does not exist until its
// first file is written. Writing a name again is meant to replace its text.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    fixtures::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ACME (F1) and ZED (F2), three daily bars each from 2024-01-02, in MASTER and EMASTER.
fixtures::Portfolio TwoSecurities() {
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(3, 2024, 1, 2)));
    portfolio.Add(fixtures::MakeSecurity(2, "ZED", "ZED INC", fixtures::MakeDailyBars(3, 2024, 1, 2)));
    return portfolio;
}

// GoogleTest builds a new fixture object for each test, so every test starts from its own
// TwoSecurities portfolio in p. Input files go to the sibling folder in, which keeps them out of
// the snapshots taken of p and lets a whole folder be handed to update.
class UpdateVerbTest : public ::testing::Test {
  protected:
    void SetUp() override { fixtures::WritePortfolio(Dir(), TwoSecurities()); }
    fs::path Dir() const { return m_dir / "p"; }
    std::string Text() const { return Dir().string(); }
    // Returns the full path, which the tool repeats in its messages; tests build their expected
    // text from the same string.
    std::string File(const std::string& name, const std::string& text) const {
        WriteText(m_dir / "in" / name, text);
        return (m_dir / "in" / name).string();
    }
    std::string Folder() const { return (m_dir / "in").string(); }
    // The bar rows `bars` prints for the key, without the header.
    std::vector<std::string> Bars(const std::string& key) const {
        const Result bars = RunTool({"bars", Text(), key});
        // A non-fatal check, because ASSERT macros can only be used in functions that return void.
        // After a failure the caller still gets whatever rows were printed.
        EXPECT_EQ(bars.Status, 0) << bars.Err;
        std::vector<std::string> lines = Lines(bars.Out);
        // Erasing the first element of an empty vector is undefined, and a failed run may print no
        // header at all.
        if (!lines.empty()) {
            lines.erase(lines.begin());
        }
        return lines;
    }

    fixtures::TempDir m_dir;
};

// Every layout brings the same two bars in: 2024-01-05 for ACME and ZED.
TEST_F(UpdateVerbTest, ReadsEachLayout) {
    // The variations matter as much as the columns: the first layout has a lower-case zed and a
    // dashed date beside a compact one, and the fourth pads ZED with spaces. All of them have to
    // match the listed symbols.
    const struct {
        const char* Name;
        std::string Text;
    } layouts[] = {
        {"plain", "ACME,20240105,10,12,9,11,1000\nzed,2024-01-05,20,22,19,21,2000\n"},
        {"plain with open interest", "ACME,20240105,10,12,9,11,1000,0\nZED,20240105,20,22,19,21,2000,0\n"},
        {"ascii",
         "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
         "ACME,D,20240105,000000,10,12,9,11,1000,0\nZED,D,20240105,000000,20,22,19,21,2000,0\n"},
        {"semicolons, any order and case",
         "close;Symbol;date;open;HIGH;low;Volume\n"
         "11;ACME;2024-01-05;10;12;9;1000\n21; ZED ;2024-01-05;20;22;19;2000\n"},
        {"interval, tabs",
         "SYMBOL\tINTERVAL\tDATE\tOPEN\tHIGH\tLOW\tCLOSE\tVOLUME\tOPENINT\n"
         "ACME\tD\t20240105\t10\t12\t9\t11\t1000\t0\nZED\tD\t20240105\t20\t22\t19\t21\t2000\t0\n"},
        {"export",
         "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
         ".,1,ACME,2024-01-05,,10,12,9,11,1000,0\n.,2,ZED,2024-01-05,,20,22,19,21,2000,0\n"},
    };
    // Taken before any update, so each layout can be checked for leaving the three existing bars
    // alone.
    const std::vector<std::string> acmeBefore = Bars("ACME");
    ASSERT_EQ(acmeBefore.size(), 3U);
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        // Puts the portfolio back to three bars for each layout. Otherwise the second layout would
        // find its bars already held, and the expected count of two added would fail.
        fixtures::WritePortfolio(Dir(), TwoSecurities());
        const Result updated = RunTool({"update", Text(), File("day.csv", layout.Text)});
        EXPECT_EQ(updated.Status, 0) << updated.Out << updated.Err;
        EXPECT_TRUE(Contains(updated.Out,
                             "Securities updated: 2, new: 0\nBars added: 2, replaced: 0, already held: 0\n"))
            << updated.Out;
        const std::vector<std::string> acme = Bars("ACME");
        // Fatal on purpose: the three-iterator std::equal below reads as many rows from acme as
        // acmeBefore has, and back() needs at least one.
        ASSERT_EQ(acme.size(), 4U);
        EXPECT_TRUE(std::equal(acmeBefore.begin(), acmeBefore.end(), acme.begin()));
        // Some layouts give no open interest, yet the column reads 0 and not empty, because these
        // securities already have that field in their data files.
        EXPECT_EQ(acme.back(), "2024-01-05,,10,12,9,11,1000,0");
        EXPECT_EQ(Bars("ZED").back(), "2024-01-05,,20,22,19,21,2000,0");
        // The last date comes from the index, so this shows that the update changed the index
        // along with the data file.
        const Result symbols = RunTool({"symbols", Text()});
        EXPECT_TRUE(Contains(symbols.Out, "ACME\tACME CORP\tD\t2024-01-02\t2024-01-05")) << symbols.Out;
    }
}

TEST_F(UpdateVerbTest, AFolderAppliedTwiceWritesNothingTheSecondTime) {
    // Each file holds a later day than the one before, and the second lists its symbols in the
    // other order. Together they bring three bars for ACME and two for ZED, which makes the five
    // rows counted below.
    File("2024-01-05.csv", "ACME,20240105,10,12,9,11,1000\nZED,20240105,20,22,19,21,2000\n");
    File("2024-01-08.txt", "ZED,20240108,21,23,20,22,2100\nACME,20240108,11,13,10,12,1100\n");
    File("2024-01-09.prn", "ACME,20240109,12,14,11,13,1200\n");
    // Must be passed over by its extension: the count below is 3 files, and reading this one would
    // refuse its line.
    File("notes.md", "not a daily file\n");
    const Result first = RunTool({"update", Text(), Folder()});
    EXPECT_EQ(first.Status, 0) << first.Out << first.Err;
    EXPECT_TRUE(Contains(first.Out, "Rows read: 5 from 3 files\n")) << first.Out;
    EXPECT_TRUE(Contains(first.Out, "Bars added: 5, replaced: 0, already held: 0\n")) << first.Out;
    EXPECT_EQ(Bars("ACME").size(), 6U);
    // Snapshot of every file after the first run, compared byte for byte after the second.
    const fixtures::DirectoryFiles after = fixtures::ReadDirectoryFiles(Dir());

    const Result second = RunTool({"update", Text(), Folder()});
    EXPECT_EQ(second.Status, 0) << second.Out << second.Err;
    EXPECT_TRUE(Contains(second.Out, "Bars added: 0, replaced: 0, already held: 5\n")) << second.Out;
    EXPECT_TRUE(Contains(second.Out, "Nothing to write\n")) << second.Out;
    // Backups included: a second run must not put the first run's result over the undo of it.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), after);
}

TEST_F(UpdateVerbTest, AConflictIsListedAndOnlyReplacedWhenAsked) {
    const std::vector<std::string> before = Bars("ACME");
    const std::string held = before[1];  // 2024-01-03
    // The first row clashes with the bar held for 2024-01-03, the second is new. One run therefore
    // shows both that the conflict is held back and that the other security is still written.
    const std::string day = File("day.csv", "ACME,20240103,1,2,0.5,1.5,100\nZED,20240105,20,22,19,21,2000\n");
    const Result refused = RunTool({"update", Text(), day});
    // Status 1 reports that a row was left out; it does not mean that nothing was written.
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(Contains(refused.Out, "Conflicts: 1 row\n  " + day +
                                          ", line 1: ACME holds a bar dated 2024-01-03 with other values "
                                          "(--replace puts this one in its place)\n"))
        << refused.Out;
    EXPECT_EQ(Bars("ACME"), before);    // the conflict is not written
    EXPECT_EQ(Bars("ZED").size(), 4U);  // the rest is
    const Result replaced = RunTool({"update", Text(), day, "--replace"});
    EXPECT_EQ(replaced.Status, 0) << replaced.Out;
    // ZED's bar went in during the first run, so this time it counts as already held and only
    // ACME's is replaced.
    EXPECT_TRUE(Contains(replaced.Out, "Bars added: 0, replaced: 1, already held: 1\n")) << replaced.Out;
    // Open interest the file lacks: a replaced bar keeps its own.
    std::vector<std::string> expected = before;
    // The text after the last comma is the open interest column of the old row, carried over into
    // the expected one.
    expected[1] = "2024-01-03,,1,2,0.5,1.5,100," + held.substr(held.rfind(',') + 1);
    EXPECT_EQ(Bars("ACME"), expected);

    // Undo works per security: ACME goes back to before the replace, ZED keeps its update.
    const Result undone = RunTool({"undo", Text(), "ACME"});
    EXPECT_EQ(undone.Status, 0) << undone.Err;
    EXPECT_EQ(Bars("ACME"), before);
    EXPECT_EQ(Bars("ZED").size(), 4U);
}

TEST_F(UpdateVerbTest, RowsOfOneDateThatDisagreeAreAConflict) {
    File("a.csv", "ACME,20240105,10,12,9,11,1000\n");
    // Differs from a.csv in the close alone, 11.5 against 11, and adds an undisputed row for a
    // later day.
    File("b.csv", "ACME,20240105,10,12,9,11.5,1000\nACME,20240108,11,13,10,12,1100\n");
    const Result updated = RunTool({"update", Text(), Folder()});
    EXPECT_EQ(updated.Status, 1);
    EXPECT_TRUE(Contains(updated.Out, "ACME: the rows for 2024-01-05 disagree")) << updated.Out;
    // Neither of the disagreeing rows is written, so ACME goes from three bars to four with
    // 2024-01-08 alone.
    EXPECT_EQ(Bars("ACME").back(), "2024-01-08,,11,13,10,12,1100,0");
    EXPECT_EQ(Bars("ACME").size(), 4U);
    // Replacing, the last file's row wins.
    EXPECT_EQ(RunTool({"update", Text(), Folder(), "--replace"}).Status, 0);
    // The bar goes in by date, not at the end: index 3 falls after 2024-01-04 and before the
    // 2024-01-08 bar written by the first run. The close of 11.5 shows that b.csv won.
    EXPECT_EQ(Bars("ACME")[3], "2024-01-05,,10,12,9,11.5,1000,0");
}

TEST_F(UpdateVerbTest, NewSymbolsAreSkippedOrCreated) {
    // NEWCO has its name in the first row only, and ODD has none. The created security must keep
    // the name it was given once, and a missing name must not stop the creation.
    const std::string day = File("day.csv",
                                 "SYMBOL,NAME,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME\n"
                                 "NEWCO,New Company Limited,20240105,1,2,0.5,1.5,100\n"
                                 "ACME,,20240105,10,12,9,11,1000\nNEWCO,,20240108,1,2,0.5,1.5,100\n"
                                 "ODD,,20240108,5,6,4,5.5,50\n");
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    const Result skipped = RunTool({"update", Text(), day, "--dry-run"});
    // Skipped rows give status 1 in a dry run too, so a script can learn of them before anything
    // is written.
    EXPECT_EQ(skipped.Status, 1);
    EXPECT_TRUE(Contains(skipped.Out,
                         "Skipped: 3 rows\n"
                         "  NEWCO: not listed; its 2 rows are skipped (--create makes it a new security)\n"
                         "  ODD: not listed; its 1 row is skipped (--create makes it a new security)\n"))
        << skipped.Out;
    EXPECT_TRUE(Contains(skipped.Out, "Dry run: nothing written\n"));
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);

    const Result created = RunTool({"update", Text(), day, "--create"});
    EXPECT_EQ(created.Status, 0) << created.Out << created.Err;
    EXPECT_TRUE(Contains(created.Out, "Securities updated: 1, new: 2\n")) << created.Out;
    // Files 1 and 2 are taken, so the new securities get 3 and 4.
    EXPECT_TRUE(Contains(created.Out,
                         "New securities: 2\n  NEWCO \"New Company Limited\" (F3.DAT)\n  ODD (F4.DAT)\n"))
        << created.Out;
    const Result symbols = RunTool({"symbols", Text()});
    EXPECT_TRUE(Contains(symbols.Out, "3\tNEWCO\tNew Company Limited\tD\t2024-01-05\t2024-01-08\t6\n"))
        << symbols.Out;
    // No row gave open interest, so the new data files have no such field and the column prints
    // empty. A listed security that has the field prints 0 instead.
    EXPECT_EQ(Bars("NEWCO"),
              (std::vector<std::string>{"2024-01-05,,1,2,0.5,1.5,100,", "2024-01-08,,1,2,0.5,1.5,100,"}));
}

// Starts from 254 securities and creates two, so that one creation takes the last number of MASTER
// and the other the first beyond it within a single update.
TEST(UpdateVerbNumbering, The256thSecurityGoesIntoXmaster) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    for (std::uint16_t n = 1; n <= 254; ++n) {
        portfolio.Add(fixtures::MakeSecurity(n, "S" + std::to_string(n), "S" + std::to_string(n),
                                             fixtures::MakeDailyBars(1, 2024, 1, 2)));
    }
    const fs::path top = fixtures::WritePortfolio(dir / "p", portfolio);
    // Makes sure that the XMASTER found after the update was created by it.
    ASSERT_FALSE(fs::exists(top / "XMASTER"));
    // NEXT comes first in the file but second in the numbering, which tells symbol order from row
    // order.
    WriteText(dir / "day.csv", "NEXT,20240105,1,2,0.5,1.5,100\nLAST,20240105,1,2,0.5,1.5,100\n");
    const Result created = RunTool({"update", top.string(), (dir / "day.csv").string(), "--create"});
    EXPECT_EQ(created.Status, 0) << created.Out << created.Err;
    // In symbol order: LAST takes the last number MASTER holds, NEXT the first of XMASTER.
    EXPECT_TRUE(Contains(created.Out, "  LAST (F255.DAT)\n  NEXT (F256.MWD)\n")) << created.Out;
    ASSERT_TRUE(fs::exists(top / "XMASTER"));
    const fixtures::DecodedXmaster xmaster =
        fixtures::DecodeXmaster(fixtures::ReadFileBytes(top / "XMASTER"));
    // Has to be fatal, as Records[0] is read straight after.
    ASSERT_EQ(xmaster.RecordCount, 1);
    EXPECT_EQ(xmaster.Records[0].Symbol, "NEXT");
    EXPECT_EQ(xmaster.Records[0].FileNumber, 256);
    EXPECT_EQ(xmaster.NextFileNumber, 257);
    // 254 entries plus LAST; NEXT must not be counted here.
    EXPECT_EQ(fixtures::DecodeMaster(fixtures::ReadFileBytes(top / "MASTER")).EntryCount, 255);
    const Result bars = RunTool({"bars", top.string(), "NEXT"});
    EXPECT_EQ(bars.Out, "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n2024-01-05,,1,2,0.5,1.5,100,\n");
}

TEST_F(UpdateVerbTest, ABadRowRefusesTheWholeUpdateUnlessSkipped) {
    // One good row and two bad ones: a number that does not parse, and 30 February, which has the
    // right form but is no date. Columns count from 1, so 2x2, after symbol, date and open, stands
    // in column 4.
    const std::string day = File("day.csv",
                                 "ACME,20240105,10,12,9,11,1000\nZED,20240105,20,2x2,19,21,2000\n"
                                 "ZED,20240230,20,22,19,21,2000\n");
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    const Result refused = RunTool({"update", Text(), day});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(Contains(
        refused.Out, "Refused: 2 rows\n  " + day + ", line 2, column 4 (HIGH): \"2x2\" is not a number\n  " +
                         day + ", line 3, column 2 (DATE): \"20240230\" is not a day of the calendar\n"))
        << refused.Out;
    EXPECT_TRUE(Contains(refused.Out, "Nothing written: rows are refused (--skip-bad writes the rest)\n"));
    // The good ACME row is held back as well: without --skip-bad a refused row leaves every file
    // untouched.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);

    // Placed beside the portfolio directory, not in it.
    const fs::path report = Dir().parent_path() / "report.txt";
    const Result skipped = RunTool({"update", Text(), day, "--skip-bad", "--report", report.string()});
    // Still 1 although the good row was written, because two rows were left out.
    EXPECT_EQ(skipped.Status, 1);
    EXPECT_EQ(Bars("ACME").size(), 4U);
    // Both of ZED's rows were bad, so it keeps its three bars while ACME gains one.
    EXPECT_EQ(Bars("ZED").size(), 3U);
    const std::string reported = fixtures::ReadFileText(report);
    EXPECT_TRUE(Contains(reported, "Refused: 2 rows\n")) << reported;
    EXPECT_TRUE(Contains(reported, "is not a day of the calendar\n")) << reported;
}

TEST_F(UpdateVerbTest, ListsEveryProblemInTheReportAndTheFirstOnScreen) {
    std::string text;
    // Every row names a different unlisted symbol, so each makes a problem line of its own instead
    // of being merged into one count.
    for (int i = 0; i < 25; ++i) {
        text += "MISSING" + std::to_string(i) + ",20240105,1,2,0.5,1.5,100\n";
    }
    const fs::path report = m_dir / "all.txt";
    // Uses the joined form --report=path; the test of bad rows passes the path as a separate
    // argument.
    const Result updated = RunTool({"update", Text(), File("day.csv", text), "--report=" + report.string()});
    EXPECT_EQ(updated.Status, 1);
    // 25 problems less the 15 counted here leaves ten listed on screen.
    EXPECT_TRUE(Contains(updated.Out, "  ... and 15 more (all in " + report.string() + ")\n")) << updated.Out;
    const std::string reported = fixtures::ReadFileText(report);
    // One line for each of the 25 symbols and five lines of other text. A line added to the
    // report's summary changes this number.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 25 + 5) << reported;
}

TEST_F(UpdateVerbTest, ASymbolListedTwiceNeedsAFileNumber) {
    fixtures::Portfolio portfolio = TwoSecurities();
    // Gives ACME a second listing under file number 3, so the symbol alone no longer tells which
    // data file is meant.
    portfolio.Add(
        fixtures::MakeSecurity(3, "ACME", "ACME PREFERRED", fixtures::MakeDailyBars(3, 2024, 1, 2)));
    fixtures::WritePortfolio(Dir(), portfolio);
    const Result conflict = RunTool({"update", Text(), File("day.csv", "ACME,20240105,10,12,9,11,1000\n")});
    EXPECT_EQ(conflict.Status, 1);
    EXPECT_TRUE(Contains(conflict.Out, "ACME: listed 2 times (F1.DAT, F3.DAT)")) << conflict.Out;
    // The same bar in the export layout, whose FileNumber column says 3 and so settles which ACME
    // gets it.
    const Result named =
        RunTool({"update", Text(),
                 File("export.csv",
                      "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
                      ".,3,ACME,2024-01-05,,10,12,9,11,1000,0\n")});
    EXPECT_EQ(named.Status, 0) << named.Out;
    // The key @3 picks a security by file number, needed here because ACME names two. F1 must
    // still have its three bars, as neither run may write to it.
    EXPECT_EQ(Bars("@3").size(), 4U);
    EXPECT_EQ(Bars("@1").size(), 3U);
}

TEST_F(UpdateVerbTest, RefusesAWrongCommandLine) {
    // Status 2 stands for a command line that cannot be carried out: no input file, an unknown
    // option, an input path that does not exist, or --report without a value.
    EXPECT_EQ(RunTool({"update", Text()}).Status, 2);
    EXPECT_EQ(RunTool({"update", Text(), File("d.csv", "A,20240105,1,2,0.5,1.5,1\n"), "--force"}).Status, 2);
    EXPECT_EQ(RunTool({"update", Text(), (m_dir / "none.csv").string()}).Status, 2);
    EXPECT_EQ(RunTool({"update", Text(), File("d.csv", "A,20240105,1,2,0.5,1.5,1\n"), "--report"}).Status, 2);
    const Result nowhere =
        RunTool({"update", (m_dir / "none").string(), File("d.csv", "A,20240105,1,2,0.5,1.5,1\n")});
    // A missing portfolio gives 1, unlike a missing input file, which gives 2.
    EXPECT_EQ(nowhere.Status, 1);
    EXPECT_EQ(nowhere.Err, "barvane-cli: update: no MASTER, EMASTER or XMASTER file can be read in " +
                               (m_dir / "none").string() +
                               "/ (barvane-cli new makes an empty portfolio); nothing written\n");
}

// The rows of an export without its FileNumber column, sorted: the bars of each security by folder.
std::vector<std::string> ExportedBars(const std::string& directory) {
    // The header line stays among the rows. It is the same in both exports, so it does not disturb
    // a comparison of two results.
    const Result exported = RunTool({"export", directory});
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    std::vector<std::string> rows;
    for (const std::string& line : Lines(exported.Out)) {
        const std::size_t first = line.find(',');
        const std::size_t second = line.find(',', first + 1);
        // Cuts from the first comma up to the second: ".,3,ACME,2024-01-05" becomes
        // ".,ACME,2024-01-05". Every line needs two commas; with fewer, second is npos and substr
        // throws std::out_of_range.
        rows.push_back(line.substr(0, first) + line.substr(second));
    }
    // A copy may number its securities differently and so export them in another order; sorting
    // makes the two lists comparable.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(UpdateVerbExport, ExportThenUpdateCreateCopiesATreeWithSubDirectories) {
    fixtures::TempDir dir;
    // The tree is three levels deep, and file number 1 occurs in both INNER and STOCKS. Numbers
    // are unique only within a folder, so the copy has to tell the securities apart by their
    // Portfolio column.
    auto inner = std::make_shared<fixtures::Portfolio>();
    inner->Add(fixtures::MakeSecurity(1, "DEEP", "DEEP ONE", fixtures::MakeDailyBars(20, 2020, 3, 1)));
    auto stocks = std::make_shared<fixtures::Portfolio>();
    stocks->Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(50, 2021, 1, 4)));
    stocks->Add(fixtures::MakeSecurity(4, "ZED", "ZED INC", fixtures::MakeDailyBars(30, 2021, 1, 4)));
    stocks->AddSubDirectory("INNER", inner);
    fixtures::Portfolio top;
    fixtures::Security intraday = fixtures::MakeSecurity(2, "TICK", "TICKS", fixtures::MakeIntradayBars(40));
    // Intraday bars need both the format and a layout with a time field, so the export also
    // carries a security whose Time column is filled.
    intraday.DataFormat = 'I';
    intraday.Fields = fixtures::StandardFields(7, true);
    top.Add(intraday);
    top.Add(fixtures::MakeSecurity(7, "TOPCO", "TOP COMPANY", fixtures::MakeDailyBars(10, 2019, 6, 3)));
    top.AddSubDirectory("STOCKS", stocks);
    const fs::path source = fixtures::WritePortfolio(dir / "source", top);

    const Result exported = RunTool({"export", source.string()});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    WriteText(dir / "all.csv", exported.Out);
    ASSERT_EQ(RunTool({"new", (dir / "copy").string()}).Status, 0);
    const Result copied =
        RunTool({"update", (dir / "copy").string(), (dir / "all.csv").string(), "--create"});
    EXPECT_EQ(copied.Status, 0) << copied.Out << copied.Err;
    // Five securities with 20, 50, 30, 40 and 10 bars make the 150.
    EXPECT_TRUE(Contains(copied.Out, "Securities updated: 0, new: 5\nBars added: 150, ")) << copied.Out;
    EXPECT_EQ(ExportedBars((dir / "copy").string()), ExportedBars(source.string()));
    // The copy's sub-directories are listed in their parents' MASTER as sub-directory entries.
    const fixtures::DecodedMaster master =
        fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "copy" / "MASTER"));
    // Two securities and the STOCKS entry, which comes last. Fatal, since Entries[2] is read next.
    ASSERT_EQ(master.EntryCount, 3);
    // The padding is part of the name: folder name, spaces and <DIR> together fill 16 characters.
    EXPECT_EQ(master.Entries[2].IssueName, "STOCKS     <DIR>");
    // Applied again it changes nothing.
    const fixtures::DirectoryFiles once = fixtures::ReadDirectoryFiles(dir / "copy" / "STOCKS");
    const Result again = RunTool({"update", (dir / "copy").string(), (dir / "all.csv").string(), "--create"});
    EXPECT_EQ(again.Status, 0) << again.Out;
    EXPECT_TRUE(Contains(again.Out, "already held: 150\n")) << again.Out;
    // Byte equality in a sub-directory shows that the repeated update rewrote nothing there, not
    // merely that the bars still read the same.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir / "copy" / "STOCKS"), once);
}

}  // namespace
