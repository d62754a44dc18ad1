// Names and symbols in the files' own code page: --encoding on every verb, UTF-8 out, UTF-8 keys in.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "qfile/text_encoding.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// Windows-1251 bytes of СБЕРБАНК and СБЕР; Windows-1252 bytes of CAFÉ MÜLLER and CAFÉ.
constexpr const char* SberName1251 = "\xD1\xC1\xC5\xD0\xC1\xC0\xCD\xCA";
// These are the first four bytes of SberName1251. The same bytes read as windows-1252 give ÑÁÅÐ,
// which is how the tests tell which code page was used.
constexpr const char* Sber1251 = "\xD1\xC1\xC5\xD0";
// A hex escape runs on for as long as hex digits follow. Here the space after \xC9 and the L after
// \xDC end it; a name with a letter A to F in that place would need the literal split.
constexpr const char* CafeName1252 = "CAF\xC9 M\xDCLLER";
constexpr const char* Cafe1252 = "CAF\xC9";

// A 2-for-1 drop on 1995-01-04.
std::vector<fixtures::Bar> SplitBars() {
    // The close falls from 100 to 50 while the volume doubles from 1000 to 2000, and the next day
    // stays near 50. That is the pattern the splits verb reports as 2 for 1.
    return {fixtures::MakeBar(950103, 100, 102, 98, 100, 1000, 0),
            fixtures::MakeBar(950104, 50, 52, 49, 50, 2000, 0),
            fixtures::MakeBar(950105, 51, 52, 50, 51, 2100, 0)};
}

// Holds a portfolio of two securities whose names are stored in different code pages, so no single
// --encoding reads both as meant. Googletest builds a new fixture for each test, so a test may
// change the files without affecting the next one.
class Encodings : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio portfolio;
        // The name bytes go in raw, already in their code page. The number 1 comes back as the
        // first column of symbols and in the file name F1.DAT, which later tests read directly.
        portfolio.Add(fixtures::MakeSecurity(1, Sber1251, SberName1251, SplitBars()));
        portfolio.Add(fixtures::MakeSecurity(2, Cafe1252, CafeName1252, SplitBars()));
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
    }
    std::string Dir() const { return m_dir.Path().string(); }

    fixtures::TempDir m_dir;
};

TEST_F(Encodings, SymbolsDecodeNamesInTheChosenCodePage) {
    const Result western = RunTool({"symbols", Dir()});
    // ASSERT rather than EXPECT: a failed run may print no lines, and the indexing below would
    // then read past the end.
    ASSERT_EQ(western.Status, 0) << western.Err;
    // Windows-1252 by default: the Cyrillic bytes read as Latin letters, the café as it is.
    EXPECT_EQ(Lines(western.Out)[0], "1\tÑÁÅÐ\tÑÁÅÐÁÀÍÊ\tD\t1995-01-03\t1995-01-05\t7");
    EXPECT_EQ(Lines(western.Out)[1], "2\tCAFÉ\tCAFÉ MÜLLER\tD\t1995-01-03\t1995-01-05\t7");

    // The three forms cover the option after the directory, before the verb and between the two,
    // with the value after a space or an equals sign. They also show that CP1251 is accepted as an
    // alias and that letter case in the name does not matter.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"symbols", Dir(), "--encoding", "windows-1251"},
          std::vector<std::string>{"--encoding=CP1251", "symbols", Dir()},
          std::vector<std::string>{"symbols", "--encoding", "WINDOWS-1251", Dir()}}) {
        const Result cyrillic = RunTool(arguments);
        ASSERT_EQ(cyrillic.Status, 0) << cyrillic.Err;
        EXPECT_EQ(Lines(cyrillic.Out)[0], "1\tСБЕР\tСБЕРБАНК\tD\t1995-01-03\t1995-01-05\t7");
    }
}

// The key arrives in UTF-8 while MASTER holds single bytes, so the two can match only after
// conversion through the chosen code page. Symbol and full name are both tried as keys.
TEST_F(Encodings, AKeyTypedInUtf8FindsItsSecurity) {
    const Result bars = RunTool({"bars", Dir(), "СБЕР", "--encoding", "windows-1251"});
    ASSERT_EQ(bars.Status, 0) << bars.Err;
    // A heading and the three bars of SplitBars.
    EXPECT_EQ(Lines(bars.Out).size(), 4U);
    const Result byName = RunTool({"bars", Dir(), "СБЕРБАНК", "--encoding", "windows-1251"});
    EXPECT_EQ(byName.Status, 0) << byName.Err;
    const Result cafe = RunTool({"bars", Dir(), "CAFÉ"});
    EXPECT_EQ(cafe.Status, 0) << cafe.Err;

    // In another code page the same key names nothing, and the message shows it as typed.
    const Result missing = RunTool({"bars", Dir(), "СБЕР"});
    // Status 1 means that a well-formed command failed; a misuse of the options gives 2, as
    // ABadOptionIsAUsageError checks.
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "barvane-cli: bars: no security 'СБЕР' in " + m_dir.Text() + ": File Not Found\n");
}

