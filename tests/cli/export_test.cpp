// barvane-cli export: every security of a portfolio tree as one CSV or one file each, and the date
// range it shares with bars.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qfile/file_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// The first three cells are the ones Prefixed puts in front of a row. The other eight are the
// header that bars prints and that each --out file begins with.
const std::string kHeader = "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest";

// The rows bars prints for a security (its header line left out).
std::string BarsRows(const std::string& directory, const std::string& key,
                     const std::vector<std::string>& options = {}) {
    // The expected rows come from the bars verb itself, so the tests here hold the two verbs to
    // the same text. Options go to bars unchanged, which lets one list of --from and --to serve
    // both verbs.
    std::vector<std::string> arguments = {"bars", directory, key};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Result r = RunTool(arguments);
    // This has to be EXPECT, because the fatal ASSERT macros return nothing and so cannot stand in
    // a function that returns a string. On a failure the caller still gets some text and its own
    // comparison goes on.
    EXPECT_EQ(r.Status, 0) << key << ": " << r.Err;
    // Output without a line break makes find return npos, and npos + 1 wraps to 0, so the whole
    // text would then be returned. With a header and no bars, firstRow equals the length and
    // substr gives an empty string.
    const std::size_t firstRow = r.Out.find('\n') + 1;
    return r.Out.substr(firstRow);
}

// Each row prefixed with the export's first three cells.
std::string Prefixed(const std::string& prefix, const std::string& rows) {
    std::string text;
    // A security without bars in the range adds nothing at all, not even a line with its three
    // cells.
    for (const std::string& line : Lines(rows)) {
        text += prefix + line + "\n";
    }
    return text;
}

// A top portfolio with two securities (one intraday without DOP, one symbol with a comma) and the
// sub-directories FUTURES (its own F1 and F2, and METALS below it, stored in lower case) and FUNDS;
// file numbers repeat from folder to folder.
class ExportTree : public ::testing::Test {
  protected:
    // The tree is built from the inside out, because AddSubDirectory takes the finished child
    // portfolio.
    void SetUp() override {
        auto metals = std::make_shared<fixtures::Portfolio>();
        metals->Add(fixtures::MakeSecurity(1, "SI", "SILVER", fixtures::MakeDailyBars(3, 2001, 6, 1)));

        auto futures = std::make_shared<fixtures::Portfolio>();
        fixtures::Security crude =
            fixtures::MakeSecurity(1, "CL", "CRUDE", fixtures::MakeDailyBars(5, 1999, 12, 29));
        // CL gets a five-field layout and TU2 below a seven-field one, so a single export has to
        // bring files of different layouts under the same columns.
        crude.Fields = fixtures::StandardFields(5);
        futures->Add(crude)
            .Add(fixtures::MakeSecurity(2, "GC", "GOLD", fixtures::MakeDailyBars(4, 2000, 1, 3)))
            .AddSubDirectory("METALS", metals);
        // This must follow AddSubDirectory directly, since back() is the entry just added. The
        // replacement is listed as METALS but stored as metals, and Expected wants FUTURES/metals,
        // so the path cells must show the name on disk.
        futures->Entries.back() = fixtures::SubDirectory{"METALS", "metals", metals};

        auto funds = std::make_shared<fixtures::Portfolio>();
        funds->Add(fixtures::MakeSecurity(1, "IDX", "INDEX FUND", fixtures::MakeDailyBars(2, 2002, 2, 2)));

        fixtures::Security intraday;
        intraday.FileNumber = 2;
        intraday.IssueName = "T-BOND";
        intraday.Symbol = "TU2";
        intraday.DataFormat = 'I';
        intraday.Fields = fixtures::StandardFields(7, true);
        // Without F2.DOP the file does not say which columns it has, so the tool has to fall back
        // on a standard layout to read these 500 bars.
        intraday.WriteDop = false;
        intraday.Bars = fixtures::MakeIntradayBars(500, 2003, 1, 2, 90);

        fixtures::Portfolio top;
        // FUTURES stands between ACME and TU2 on purpose. Expected lists the three securities of
        // the top folder before anything of FUTURES, so the walk takes a folder's own securities
        // first and then goes down into each sub-directory in turn.
        top.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(30, 1999, 12, 20)))
            .AddSubDirectory("FUTURES", futures)
            .Add(intraday)
            .Add(fixtures::MakeSecurity(3, "A,B", "COMMA CO", fixtures::MakeDailyBars(2, 1999, 1, 4)))
            .AddSubDirectory("FUNDS", funds);
        fixtures::WritePortfolio(m_dir.Path(), top);
    }

    // The tests append folder names to this text directly, as in Dir() + "FUTURES", so they rely
    // on it ending with a separator.
    std::string Dir() const { return m_dir.Text(); }

    // The whole export as it must be: each security's bars rows with its three cells in front, in walk
    // order.
    std::string Expected(const std::vector<std::string>& options = {}) const {
        std::string text = kHeader + "\n";
        // The top folder itself is written as a single dot. Folders below it are given relative to
        // the top, without a leading dot.
        text += Prefixed(".,1,ACME,", BarsRows(Dir(), "ACME", options));
        text += Prefixed(".,2,TU2,", BarsRows(Dir(), "TU2", options));
        // The symbol is quoted in the CSV cell because of its comma, while the key handed to bars
        // is the plain A,B.
        text += Prefixed(".,3,\"A,B\",", BarsRows(Dir(), "A,B", options));
        // File number 1 occurs in each of the four folders, so bars is pointed at the
        // sub-directory itself and the folder cell is what tells these rows apart in the export.
        text += Prefixed("FUTURES,1,CL,", BarsRows(Dir() + "FUTURES", "CL", options));
        text += Prefixed("FUTURES,2,GC,", BarsRows(Dir() + "FUTURES", "GC", options));
        text += Prefixed("FUTURES/metals,1,SI,", BarsRows(Dir() + "FUTURES/metals", "SI", options));
        text += Prefixed("FUNDS,1,IDX,", BarsRows(Dir() + "FUNDS", "IDX", options));
        return text;
    }

    fixtures::TempDir m_dir;
};

