/*
 * Appends bars parsed from CSV text to securities in temporary portfolios, then compares the
 * resulting files byte for byte with what they should be. The table-driven suites share one set of
 * small builders: one suite takes appends that succeed and undoes them, the other takes refusals
 * that must leave the directory as it was. Single tests after them cover a replace that changes
 * nothing, the limit on bars in a data file, sub-directories and symbolic links, and a folder with
 * XMASTER alone. Each test writes its portfolio first and takes any snapshot before the call under
 * test, since the later comparison depends on that order.
 */
#include "editing/import/bars_append.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/import/csv_bars.h"
#include "editing/series/undo_change.h"
#include "tests/editing/import/import_fixtures.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Bar;
using fixtures::Portfolio;
using fixtures::Security;
using import_fixtures::CsvOf;

// Daily bars on the 2nd, 3rd, 5th and 6th of January 2024 (the 4th missing).
std::vector<Bar> Held() {
    std::vector<Bar> bars = fixtures::MakeDailyBars(5, 2024, 1, 2);
    // Index 2 is the 4th, so the gap lies inside the range and a bar can be inserted there without
    // touching the first or last date.
    bars.erase(bars.begin() + 2);
    return bars;
}

// Derives the whole bar from the close, so bars with different closes differ in each value.
// BarOn(8, 30) has open 29, high 31, low 28, close 30, volume 3000 and open interest 210. A time
// is the number HHMMSS, so 93500 is 9:35:00, and 0 serves for daily bars.
Bar BarOn(int day, float close, std::int32_t time = 0) {
    return fixtures::MakeBar(fixtures::FileDate(2024, 1, day), close - 1, close + 1, close - 2, close,
                             100 * close, 7 * close, time);
}

// One security listed the way each kind of portfolio lists it.
enum class Listing { MasterAndEmaster, MasterOnly, Xmaster };

// Puts the security beside an unrelated OTHER, whose data file and index record are compared too,
// so an append that disturbs a neighbour shows up. OTHER takes file number 1 in the Xmaster
// listing, where the security itself is F256, and number 2 otherwise. The tests call this once for
// the starting files and once for the expected ones, so the two differ only in the security passed
// in.
Portfolio PortfolioOf(Listing listing, Security security) {
    Portfolio portfolio;
    portfolio.MasterSerial = 77;
    if (listing == Listing::Xmaster) {
        portfolio.Add(fixtures::MakeSecurity(1, "OTHER", "OTHER", fixtures::MakeDailyBars(2)));
        portfolio.Extended.push_back(std::move(security));
    } else {
        portfolio.Emaster.Write = listing == Listing::MasterAndEmaster;
        portfolio.Add(std::move(security));
        portfolio.Add(fixtures::MakeSecurity(2, "OTHER", "OTHER", fixtures::MakeDailyBars(2)));
    }
    return portfolio;
}

struct AppendCase {
    const char* Name;
    Listing Where;
    std::function<Security()> Make;  // the security before
    // Rows in the order the CSV gets them, which need not be date order.
    std::vector<Bar> Csv;
    bool Replace;
    std::vector<Bar> After;  // the security's bars afterwards
    // A bar later than the last one held counts as appended, an earlier one on a free date and
    // time as inserted, and one on a date and time already held as replaced.
    std::int32_t Appended, Inserted, Replaced;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// AppendCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.Name;
}

Security DailyAcme() {
    Security security = fixtures::MakeSecurity(1, "ACME", "ACME CORP", Held());
    security.LongName = "";
    return security;
}

// The 'I' format and the field list with a time go together. Both bars fall on one day, so only
// the time tells them apart.
Security IntradayEs() {
    Security security = fixtures::MakeSecurity(1, "ES", "E-MINI", {BarOn(2, 10, 93000), BarOn(2, 11, 94000)});
    security.DataFormat = 'I';
    security.Fields = fixtures::StandardFields(7, true);
    return security;
}

// File number 256 is past the 255 securities MASTER can list, so this one belongs in XMASTER and
// its bars in F256.MWD.
Security ExtendedAcme() {
    return fixtures::ExtendedSecurity(256, "XACME", "ACME IN XMASTER", Held());
}