TEST_F(Encodings, ReportAndSplitsShowNamesInUtf8) {
    const Result report = RunTool({"report", Dir(), "СБЕР", "--encoding", "windows-1251"});
    ASSERT_EQ(report.Status, 0) << report.Err;
    // The value is padded to 16 characters, not 16 bytes: СБЕРБАНК has 8 letters and 8 blanks
    // after it, though it takes 16 bytes in UTF-8. Padding by bytes would leave no blanks here.
    // СБЕР below gets 12 by the same count.
    EXPECT_NE(report.Out.find("Name of issue             СБЕРБАНК        \n"), std::string::npos)
        << report.Out;
    EXPECT_NE(report.Out.find("Data service use          СБЕР            \n"), std::string::npos)
        << report.Out;

    const Result splits = RunTool({"splits", Dir(), "--encoding", "windows-1251"});
    ASSERT_EQ(splits.Status, 0) << splits.Err;
    // One code page serves the whole run, so the second name is read as Cyrillic too: byte C9
    // becomes Й and DC becomes Ь, giving CAFЙ MЬLLER.
    EXPECT_EQ(splits.Out,
              "СБЕРБАНК possible 2 for 1 split on 01/04/95\nCAFЙ MЬLLER possible 2 for 1 split on 01/04/95\n"
              "Done search\n");
    const Result western = RunTool({"splits", Dir()});
    EXPECT_EQ(Lines(western.Out)[1], "CAFÉ MÜLLER possible 2 for 1 split on 01/04/95");
}

TEST_F(Encodings, AChangeByAUtf8KeyChangesThatSecurityOnly) {
    // Taken before any command runs, to show at the end that the other security's file kept its
    // bytes.
    const std::vector<std::uint8_t> cafe = fixtures::ReadFileBytes(m_dir / "F2.DAT");
    const Result r = RunTool({"split", Dir(), "сбер", "1995-01-04", "2", "1", "--encoding", "windows-1251"});
    // Case is matched for ASCII letters only: the key as stored, СБЕР, is what finds it.
    EXPECT_EQ(r.Status, 1);
    const Result split =
        RunTool({"split", Dir(), "СБЕР", "1995-01-04", "2", "1", "--encoding", "windows-1251"});
    ASSERT_EQ(split.Status, 0) << split.Err;
    std::vector<fixtures::Bar> expected = SplitBars();
    // A 2 for 1 split halves the prices before its date and doubles the volume: 100, 102, 98, 100
    // become 50, 51, 49, 50, and 1000 becomes 2000. The bars from 1995-01-04 on stay as they are.
    expected[0] = fixtures::MakeBar(950103, 50, 51, 49, 50, 2000, 0);
    fixtures::TempDir want;
    fixtures::Portfolio portfolio;
    // The expected bars go through the same fixture writer as the originals, so the two F1.DAT
    // files can be compared byte for byte. The second security is left out because its file is
    // checked against the earlier copy.
    portfolio.Add(fixtures::MakeSecurity(1, Sber1251, SberName1251, expected));
    fixtures::WritePortfolio(want.Path(), portfolio);
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "F1.DAT"), fixtures::ReadFileBytes(want / "F1.DAT"));
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "F2.DAT"), cafe);
}