TEST_F(ExportTree, EverySecurityInWalkOrderWithItsBarsAsBarsWritesThem) {
    std::map<std::string, int> listings;
    // The callback counts per spelling of the directory. A folder listed twice under one spelling
    // gives a count of 2, and one listed under two spellings gives an extra key, which is why both
    // the number of keys and each count are checked.
    qfile::SetListingTrace([&](const std::string& directory) { ++listings[directory]; });
    const Result r = RunTool({"export", Dir()});
    // The callback refers to the local map, so it must be cleared before the map goes out of
    // scope. Clearing it here also keeps the bars runs of Expected() below out of the counts.
    qfile::SetListingTrace({});
    // Four folders, none with EMASTER or XMASTER, one security without F<n>.DOP: the whole export
    // (the walk that completes interrupted changes, then the export itself) lists each once.
    EXPECT_LE(listings.size(), 4U);
    for (const auto& [directory, count] : listings) EXPECT_EQ(count, 1) << directory;
    EXPECT_EQ(r.Status, 0) << r.Err;
    // A security without its DOP file is no reason for a warning, so the error output stays empty.
    EXPECT_EQ(r.Err, "");
    // This proves that export agrees with bars. The two checks below add fixed values: 547 lines
    // in all, and the row at index 31, which is TU2's first because index 0 is the header and 1 to
    // 30 are ACME's bars.
    EXPECT_EQ(r.Out, Expected());
    // 30 + 500 + 2 + 5 + 4 + 3 + 2 bars and the header.
    EXPECT_EQ(Lines(r.Out).size(), 547U);
    // The intraday security without DOP, read with its standard layout: times and open interest.
    EXPECT_EQ(Lines(r.Out).at(31), ".,2,TU2,2003-01-02,09:00:00,99.97,100.07,99.89,100,0,20000");
}