// Five fields cannot hold the date and all six values BarOn sets. The CSV, the starting files and
// the expected files all use this same layout, so the values it has no field for drop out on both
// sides.
Security FivePriceFields() {
    Security security = fixtures::MakeSecurity(1, "IDX", "AN INDEX", Held());
    security.Fields = fixtures::StandardFields(5);
    // Its own DOP with display codes; kept as it is.
    security.Fields[1].Display = 2;
    return security;
}

// Works out the expected bars independently of the code under test. A bar with the same date and
// time is removed before the new one goes in, so a replacement keeps the count: Held() with
// BarOn(3, 42) still has four bars, while with BarOn(4, 30) it has five. The final sort lets
// callers pass bars in any order.
std::vector<Bar> With(std::vector<Bar> bars, std::initializer_list<Bar> more) {
    for (const Bar& bar : more) {
        bars.erase(std::remove_if(bars.begin(), bars.end(),
                                  [&](const Bar& b) { return b.Date == bar.Date && b.Time == bar.Time; }),
                   bars.end());
        bars.push_back(bar);
    }
    std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
        return a.Date != b.Date ? a.Date < b.Date : a.Time < b.Time;
    });
    return bars;
}

// In AllThreeAtOnce the rows come as the 9th, 4th and 5th: the 9th is past the last bar held (the
// 6th) and is appended, the 4th fills the gap, and the 5th replaces a held bar, giving 1, 1, 1 and
// six bars. In IntradayBarsOfADayHeld the bars held are 9:30 and 9:40 on the 2nd, so 10:00 is
// appended, while 9:35 and 16:00 on the 1st are both inserted.
const std::vector<AppendCase> AppendCases = {
    {"AfterTheLast",
     Listing::MasterAndEmaster,
     DailyAcme,
     {BarOn(8, 30), BarOn(9, 31)},
     false,
     With(Held(), {BarOn(8, 30), BarOn(9, 31)}),
     2,
     0,
     0},
    {"BetweenTwo",
     Listing::MasterAndEmaster,
     DailyAcme,
     {BarOn(4, 30)},
     false,
     With(Held(), {BarOn(4, 30)}),
     0,
     1,
     0},
    {"BeforeTheFirst",
     Listing::MasterAndEmaster,
     DailyAcme,
     {BarOn(1, 30)},
     false,
     With(Held(), {BarOn(1, 30)}),
     0,
     1,
     0},
    {"ReplacingInPlace",
     Listing::MasterAndEmaster,
     DailyAcme,
     {BarOn(3, 42)},
     true,
     With(Held(), {BarOn(3, 42)}),
     0,
     0,
     1},
    {"AllThreeAtOnce",
     Listing::MasterOnly,
     DailyAcme,
     {BarOn(9, 31), BarOn(4, 30), BarOn(5, 42)},
     true,
     With(Held(), {BarOn(4, 30), BarOn(5, 42), BarOn(9, 31)}),
     1,
     1,
     1},
    {"IntradayBarsOfADayHeld",
     Listing::MasterAndEmaster,
     IntradayEs,
     {BarOn(2, 12, 93500), BarOn(2, 13, 100000), BarOn(1, 9, 160000)},
     false,
     With(IntradayEs().Bars, {BarOn(2, 12, 93500), BarOn(2, 13, 100000), BarOn(1, 9, 160000)}),
     1,
     2,
     0},
    {"InXmaster",
     Listing::Xmaster,
     ExtendedAcme,
     {BarOn(1, 30), BarOn(8, 31)},
     false,
     With(Held(), {BarOn(1, 30), BarOn(8, 31)}),
     1,
     1,
     0},
    {"BeforeTheFirstIn1900",
     Listing::MasterAndEmaster,
     DailyAcme,
     {fixtures::MakeBar(fixtures::FileDate(1900, 1, 1), 1, 2, 0.5F, 1.5F, 10, 5)},
     false,
     With(Held(), {fixtures::MakeBar(fixtures::FileDate(1900, 1, 1), 1, 2, 0.5F, 1.5F, 10, 5)}),
     0,
     1,
     0},
    {"ItsOwnFieldLayout",
     Listing::MasterAndEmaster,
     FivePriceFields,
     {BarOn(8, 30)},
     false,
     With(Held(), {BarOn(8, 30)}),
     1,
     0,
     0},
};

class AppendBytes : public ::testing::TestWithParam<AppendCase> {};