// --encoding on every verb. One that prints names or symbols prints them from the chosen code page;
// one that changes a security finds it by a key typed in UTF-8 and changes that one, not the other;
// one that writes a name typed in UTF-8 writes it in the code page.
TEST_F(Encodings, EveryVerbTakesTheOption) {
    // The command is taken by value because the option is appended to it; the caller's list, such
    // as c.Command, stays as it was.
    const auto cyrillic = [](std::vector<std::string> command) {
        command.push_back("--encoding");
        command.push_back("windows-1251");
        return RunTool(command);
    };
    const std::string dir = m_dir.Text();
    const std::vector<std::uint8_t> sber = fixtures::ReadFileBytes(m_dir / "F1.DAT");
    const std::vector<std::uint8_t> cafe = fixtures::ReadFileBytes(m_dir / "F2.DAT");

    // The verbs that read and print.
    const struct {
        std::vector<std::string> Command;
        std::string Line;  // a line of the output, whole
    } printing[] = {
        {{"symbols", Dir()}, "1\tСБЕР\tСБЕРБАНК\tD\t1995-01-03\t1995-01-05\t7"},
        {{"report", Dir(), "СБЕР"}, "Name of issue             СБЕРБАНК        "},
        {{"splits", Dir()}, "СБЕРБАНК possible 2 for 1 split on 01/04/95"},
        {{"export", Dir()}, ".,1,СБЕР,1995-01-03,,100,102,98,100,1000,0"},
        {{"bars", Dir(), "СБЕР"}, "1995-01-04,,50,52,49,50,2000,0"},
    };
    for (const auto& c : printing) {
        SCOPED_TRACE(c.Command[0]);
        const Result r = cyrillic(c.Command);
        EXPECT_EQ(r.Status, 0) << r.Err;
        const std::vector<std::string> lines = Lines(r.Out);
        // Whole lines are compared, so the trailing blanks of the report line count, and a longer
        // line that merely contains the text would not pass.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.Line), lines.end()) << r.Out;
    }

    // The verbs that change a security's bars.
    const Result edit = cyrillic({"edit", Dir(), "СБЕР", "1995-01-05", "--close", "51.5"});
    EXPECT_EQ(edit.Status, 0) << edit.Err;
    EXPECT_NE(fixtures::ReadFileBytes(m_dir / "F1.DAT"), sber);
    const Result history = cyrillic({"history", Dir(), "СБЕР"});
    EXPECT_EQ(history.Status, 0) << history.Err;
    EXPECT_NE(history.Out.find("\tedit\t"), std::string::npos) << history.Out;
    const Result undo = cyrillic({"undo", Dir(), "СБЕР"});
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "F1.DAT"), sber);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"split", Dir(), "СБЕР", "1995-01-04", "2", "1"},
          std::vector<std::string>{"adjust", Dir(), "СБЕР", "1995-01-03", "1995-01-04", "--price", "2"},
          std::vector<std::string>{"delete", Dir(), "СБЕР", "1995-01-04"}}) {
        SCOPED_TRACE(command[0]);
        // Read afresh for each verb, since the changes build on one another: adjust works on the
        // bars that split left, and delete on those that adjust left. Comparing with the first
        // copy would not show that the later verbs did anything.
        const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(m_dir / "F1.DAT");
        const Result r = cyrillic(command);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(fixtures::ReadFileBytes(m_dir / "F1.DAT"), before);
    }
    // The same one-bar file serves append here and import further down. Its date, 1995-01-06, is
    // later than the held bars, so the appended bar is the last line that bars prints.
    const std::string bars = (m_dir / "bars.csv").string();
    const std::string csv = "Date,Open,High,Low,Close,Volume,OpenInterest\n1995-01-06,52,53,51,52,2200,0\n";
    fixtures::WriteFileBytes(bars, std::vector<std::uint8_t>(csv.begin(), csv.end()));
    const Result append = cyrillic({"append", Dir(), "СБЕР", bars});
    EXPECT_EQ(append.Status, 0) << append.Err;
    EXPECT_EQ(Lines(cyrillic({"bars", Dir(), "СБЕР"}).Out).back(), "1995-01-06,,52,53,51,52,2200,0");
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "F2.DAT"), cafe);

    // The verbs that list, rename, copy and unlist securities.
    const Result imported = cyrillic({"import", Dir(), bars, "--symbol", "ГАЗП", "--name", "ГАЗПРОМ"});
    EXPECT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(Lines(imported.Out).at(1), "Listed in MASTER as ГАЗП, ГАЗПРОМ; key @3");
    // Written in windows-1251: the same bytes read as windows-1252, the default.
    EXPECT_EQ(Lines(RunTool({"symbols", Dir()}).Out).at(2), "3\tÃÀÇÏ\tÃÀÇÏÐÎÌ\tD\t1995-01-06\t1995-01-06\t7");
    const Result renamed = cyrillic({"rename", Dir(), "ГАЗП", "--name", "ГАЗПРОМ НЕФТЬ"});
    EXPECT_EQ(renamed.Status, 0) << renamed.Err;
    EXPECT_EQ(renamed.Out, "Renamed @3 in " + dir + ": ГАЗП, ГАЗПРОМ is now ГАЗП, ГАЗПРОМ НЕФТЬ in MASTER\n");
    // The weekly series is listed as a new security with -W added to the symbol. The daily СБЕР
    // stays under its own symbol, which the copy below relies on.
    const Result converted = cyrillic({"convert", Dir(), "СБЕР", "--to", "W"});
    EXPECT_EQ(converted.Status, 0) << converted.Err;
    EXPECT_EQ(Lines(converted.Out).at(1), "Listed in MASTER as СБЕР-W, СБЕРБАНК; key @4");
    fixtures::TempDir other;
    // The target starts empty, so the copied security gets @1 there and the moved one gets @2 and
    // F2.DAT.
    ASSERT_EQ(RunTool({"new", other.Text()}).Status, 0);
    const Result copied = cyrillic({"copy", Dir(), "СБЕР", other.Text()});
    EXPECT_EQ(copied.Status, 0) << copied.Err;
    EXPECT_EQ(Lines(copied.Out).at(1), "Listed in MASTER and EMASTER as СБЕР, СБЕРБАНК; key @1");
    const Result moved = cyrillic({"move", Dir(), "ГАЗП", other.Text()});
    EXPECT_EQ(moved.Status, 0) << moved.Err;
    EXPECT_EQ(Lines(moved.Out).at(0), "Copied @3 of " + dir + " into " + other.Text() +
                                          "F2.DAT; listed in MASTER and EMASTER as ГАЗП, key @2");
    // Moving @3 away does not renumber the rest: @4 still names СБЕР-W.
    const Result removed = cyrillic({"remove", Dir(), "@4"});
    EXPECT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_EQ(Lines(removed.Out).at(0), "Removed @4 (СБЕР-W, СБЕРБАНК) from MASTER of " + dir);

    // Those that make a portfolio of their own take it as well (their names are ASCII).
    fixtures::TempDir made;
    // Each verb gets a directory of its own under made, so new does not meet the files that demo
    // wrote.
    for (const char* verb : {"demo", "new"}) {
        SCOPED_TRACE(verb);
        const Result r = cyrillic({verb, (made.Path() / verb).string()});
        EXPECT_EQ(r.Status, 0) << r.Err;
    }
}

