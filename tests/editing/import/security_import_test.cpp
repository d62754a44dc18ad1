/*
 * Imports bars into small portfolios and compares the resulting directory, byte for byte, with one
 * the fixture writer makes for the expected result. A case's bars are turned into CSV text, parsed
 * by ParseCsvBars and handed to ImportSecurity, while the same bars go through ImportedSecurity
 * into the expected portfolio. The refusal cases expect exact error texts and a directory that has
 * not changed at all. Two further tests call PlanImport directly, one for the limit on bars and
 * one for a file that changes between planning and writing.
 */
#include "editing/import/security_import.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/import/csv_bars.h"
#include "tests/editing/import/import_fixtures.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Bar;
using fixtures::Portfolio;
using fixtures::Security;
using import_fixtures::CsvOf;
using import_fixtures::ImportedSecurity;

// Every file of a directory but the backups of the indexes a change keeps.
fixtures::DirectoryFiles FilesWithoutBackups(const std::filesystem::path& directory) {
    fixtures::DirectoryFiles files = fixtures::ReadDirectoryFiles(directory);
    std::erase_if(files, [](const auto& file) {
        // The comparison is made on an upper-case copy, so master.bak is dropped as well as
        // MASTER.BAK. Other backups stay: F2.BAK is an input of one case and must still be there
        // after the import. The cast to unsigned char is needed because toupper is undefined for
        // negative char values.
        std::string name = file.first;
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return name == "MASTER.BAK" || name == "EMASTER.BAK" || name == "XMASTER.BAK";
    });
    return files;
}

// Has no securities, so the first import gets file number 1; MASTER is written by default.
Portfolio EmptyPortfolio() {
    Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.Xmaster.Write = true;
    return portfolio;
}

// Three securities in MASTER and EMASTER; F2 has left a backup behind, so 2 is not free either.
Portfolio SmallPortfolio() {
    // Only the gap at number 2 is made here. The F2.BAK that blocks it comes from ExtraFiles in
    // the case that needs it; without that file 2 would be free.
    Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.MasterSerial = 0x0A0B0C0D;
    portfolio.Emaster.Serial = 0x0A0B0C0D;
    portfolio.Add(fixtures::MakeSecurity(1, "ONE", "FIRST", fixtures::MakeDailyBars(3)));
    portfolio.Add(fixtures::MakeSecurity(3, "THREE", "THIRD", fixtures::MakeDailyBars(4)));
    return portfolio;
}

// One import that must succeed. Bars and Fields serve twice, as the source of the CSV text and as
// the contents of the expected data file. FileNumber, Periodicity and Minutes are checked against
// the plan and also go into the expected security.
struct ImportCase {
    const char* Name;
    // A function rather than a value, since the test calls it twice: once for the directory
    // imported into, once for the portfolio that Expect extends.
    std::function<Portfolio()> Before;
    std::vector<Bar> Bars;
    std::vector<fixtures::FieldSpec> Fields;
    editing::NewSecurity Request;
    // The portfolio the fixture writer would write for the result, from Before().
    std::function<void(Portfolio&, const Security&)> Expect;
    std::uint16_t FileNumber;
    char Periodicity;
    std::uint16_t Minutes;
    // Written with the same bytes into both directories, so the import must neither remove nor
    // change them. The default lets the other cases leave it out.
    std::vector<std::string> ExtraFiles = {};  // files beside the portfolio before the import (stale backups)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ImportCase. Failures then show the case name instead of a dump of the object's bytes.
void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.Name;
}

// The new security goes last into MASTER (and EMASTER), and MASTER's highest number follows it.
void InMaster(Portfolio& portfolio, const Security& security) {
    portfolio.Add(security);
    portfolio.MasterLastFileNumber = security.FileNumber;
}

// MASTER's highest number is left alone here, unlike in InMaster, so an import into XMASTER must
// not raise it. The expected XMASTER carries MASTER's serial.
void InXmaster(Portfolio& portfolio, const Security& security) {
    portfolio.Extended.push_back(security);
    portfolio.Xmaster.Serial = portfolio.MasterSerial;
}

// These two stand before ImportCases because the table copies them while it is initialised, and
// objects of one source file are initialised in order of definition. The daily bars start on 20
// December 1999 and run into 2000, where file dates grow to seven digits: 1000103 is 2000-01-03.
const std::vector<Bar> Daily = fixtures::MakeDailyBars(40, 1999, 12, 20);
const std::vector<Bar> Intraday = fixtures::MakeIntradayBars(30, 2003, 1, 2, 300);

