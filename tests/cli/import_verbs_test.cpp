// The verbs that bring data in: new, import, append and rename.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

TEST(NewVerbTest, MakesAnEmptyPortfolioThatSymbolsLists) {
    fixtures::TempDir dir;
    // The folder is not there yet, so new has to create it as well as the three index files.
    const std::string target = (dir / "quotes").string();
    const Result made = RunTool({"new", target});
    EXPECT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(made.Out, "New empty portfolio in " + target + " (MASTER, EMASTER, XMASTER)\n");
    EXPECT_EQ(made.Err, "");
    // A portfolio without securities is a valid one: symbols exits 0 and reports no error.
    const Result listed = RunTool({"symbols", target});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(listed.Err, "");

    const Result again = RunTool({"new", target});
    // The three index files of the first run are enough to make the folder count as not empty, so
    // a second new cannot overwrite a portfolio.
    EXPECT_EQ(again.Status, 1);
    EXPECT_EQ(again.Err, "barvane-cli: new: " + target +
                             " is not empty; a new portfolio needs an empty folder; nothing written\n");
    EXPECT_EQ(RunTool({"new"}).Status, 2);
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    fixtures::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Each test starts from an empty portfolio made by the new verb in the folder p. The CSV files lie
// beside it, so a count of the files in p shows exactly what the tool wrote: three index files as
// long as nothing has been imported.
class ImportVerbTest : public ::testing::Test {
  protected:
    // When an ASSERT fails in SetUp, GoogleTest skips the test body, so no test runs without its
    // portfolio.
    void SetUp() override { ASSERT_EQ(RunTool({"new", Dir()}).Status, 0); }
    // There is no separator at the end here, which is why the expected messages add "/F1.DAT" or
    // "/:" themselves.
    std::string Dir() const { return (m_dir / "p").string(); }
    std::string Csv(const std::string& text) const {
        // One fixed name for all calls: a second Csv call overwrites the first text, and both
        // returned paths are the same. Hand the path to the tool before asking for the next file.
        const std::filesystem::path path = m_dir / "in.csv";
        WriteText(path, text);
        return path.string();
    }

    fixtures::TempDir m_dir;
};

TEST_F(ImportVerbTest, TellsWhatItWroteAndBarsReadsItBack) {
    // Semicolons as separators, dates without hyphens and the newer day first. The bars listing
    // below must still give 2 January before 3 January.
    const std::string csv =
        Csv("Date;Open;High;Low;Close;Volume\n20240103;1.5;2.5;1;2;200\n20240102;1;2;0.5;1.5;100\n");
    const Result imported =
        RunTool({"import", Dir(), csv, "--symbol", "ACME", "--name", "ACME CORPORATION OF AMERICA"});
    EXPECT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(imported.Out,
              "Imported 2 bars from " + csv + " into " + Dir() +
                  "/F1.DAT (daily; Date, Open, High, Low, Close, Volume)\n"
                  "Listed in MASTER and EMASTER as ACME, ACME CORPORATION OF AMERICA; key @1\n");
    EXPECT_EQ(imported.Err, "");
    const Result bars = RunTool({"bars", Dir(), "ACME"});
    // Columns the CSV did not have, here the time and the open interest, are left blank and not
    // shown as 0.
    EXPECT_EQ(bars.Out,
              "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
              "2024-01-02,,1,2,0.5,1.5,100,\n"
              "2024-01-03,,1.5,2.5,1,2,200,\n");
    // An import of these columns gets by without a DOP file, and the bars output above shows that
    // it is read back correctly all the same.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "p" / "F1.DOP"));

    const std::string intraday =
        Csv("Date,Time,High,Low,Close\n2024-01-02,09:30,2,1,1.5\n2024-01-02,09:45,2,1,1.5\n");
    const Result minutes = RunTool({"import", Dir(), intraday, "--symbol", "M", "--name", "MINUTES"});
    EXPECT_EQ(minutes.Status, 0) << minutes.Err;
    // The 15 minutes come from the distance between 09:30 and 09:45, since no --minutes is given.
    // The second import takes the next file number, F2.
    EXPECT_EQ(Lines(minutes.Out).at(0), "Imported 2 bars from " + intraday + " into " + Dir() +
                                            "/F2.DAT (intraday, 15 min; Date, Time, High, Low, Close)");
}

TEST_F(ImportVerbTest, RefusalsNameEveryProblemAndWriteNothing) {
    const std::string csv = Csv("Date,High,Low,Close\n2024-01-02,2,x,1\n2024-01-02,2,1,1\n");
    const Result refused = RunTool({"import", Dir(), csv, "--symbol", "A", "--name", "A"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err, "barvane-cli: import: " + csv +
                               ", line 2, column 3 (Low): \"x\" is not a number\n" +
                               "barvane-cli: import: nothing written\n");
    // The three files are the index files that new made, so the refused import left no F1.DAT
    // behind.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir / "p").size(), 3U);

    const Result missing =
        RunTool({"import", Dir(), (m_dir / "none.csv").string(), "--symbol", "A", "--name", "A"});
    EXPECT_EQ(missing.Status, 1);
    // The reason after the path is the operating system's own text for a file that does not exist.
    EXPECT_EQ(Lines(missing.Err).at(0), "barvane-cli: import: " + (m_dir / "none.csv").string() +
                                            ": cannot be opened: No such file or directory");
}

TEST_F(ImportVerbTest, CommandLineMistakes) {
    const std::string csv = Csv("Date,High,Low,Close\n2024-01-02,2,1,1\n");
    // Each case pairs a command line with the full error text: the needed options left out, the
    // CSV file left out, a periodicity that does not exist, and a number of minutes just below the
    // range of 1 to 1440.
    const struct {
        std::vector<std::string> Arguments;
        std::string Err;
    } cases[] = {
        {{"import", Dir(), csv, "--name", "A"},
         "barvane-cli: import: --symbol and --name are needed (see --help)\n"},
        {{"import", Dir(), "--symbol", "A", "--name", "A"},
         "barvane-cli: import: expects DIR CSVFILE --symbol S --name N (see --help)\n"},
        {{"import", Dir(), csv, "--symbol", "A", "--name", "A", "--periodicity", "Q"},
         "barvane-cli: import: --periodicity is D, W, M or I, not 'Q'\n"},
        {{"import", Dir(), csv, "--symbol", "A", "--name", "A", "--periodicity", "I", "--minutes", "0"},
         "barvane-cli: import: --minutes is a whole number of 1 to 1440, not '0'\n"},
    };
    for (const auto& c : cases) {
        const Result result = RunTool(c.Arguments);
        EXPECT_EQ(result.Status, 2) << c.Err;
        EXPECT_EQ(result.Err, c.Err);
    }
    // All of these are refused before anything is written, so p still holds its three index files.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir / "p").size(), 3U);
}

TEST_F(ImportVerbTest, AppendTellsWhatItDidAndUndoTakesItBack) {
    // The security starts with 2 and 4 January. The gap on the 3rd is there for the insertion
    // below.
    ASSERT_EQ(RunTool({"import", Dir(), Csv("Date,High,Low,Close\n2024-01-02,2,1,1.5\n2024-01-04,2,1,1.5\n"),
                       "--symbol", "ACME", "--name", "ACME"})
                  .Status,
              0);
    // Out of order on purpose, one row for each way a bar can go in: the 5th lies after the last
    // bar, the 3rd falls into the gap, and the 4th is already there with other values.
    const std::string csv =
        Csv("Date,High,Low,Close\n2024-01-05,3,2,2.5\n2024-01-03,3,2,2.5\n2024-01-04,9,8,8.5\n");
    const Result refused = RunTool({"append", Dir(), "ACME", csv});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err,
              "barvane-cli: append: " + csv +
                  ", line 4: the security holds a bar dated 2024-01-04 already (--replace puts this one "
                  "in its place)\nbarvane-cli: append: nothing written\n");

    const Result appended = RunTool({"append", Dir(), "ACME", csv, "--replace"});
    EXPECT_EQ(appended.Status, 0) << appended.Err;
    // Two bars were there, one is appended and one inserted, which makes 4. The replaced bar does
    // not change the count.
    EXPECT_EQ(appended.Out, "Appended 1 bar, inserted 1 bar, replaced 1 bar in " + Dir() +
                                "/F1.DAT: 4 bars from 2024-01-02 to 2024-01-05\n"
                                "Dates set in MASTER and EMASTER\n"
                                "The data as it was: " +
                                Dir() + "/F1.BAK (undo restores it)\n");
    EXPECT_EQ(Lines(RunTool({"bars", Dir(), "ACME"}).Out),
              (std::vector<std::string>{"Date,Time,Open,High,Low,Close,Volume,OpenInterest",
                                        "2024-01-02,,,2,1,1.5,,", "2024-01-03,,,3,2,2.5,,",
                                        "2024-01-04,,,9,8,8.5,,", "2024-01-05,,,3,2,2.5,,"}));
    // The same file again finds all three bars with equal values, so there is nothing to write.
    const Result again = RunTool({"append", Dir(), "ACME", csv, "--replace"});
    EXPECT_EQ(again.Out, "Nothing to change in " + Dir() + "/F1.DAT: the 3 bars of " + csv +
                             " are there already, with these values\n");

    // The undo returns to the two bars from before the first append. The repeated append must
    // therefore leave the backup alone, or this would bring back the four bars instead.
    ASSERT_EQ(RunTool({"undo", Dir(), "ACME"}).Status, 0);
    EXPECT_EQ(Lines(RunTool({"bars", Dir(), "ACME"}).Out),
              (std::vector<std::string>{"Date,Time,Open,High,Low,Close,Volume,OpenInterest",
                                        "2024-01-02,,,2,1,1.5,,", "2024-01-04,,,2,1,1.5,,"}));
    // A CSV left out and an option append does not know are both mistakes on the command line.
    EXPECT_EQ(RunTool({"append", Dir(), "ACME"}).Status, 2);
    EXPECT_EQ(RunTool({"append", Dir(), "ACME", csv, "--force"}).Status, 2);
}

TEST_F(ImportVerbTest, RenameTellsWhatChangedWhere) {
    ASSERT_EQ(RunTool({"import", Dir(), Csv("Date,High,Low,Close\n2024-01-02,2,1,1.5\n"), "--symbol", "ACME",
                       "--name", "ACME"})
                  .Status,
              0);
    // The old symbol works as the key, and both texts change in one call. The message gives the
    // old pair, the new pair and the indexes that were rewritten.
    const Result renamed =
        RunTool({"rename", Dir(), "ACME", "--symbol", "ACM", "--name", "ACME CORPORATION OF AMERICA"});
    EXPECT_EQ(renamed.Status, 0) << renamed.Err;
    EXPECT_EQ(renamed.Out,
              "Renamed @1 in " + Dir() +
                  "/: ACME, ACME is now ACM, ACME CORPORATION OF AMERICA in MASTER and EMASTER\n");
    // The file number is still 1, so the key @1 goes on naming the security after a rename.
    EXPECT_EQ(Lines(RunTool({"symbols", Dir()}).Out).at(0),
              "1\tACM\tACME CORPORATION OF AMERICA\tD\t2024-01-02\t2024-01-02\t4");
    // An option left out keeps its value, here the name. As the symbol is already ACM, the result
    // is reported as nothing to change.
    const Result same = RunTool({"rename", Dir(), "@1", "--symbol", "ACM"});
    EXPECT_EQ(same.Out, "Nothing to change: @1 is ACM, ACME CORPORATION OF AMERICA already\n");
    const Result missing = RunTool({"rename", Dir(), "NONE", "--name", "X"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "barvane-cli: rename: no index below " + Dir() +
                               "/ lists NONE\nbarvane-cli: rename: nothing written\n");
    // The key is good but there is nothing to set, so this is a mistake on the command line and
    // not a failed search like the one above.
    const Result nothing = RunTool({"rename", Dir(), "ACM"});
    EXPECT_EQ(nothing.Status, 2);
    EXPECT_EQ(nothing.Err, "barvane-cli: rename: give --symbol, --name or both (see --help)\n");
}

TEST_F(ImportVerbTest, NamesAreWrittenInTheFilesCodePage) {
    const std::string csv = Csv("Date,High,Low,Close\n2024-01-02,2,1,1.5\n");
    const Result imported = RunTool({"import", Dir(), csv, "--symbol", "NESN", "--name", "NESTL\u00c9 S.A."});
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    // The tool takes and prints the name in UTF-8. The code page matters only for the bytes in the
    // index files.
    EXPECT_EQ(Lines(imported.Out).at(1), "Listed in MASTER and EMASTER as NESN, NESTL\u00c9 S.A.; key @1");
    const fixtures::DecodedMaster master =
        fixtures::DecodeMaster(fixtures::ReadFileBytes(m_dir / "p" / "MASTER"));
    // The accented letter takes a single byte in the file, C9. The name has 11 characters, so five
    // spaces fill the field up to 16.
    EXPECT_EQ(master.Entries.at(0).IssueName, "NESTL\xC9 S.A.     ");
    // Without --encoding the code page is windows-1252, which has no Cyrillic letters. The import
    // is refused and does not write substitutes for them.
    const Result cyrillic = RunTool(
        {"import", Dir(), csv, "--symbol", "GAZP", "--name", "\u0413\u0410\u0417\u041f\u0420\u041e\u041c"});
    EXPECT_EQ(cyrillic.Status, 2);
    EXPECT_EQ(cyrillic.Err,
              "barvane-cli: import: the name holds a character the code page windows-1252 cannot write (see "
              "--encoding)\n");
    // --encoding stands in front of the verb. With windows-1251 the same name can be written.
    const Result inCyrillic = RunTool({"--encoding", "windows-1251", "import", Dir(), csv, "--symbol", "GAZP",
                                       "--name", "\u0413\u0410\u0417\u041f\u0420\u041e\u041c"});
    ASSERT_EQ(inCyrillic.Status, 0) << inCyrillic.Err;
    const fixtures::DecodedEmaster emaster =
        fixtures::DecodeEmaster(fixtures::ReadFileBytes(m_dir / "p" / "EMASTER"));
    // Seven letters, one byte each. The record is at index 1, directly after NESN, so the refused
    // import took up no place.
    EXPECT_EQ(emaster.Records.at(1).ShortName, "\xC3\xC0\xC7\xCF\xD0\xCE\xCC");
    // This runs without --encoding again. The old name in the message shows that the stored C9 is
    // read back as the letter it was written from.
    const Result renamed = RunTool({"rename", Dir(), "NESN", "--name", "NESTL\u00c9 AG"});
    ASSERT_EQ(renamed.Status, 0) << renamed.Err;
    EXPECT_EQ(renamed.Out,
              "Renamed @1 in " + Dir() +
                  "/: NESN, NESTL\u00c9 S.A. is now NESN, NESTL\u00c9 AG in MASTER and EMASTER\n");
}

// A pipe can be read once and from front to back only, so append has to manage without reopening
// the file or going back in it.
TEST_F(ImportVerbTest, ACsvFromAPipe) {
    ASSERT_EQ(RunTool({"import", Dir(), Csv("Date,High,Low,Close\n2024-01-02,2,1,1.5\n"), "--symbol", "P",
                       "--name", "P"})
                  .Status,
              0);
    const std::string fifo = (m_dir / "bars.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer waits for a reader without blocking, so a tool that never opens the pipe fails the
    // test instead of hanging it.
    std::atomic<bool> toolDone = false;
    // Opening a pipe for reading normally waits for a writer, so the writer needs a thread of its
    // own while RunTool runs here.
    std::thread writer([&] {
        int out = -1;
        while (out < 0 && !toolDone) {
            // With O_NONBLOCK, opening a pipe for writing fails at once as long as nobody has it
            // open for reading. The loop tries again every 5 ms until the tool opens it or has
            // finished.
            out = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (out < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // A negative descriptor means the tool ended without opening the pipe. Nothing is written
        // then, and the checks at the end of the test fail.
        if (out >= 0) {
            ::fcntl(out, F_SETFL, 0);
            const std::string text = "Date,High,Low,Close\n2024-01-03,3,2,2.5\n";
            // The text is far smaller than a pipe's buffer, so one write takes it all. Closing the
            // descriptor afterwards gives the tool its end of file.
            EXPECT_EQ(::write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(out);
        }
    });
    const Result appended = RunTool({"append", Dir(), "P", fifo});
    // This must come before join: if the tool did not open the pipe, the flag is the one thing
    // that ends the writer's loop.
    toolDone = true;
    // The checks wait until the thread is joined. An ASSERT that returned earlier would destroy a
    // running std::thread, and that ends the whole program.
    writer.join();
    EXPECT_EQ(appended.Status, 0) << appended.Err;
    // The header, the imported bar and the one that came through the pipe.
    EXPECT_EQ(Lines(RunTool({"bars", Dir(), "P"}).Out).size(), 3U);
}

}  // namespace
