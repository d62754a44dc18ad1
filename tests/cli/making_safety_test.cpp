// The verbs that make and fill portfolios tried as a second program and a crash would: two imports
// at once, MASTER at its capacity, a folder where a backup goes, a read verb after an append cut off
// between its renames.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/import/bars_append.h"
#include "editing/import/csv_bars.h"
#include "tests/editing/support/fault_injecting_file_layer.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using fixtures::RunTool;

std::string CsvText(const std::vector<fixtures::Bar>& bars) {
    std::string text = "Date,Open,High,Low,Close,Volume,OpenInterest\n";
    for (const fixtures::Bar& bar : bars) {
        char line[160];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.4f,%.4f,%.4f,%.4f,%.0f,%.0f\n",
                      1900 + bar.Date / 10000, bar.Date / 100 % 100, bar.Date % 100,
                      static_cast<double>(bar.Open), static_cast<double>(bar.High),
                      static_cast<double>(bar.Low), static_cast<double>(bar.Close),
                      static_cast<double>(bar.Volume), static_cast<double>(bar.OpenInterest));
        text += line;
    }
    return text;
}

fs::path WriteCsv(const fixtures::TempDir& dir, const std::string& name,
                  const std::vector<fixtures::Bar>& bars) {
    const fs::path path = dir / name;
    const std::string text = CsvText(bars);
    fixtures::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    return path;
}

std::int16_t MasterCount(const fs::path& dir) {
    const std::vector<std::uint8_t> master = fixtures::ReadFileBytes(dir / "MASTER");
    return static_cast<std::int16_t>(master[0] | master[1] << 8);
}

// Two imports at the same moment, each making the 256th security of a portfolio whose MASTER is full
// and which has no XMASTER yet: both are made, under numbers of their own, each with its own bars.
TEST(MakingSafety, TwoImportsAtOnceNeverTakeTheSameFileNumber) {
    fixtures::TempDir csvs;
    const fs::path first = WriteCsv(csvs, "a.csv", fixtures::MakeDailyBars(40, 2010, 1, 4));
    const fs::path second = WriteCsv(csvs, "b.csv", fixtures::MakeDailyBars(70, 2012, 6, 1));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(255, 0, 2));
        fixtures::ChildProcess a(
            {BARVANE_CLI_PATH, "import", dir.Text(), first.string(), "--symbol", "AAA", "--name", "FIRST"});
        fixtures::ChildProcess b(
            {BARVANE_CLI_PATH, "import", dir.Text(), second.string(), "--symbol", "BBB", "--name", "SECOND"});
        const fixtures::ProcessResult ra = a.Finish();
        const fixtures::ProcessResult rb = b.Finish();
        ASSERT_FALSE(ra.TimedOut || rb.TimedOut);
        EXPECT_EQ(ra.Status, 0) << ra.Err;
        EXPECT_EQ(rb.Status, 0) << rb.Err;
        EXPECT_TRUE(fs::exists(dir / "F256.MWD"));
        EXPECT_TRUE(fs::exists(dir / "F257.MWD"));
        EXPECT_EQ(MasterCount(dir.Path()), 255);
        // Each symbol's bars are those of its own file.
        for (const auto& [symbol, bars] : {std::pair{"AAA", 40}, std::pair{"BBB", 70}}) {
            const fixtures::ToolResult shown = RunTool({"bars", dir.Text(), symbol});
            ASSERT_EQ(shown.Status, 0) << shown.Err;
            EXPECT_EQ(fixtures::Lines(shown.Out).size(), static_cast<std::size_t>(bars + 1)) << symbol;
        }
        const fixtures::ToolResult check = RunTool({"check", dir.Text()});
        EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    }
}