TEST_F(ExportTree, FromAndToLimitTheBarsOfExportAndBars) {
    struct Case {
        std::vector<std::string> Options;
        std::size_t AcmeRows;  // of ACME's 30 bars, dated 1999-12-20 to 2000-01-18
    };
    // ACME has a bar for each calendar day, 12 in December (20 to 31) and 18 in January (1 to 18).
    // Both limits are inclusive: 25 December to 2 January gives 7 + 2 = 9, and the same day for
    // both gives 1. The third case also uses the form with an equals sign.
    const std::vector<Case> cases = {
        {{"--from", "2000-01-01"}, 18},
        {{"--to", "1999-12-31"}, 12},
        {{"--from=1999-12-25", "--to=2000-01-02"}, 9},
        {{"--from", "2000-01-05", "--to", "2000-01-05"}, 1},
        {{"--from", "1961-01-01", "--to", "1961-12-31"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"export", Dir()};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const Result r = RunTool(arguments);
        // A range that holds no bars is not an error: the 1961 case still exits 0 and prints the
        // header alone.
        EXPECT_EQ(r.Status, 0) << c.Options[0] << ": " << r.Err;
        EXPECT_EQ(r.Out, Expected(c.Options)) << c.Options[0];
        // The comparison above would also hold if both verbs ignored the options in the same way,
        // so the number of rows is checked against the table as well.
        EXPECT_EQ(Lines(BarsRows(Dir(), "ACME", c.Options)).size(), c.AcmeRows) << c.Options[0];
    }
    // Every bar of a day counts, whatever its time.
    const Result intraday = RunTool({"bars", Dir(), "TU2", "--from", "2003-01-03", "--to", "2003-01-03"});
    EXPECT_EQ(intraday.Status, 0) << intraday.Err;
    const std::vector<std::string> lines = Lines(intraday.Out);
    // This is an ASSERT because lines[1] is read next. More than two lines means the header and at
    // least two bars, so the first and the last bar checked below are different ones.
    ASSERT_GT(lines.size(), 2U);
    // rfind with position 0 can match only at the start of the line, so this is a test for a
    // prefix. The day's first bar is at 09:00:00, so --from takes in the day from its beginning.
    EXPECT_EQ(lines[1].rfind("2003-01-03,09:00:00,", 0), 0U) << lines[1];
    EXPECT_EQ(lines.back().rfind("2003-01-03,", 0), 0U) << lines.back();
}

TEST_F(ExportTree, WrongDatesAndOptionsExitTwo) {
    // Exit status 2 stands for a mistake on the command line, and 1 for data that cannot be read.
    // The dates cover a month 13, a different notation, a start after the end and 30 February,
    // which even the leap year 2000 lacks. The rest are options without a value, unknown or given
    // twice, and a directory or key left out or one too many.
    const std::vector<std::vector<std::string>> cases = {
        {"export", Dir(), "--from", "2000-13-01"},
        {"export", Dir(), "--to", "01/02/2000"},
        {"export", Dir(), "--from", "2000-02-01", "--to", "2000-01-31"},
        {"export", Dir(), "--out"},
        {"export", Dir(), "--out="},
        {"export", Dir(), "--since", "2000-01-01"},
        {"export"},
        {"export", Dir(), Dir()},
        {"bars", Dir(), "ACME", "--from", "2000-02-30"},
        {"bars", Dir(), "ACME", "--to", "2000-01-01", "--to", "2000-01-02"},
        {"bars", Dir(), "--from", "2000-01-01"},
    };
    for (const auto& arguments : cases) {
        const Result r = RunTool(arguments);
        // The last argument labels the failing case. back() is valid for every case because each
        // holds at least the verb.
        EXPECT_EQ(r.Status, 2) << arguments.back();
        // Nothing on standard output means the mistake is found before even the header is printed.
        EXPECT_EQ(r.Out, "") << arguments.back();
        EXPECT_EQ(Lines(r.Err).size(), 1U) << r.Err;
    }
}

TEST_F(ExportTree, OutWritesOneFileOfBarsPerSecurityInFoldersLikeThePortfolios) {
    fixtures::TempDir out;
    // The test does not create this folder, so the tool has to make it, along with the folders
    // below it.
    const std::filesystem::path folder = out / "csv";
    const Result r = RunTool({"export", Dir(), "--from", "2000-01-01", "--out", folder.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // Seven files are three at the top, two in FUTURES, one in metals and one in FUNDS. A,B has
    // bars of January 1999 only, so --from leaves it none, yet its file is written with just the
    // header and counted.
    EXPECT_EQ(r.Out, "Wrote 7 files into " + folder.string() + "\n");

    const std::vector<std::string> from = {"--from", "2000-01-01"};
    // The portfolio, file number and symbol cells are left out here, because the folder and the
    // file name carry them.
    const std::string header = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";
    const std::map<std::string, std::string> expected = {
        {"F1-ACME.csv", header + BarsRows(Dir(), "ACME", from)},
        {"F2-TU2.csv", header + BarsRows(Dir(), "TU2", from)},
        {"F3-A_B.csv", header + BarsRows(Dir(), "A,B", from)},
    };
    std::map<std::string, std::string> top;
    // The bytes are turned into text so that whole maps can be compared, which also fails on a
    // file too many. FUTURES and FUNDS lie in the same folder, so the comparison relies on
    // ReadDirectoryFiles giving plain files of this level and no folders.
    for (const auto& [name, bytes] : fixtures::ReadDirectoryFiles(folder)) {
        top[name] = std::string(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(top, expected);
    EXPECT_EQ(fixtures::ReadFileText(folder / "FUTURES" / "F1-CL.csv"),
              header + BarsRows(Dir() + "FUTURES", "CL", from));
    EXPECT_EQ(fixtures::ReadFileText(folder / "FUTURES" / "F2-GC.csv"),
              header + BarsRows(Dir() + "FUTURES", "GC", from));
    EXPECT_EQ(fixtures::ReadFileText(folder / "FUTURES" / "metals" / "F1-SI.csv"),
              header + BarsRows(Dir() + "FUTURES/metals", "SI", from));
    EXPECT_EQ(fixtures::ReadFileText(folder / "FUNDS" / "F1-IDX.csv"),
              header + BarsRows(Dir() + "FUNDS", "IDX", from));
    // The metals folder is in here too but does not count, so 2 means F1-CL.csv and F2-GC.csv and
    // nothing else.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(folder / "FUTURES").size(), 2U);

    // Again into the same folder: the files are written anew, not added to.
    const Result again = RunTool({"export", Dir(), "--out", folder.string()});
    EXPECT_EQ(again.Status, 0) << again.Err;
    // The first run left 18 of ACME's bars in this file. Without --from all 30 must be there, once
    // each and under one header.
    EXPECT_EQ(fixtures::ReadFileText(folder / "F1-ACME.csv"), header + BarsRows(Dir(), "ACME"));
}

// A portfolio in which some things cannot be read: a security without its data file, a listed
// sub-directory that is not there, and a security whose name makes an odd file name.
class ExportDamage : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Security gone = fixtures::MakeSecurity(2, "GONE", "GONE", fixtures::MakeDailyBars(3));
        // The index still lists F2, but there is no F2.DAT to open. The same security goes into
        // both folders, so the failure occurs at the top and again inside a sub-directory.
        gone.WriteDat = false;
        auto inner = std::make_shared<fixtures::Portfolio>();
        inner->Add(gone);
        inner->Add(fixtures::MakeSecurity(3, "IN", "INNER", fixtures::MakeDailyBars(2)));
        fixtures::Portfolio top;
        // MISSING is added without a portfolio, so the index names a folder that is not on disk.
        // The readable INNER and file 5 come after the damage and show that the export carries on.
        top.Add(fixtures::MakeSecurity(1, "OK", "FINE", fixtures::MakeDailyBars(4)))
            .Add(gone)
            .AddSubDirectory("MISSING")
            .AddSubDirectory("INNER", inner)
            .Add(fixtures::MakeSecurity(5, "A/B C", "SLASH", fixtures::MakeDailyBars(1)));
        fixtures::WritePortfolio(m_dir.Path(), top);
    }

    std::string Dir() const { return m_dir.Text(); }
    fixtures::TempDir m_dir;
};

TEST_F(ExportDamage, WhatCannotBeReadIsReportedAndTheRestExported) {
    const Result r = RunTool({"export", Dir()});
    // One unreadable item is enough for exit status 1, although all the readable rows are printed.
    EXPECT_EQ(r.Status, 1);
    // A/B C stands without quotes, because a slash and a space mean nothing special in a CSV cell.
    // Only file names need them replaced.
    EXPECT_EQ(r.Out, kHeader + "\n" + Prefixed(".,1,OK,", BarsRows(Dir(), "OK")) +
                         Prefixed(".,5,A/B C,", BarsRows(Dir(), "A/B C")) +
                         Prefixed("INNER,3,IN,", BarsRows(Dir() + "INNER", "IN")));
    // The messages follow the walk: the top folder's securities, then MISSING, then what is wrong
    // inside INNER. The folder in the text tells the two F2 failures apart.
    const std::vector<std::string> expectedErrors = {
        "barvane-cli: export: cannot read security F2 'GONE' in " + Dir() + ": File Open",
        "barvane-cli: export: the sub-directory MISSING cannot be read: no such directory or no index in it",
        "barvane-cli: export: cannot read security F2 'GONE' in " + Dir() + "INNER/: File Open",
    };
    EXPECT_EQ(Lines(r.Err), expectedErrors);
}

TEST_F(ExportDamage, OutWritesWhatCanBeReadWithSafeNames) {
    fixtures::TempDir out;
    const Result r = RunTool({"export", Dir(), "--out", out.Text()});
    EXPECT_EQ(r.Status, 1);
    // The three files are F1-OK.csv, F5-A_B_C.csv and the one in INNER. A security that cannot be
    // read is not counted.
    EXPECT_EQ(r.Out, "Wrote 3 files into " + out.Text() + "\n");
    EXPECT_EQ(Lines(r.Err).size(), 3U) << r.Err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fixtures::ReadDirectoryFiles(out.Path())) {
        names.push_back(name);
    }
    // The slash and the space both become underscores, so the symbol cannot lead into another
    // folder. No empty file is left behind for GONE.
    EXPECT_EQ(names, (std::vector<std::string>{"F1-OK.csv", "F5-A_B_C.csv"}));
    EXPECT_EQ(fixtures::ReadFileText(out / "F5-A_B_C.csv"),
              "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n" + BarsRows(Dir(), "A/B C"));
    EXPECT_EQ(fixtures::ReadDirectoryFiles(out / "INNER").size(), 1U);
    // A sub-directory that cannot be read gets no empty folder in the output either.
    EXPECT_FALSE(std::filesystem::exists(out / "MISSING"));
}

TEST(Export, ADirectoryWithoutAnIndexExitsOneAndPrintsNothing) {
    fixtures::TempDir empty;
    const Result r = RunTool({"export", empty.Text()});
    // The command line is in order here and the folder's contents are not, hence 1 and not 2. The
    // CSV header is held back as well.
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "barvane-cli: export: no MASTER, EMASTER or XMASTER file in " + empty.Text() +
                         ": File Not Found\n");
}

TEST(Export, XmasterSecuritiesFollowTheMasterOnes) {
    fixtures::TempDir dir;
    // The arguments give two MASTER securities, two XMASTER ones and three bars for each, so the
    // export has 4 * 3 + 1 = 13 lines.
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(2, 2, 3));
    const Result r = RunTool({"export", dir.Text()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // A key of the form @n picks a security by its file number. The XMASTER securities here are
    // numbers 256 and 257.
    const std::string expected = kHeader + "\n" + Prefixed(".,1,S1,", BarsRows(dir.Text(), "@1")) +
                                 Prefixed(".,2,S2,", BarsRows(dir.Text(), "@2")) +
                                 Prefixed(".,256,X256,", BarsRows(dir.Text(), "@256")) +
                                 Prefixed(".,257,X257,", BarsRows(dir.Text(), "@257"));
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(Lines(r.Out).size(), 13U);
}

}  // namespace