// The expected files come from the fixture writer given the final bars, so header counts and index
// dates are checked along with the records, with no stored bytes to maintain.
TEST_P(AppendBytes, WritesTheBarsAndTheIndexDatesAsTheFixtureWriterWould) {
    const AppendCase& c = GetParam();
    const Security before = c.Make();
    fixtures::TempDir actual;
    fixtures::WritePortfolio(actual.Path(), PortfolioOf(c.Where, before));
    const fixtures::DirectoryFiles old = fixtures::ReadDirectoryFiles(actual.Path());
    // F1.DAT for the MASTER listings, F256.MWD for the XMASTER one.
    const std::string dataName = fixtures::SecurityFileName(
        before.FileNumber, c.Where == Listing::Xmaster ? "MWD" : "DAT", fixtures::NameCase::Upper);

    // The columns follow the security's own fields, because a CSV that lacks one of them, or has
    // values for one the security lacks, is refused.
    const editing::CsvBars csv = editing::ParseCsvBars(CsvOf(c.Csv, before.Fields), "new.csv");
    ASSERT_TRUE(csv.Ok()) << ::testing::PrintToString(csv.Errors);
    const editing::AppendOutcome outcome =
        editing::AppendBars(actual.Text(), before.Symbol, csv, {c.Replace});
    ASSERT_TRUE(outcome.Ok()) << ::testing::PrintToString(outcome.Plan.Errors) << outcome.Reason;
    EXPECT_EQ(outcome.Plan.Appended, c.Appended);
    EXPECT_EQ(outcome.Plan.Inserted, c.Inserted);
    EXPECT_EQ(outcome.Plan.Replaced, c.Replaced);
    EXPECT_EQ(outcome.Plan.BarsAfter, static_cast<std::int32_t>(c.After.size()));

    Security after = before;
    after.Bars = c.After;
    // EMASTER's copy of the first date at 126 is known to be unreliable; a change leaves it alone.
    // XMASTER's at 104 follows the first date it held.
    if (c.Where != Listing::Xmaster) {
        // Without this the expected file would follow the new first bar. In BeforeTheFirst the
        // first date moves to January 1 while this copy stays at January 2.
        after.FirstDateCopy = fixtures::FullDate(before.Bars.front().Date);
    }
    fixtures::TempDir expected;
    fixtures::WritePortfolio(expected.Path(), PortfolioOf(c.Where, after));
    fixtures::DirectoryFiles written = fixtures::ReadDirectoryFiles(actual.Path());
    const fixtures::DirectoryFiles wanted = fixtures::ReadDirectoryFiles(expected.Path());
    for (const auto& [name, bytes] : wanted) {
        // Stops here when a file is missing, because at() on the next line would throw.
        ASSERT_EQ(written.count(name), 1U) << name;
        EXPECT_TRUE(written.at(name) == bytes) << name << " differs";
        // Taking out each matched file leaves only the extra ones for the backup check below.
        written.erase(name);
    }
    // Beside them only the backups: the data file as it was, and each index replaced.
    const std::string dataBackup = dataName.substr(0, dataName.size() - 3) + "BAK";
    EXPECT_EQ(written.count(dataBackup), 1U);
    for (const auto& [name, bytes] : written) {
        ASSERT_TRUE(name.ends_with(".BAK")) << name;
        // The data file's backup swaps the extension (F1.DAT to F1.BAK), so its original cannot be
        // read from the name. An index has no extension, so cutting four characters is enough:
        // MASTER.BAK gives MASTER.
        const std::string original = name == dataBackup ? dataName : name.substr(0, name.size() - 4);
        ASSERT_EQ(old.count(original), 1U) << name;
        EXPECT_TRUE(bytes == old.at(original)) << name << " is not " << original << " as it was";
    }

    // Undo puts the data file and every index date back.
    const editing::UndoOutcome undo = editing::UndoLastChange(actual.Text(), before.Symbol);
    ASSERT_EQ(undo.Result, editing::UndoResult::Done) << undo.Reason;
    const fixtures::DirectoryFiles undone = fixtures::ReadDirectoryFiles(actual.Path());
    // Runs over the old names only, so files the undo leaves beside them do not matter here.
    for (const auto& [name, bytes] : old) {
        EXPECT_TRUE(undone.at(name) == bytes) << name << " not restored";
    }
}

// The case's Name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bars, AppendBytes, ::testing::ValuesIn(AppendCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct RefusedAppend {
    const char* Name;
    std::string Csv;
    bool Replace;
    std::vector<std::string> Errors;
};