// An import, an append and a rename of one portfolio started at the same moment: each waits for the
// others' lock, plans on the files as the one before it left them, and all three are made.
TEST(MakingSafety, AnImportAnAppendAndARenameAtOnceAreAllMade) {
    fixtures::TempDir csvs;
    const fs::path fresh = WriteCsv(csvs, "new.csv", fixtures::MakeDailyBars(30, 2010, 1, 4));
    const fs::path more = WriteCsv(
        csvs, "more.csv", {fixtures::MakeBar(fixtures::FileDate(2031, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5)});
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(3, 1, 5));
        fixtures::ChildProcess import(
            {BARVANE_CLI_PATH, "import", dir.Text(), fresh.string(), "--symbol", "NEW", "--name", "NEW ONE"});
        fixtures::ChildProcess append({BARVANE_CLI_PATH, "append", dir.Text(), "S1", more.string()});
        fixtures::ChildProcess rename({BARVANE_CLI_PATH, "rename", dir.Text(), "S2", "--name", "THE SECOND"});
        for (fixtures::ChildProcess* child : {&import, &append, &rename}) {
            const fixtures::ProcessResult result = child->Finish();
            EXPECT_FALSE(result.TimedOut);
            EXPECT_EQ(result.Status, 0) << result.Err;
        }
        const fixtures::ToolResult symbols = RunTool({"symbols", dir.Text()});
        ASSERT_EQ(symbols.Status, 0) << symbols.Err;
        EXPECT_NE(symbols.Out.find("NEW ONE"), std::string::npos) << symbols.Out;
        EXPECT_NE(symbols.Out.find("THE SECOND"), std::string::npos) << symbols.Out;
        const fixtures::ToolResult bars = RunTool({"bars", dir.Text(), "S1"});
        EXPECT_NE(bars.Out.find("2031-01-02"), std::string::npos) << bars.Out;
        EXPECT_EQ(fixtures::Lines(RunTool({"bars", dir.Text(), "NEW"}).Out).size(), 31U);
        const fixtures::ToolResult check = RunTool({"check", dir.Text()});
        EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    }
}

