/*
 * Checks how CSV text becomes bars, and the exact wording when it is refused. Two tables drive the
 * parameterized tests: texts that must be read, with the fields, separator and bars expected, and
 * texts that must be refused, with their full messages. Refused texts go through both the
 * in-memory parser and the descriptor reader, which have to agree. The single tests after the
 * tables cover the cap on listed problems, lines cut by block ends, float round trips, paths that
 * cannot be read and rows out of order.
 */
#include "editing/import/csv_bars.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

namespace {

using editing::CsvBar;
using editing::CsvBars;
using editing::ParseCsvBars;

// A bar as the tests give it: date, time, then OPEN HIGH LOW CLOSE VOL OI (fields absent are 0).
struct ExpectedBar {
    // Years count from 1900: 2024-01-02 is (2024 - 1900) * 10000 + 102 = 1240102, and 1900-01-01
    // is just 101.
    std::int32_t Date;
    // The decimal digits HHMMSS, so 09:30 is 93000; 0 where the text gives no time.
    std::int32_t Time;
    // A 0 here may be an absent field or a real zero. The test tells them apart by asking the
    // parsed result which fields it has, and skips the absent ones.
    std::array<float, 6> Values;
    // Counted from 1 with the header and blank lines included. It stays with the bar when sorting
    // moves it.
    std::int32_t Line;
};

// A daily bar of HIGH, LOW and CLOSE alone, from CSV line line.
ExpectedBar Hlc(std::int32_t date, float high, float low, float close, std::int32_t line) {
    // The time 0 is compared, but the zeros for OPEN, VOL and OI are not, since the cases built
    // this way name no such columns.
    return {date, 0, {0, high, low, close, 0, 0}, line};
}

// The lines of a CSV file, each ended by a line feed.
std::string CsvLines(std::initializer_list<const char*> lines) {
    std::string text;
    // The last line gets its line feed too, so a case that needs CR LF or an unended last line
    // writes its text out instead.
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

struct AcceptedCase {
    const char* Name;
    std::string Text;
    // The order is fixed and not the header's. A column that the header names but no row fills is
    // left out.
    const char* Fields;  // CsvBars::FieldList
    char Separator;
    std::vector<ExpectedBar> Bars;
    // Headings passed over as unknown, spelt as in the file. The empty heading after a trailing
    // separator is not among them.
    std::vector<std::string> Ignored = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints a case by its name;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.Name;
}

class CsvAccepted : public ::testing::TestWithParam<AcceptedCase> {};

// Bars are compared by position, so the order they come out in is checked along with their values.
TEST_P(CsvAccepted, ReadsTheBars) {
    const AcceptedCase& c = GetParam();
    const CsvBars csv = ParseCsvBars(c.Text, "in.csv");
    // A refused text yields no bars, so going on would only bury the messages printed here.
    ASSERT_TRUE(csv.Ok()) << ::testing::PrintToString(csv.Errors);
    EXPECT_EQ(csv.FieldList(), c.Fields);
    EXPECT_EQ(csv.Separator, c.Separator);
    EXPECT_EQ(csv.Ignored, c.Ignored);
    // The loop indexes both lists with the same i, so the sizes must match before it starts.
    ASSERT_EQ(csv.Bars.size(), c.Bars.size());
    for (std::size_t i = 0; i < c.Bars.size(); ++i) {
        const CsvBar& bar = csv.Bars[i];
        const ExpectedBar& want = c.Bars[i];
        EXPECT_EQ(bar.FileDate, want.Date) << "bar " << i;
        EXPECT_EQ(bar.FileTime, want.Time) << "bar " << i;
        EXPECT_EQ(bar.Line, want.Line) << "bar " << i;
        for (int k = 0; k < 6; ++k) {
            // Relies on the field kinds running on from FieldOpen in the order of Values: k = 0 is
            // OPEN, k = 3 is CLOSE, k = 5 is OI. Reordering either side breaks the pairing without
            // a compile error.
            const auto kind = static_cast<qfile::FieldKind>(qfile::FieldOpen + k);
            if (csv.Has(kind)) {
                // Compared exactly, with no tolerance: the parser must make the same float of the
                // text 99.97 as the compiler makes of the literal 99.97F.
                EXPECT_EQ(bar.Values[static_cast<std::size_t>(k)], want.Values[static_cast<std::size_t>(k)])
                    << "bar " << i << " " << editing::CsvColumnNames[kind];
            }
        }
    }
}

const std::vector<AcceptedCase> AcceptedCases = {
    {"WhatBarsWritesDaily",
     CsvLines({"Date,Time,Open,High,Low,Close,Volume,OpenInterest", "1995-01-02,,19.75,20.5,19.5,20,1000,",
               "1995-01-03,,20,20.625,19.625,20.125,1001,"}),
     "Date, Open, High, Low, Close, Volume",
     ',',
     {{950102, 0, {19.75F, 20.5F, 19.5F, 20.0F, 1000.0F, 0}, 2},
      {950103, 0, {20.0F, 20.625F, 19.625F, 20.125F, 1001.0F, 0}, 3}}},
    {"WhatBarsWritesIntraday",
     CsvLines({"Date,Time,Open,High,Low,Close,Volume,OpenInterest",
               "2003-01-02,09:00:00,99.97,100.07,99.89,100,0,20000",
               "2003-01-02,09:01:00,99.98,100.08,99.9,100.01,37,20001"}),
     "Date, Time, Open, High, Low, Close, Volume, OpenInterest",
     ',',
     {{1030102, 90000, {99.97F, 100.07F, 99.89F, 100.0F, 0.0F, 20000.0F}, 2},
      {1030102, 90100, {99.98F, 100.08F, 99.9F, 100.01F, 37.0F, 20001.0F}, 3}}},
    {"ColumnsInAnyOrderAndCase",
     CsvLines({"close,VOL,date,High,low,OI", "10.5,100,2024-03-01,11,10,7"}),
     "Date, High, Low, Close, Volume, OpenInterest",
     ',',
     {{1240301, 0, {0, 11.0F, 10.0F, 10.5F, 100.0F, 7.0F}, 2}}},
    {"SemicolonsCompactDatesAndTimes",
     CsvLines({"Date;Time;Open;High;Low;Close;Vol", "20240102;093000;1.5;2;1;1.75;10",
               "20240102;93100;1.75;2;1.5;1.5;20"}),
     "Date, Time, Open, High, Low, Close, Volume",
     ';',
     {{1240102, 93000, {1.5F, 2.0F, 1.0F, 1.75F, 10.0F, 0}, 2},
      {1240102, 93100, {1.75F, 2.0F, 1.5F, 1.5F, 20.0F, 0}, 3}}},
    {"TabsAndHoursMinutes",
     CsvLines({"Date\tTime\tHigh\tLow\tClose\tVolume", "2024-01-02\t9:30\t2\t1\t1.5\t5"}),
     "Date, Time, High, Low, Close, Volume",
     '\t',
     {{1240102, 93000, {0, 2.0F, 1.0F, 1.5F, 5.0F, 0}, 2}}},
    {"QuotesCrLfAndByteOrderMark",
     "\xEF\xBB\xBF\"Date\",\"Open\",\"High\",\"Low\",\"Close\",\"Volume\"\r\n"
     "\"2024-01-02\",\"1\",\"2\",\"0.5\",\"1.5\",\"300\"\r\n",
     "Date, Open, High, Low, Close, Volume",
     ',',
     {{1240102, 0, {1.0F, 2.0F, 0.5F, 1.5F, 300.0F, 0}, 2}}},
    {"NewestFirstComesOutOldestFirst",
     CsvLines({"Date,High,Low,Close", "2024-01-04,3,1,2", "2024-01-03,4,2,3", "2024-01-02,5,3,4"}),
     "Date, High, Low, Close",
     ',',
     {Hlc(1240102, 5, 3, 4, 4), Hlc(1240103, 4, 2, 3, 3), Hlc(1240104, 3, 1, 2, 2)}},
    {"TimeInTheDateCell",
     CsvLines({"Datetime,Open,High,Low,Close,Volume", "2024-01-02 09:30:00,1,2,0.5,1.5,1",
               "2024-01-02T09:35,1,2,0.5,1.5,2"}),
     "Date, Time, Open, High, Low, Close, Volume",
     ',',
     {{1240102, 93000, {1, 2, 0.5F, 1.5F, 1, 0}, 2}, {1240102, 93500, {1, 2, 0.5F, 1.5F, 2, 0}, 3}}},
    {"UnknownColumnsIgnoredAndTrailingSeparator",
     CsvLines({"Date,Open,High,Low,Close,Adj Close,Volume,", "2024-01-02,1,2,0.5,1.5,1.4,10,"}),
     "Date, Open, High, Low, Close, Volume",
     ',',
     {{1240102, 0, {1, 2, 0.5F, 1.5F, 10, 0}, 2}},
     {"Adj Close"}},
    {"EveryCenturyTheFilesHold",
     CsvLines({"Date,High,Low,Close", "1900-01-01,1,1,1", "1999-12-31,2,2,2", "2000-02-29,3,3,3",
               "2099-12-31,4,4,4"}),
     "Date, High, Low, Close",
     ',',
     {Hlc(101, 1, 1, 1, 2), Hlc(991231, 2, 2, 2, 3), Hlc(1000229, 3, 3, 3, 4), Hlc(1991231, 4, 4, 4, 5)}},
    {"BlankLinesSignsExponentsSlashes",
     CsvLines({"\n  \nDate,High,Low,Close,Volume\n", "2024/1/2, +2 ,-1.5,1e1,2.5E3", ",,,,"}),
     "Date, High, Low, Close, Volume",
     ',',
     {{1240102, 0, {0, 2, -1.5F, 10, 2500, 0}, 5}}},
    {"WhatExportWritesOfOneSecurity",
     CsvLines({"Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest",
               ".,1,ACME,2024-01-02,,1,2,0.5,1.5,10,", ".,1,ACME,2024-01-03,,1,2,0.5,1.5,11,"}),
     "Date, Open, High, Low, Close, Volume",
     ',',
     {{1240102, 0, {1, 2, 0.5F, 1.5F, 10, 0}, 2}, {1240103, 0, {1, 2, 0.5F, 1.5F, 11, 0}, 3}},
     {"Portfolio", "FileNumber", "Symbol"}},
    {"OtherNamesOfOpenInterest",
     CsvLines({"DATE,HIGH,LOW,CLOSE,VOLUME,OPEN INTEREST", "2024-01-02,2,1,1.5,5,9"}),
     "Date, High, Low, Close, Volume, OpenInterest",
     ',',
     {{1240102, 0, {0, 2, 1, 1.5F, 5, 9}, 2}}},
};

// The case's Name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or GoogleTest stops at startup.
INSTANTIATE_TEST_SUITE_P(Variants, CsvAccepted, ::testing::ValuesIn(AcceptedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct RefusedCase {
    const char* Name;
    std::string Text;
    // The complete list in order, compared whole: an extra, missing or reworded message fails the
    // case.
    std::vector<std::string> Errors;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.Name;
}

class CsvRefused : public ::testing::TestWithParam<RefusedCase> {};

// The text as a file read a block at a time, as import and append read it.
CsvBars StreamOf(const std::string& text, const char* name) {
    fixtures::TempDir dir;
    // The bytes are written as they are, so a lone quote or a missing last line feed reaches the
    // reader unchanged.
    fixtures::WriteFileBytes(dir / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    const int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
    // The bare name is passed, not the temporary path, so the messages begin just as those of the
    // in-memory parse do. The descriptor stays this function's to close.
    CsvBars csv = editing::ReadCsvBarsStream(fd, name);
    ::close(fd);
    return csv;
}

TEST_P(CsvRefused, NamesFileLineAndColumnAndKeepsNoBars) {
    const RefusedCase& c = GetParam();
    for (const bool stream : {false, true}) {
        // The assertions below are shared, so the trace is what tells which reader failed.
        SCOPED_TRACE(stream ? "read as a stream" : "parsed from memory");
        const CsvBars csv = stream ? StreamOf(c.Text, "in.csv") : ParseCsvBars(c.Text, "in.csv");
        EXPECT_FALSE(csv.Ok());
        EXPECT_EQ(csv.Errors, c.Errors);
        EXPECT_TRUE(csv.Bars.empty());
    }
}

// Must stay above RefusedCases: objects at namespace scope in one file are initialized in the
// order they are defined, and the table joins this string into its texts while it is built.
const std::string Header = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";

const std::vector<RefusedCase> RefusedCases = {
    {"NotANumber",
     Header + "2024-01-02,,1,2,abc,1.5,10,\n",
     {"in.csv, line 2, column 5 (Low): \"abc\" is not a number"}},
    {"DecimalComma",
     "Date;High;Low;Close\n2024-01-02;2,5;1;1\n",
     {"in.csv, line 2, column 2 (High): \"2,5\" is not a number (a decimal point is expected, and no "
      "thousands separators)"}},
    {"TooLargeForMbf",
     Header + "2024-01-02,,1,2e38,1,1.5,10,\n",
     {"in.csv, line 2, column 4 (High): \"2e38\" is too large for the data file's number format (4-byte "
      "MBF: magnitudes from about 1.2e-38 to 1.7e38, or 0)"}},
    {"FarTooLargeForAnyFloat",
     Header + "2024-01-02,,1,2,1,1.5,1e400,\n",
     {"in.csv, line 2, column 7 (Volume): \"1e400\" is too large for the data file's number format (4-byte "
      "MBF: magnitudes from about 1.2e-38 to 1.7e38, or 0)"}},
    {"TooSmallForMbf",
     Header + "2024-01-02,,1e-40,2,1,1.5,10,\n",
     {"in.csv, line 2, column 3 (Open): \"1e-40\" is too small for the data file's number format (4-byte "
      "MBF: magnitudes from about 1.2e-38 to 1.7e38, or 0)"}},
    {"InfinityAndNan",
     Header + "2024-01-02,,inf,nan,1,1.5,10,\n",
     {"in.csv, line 2, column 3 (Open): \"inf\" is not a number",
      "in.csv, line 2, column 4 (High): \"nan\" is not a number"}},
    {"DayThatDoesNotExist",
     Header + "2023-02-29,,1,2,1,1.5,10,\n1900-02-29,,1,2,1,1.5,10,\n2024-04-31,,1,2,1,1.5,10,\n",
     {"in.csv, line 2, column 1 (Date): \"2023-02-29\" is not a day of the calendar",
      "in.csv, line 3, column 1 (Date): \"1900-02-29\" is not a day of the calendar",
      "in.csv, line 4, column 1 (Date): \"2024-04-31\" is not a day of the calendar"}},
    {"YearsTheFilesCannotHold",
     Header + "1899-12-31,,1,2,1,1.5,10,\n2100-01-01,,1,2,1,1.5,10,\n",
     {"in.csv, line 2, column 1 (Date): \"1899-12-31\" lies outside the years 1900 to 2099 that the data "
      "files hold",
      "in.csv, line 3, column 1 (Date): \"2100-01-01\" lies outside the years 1900 to 2099 that the data "
      "files hold"}},
    {"AmbiguousDateLayout",
     Header + "01/02/2024,,1,2,1,1.5,10,\n",
     {"in.csv, line 2, column 1 (Date): \"01/02/2024\" is not a date (YYYY-MM-DD or YYYYMMDD)"}},
    {"SameDateTwice",
     Header + "2024-01-02,,1,2,1,1.5,10,\n2024-01-03,,1,2,1,1.5,10,\n2024-01-02,,1,2,1,1.6,10,\n",
     {"in.csv, line 4, column 1 (Date): the date 2024-01-02 is there already, on line 2"}},
    {"SameDateAndTimeTwice",
     Header + "2024-01-02,09:30:00,1,2,1,1.5,10,\n2024-01-02,093000,1,2,1,1.5,10,\n",
     {"in.csv, line 3, column 2 (Time): the date and time 2024-01-02 09:30:00 is there already, on line 2"}},
    {"TooFewCells",
     Header + "2024-01-02,,1,2,1,1.5\n",
     {"in.csv, line 2: has 6 cells where the header has 8"}},
    {"TooManyCells",
     Header + "2024-01-02,,1,2,1,1.5,10,,7\n",
     {"in.csv, line 2, column 9: more cells than the header names (8)"}},
    {"ValueMissingOnOneRow",
     Header + "2024-01-02,,1,2,1,1.5,10,\n2024-01-03,,,2,1,1.5,10,\n",
     {"in.csv, line 3, column 3 (Open): no Open value, where other rows have one (line 2)"}},
    {"TimeMissingOnOneRow",
     Header + "2024-01-02,09:30,1,2,1,1.5,10,\n2024-01-02,,1,2,1,1.5,10,\n",
     {"in.csv, line 3, column 2 (Time): no time, where other rows have one"}},
    {"NoDateOnARow", Header + ",,1,2,1,1.5,10,\n", {"in.csv, line 2, column 1 (Date): no date"}},
    {"NotATime",
     Header + "2024-01-02,25:00,1,2,1,1.5,10,\n2024-01-03,9.30,1,2,1,1.5,10,\n",
     {"in.csv, line 2, column 2 (Time): \"25:00\" is not a time of day",
      "in.csv, line 3, column 2 (Time): \"9.30\" is not a time (HH:MM, HH:MM:SS or HHMMSS)"}},
    {"NoHeaderRow",
     "2024-01-02,1,2,1,1.5\n",
     {"in.csv, line 1: the first line holds bars; it must be a header row naming the columns (Date, Time, "
      "Open, High, Low, Close, Volume, OpenInterest)"}},
    {"NoDateColumn",
     "Day,High,Low,Close\n2024-01-02,2,1,1\n",
     {"in.csv, line 1: the header row names no Date column"}},
    {"ColumnNamedTwice",
     "Date,Close,High,Low,close\n2024-01-02,1,2,1,1\n",
     {"in.csv, line 1, column 5 (close): a second Close column (the first is column 2)"}},
    {"QuoteNotClosed",
     "Date,High,Low,Close\n2024-01-02,\"2,1,1\n",
     {"in.csv, line 2, column 2 (High): a quote is not closed"}},
    {"SeveralSecurities",
     "Portfolio,FileNumber,Symbol,Date,High,Low,Close\n.,1,ACME,2024-01-02,2,1,1\n.,2,GLBX,2024-01-02,2,1,1\n"
     ".,3,X,2024-01-02,2,1,1\n",
     {"in.csv, line 3, column 1 (Portfolio): the bars of another security than line 2's; a CSV for one "
      "security "
      "holds its bars only (export --out writes one file each)"}},
    {"EmptyFile", "", {"in.csv: holds no header row naming the columns"}},
    // Lines past the limits end the reading at once, whatever follows.
    {"HeaderOfCommasOnly",
     std::string(300 * 1024, ',') + "\n" + "2024-01-02,1,1,1\n",
     {"in.csv, line 1: is longer than 64 KB; no line of bars is so long"}},
    {"LongRowWithoutLineEnd",
     Header + "2024-01-02,,1,2,1,1.5,10,\n" + std::string(70 * 1024, '1'),
     {"in.csv, line 3: is longer than 64 KB; no line of bars is so long"}},
    {"HeaderOfTooManyCells",
     "Date,High,Low,Close" + std::string(253, ',') + "\n2024-01-02,1,1,1\n",
     {"in.csv, line 1: has more than 256 cells; no line of bars has so many"}},
    {"RowOfTooManyCells",
     "Date,High,Low,Close\n2024-01-02,1,1,1" + std::string(253, ',') + "\n",
     {"in.csv, line 2: has more than 256 cells; no line of bars has so many"}},
    {"HeaderOnly", Header, {"in.csv: holds no bars, only the header row"}},
};

INSTANTIATE_TEST_SUITE_P(Problems, CsvRefused, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CsvBarsTest, ListsFiftyProblemsAndCountsTheRest) {
    std::string text = "Date,High,Low,Close\n";
    for (int i = 0; i < 60; ++i) {
        text += "2024-01-02,x,1,1\n";
    }
    const CsvBars csv = ParseCsvBars(text, "many.csv");
    // Fifty messages and one closing line that counts the rest, 60 - 50 = 10.
    ASSERT_EQ(csv.Errors.size(), 51U);
    EXPECT_EQ(csv.Errors.front(), "many.csv, line 2, column 2 (High): \"x\" is not a number");
    EXPECT_EQ(csv.Errors.back(), "many.csv: and 10 more problems");
}

// A text of many blocks, its lines cut across the blocks' ends, with CR LF line ends and blank lines:
// read as a stream it gives what it gives parsed whole, the longest line allowed included.
TEST(CsvBarsTest, AStreamReadsAsTheWholeTextDoes) {
    // Note is no known column, so its cells are ignored; it is padding that gives a row whatever
    // length is wanted.
    std::string text = "Date,High,Low,Close,Note\r\n";
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(3000, 1990, 1, 2);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        char line[96];
        // Turns the numeric date back into calendar text: 900102 gives 1900 + 90 = 1990, then 9001
        // % 100 = 1 and 900102 % 100 = 2, hence 1990-01-02.
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,", 1900 + bars[i].Date / 10000,
                      bars[i].Date / 100 % 100, bars[i].Date % 100, static_cast<double>(bars[i].High),
                      static_cast<double>(bars[i].Low), static_cast<double>(bars[i].Close));
        text += line;
        // Row 1500 is padded to MaxCsvLineBytes - 1 bytes, which the CR of its line end brings to
        // exactly the limit. The other notes run from 0 to 96 bytes, so line ends fall at shifting
        // offsets.
        const std::size_t note = i == 1500 ? editing::MaxCsvLineBytes - std::strlen(line) - 1 : i % 97;
        text += std::string(note, 'n') + "\r\n" + (i % 500 == 0 ? "\r\n" : "");
    }
    const CsvBars whole = ParseCsvBars(text, "long.csv");
    // The streamed operand is evaluated only when the assertion fails, so front() is not called on
    // the empty list of a good parse.
    ASSERT_TRUE(whole.Ok()) << whole.Errors.front();
    // The source bars serve only for the row count here. Values are compared between the two
    // readings, so printing them to two decimals does no harm.
    ASSERT_EQ(whole.Bars.size(), bars.size());
    const CsvBars streamed = StreamOf(text, "long.csv");
    ASSERT_TRUE(streamed.Ok()) << streamed.Errors.front();
    ASSERT_EQ(streamed.Bars.size(), whole.Bars.size());
    for (std::size_t i = 0; i < whole.Bars.size(); ++i) {
        EXPECT_EQ(streamed.Bars[i].FileDate, whole.Bars[i].FileDate);
        EXPECT_EQ(streamed.Bars[i].Values, whole.Bars[i].Values);
        EXPECT_EQ(streamed.Bars[i].Line, whole.Bars[i].Line);
    }
}

// However many rows are refused, fifty are named and the rest counted, the count through the end.
TEST(CsvBarsTest, ARefusedRowPastTheFiftyListedIsCountedOnly) {
    std::string text = "Date,High,Low,Close\n";
    for (int i = 0; i < 20000; ++i) {
        // Even rows fail on High and odd rows on the date, so each of the 20000 rows brings one
        // problem.
        text += i % 2 == 0 ? "2024-01-02,x,1,1\n" : "nodate,1,1,1\n";
    }
    const CsvBars csv = StreamOf(text, "many.csv");
    ASSERT_EQ(csv.Errors.size(), 51U);
    EXPECT_EQ(csv.Errors[1],
              "many.csv, line 3, column 1 (Date): \"nodate\" is not a date (YYYY-MM-DD or YYYYMMDD)");
    // 20000 problems less the 50 listed leaves 19950.
    EXPECT_EQ(csv.Errors.back(), "many.csv: and 19950 more problems");
}

TEST(CsvBarsTest, ShortestFloatTextsReadBackToTheSameFloats) {
    // What `bars` writes for values of every size: each must come back bit for bit.
    const float values[] = {0.1F,    1.0F / 3.0F, 123456.789F, 16777216.0F,
                            3.0e37F, 1.5e-37F,    -42.125F,    7.0e-3F};
    for (float value : values) {
        char cell[64];
        // Nine significant digits are enough to single out any 4-byte float: 0.1F is written as
        // 0.100000001 and must parse to 0.1F again.
        std::snprintf(cell, sizeof cell, "%.9g", static_cast<double>(value));
        // High and Low stay 1 while Close runs from -42.125 to 3e37, so the test also relies on
        // the parser not asking Close to lie between them.
        const CsvBars csv =
            ParseCsvBars(std::string("Date,High,Low,Close\n2024-01-02,1,1,") + cell + "\n", "f.csv");
        ASSERT_TRUE(csv.Ok()) << cell << ": " << ::testing::PrintToString(csv.Errors);
        EXPECT_EQ(csv.Bars[0].Value(qfile::FieldClose), value) << cell;
    }
}

TEST(CsvBarsTest, ReadsAFileAndNamesOneThatCannotBeRead) {
    fixtures::TempDir dir;
    const std::string text = "Date,High,Low,Close\n2024-01-02,2,1,1.5\n";
    fixtures::WriteFileBytes(dir / "a.csv", std::vector<std::uint8_t>(text.begin(), text.end()));
    const CsvBars read = editing::ReadCsvBarsFile((dir / "a.csv").string());
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.Bars.size(), 1U);

    const std::string missing = (dir / "missing.csv").string();
    const CsvBars none = editing::ReadCsvBarsFile(missing);
    // The path comes first, as it was passed, then the system's own text for the error; there is
    // no line to name.
    EXPECT_EQ(none.Errors,
              std::vector<std::string>{missing + ": cannot be opened: No such file or directory"});

    const CsvBars folder = editing::ReadCsvBarsFile(dir.Path().string());
    EXPECT_EQ(folder.Errors, std::vector<std::string>{dir.Path().string() + ": is not a regular file"});

    // A named pipe nobody writes to: refused at once unless pipes are asked for.
    const std::string fifo = (dir / "pipe").string();
    // With no writer, a plain blocking open for reading would wait without end, so a reader that
    // lost its check would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CsvBars pipe = editing::ReadCsvBarsFile(fifo);
    EXPECT_EQ(pipe.Errors, std::vector<std::string>{fifo + ": is not a regular file"});
}

// Rows out of order: counted either way; sorted, and a repeat refused, unless read as they are, when
// they come out in their own order with every row's values still checked.
TEST(CsvBarsTest, RowsOutOfOrderAsTheyAreAndSorted) {
    const std::string text =
        "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
        "2024-01-02,10:00:01,1,2,1,1.5,10,\n"
        "2024-01-02,09:59:59,2,3,2,2.5,20,\n"
        "2024-01-02,10:00:01,3,4,3,3.5,30,\n"
        "2024-01-01,17:05:17,4,5,4,4.5,40,\n";
    const CsvBars sorted = ParseCsvBars(text, "in.csv");
    EXPECT_FALSE(sorted.AsIs);
    EXPECT_EQ(sorted.Errors, (std::vector<std::string>{"in.csv, line 4, column 2 (Time): the date and time "
                                                       "2024-01-02 10:00:01 is there already, on line 2"}));
    // The counts are filled in even though the repeat got the text refused, so a caller can still
    // describe the disorder.
    EXPECT_EQ(sorted.Disorder.Repeated, 1);
    EXPECT_EQ(sorted.Disorder.FirstRepeatedLine, 4);
    EXPECT_EQ(sorted.Disorder.Backward, 2);
    EXPECT_EQ(sorted.Disorder.FirstBackwardLine, 3);
    // Each count has its own grammar: 1 row repeats, 2 rows go.
    EXPECT_EQ(editing::CsvDisorderText(sorted.Disorder, true),
              "1 row repeats a date and time (first on line 4), 2 rows go back in time (first on line 3)");

    const CsvBars asIs = ParseCsvBars(text, "in.csv", {true});
    ASSERT_TRUE(asIs.Ok()) << asIs.Errors.front();
    EXPECT_TRUE(asIs.AsIs);
    std::vector<std::int32_t> lines;
    for (const CsvBar& bar : asIs.Bars) lines.push_back(bar.Line);
    EXPECT_EQ(lines, (std::vector<std::int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(asIs.Bars[2].FileTime, 100001);
    EXPECT_EQ(asIs.Bars[3].FileDate, 1240101);
    EXPECT_EQ(asIs.Disorder.Repeated, 1);
    EXPECT_EQ(asIs.Disorder.Backward, 2);

    // Only backward: sorted without a word; as they are, in their order.
    const std::string backward = "Date,Close\n2024-01-03,1\n2024-01-02,2\n";
    EXPECT_EQ(ParseCsvBars(backward, "b.csv").Bars.front().FileDate, 1240102);
    EXPECT_EQ(ParseCsvBars(backward, "b.csv", {true}).Bars.front().FileDate, 1240103);
    EXPECT_EQ(editing::CsvDisorderText(ParseCsvBars(backward, "b.csv").Disorder, false),
              "1 row goes back in time (first on line 3)");
    // Read as they are, a row's values are checked as ever.
    const CsvBars bad = ParseCsvBars("Date,Close\n2024-01-03,x\n2024-01-03,2\n", "c.csv", {true});
    // Both rows carry the same date, which this mode lets pass, so the bad Close is the only
    // message. It still costs the good row its bar.
    EXPECT_EQ(bad.Errors,
              (std::vector<std::string>{"c.csv, line 2, column 2 (Close): \"x\" is not a number"}));
    EXPECT_TRUE(bad.Bars.empty());
    // With nothing counted there is nothing to tell, and the text is empty.
    EXPECT_EQ(editing::CsvDisorderText({}, true), "");
}

TEST(CsvBarsTest, DateAndTimeTexts) {
    // 101 / 10000 = 0 gives the year 1900, and the remaining 0101 gives January 1; the lost
    // leading zeros must be put back.
    EXPECT_EQ(editing::CsvDateText(101), "1900-01-01");
    EXPECT_EQ(editing::CsvDateText(1991231), "2099-12-31");
    EXPECT_EQ(editing::CsvTimeText(93005), "09:30:05");
    EXPECT_TRUE(editing::IsCalendarDate(2000, 2, 29));
    // 2100 divides by 100 but not by 400, so it is no leap year, unlike 2000 above.
    EXPECT_FALSE(editing::IsCalendarDate(2100, 2, 29));
    EXPECT_FALSE(editing::IsCalendarDate(2024, 13, 1));
}

}  // namespace
