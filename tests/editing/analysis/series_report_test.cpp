/*
 * Checks the text report on one security by writing a small portfolio to a temporary directory and
 * comparing what BuildSeriesReport returns for a key. Daily makes security 7 with three bars and
 * the fields a test asks for, the test then changes single properties of it, and Report writes it
 * and builds the text. Some tests compare the whole report or its field table, others look for one
 * fragment. Spaces count throughout, since the columns are part of what is expected.
 */
#include "editing/analysis/series_report.h"

#include <gtest/gtest.h>

#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

using fixtures::Field;
using fixtures::FieldSpec;

// Only the list of fields varies between callers. The number 7 is what makes the data file F7.DAT,
// a name one test below relies on.
fixtures::Security Daily(std::vector<FieldSpec> fields) {
    fixtures::Security security = MakeSecurity(7, "ACME", "ACME CORP", fixtures::MakeDailyBars(3));
    security.Fields = std::move(fields);
    return security;
}

// Writes the portfolio anew on each call, so a test that wants to damage a file must do it after
// this and build the report again itself.
std::string Report(const fixtures::Security& security, const fixtures::TempDir& dir,
                   const std::string& key = "ACME") {
    fixtures::Portfolio portfolio;
    portfolio.Add(security);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    return editing::BuildSeriesReport(dir.Text(), key);
}

TEST(SeriesReport, ADailySecurityWithSixFields) {
    fixtures::TempDir dir;
    const std::string text = Report(Daily({{Field::Date, 0, 0},
                                           {Field::Open, 2, 2},
                                           {Field::High, 2, 2},
                                           {Field::Low, 2, 2},
                                           {Field::Close, 2, 2},
                                           {Field::Vol, 0, 0}}),
                                    dir);
    // The record length is 6 fields of 4 bytes, 24. Name and symbol are padded to 16 characters,
    // so the spaces before their line ends belong to the expected text.
    const std::string expected = "Path      " + dir.Text() +
                                 "\n"
                                 "File number                 7\n"
                                 "DAT file rec length       24\n"
                                 "DAT file num fields       6\n"
                                 "Num quotes                3\n"
                                 "Name of issue             ACME CORP       \n"
                                 "First date on file          950102\n"
                                 "Last date on file          950104\n"
                                 "Data format                 D Daily\n"
                                 "Data service use          ACME            \n"
                                 "DOP File Info:\n"
                                 "Field      Input                 Display\n"
                                 "Date      Whole Num.       Whole Num.\n"
                                 "Open      100ths           100ths    \n"
                                 "High      100ths           100ths    \n"
                                 "Low       100ths           100ths    \n"
                                 "Close     100ths           100ths    \n"
                                 "Volume    Whole Num.       Whole Num.\n";
    EXPECT_EQ(text, expected);
}

TEST(SeriesReport, FormatCodesAndTheirFixedColumns) {
    fixtures::TempDir dir;
    // Each field gives its input code and then its display code. Negative codes from -1 to -7 are
    // binary fractions, so -3 is 8ths and -7 is 128ths; 1 to 5 are decimal ones, so 4 is
    // 10,000ths. 100 and 1000 are multiples, and 7 and -8 have no name and appear as numbers.
    const std::string text = Report(Daily({{Field::Date, 0, 0},
                                           {Field::Time, 4, -7},
                                           {Field::Open, 7, -8},
                                           {Field::High, -1, 3},
                                           {Field::Low, 1000, 5},
                                           {Field::Close, 100, 1000},
                                           {Field::Vol, 0, 100},
                                           {Field::OI, -3, 1}}),
                                    dir);
    const std::size_t fields = text.find("Display\n");
    // Must be fatal: npos + 8 wraps round to 7, and the comparison below would then start in the
    // middle of the first line.
    ASSERT_NE(fields, std::string::npos);
    // 8 is the length of "Display\n", so the text starts at the first field line. A display name
    // normally starts 17 characters after the input name and is padded to 10, but 100s and 1,000s
    // start two characters further right and have no padding.
    EXPECT_EQ(text.substr(fields + 8),
              "Date      Whole Num.       Whole Num.\n"
              "Time      10,000ths        128ths    \n"
              "Open      7                -8        \n"
              "High      Halves           1,000ths  \n"
              "Low       1,000s           100,000ths\n"
              "Close     100s               1,000s\n"
              "Volume    Whole Num.         100s\n"
              "Open Int  8ths             10ths     \n");
}