TEST_F(Encodings, ABadOptionIsAUsageError) {
    // In order: an unknown name, a real encoding that is refused all the same, an option with no
    // value after it, an empty value after the equals sign (the x that follows is not taken in its
    // place), and the option given twice.
    const std::vector<std::vector<std::string>> commands = {
        {"symbols", Dir(), "--encoding", "no-such-code-page"},
        {"symbols", Dir(), "--encoding", "UTF-16"},
        {"symbols", Dir(), "--encoding"},
        {"symbols", Dir(), "--encoding=", "x"},
        {"symbols", Dir(), "--encoding", "CP1251", "--encoding=CP1252"},
    };
    for (const std::vector<std::string>& command : commands) {
        const Result r = RunTool(command);
        EXPECT_EQ(r.Status, 2) << command.back();
        EXPECT_EQ(r.Out, "");
        // rfind with position 0 matches only at the start, so the message must begin with the
        // tool's name.
        EXPECT_EQ(r.Err.rfind("barvane-cli: ", 0), 0U) << r.Err;
    }
    EXPECT_NE(RunTool({"symbols", Dir(), "--encoding", "nope"}).Err.find("unknown encoding 'nope'"),
              std::string::npos);
}

TEST_F(Encodings, ExportShowsSymbolsInTheChosenCodePageAndNamesFilesInAscii) {
    const Result cyrillic = RunTool({"export", Dir(), "--encoding", "windows-1251"});
    ASSERT_EQ(cyrillic.Status, 0) << cyrillic.Err;
    const std::vector<std::string> lines = Lines(cyrillic.Out);
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[1], ".,1,СБЕР,1995-01-03,,100,102,98,100,1000,0");
    EXPECT_EQ(lines[4].rfind(".,2,CAFЙ,", 0), 0U) << lines[4];
    const Result western = RunTool({"export", Dir()});
    EXPECT_EQ(Lines(western.Out).at(4).rfind(".,2,CAFÉ,", 0), 0U) << western.Out;

    fixtures::TempDir out;
    const Result files = RunTool({"export", Dir(), "--out", out.Text()});
    ASSERT_EQ(files.Status, 0) << files.Err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fixtures::ReadDirectoryFiles(out.Path())) names.push_back(name);
    // Each character outside ASCII becomes one underscore, so É gives one although it takes two
    // bytes in UTF-8. The comparison is ordered and expects the files in order of name.
    EXPECT_EQ(names, (std::vector<std::string>{"F1-____.csv", "F2-CAF_.csv"}));
}