void PrintTo(const RefusedAppend& c, std::ostream* os) {
    *os << c.Name;
}

const std::vector<RefusedAppend> RefusedAppends = {
    {"DatesHeld",
     "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n2024-01-08,,1,2,0.5,1.5,10,5\n2024-01-03,,1,2,0.5,1."
     "5,10,5\n"
     "2024-01-06,,1,2,0.5,1.5,10,5\n",
     false,
     {"new.csv, line 3: the security holds a bar dated 2024-01-03 already (--replace puts this one in its "
      "place)",
      "new.csv, line 4: the security holds a bar dated 2024-01-06 already (--replace puts this one in its "
      "place)"}},
    {"FieldMissing",
     "Date,Open,High,Low,Close,Volume\n2024-01-08,1,2,0.5,1.5,10\n",
     false,
     {"new.csv: has no OpenInterest values, a field the security has (its fields: Date, Open, High, Low, "
      "Close, "
      "Volume, OpenInterest)"}},
    {"FieldTheSecurityLacks",
     "Date,Time,Open,High,Low,Close,Volume,OI\n2024-01-08,10:00,1,2,0.5,1.5,10,5\n",
     false,
     {"new.csv: has Time values, a field the security lacks (its fields: Date, Open, High, Low, Close, "
      "Volume, "
      "OpenInterest)"}},
    {"RowRefused",
     "Date,Open,High,Low,Close,Volume,OI\n2024-01-08,1,2,0.5,1.5,10,5\n2024-01-09,1,2,0.5,1.5,-,5\n",
     false,
     {"new.csv, line 3, column 6 (Volume): \"-\" is not a number"}},
};

class AppendRefused : public ::testing::TestWithParam<RefusedAppend> {};

TEST_P(AppendRefused, SaysWhyAndWritesNothing) {
    const RefusedAppend& c = GetParam();
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), PortfolioOf(Listing::MasterAndEmaster, DailyAcme()));
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    // The parsed CSV is passed on without checking it first, so that RowRefused can show a parse
    // error coming back in the plan's errors.
    const editing::AppendOutcome outcome =
        editing::AppendBars(dir.Text(), "ACME", editing::ParseCsvBars(c.Csv, "new.csv"), {c.Replace});
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(outcome.Plan.Errors, c.Errors);
    // Comparing the whole directory also catches a stray backup or working file.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Problems, AppendRefused, ::testing::ValuesIn(RefusedAppends),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AppendTest, ReplacingWithTheSameValuesWritesNothing) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), PortfolioOf(Listing::MasterAndEmaster, DailyAcme()));
    // Written before the snapshot, so the comparison at the end proves that a change of nothing
    // leaves an earlier backup in place.
    fixtures::WriteFileBytes(dir / "F1.BAK", {9, 9, 9});  // the backup an undo would restore
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    // The bars of the 3rd and the 5th, exactly as held. Replace has to be on, or these dates would
    // be refused as already held.
    const std::string csv = CsvOf({Held()[1], Held()[2]}, fixtures::StandardFields(7));
    const editing::AppendOutcome outcome =
        editing::AppendBars(dir.Text(), "ACME", editing::ParseCsvBars(csv, "same.csv"), {true});
    ASSERT_TRUE(outcome.Ok()) << ::testing::PrintToString(outcome.Plan.Errors);
    EXPECT_TRUE(outcome.Plan.ChangesNothing());
    EXPECT_EQ(outcome.Plan.Unchanged, 2);
    EXPECT_EQ(outcome.Plan.Replaced, 0);
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

TEST(AppendTest, RefusesWhatTheDataFileCannotCount) {
    fixtures::TempDir dir;
    // 65533 bars and the two new rows make 65535, one past the limit; a single row would have
    // reached 65534 exactly. The CSV has no Open column, to match the four-field layout, so the
    // count is the only error expected.
    Security big = fixtures::MakeSecurity(1, "BIG", "BIG", fixtures::MakeIntradayBars(65533, 2001));
    big.DataFormat = 'I';
    big.Fields = fixtures::StandardFields(4, true);
    fixtures::WritePortfolio(dir.Path(), PortfolioOf(Listing::MasterOnly, big));
    const std::string csv = "Date,Time,High,Low,Close\n2030-01-02,10:00,2,1,1.5\n2030-01-02,10:01,2,1,1.5\n";
    const editing::AppendPlan plan =
        editing::PlanAppend(dir.Text(), "BIG", editing::ParseCsvBars(csv, "a.csv"), {});
    EXPECT_EQ(plan.Errors, std::vector<std::string>{
                               "the security would hold 65535 bars; a data file holds at most 65534"});
}

}  // namespace