TEST(SeriesReport, EntryFieldsAsTheyAre) {
    struct Case {
        const char* Name;
        char Letter;
        std::int32_t FirstDate;
        char Pad;
        std::string Expected;
    };
    // An unknown letter gets neither a description nor a line end, so the next label follows on
    // the same line. Dates are printed as the stored number, in which 2000 counts as year 100:
    // 1000101 is 1 January 2000. NUL padding comes out as spaces, which keeps the columns the same
    // for both kinds of padding.
    const Case cases[] = {
        {"intra-day", 'I', 950102, ' ', "Data format                 I Intra-day\nData service use"},
        {"an unknown letter joins two lines", 'X', 950102, ' ',
         "Data format                 X Data service use"},
        {"a date of 2000 has seven digits", 'W', 1000101, ' ', "First date on file          1000101\n"},
        {"NUL-padded texts", 'M', 950102, '\0', "Name of issue             ACME CORP       \n"},
        {"NUL-padded symbol", 'Q', 950102, '\0', "Data service use          ACME            \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::Security security = Daily(fixtures::StandardFields(7));
        security.DataFormat = c.Letter;
        security.FirstDate = c.FirstDate;
        security.TextPad = c.Pad;
        const std::string text = Report(security, dir);
        EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
    }
}

// The header's last record number counts the header itself, so the report shows one less: 500
// gives 499, even though the file holds only three bars.
TEST(SeriesReport, NumQuotesComesFromTheHeader) {
    struct Case {
        const char* Name;
        std::optional<std::uint16_t> LastRecord;
        std::optional<std::vector<std::uint8_t>> FileBytes;
        const char* Expected;
    };
    // 40000 does not fit a signed 16-bit number and would turn negative if it were read as one.
    // With three bytes there is no complete header to take a count from, and the report shows 0.
    const Case cases[] = {
        {"one record: the header alone", 1, std::nullopt, "Num quotes                0\n"},
        {"a count the file does not hold", 500, std::nullopt, "Num quotes                499\n"},
        {"a count above 32767", 40000, std::nullopt, "Num quotes                39999\n"},
        {"shorter than four bytes", std::nullopt, std::vector<std::uint8_t>{1, 2, 3},
         "Num quotes                0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::Security security = Daily(fixtures::StandardFields(7));
        security.HeaderLastRecord = c.LastRecord;
        // Called only to write the portfolio; its text is dropped. The short F7.DAT has to be put
        // in place afterwards, or this call would overwrite it.
        Report(security, dir);
        if (c.FileBytes) {
            fixtures::WriteFileBytes(dir / "F7.DAT", *c.FileBytes);
        }
        const std::string text = editing::BuildSeriesReport(dir.Text(), "ACME");
        EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
    }
}

// With no DOP file to name the fields, a security of seven fields is reported in the standard
// order, with format code 0 for both input and display.
TEST(SeriesReport, WithoutADopTheFieldLinesShowTheStandardLayout) {
    fixtures::TempDir dir;
    fixtures::Security security = Daily(fixtures::StandardFields(7));
    security.WriteDop = false;
    const std::string text = Report(security, dir);
    EXPECT_NE(text.find("Display\n"
                        "Date      Whole Num.       Whole Num.\n"
                        "Open      Whole Num.       Whole Num.\n"
                        "High      Whole Num.       Whole Num.\n"
                        "Low       Whole Num.       Whole Num.\n"
                        "Close     Whole Num.       Whole Num.\n"
                        "Volume    Whole Num.       Whole Num.\n"
                        "Open Int  Whole Num.       Whole Num.\n"),
              std::string::npos)
        << text;
}

// Three separate causes give the same empty text: a key that is not listed, a missing data file,
// and a layout that cannot be determined.
TEST(SeriesReport, EmptyWhenTheFilesCannotBeFound) {
    fixtures::TempDir unknown;
    EXPECT_EQ(Report(Daily(fixtures::StandardFields(7)), unknown, "NOPE"), "");

    fixtures::TempDir noData;
    fixtures::Security security = Daily(fixtures::StandardFields(7));
    security.WriteDat = false;
    EXPECT_EQ(Report(security, noData), "");

    fixtures::TempDir noLayout;
    // Starting from a new security brings the data file back, so the layout is the only thing
    // wrong here. Nine fields without a DOP cannot be reported, whereas seven can.
    security = Daily(fixtures::StandardFields(7));
    security.WriteDop = false;
    security.FieldCount = 9;
    EXPECT_EQ(Report(security, noLayout), "");
}

// Covers both ends of the named ranges: -7 and 5 still have names, while -8 and 6 fall back to the
// plain number.
TEST(SeriesReport, FormatCodeNames) {
    EXPECT_EQ(editing::FormatCodeName(-7), "128ths");
    EXPECT_EQ(editing::FormatCodeName(-1), "Halves");
    EXPECT_EQ(editing::FormatCodeName(0), "Whole Num.");
    EXPECT_EQ(editing::FormatCodeName(5), "100,000ths");
    EXPECT_EQ(editing::FormatCodeName(100), "100s");
    EXPECT_EQ(editing::FormatCodeName(1000), "1,000s");
    EXPECT_EQ(editing::FormatCodeName(6), "6");
    EXPECT_EQ(editing::FormatCodeName(-8), "-8");
}

}  // namespace
}  // namespace editing_test