// A daily file in UTF-8 meets the portfolio's symbols in its code page: its rows find their
// securities, a new one is written with its name in the code page, and what is told shows the symbol.
TEST_F(Encodings, UpdateReadsTheFilesSymbolsAndNamesInTheCodePage) {
    // The daily file is kept outside the portfolio directory, so the update finds it only by the
    // path it is given.
    fixtures::TempDir sources;
    const std::string day = (sources / "day.csv").string();
    const std::string text =
        "SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME,NAME\n"
        "СБЕР,19950106,51,52,50,51.5,2200,СБЕРБАНК\n"
        "СБЕР,19950105,51,52,50,50.5,2100,СБЕРБАНК\n"  // held with another close: a conflict
        "ГАЗП,19950106,5,6,4,5.5,100,ГАЗПРОМ\n";
    fixtures::WriteFileBytes(day, std::vector<std::uint8_t>(text.begin(), text.end()));
    const Result updated = RunTool({"update", Dir(), day, "--create", "--encoding", "windows-1251"});
    EXPECT_EQ(updated.Status, 1) << updated.Err;  // the conflict
    EXPECT_NE(updated.Out.find("Bars added: 2, replaced: 0, already held: 0"), std::string::npos)
        << updated.Out;
    EXPECT_NE(updated.Out.find("day.csv, line 3: СБЕР holds a bar dated 1995-01-05 with other values"),
              std::string::npos)
        << updated.Out;
    EXPECT_NE(updated.Out.find("ГАЗП \"ГАЗПРОМ\" (F3.DAT)"), std::string::npos) << updated.Out;

    // MASTER is decoded straight from its bytes, so the check does not pass through the tool's own
    // conversion, which could hide a name stored in the wrong code page.
    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(m_dir / "MASTER"));
    ASSERT_EQ(master.EntryCount, 3);
    // Only the leading bytes are compared; whatever fills the rest of the field does not matter
    // here.
    EXPECT_EQ(master.Entries[2].Symbol.substr(0, 4), "\xC3\xC0\xC7\xCF");
    EXPECT_EQ(master.Entries[2].IssueName.substr(0, 7), "\xC3\xC0\xC7\xCF\xD0\xCE\xCC");
    const Result bars = RunTool({"bars", Dir(), "СБЕР", "--encoding", "windows-1251"});
    ASSERT_EQ(bars.Status, 0) << bars.Err;
    EXPECT_EQ(Lines(bars.Out).size(), 5U) << bars.Out;  // its heading, three held bars and the new one
}

}  // namespace

namespace {

// The hook records the name of each converter that is opened. It can see this because RunTool runs
// the verbs inside the test's own process.
TEST(EncodingLoad, AVerbOpensTheCodePageOnlyForANameBeyondAscii) {
    std::vector<std::string> opened;
    qfile::SetConverterTrace([&](const std::string& name) { opened.push_back(name); });
    fixtures::TempDir ascii;
    fixtures::Portfolio plain;
    plain.Add(fixtures::MakeSecurity(1, "SBER", "SBERBANK", SplitBars()));
    fixtures::WritePortfolio(ascii.Path(), plain);
    ASSERT_EQ(RunTool({"symbols", ascii.Path().string()}).Status, 0);
    ASSERT_EQ(RunTool({"bars", ascii.Path().string(), "SBER", "--encoding", "windows-1251"}).Status, 0);
    // Covers both runs above, the second of which names a code page: with an ASCII key and ASCII
    // names, even an explicit --encoding opens nothing.
    EXPECT_TRUE(opened.empty());

    fixtures::TempDir cyrillic;
    fixtures::Portfolio named;
    named.Add(fixtures::MakeSecurity(1, Sber1251, SberName1251, SplitBars()));
    fixtures::WritePortfolio(cyrillic.Path(), named);
    ASSERT_EQ(RunTool({"symbols", cyrillic.Path().string(), "--encoding", "windows-1251"}).Status, 0);
    // Symbol and name both need converting, yet the list holds a single entry: the converter is
    // opened once for the run and used for both.
    EXPECT_EQ(opened, std::vector<std::string>{"windows-1251"});
    // The lambda refers to the local vector opened, so the hook is emptied once the last check is
    // done.
    qfile::SetConverterTrace({});
}

}  // namespace