namespace {

// A security of a sub-directory portfolio is changed in its own folder, and only when the way down
// to it follows no symbolic link.
TEST(AppendTest, IntoASubdirectoryButNotThroughALink) {
    fixtures::TempDir dir;
    auto sub = std::make_shared<fixtures::Portfolio>();
    sub->Add(fixtures::MakeSecurity(1, "DEEP", "DEEP", Held()));
    fixtures::Portfolio top;
    // TOP and DEEP both use file number 1, each in its own folder, so an append to the wrong
    // folder would change the other F1.DAT.
    top.Add(fixtures::MakeSecurity(1, "TOP", "TOP", Held()));
    top.AddSubDirectory("SUB", sub);
    fixtures::WritePortfolio(dir / "p", top);
    const std::string csv = CsvOf({BarOn(9, 30)}, fixtures::StandardFields(7));
    const editing::AppendOutcome outcome =
        editing::AppendBars((dir / "p").string(), "DEEP", editing::ParseCsvBars(csv, "a.csv"), {});
    ASSERT_TRUE(outcome.Ok()) << outcome.Reason << ::testing::PrintToString(outcome.Plan.Errors);
    // Records are 28 bytes, seven fields of four bytes each. DEEP goes from four bars to five, and
    // TOP must keep its four.
    EXPECT_EQ(
        fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / "p" / "SUB" / "F1.DAT"), 28, 7).Records.size(),
        5U);
    EXPECT_EQ(fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / "p" / "F1.DAT"), 28, 7).Records.size(),
              4U);

    // The same folder reached through a link instead.
    std::filesystem::rename(dir / "p" / "SUB", dir / "elsewhere");
    // The folder keeps its contents and only the way to it changes. The 10th is a new date that
    // would otherwise be accepted, so the refusal comes from the link.
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "p" / "SUB");
    // Taken after the first append, so it holds the five bars and whatever that change left in the
    // folder.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir / "elsewhere");
    const editing::AppendOutcome linked = editing::AppendBars(
        (dir / "p").string(), "DEEP",
        editing::ParseCsvBars(CsvOf({BarOn(10, 31)}, fixtures::StandardFields(7)), "b.csv"), {});
    EXPECT_FALSE(linked.Ok());
    // This refusal is explained in Reason, unlike the CSV problems above, which are listed in the
    // plan's errors.
    EXPECT_FALSE(linked.Reason.empty());
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir / "elsewhere"), before);
}

}  // namespace

namespace {

// A folder that lists its securities in XMASTER alone (no MASTER): the change is locked by XMASTER.
TEST(AppendTest, InAPortfolioOfXmasterAlone) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.WriteMaster = false;
    portfolio.Extended.push_back(fixtures::ExtendedSecurity(256, "X", "ONLY IN XMASTER", Held()));
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::string csv = CsvOf({BarOn(9, 30)}, fixtures::StandardFields(7));
    const editing::AppendOutcome outcome =
        editing::AppendBars(dir.Text(), "X", editing::ParseCsvBars(csv, "a.csv"), {});
    ASSERT_TRUE(outcome.Ok()) << outcome.Reason << ::testing::PrintToString(outcome.Plan.Errors);
    // The list names just the index that exists here, with no MASTER or EMASTER.
    EXPECT_EQ(outcome.Plan.IndexesWritten, std::vector<std::string>{"XMASTER"});
    const fixtures::DecodedXmaster xmaster =
        fixtures::DecodeXmaster(fixtures::ReadFileBytes(dir / "XMASTER"));
    // The last date held was the 6th, so finding the 9th shows that the index record followed the
    // appended bar.
    EXPECT_EQ(xmaster.Records.at(0).LastDate, fixtures::FullDate(fixtures::FileDate(2024, 1, 9)));
    // No journal may remain beside the index once the change is complete.
    EXPECT_FALSE(std::filesystem::exists(dir / "XMASTER.JNL"));
}

}  // namespace
