// Reading daily files of many securities: the layouts, and every refusal named by file, line and column.

#include "editing/import/daily_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editing::DailyFile;
using editing::DailyLayout;
using editing::ParseDailyFile;

// The four texts hold the same bar written in different ways, so one set of assertions fits them
// and only layout and separator vary.
TEST(DailyFileTest, TellsTheLayoutsApart) {
    const struct {
        const char* Text;
        DailyLayout Layout;
        char Separator;
    } cases[] = {
        {"ACME,20240105,10,12,9,11,1000\n", DailyLayout::Plain, ','},
        {"<TICKER>;<PER>;<DTYYYYMMDD>;<TIME>;<OPEN>;<HIGH>;<LOW>;<CLOSE>;<VOL>\nACME;D;20240105;000000;10;12;"
         "9;11;1000\n",
         DailyLayout::Header, ';'},
        {"Symbol\tDate\tOpen\tHigh\tLow\tClose\tVolume\nACME\t2024-01-05\t10\t12\t9\t11\t1000\n",
         DailyLayout::Header, '\t'},
        {"Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest\n"
         ".,1,ACME,2024-01-05,,10,12,9,11,1000,\n",
         DailyLayout::Export, ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const DailyFile file = ParseDailyFile(c.Text, "day.csv");
        EXPECT_EQ(file.FileError, "");
        EXPECT_TRUE(file.Refused.empty()) << file.Refused.front();
        EXPECT_EQ(file.Layout, c.Layout);
        EXPECT_EQ(file.Separator, c.Separator);
        // Must hold before front() is called on the rows below.
        ASSERT_EQ(file.Rows.size(), 1U);
        const editing::DailyRow& row = file.Rows.front();
        EXPECT_EQ(row.Symbol, "ACME");
        EXPECT_EQ(row.Bar.FileDate, 1240105);
        // Untimed for different reasons: no time column at all, an empty Time cell, or 000000 on a
        // row whose <PER> is D.
        EXPECT_FALSE(row.Timed);
        EXPECT_EQ(row.Bar.Value(qfile::FieldClose), 11.0F);
        EXPECT_EQ(row.Bar.Value(qfile::FieldVol), 1000.0F);
        // The export text does have an OpenInterest column, but its cell is empty, and an empty
        // cell counts as no value.
        EXPECT_FALSE(row.Has(qfile::FieldOI));
    }
}

TEST(DailyFileTest, ReadsIntervalsTimesNamesAndFileNumbers) {
    const DailyFile file = ParseDailyFile(
        "SYMBOL,INTERVAL,DATE,TIME,OPEN,HIGH,LOW,CLOSE,VOLUME,OPENINT,NAME,FILENUMBER\n"
        "ACME,5,20240105,093500,10,12,9,11,1000,3,\"Acme, Inc.\",7\n"
        "ZED,W,20240105,000000,10,12,9,11,1000,,Zed,\n",
        "day.csv");
    // The message picks its source because front() on an empty Refused would be undefined; when no
    // row was refused, FileError is the place to look.
    ASSERT_EQ(file.Rows.size(), 2U) << (file.Refused.empty() ? file.FileError : file.Refused.front());
    EXPECT_EQ(file.Rows[0].Periodicity, 'I');
    EXPECT_EQ(file.Rows[0].Minutes, 5);
    EXPECT_TRUE(file.Rows[0].Timed);
    EXPECT_EQ(file.Rows[0].Bar.FileTime, 93500);
    // The quotes keep the comma inside the cell; a split there would push the file number one
    // column along.
    EXPECT_EQ(file.Rows[0].Name, "Acme, Inc.");
    EXPECT_EQ(file.Rows[0].FileNumber, 7);
    EXPECT_TRUE(file.Rows[0].Has(qfile::FieldOI));
    // A weekly row's time is no part of its bar.
    EXPECT_EQ(file.Rows[1].Periodicity, 'W');
    EXPECT_FALSE(file.Rows[1].Timed);
    // The row ends in an empty FILENUMBER cell, which reads as 0.
    EXPECT_EQ(file.Rows[1].FileNumber, 0);
}

TEST(DailyFileTest, NamesEveryRefusedRowByLineAndColumn) {
    const DailyFile file = ParseDailyFile(
        "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
        "ACME,D,20240105,0,10,12,9,11,1000\n"
        ",D,20240105,0,10,12,9,11,1000\n"
        "ACME,Q,20240105,0,10,12,9,11,1000\n"
        "ACME,D,19000229,0,10,12,9,11,1000\n"
        "ACME,I,20240105,25:00,10,12,9,11,1000\n"
        "ACME,D,20240105,0,1e39,12,9,11,1000\n"
        "ACME,D,20240105,0,10,12,9,11\n"
        "ACME,D,20240105,0,10,12,9,11,1000,5\n"
        "ACME,D,2024-01-06,0,10,12,9,\"11,5\",1000\n",
        "d.txt");
    EXPECT_EQ(file.FileError, "");
    // The good row is kept beside the refused ones, whereas ParseCsvBars keeps no bars once
    // anything is refused. FileError stays empty because it is for trouble with the file as a
    // whole.
    ASSERT_EQ(file.Rows.size(), 1U);
    const std::vector<std::string> expected = {
        "d.txt, line 3, column 1 (<TICKER>): no symbol",
        "d.txt, line 4, column 2 (<PER>): \"Q\" is no periodicity (D, W, M, I or a number of minutes)",
        "d.txt, line 5, column 3 (<DTYYYYMMDD>): \"19000229\" is not a day of the calendar",
        "d.txt, line 6, column 4 (<TIME>): \"25:00\" is not a time of day",
        "d.txt, line 7, column 5 (<OPEN>): \"1e39\" is too large for the data file's number format (4-byte "
        "MBF: "
        "magnitudes from about 1.2e-38 to 1.7e38, or 0)",
        "d.txt, line 8: has 8 cells where 9 are expected",
        "d.txt, line 9, column 10: more cells than the header names (9)",
        "d.txt, line 10, column 8 (<CLOSE>): \"11,5\" is not a number (a decimal point is expected, and no "
        "thousands separators)",
    };
    // Headings are quoted as the file spells them, angle brackets included.
    EXPECT_EQ(file.Refused, expected);
}

TEST(DailyFileTest, RefusesAFileItCannotRead) {
    EXPECT_EQ(ParseDailyFile("hello world\n", "a.csv").FileError,
              "a.csv: the first line is neither a header naming the columns (SYMBOL or TICKER, DATE, OPEN, "
              "HIGH, LOW, CLOSE, VOLUME, ...) nor a row of SYMBOL,DATE,OPEN,HIGH,LOW,CLOSE,VOLUME[,OPENINT]");
    // The header is judged before the rows, so the missing symbol column is told and not the lack
    // of rows.
    EXPECT_EQ(ParseDailyFile("DATE,OPEN,CLOSE\n", "a.csv").FileError,
              "a.csv: the header names no SYMBOL or TICKER column");
    // TICKER and SYMBOL name the same column, so the message speaks of a second SYMBOL while
    // showing the heading as written.
    EXPECT_EQ(ParseDailyFile("SYMBOL,DATE,TICKER\n", "a.csv").FileError,
              "a.csv, line 1, column 3 (TICKER): a second SYMBOL column (the first is column 1)");
    EXPECT_EQ(ParseDailyFile("\n\n", "a.csv").FileError, "a.csv: holds no rows");
    // Only the presence of an error is checked, not its wording.
    EXPECT_NE(editing::ReadDailyFile("/nonexistent/day.csv").FileError, "");
}

}  // namespace