const std::vector<ImportCase> ImportCases = {
    {"DailyWithOpenWithoutOi",
     EmptyPortfolio,
     Daily,
     fixtures::StandardFields(6),
     {"ACME", "ACME CORP"},
     InMaster,
     1,
     'D',
     0},
    {"DailyWithOpenAndOi",
     EmptyPortfolio,
     Daily,
     fixtures::StandardFields(7),
     {"CL", "CRUDE OIL"},
     InMaster,
     1,
     'D',
     0},
    {"DailyWithoutOpenOrOi",
     EmptyPortfolio,
     Daily,
     fixtures::StandardFields(5),
     {"IDX", "AN INDEX"},
     InMaster,
     1,
     'D',
     0},
    {"DailyPricesOnly",
     EmptyPortfolio,
     Daily,
     fixtures::StandardFields(4),
     {"FX", "A RATE"},
     InMaster,
     1,
     'D',
     0},
    {"DailyFrom1900",
     EmptyPortfolio,
     fixtures::MakeDailyBars(30, 1900, 1, 1),
     fixtures::StandardFields(7),
     {"C", "CENTURIES"},
     InMaster,
     1,
     'D',
     0},
    {"WeeklyWithALongName",
     EmptyPortfolio,
     Daily,
     fixtures::StandardFields(6),
     {"LONG", "A NAME MUCH LONGER THAN SIXTEEN CHARACTERS", 'W', std::nullopt},
     InMaster,
     1,
     'W',
     0},
    {"IntradayWithOpenAndOiItsTimeFrameFound",
     EmptyPortfolio,
     Intraday,
     fixtures::StandardFields(7, true),
     {"ES5", "S&P FIVE MINUTES"},
     InMaster,
     1,
     'I',
     5},
    {"IntradayWithoutOpenOrOiItsTimeFrameGiven",
     EmptyPortfolio,
     Intraday,
     fixtures::StandardFields(5, true),
     {"ES", "S&P", 'I', 1},
     InMaster,
     1,
     'I',
     1},
    {"IntradayWithOpenWithoutOi",
     EmptyPortfolio,
     Intraday,
     fixtures::StandardFields(6, true),
     {"NQ", "NASDAQ 100"},
     InMaster,
     1,
     'I',
     5},
    {"LowestNumberNeitherListedNorOnDisk",
     SmallPortfolio,
     Daily,
     fixtures::StandardFields(6),
     {"NEW", "NEWCOMER"},
     InMaster,
     4,
     'D',
     0,
     {"F2.BAK"}},
    {"PortfolioWithoutEmaster",
     [] {
         // With no EMASTER before the import there must be none after it; an extra file would make
         // the directory sizes differ.
         Portfolio portfolio;
         portfolio.Add(fixtures::MakeSecurity(1, "ONE", "FIRST", fixtures::MakeDailyBars(3)));
         return portfolio;
     },
     Daily,
     fixtures::StandardFields(7),
     {"TWO", "SECOND"},
     InMaster,
     2,
     'D',
     0},
    {"LowerCaseFileNames",
     [] {
         // File names are compared exactly, so the new data file must take the lower-case form
         // too.
         Portfolio portfolio = EmptyPortfolio();
         portfolio.Case = fixtures::NameCase::Lower;
         return portfolio;
     },
     Daily,
     fixtures::StandardFields(6),
     {"LC", "LOWER"},
     InMaster,
     1,
     'D',
     0},
    {"The256thIntoAnXmasterOfItsOwn",
     [] {
         // Numbers 1 to 255 are taken, so the next is 256, which belongs in XMASTER. The
         // 40-character name stays whole there, as ImportedSecurity cuts names only up to number
         // 255.
         Portfolio portfolio = fixtures::ModernPortfolio(255, 0, 2);
         portfolio.MasterLastFileNumber = 255;
         return portfolio;
     },
     Daily,
     fixtures::StandardFields(6),
     {"X256", "THE TWO HUNDRED AND FIFTY-SIXTH SECURITY", std::nullopt, std::nullopt},
     InXmaster,
     256,
     'D',
     0},
    {"NextIntoAnXmasterThatListsSome",
     [] {
         // XMASTER already lists 256 and 257, which leaves 258 as the next number.
         Portfolio portfolio = fixtures::ModernPortfolio(255, 2, 2);
         portfolio.MasterLastFileNumber = 255;
         return portfolio;
     },
     Intraday,
     fixtures::StandardFields(7, true),
     {"XI", "INTRADAY IN XMASTER"},
     InXmaster,
     258,
     'I',
     5},
};