// MASTER holds 255 records, a sub-directory's among them: with 254 taken, the next import is the
// 255th record; the one after goes to XMASTER although no file number below 256 is taken by then.
TEST(MakingSafety, MasterNeverHoldsMoreThan255RecordsSubDirectoriesIncluded) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.AddSubDirectory("SUB");
    for (int n = 1; n <= 253; ++n) {
        portfolio.Add(fixtures::MakeSecurity(static_cast<std::uint16_t>(n), "S" + std::to_string(n),
                                             "SECURITY " + std::to_string(n), fixtures::MakeDailyBars(2)));
    }
    fixtures::WritePortfolio(dir.Path(), portfolio);
    fixtures::TempDir csvs;
    const fs::path csv = WriteCsv(csvs, "new.csv", fixtures::MakeDailyBars(5, 2015, 3, 2));
    ASSERT_EQ(MasterCount(dir.Path()), 254);
    fixtures::ToolResult made =
        RunTool({"import", dir.Text(), csv.string(), "--symbol", "N1", "--name", "ONE"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(MasterCount(dir.Path()), 255);
    EXPECT_TRUE(fs::exists(dir / "F254.DAT"));
    made = RunTool({"import", dir.Text(), csv.string(), "--symbol", "N2", "--name", "TWO"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(MasterCount(dir.Path()), 255);
    EXPECT_FALSE(fs::exists(dir / "F255.DAT"));
    EXPECT_TRUE(fs::exists(dir / "F256.MWD"));
    EXPECT_TRUE(fs::exists(dir / "XMASTER"));
    const fixtures::ToolResult shown = RunTool({"bars", dir.Text(), "N1"});
    EXPECT_EQ(shown.Status, 0) << shown.Err;
}

// A folder where a change keeps a backup refuses the change before anything is written, naming it.
TEST(MakingSafety, AFolderAtABackupNameRefusesTheChangeUpFrontNamingIt) {
    fixtures::TempDir csvs;
    const fs::path more = WriteCsv(
        csvs, "more.csv", {fixtures::MakeBar(fixtures::FileDate(2031, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5)});
    const fs::path fresh = WriteCsv(csvs, "new.csv", fixtures::MakeDailyBars(5, 2015, 3, 2));
    const struct {
        const char* Folder;
        std::vector<std::string> Command;
    } cases[] = {
        {"MASTER.BAK", {"import", "", fresh.string(), "--symbol", "NEW", "--name", "NEW"}},
        {"EMASTER.BAK", {"import", "", fresh.string(), "--symbol", "NEW", "--name", "NEW"}},
        {"F1.BAK", {"append", "", "S1", more.string()}},
        {"MASTER.BAK", {"rename", "", "S2", "--name", "SECOND"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder + (" " + c.Command[0]));
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(3, 0, 5));
        fs::create_directory(dir / c.Folder);
        const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
        std::vector<std::string> command = c.Command;
        command[1] = dir.Text();
        const fixtures::ToolResult result = RunTool(command);
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find(std::string(c.Folder) + " is a folder where the change keeps its backup"),
                  std::string::npos)
            << result.Err;
        EXPECT_EQ(result.Err.find("completed when the portfolio is next opened"), std::string::npos)
            << result.Err;
        EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
        EXPECT_TRUE(fs::is_directory(dir / c.Folder));
    }
}

// An append cut off after it was recorded, between its renames: the next read verb, whether it
// reads the security or the whole portfolio, shows the appended bars and leaves no journal.
TEST(MakingSafety, AReadVerbAfterAnAppendCutBetweenItsRenamesShowsTheWholeChange) {
    const std::string csv =
        CsvText({fixtures::MakeBar(fixtures::FileDate(2031, 1, 2), 1, 2, 0.5F, 1.5F, 10, 5)});
    fixtures::TempDir reference;
    fixtures::WritePortfolio(reference.Path(), fixtures::ModernPortfolio(3, 0, 5));
    editing_test::FaultInjectingFileLayer counter;
    ASSERT_TRUE(
        editing::AppendBars(reference.Text(), "S1", editing::ParseCsvBars(csv, "more.csv"), {}, counter)
            .Ok());
    const std::string bars = RunTool({"bars", reference.Text(), "S1"}).Out;
    const std::string symbols = RunTool({"symbols", reference.Text()}).Out;
    int renames = 0;
    for (std::size_t call = 0; call < counter.Sequence().size(); ++call) {
        if (counter.Sequence()[call] != editing_test::FileCall::Rename || ++renames < 3) {
            continue;
        }
        // The journal's rename and the first of the change's: cut off at the second.
        for (const char* verb : {"bars", "symbols", "report"}) {
            SCOPED_TRACE(verb);
            fixtures::TempDir dir;
            fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(3, 0, 5));
            editing_test::FaultInjectingFileLayer layer;
            layer.StopAt(static_cast<int>(call) + 1);
            EXPECT_FALSE(
                editing::AppendBars(dir.Text(), "S1", editing::ParseCsvBars(csv, "more.csv"), {}, layer)
                    .Ok());
            bool journal = false;
            for (const auto& item : fs::directory_iterator(dir.Path())) {
                journal = journal || item.path().extension() == ".JNL";
            }
            ASSERT_TRUE(journal);
            const fixtures::ToolResult read = std::string(verb) == "symbols"
                                                  ? RunTool({"symbols", dir.Text()})
                                                  : RunTool({verb, dir.Text(), "S1"});
            EXPECT_EQ(read.Status, 0) << read.Err;
            if (std::string(verb) == "bars") {
                EXPECT_EQ(read.Out, bars);
            } else if (std::string(verb) == "symbols") {
                EXPECT_EQ(read.Out, symbols);
            }
            EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()),
                      fixtures::ReadDirectoryFiles(reference.Path()));
        }
        break;
    }
    EXPECT_GE(renames, 3);
}

// A 40 MB CSV of one line (a header of nothing but commas) is refused at its first line, having held
// no more of it than a line may be long: the whole import stays within a few megabytes.
TEST(MakingSafety, AFortyMegabyteLineIsRefusedWithinBoundedMemory) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(3, 0, 5));
    const fs::path csv = dir.Path().parent_path() / (dir.Path().filename().string() + "-one-line.csv");
    {
        std::vector<std::uint8_t> line(40 * 1024 * 1024, ',');
        line.push_back('\n');
        fixtures::WriteFileBytes(csv, line);
    }
    fixtures::ChildProcess import(
        {BARVANE_CLI_PATH, "import", dir.Text(), csv.string(), "--symbol", "ONE", "--name", "ONE"});
    const fixtures::ProcessResult result = import.Finish();
    fs::remove(csv);
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("line 1: is longer than 64 KB"), std::string::npos) << result.Err;
#if !defined(__SANITIZE_ADDRESS__)
    // The largest child this test waited for: the import (ru_maxrss in kilobytes). Under the address
    // sanitizer a process starts at tens of megabytes, and the bound says nothing.
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 16 * 1024) << "peak memory of the import in KB";
#endif
}

}  // namespace