class ImportBytes : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportBytes, WritesWhatTheFixtureWriterWouldWrite) {
    const ImportCase& c = GetParam();
    fixtures::TempDir actual;
    fixtures::WritePortfolio(actual.Path(), c.Before());
    for (const std::string& name : c.ExtraFiles) {
        fixtures::WriteFileBytes(actual / name, {1, 2, 3});
    }
    // Taken before the import, since the backup check at the end needs the old bytes of the
    // indexes.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(actual.Path());

    // "in.csv" is only the name used in messages; the text is passed in directly and no such file
    // exists.
    const editing::CsvBars csv = editing::ParseCsvBars(CsvOf(c.Bars, c.Fields), "in.csv");
    ASSERT_TRUE(csv.Ok()) << ::testing::PrintToString(csv.Errors);
    const editing::ImportOutcome outcome = editing::ImportSecurity(actual.Text(), c.Request, csv);
    ASSERT_TRUE(outcome.Ok()) << ::testing::PrintToString(outcome.Plan.Errors) << outcome.Reason;
    EXPECT_EQ(outcome.Plan.FileNumber, c.FileNumber);
    EXPECT_EQ(outcome.Plan.Periodicity, c.Periodicity);
    EXPECT_EQ(outcome.Plan.Minutes, c.Minutes);
    EXPECT_EQ(outcome.Plan.Bars, static_cast<std::int32_t>(c.Bars.size()));

    fixtures::TempDir expected;
    Portfolio portfolio = c.Before();
    c.Expect(portfolio, ImportedSecurity(c.FileNumber, c.Request.Symbol, c.Request.Name, c.Bars, c.Fields,
                                         c.Periodicity, c.Minutes));
    fixtures::WritePortfolio(expected.Path(), portfolio);
    for (const std::string& name : c.ExtraFiles) {
        fixtures::WriteFileBytes(expected / name, {1, 2, 3});
    }
    const fixtures::DirectoryFiles written = FilesWithoutBackups(actual.Path());
    const fixtures::DirectoryFiles wanted = fixtures::ReadDirectoryFiles(expected.Path());
    // Equal counts, together with finding each wanted name below, prove that the import left no
    // extra file.
    ASSERT_EQ(written.size(), wanted.size());
    for (const auto& [name, bytes] : wanted) {
        ASSERT_TRUE(written.count(name) == 1) << name << " missing";
        EXPECT_TRUE(written.at(name) == bytes) << name << " differs";
    }
    // Every index replaced keeps its old bytes in <index>.BAK.
    for (const std::string& index : outcome.Plan.IndexesWritten) {
        // The backup's suffix follows the case of the index name: master gives master.bak, MASTER
        // gives MASTER.BAK.
        const std::string backup = index + (index == "master" || index == "emaster" ? ".bak" : ".BAK");
        // An index that the import itself created has no earlier bytes to compare.
        if (before.count(index) == 1) {
            EXPECT_EQ(fixtures::ReadFileBytes(actual / backup), before.at(index)) << backup;
        }
    }
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Securities, ImportBytes, ::testing::ValuesIn(ImportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// One import that must fail. Csv is raw text, so that a case can break the file itself, and Errors
// is the complete list in order, with DIR in place of the temporary path.
struct RefusedImport {
    const char* Name;
    std::function<Portfolio()> Before;
    std::string Csv;
    editing::NewSecurity Request;
    std::vector<std::string> Errors;
};

void PrintTo(const RefusedImport& c, std::ostream* os) {
    *os << c.Name;
}

// A valid six-field daily bar, so a refusal that uses it comes from the request or the portfolio
// and not from the bars.
const std::string GoodCsv = "Date,Open,High,Low,Close,Volume\n2024-01-02,1,2,0.5,1.5,10\n";

// Lengths go one past the limit: 15 letters for a symbol of at most 14, 54 for a name in EMASTER,
// 17 for one in MASTER alone. "STOCKS" and five blanks fill characters 1 to 11, which puts <DIR>
// at 12 to 16. ControlCharacters expects two errors, so checking must go on after the first, and
// "three" clashes with THREE because case does not count.
const std::vector<RefusedImport> RefusedImports = {
    {"RowsRefused",
     EmptyPortfolio,
     "Date,High,Low,Close\n2024-01-02,2,1,x\n",
     {"A", "A"},
     {"in.csv, line 2, column 4 (Close): \"x\" is not a number"}},
    {"NoSymbol", EmptyPortfolio, GoodCsv, {"  ", "A NAME"}, {"the symbol is empty"}},
    {"SymbolTooLong",
     EmptyPortfolio,
     GoodCsv,
     {"ABCDEFGHIJKLMNO", "A NAME"},
     {"the symbol \"ABCDEFGHIJKLMNO\" is longer than 14 characters"}},
    {"NoName", EmptyPortfolio, GoodCsv, {"A", ""}, {"the name is empty"}},
    {"ControlCharacters",
     EmptyPortfolio,
     GoodCsv,
     {"A\tB", "LINE\x01BREAK"},
     {"the symbol may not hold control characters", "the name may not hold control characters"}},
    {"NameReadsAsASubdirectory",
     EmptyPortfolio,
     GoodCsv,
     {"A", "STOCKS     <DIR>"},
     {"a name with <DIR> as its characters 12 to 16 would read as a sub-directory"}},
    {"NameTooLongForEmaster",
     EmptyPortfolio,
     GoodCsv,
     {"A", std::string(54, 'N')},
     {"the name is longer than 53 characters, the most EMASTER holds"}},
    {"NameTooLongWithoutEmaster",
     [] {
         Portfolio portfolio;
         portfolio.Add(fixtures::MakeSecurity(1, "ONE", "FIRST", fixtures::MakeDailyBars(3)));
         return portfolio;
     },
     GoodCsv,
     {"A", "SEVENTEEN LETTERS"},
     {"the name is longer than 16 characters, and the portfolio has no EMASTER to hold a longer name than "
      "MASTER"}},
    {"SymbolListedAlready",
     SmallPortfolio,
     GoodCsv,
     {"three", "ANOTHER"},
     {"the symbol three is listed already (F3.DAT, THIRD)"}},
    {"TimesNeedIntraday",
     EmptyPortfolio,
     "Date,Time,High,Low,Close\n2024-01-02,09:30,2,1,1\n",
     {"A", "A", 'D', std::nullopt},
     {"in.csv: the bars have times, so the security must be intraday (periodicity I)"}},
    {"IntradayNeedsTimes",
     EmptyPortfolio,
     GoodCsv,
     {"A", "A", 'I', std::nullopt},
     {"in.csv: an intraday security needs the time of each bar, and there is no Time column with times"}},
    {"MinutesForDaily",
     EmptyPortfolio,
     GoodCsv,
     {"A", "A", std::nullopt, 5},
     {"a time frame in minutes is for intraday securities (periodicity I) only"}},
    {"NoStandardLayout",
     EmptyPortfolio,
     "Date,High,Low,Close,OI\n2024-01-02,2,1,1.5,7\n",
     {"A", "A"},
     {"in.csv: its fields (Date, High, Low, Close, OpenInterest) make no standard record layout, and no "
      "F<n>.DOP is written to describe another; the bars need Date, High, Low and Close, then Volume, then "
      "Open, then OpenInterest, each only with those before it (and Time for intraday bars)"}},
    {"NoClose",
     EmptyPortfolio,
     "Date,High,Low\n2024-01-02,2,1\n",
     {"A", "A"},
     {"in.csv: its fields (Date, High, Low) make no standard record layout, and no F<n>.DOP is written to "
      "describe another; the bars need Date, High, Low and Close, then Volume, then Open, then OpenInterest, "
      "each only with those before it (and Time for intraday bars)"}},
    {"NoMaster",
     [] {
         // An EMASTER alone does not make a portfolio.
         Portfolio portfolio;
         portfolio.WriteMaster = false;
         portfolio.Emaster.Write = true;
         return portfolio;
     },
     GoodCsv,
     {"A", "A"},
     {"DIR holds no MASTER: it is no portfolio (barvane-cli new makes one)"}},
    {"DamagedEmaster",
     [] {
         // The header claims five records where two are written, and an index that contradicts
         // itself must not be extended.
         Portfolio portfolio = SmallPortfolio();
         portfolio.Emaster.RecordCount = 5;
         return portfolio;
     },
     GoodCsv,
     {"A", "A"},
     {"EMASTER's header lists 5 records but the file holds 2; it is not changed, so nothing is written"}},
    {"XmasterStubWhereTheNextGoes",
     [] {
         // MASTER's numbers are used up, so the import has to go to XMASTER, which is cut to 12
         // bytes and cannot be read.
         Portfolio portfolio = fixtures::ModernPortfolio(255, 0, 1);
         portfolio.Xmaster.Write = true;
         portfolio.Xmaster.CutTo = 12;
         return portfolio;
     },
     GoodCsv,
     {"A", "A"},
     {"XMASTER is shorter than its header; it is not changed, so nothing is written"}},
};

class ImportRefused : public ::testing::TestWithParam<RefusedImport> {};

TEST_P(ImportRefused, SaysWhyAndWritesNothing) {
    const RefusedImport& c = GetParam();
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), c.Before());
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    // The parse result is not asserted, because RowsRefused hands a failed parse on and expects
    // its errors in the plan.
    const editing::CsvBars csv = editing::ParseCsvBars(c.Csv, "in.csv");
    const editing::ImportOutcome outcome = editing::ImportSecurity(dir.Text(), c.Request, csv);
    EXPECT_FALSE(outcome.Ok());
    std::vector<std::string> errors = outcome.Plan.Errors;
    for (std::string& error : errors) {
        // The temporary path differs from run to run, so it is replaced before comparing with the
        // table.
        if (const std::size_t at = error.find(dir.Text()); at != std::string::npos) {
            error.replace(at, dir.Text().size(), "DIR");
        }
    }
    EXPECT_EQ(errors, c.Errors);
    // No backups are filtered out here: a refused import may not leave even a .BAK behind.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Problems, ImportRefused, ::testing::ValuesIn(RefusedImports),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ImportTest, TheDataFileHoldsAtMost65534Bars) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), EmptyPortfolio());
    const std::vector<Bar> bars = fixtures::MakeIntradayBars(65535, 2001, 1, 2, 60);
    // The bar past the most a data file holds is on line 65536, after the header.
    const editing::CsvBars csv =
        editing::ParseCsvBars(CsvOf(bars, fixtures::StandardFields(4, true)), "big.csv");
    // Too many bars give no bars at all, not the first 65534.
    EXPECT_TRUE(csv.Bars.empty());
    const editing::ImportPlan plan = editing::PlanImport(dir.Text(), {"BIG", "BIG"}, csv);
    EXPECT_EQ(plan.Errors,
              std::vector<std::string>{
                  "big.csv, line 65536: holds more than 65534 bars; a data file holds at most 65534"});
    // One bar fewer is a data file.
    const editing::CsvBars fits = editing::ParseCsvBars(
        CsvOf(std::vector<Bar>(bars.begin(), bars.end() - 1), fixtures::StandardFields(4, true)), "big.csv");
    // The message is built only when the assertion fails, so front() is not called on the empty
    // error list of a good parse.
    ASSERT_TRUE(fits.Ok()) << fits.Errors.front();
    EXPECT_TRUE(editing::PlanImport(dir.Text(), {"BIG", "BIG"}, fits).Ok());
}

TEST(ImportTest, ANewerFileThanTheOneReadIsNotOverwritten) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), SmallPortfolio());
    const editing::CsvBars csv = editing::ParseCsvBars(GoodCsv, "in.csv");
    // Planning and writing are called separately here to leave a gap for the outside change;
    // ImportSecurity does both in one call.
    editing::ImportPlan plan = editing::PlanImport(dir.Text(), {"NEW", "NEW"}, csv);
    ASSERT_TRUE(plan.Ok());
    // Another program adds to EMASTER between the plan and the writing.
    std::vector<std::uint8_t> emaster = fixtures::ReadFileBytes(dir / "EMASTER");
    emaster.push_back(0);
    fixtures::WriteFileBytes(dir / "EMASTER", emaster);
    // Taken after the outside change, so the byte added to EMASTER must survive as well.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    const editing::ChangeOutcome change = editing::ApplyFileWrites(dir.Text(), plan.Writes);
    EXPECT_FALSE(change.Ok());
    EXPECT_EQ(change.Status.Reason, "EMASTER was changed by another program meanwhile; nothing written");
    // MASTER must be untouched too, although only EMASTER changed: the writes are applied together
    // or not at all.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

}  // namespace
