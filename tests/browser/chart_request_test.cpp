/*
 * Checks how a chart's command line becomes a ChartRequest and which bars a range of dates
 * selects. ParseChartRequest returns an empty optional for a wrong command line and puts the
 * reason into the caller's string. ParseChartDate and BarsBetween also answer with an empty
 * optional when there is no such date or no bar in the range. An absent bound is an empty optional
 * too, both in the request and in the arguments of BarsBetween.
 */
#include "browser/chart_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qfile/date_time.h"

namespace {

using Args = std::vector<std::string>;

TEST(ChartRequest, TheCommandLineReadAsBothProgramsReadIt) {
    std::string error;
    // Options stand before, between and after the two positional arguments, and values come both
    // after an equals sign and as the next argument. "BRK A" is a single argument, so a key may
    // contain a space.
    const auto full = browser::ParseChartRequest(
        {"/data/p", "--out=x.png", "BRK A", "--from", "2024-01-31", "--to=2024-12-31", "--size", "640x480",
         "--no-marks", "--encoding", "windows-1251"},
        error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->Directory, "/data/p");
    EXPECT_EQ(full->Key, "BRK A");
    EXPECT_EQ(full->Output, "x.png");
    EXPECT_EQ(full->From, qfile::MakeDayNumber(2024, 1, 31));
    EXPECT_EQ(full->To, qfile::MakeDayNumber(2024, 12, 31));
    EXPECT_EQ(full->Width, 640);
    EXPECT_EQ(full->Height, 480);
    EXPECT_FALSE(full->Marks);
    EXPECT_EQ(full->Encoding, "windows-1251");

    // The ending .PNG in capitals is accepted too: the check of the output name ignores case.
    const auto plain = browser::ParseChartRequest({"p", "K", "--out", "A.PNG"}, error);
    ASSERT_TRUE(plain) << error;
    // Dates and encoding left out stay empty so that a caller can tell them from given ones, while
    // the size falls back to constants and marks are on.
    EXPECT_FALSE(plain->From);
    EXPECT_FALSE(plain->To);
    EXPECT_EQ(plain->Width, browser::ChartRequest::kDefaultWidth);
    EXPECT_EQ(plain->Height, browser::ChartRequest::kDefaultHeight);
    EXPECT_TRUE(plain->Marks);
    EXPECT_FALSE(plain->Encoding);

    // After "--" every argument is positional, a key that looks like an option too.
    const auto dashed = browser::ParseChartRequest({"--out", "c.png", "--", "p", "--size"}, error);
    ASSERT_TRUE(dashed) << error;
    // Ahead of the "--" the same text would be taken for the size option with its value missing.
    EXPECT_EQ(dashed->Key, "--size");
}

TEST(ChartRequest, WrongCommandLinesSayWhatIsWrong) {
    // Nearly every case is wrong in one way only, so its message does not hang on the order of the
    // checks. The last one does: "red" is also a third positional argument, yet the unknown option
    // is what gets reported. The size 99999999999 does not fit 32 bits and must end in the same
    // message as any other size out of range.
    const struct {
        Args Arguments;
        std::string Error;
    } cases[] = {
        {{"p", "K"}, "--out FILE.png is missing: the chart is written to that file"},
        {{"p", "--out", "x.png"},
         "expects two arguments, the portfolio directory and a key, and --out FILE.png"},
        {{"p", "K", "extra", "--out", "x.png"},
         "expects two arguments, the portfolio directory and a key, and --out FILE.png"},
        {{"p", "K", "--out", "x.jpg"}, "--out names the PNG file to write, ending in .png, not 'x.jpg'"},
        {{"p", "K", "--out", "dir/.png"},
         "--out names the PNG file to write, ending in .png, not 'dir/.png'"},
        {{"p", "K", "--out"}, "--out needs a value"},
        {{"p", "K", "--out", "a.png", "--out", "b.png"}, "--out given twice"},
        {{"p", "K", "--out", "a.png", "--from", "2024-02-30"},
         "--from takes a date YYYY-MM-DD, not '2024-02-30'"},
        {{"p", "K", "--out", "a.png", "--to", "12/31/24"}, "--to takes a date YYYY-MM-DD, not '12/31/24'"},
        {{"p", "K", "--out", "a.png", "--from", "2024-03-01", "--to", "2024-02-01"}, "--from is after --to"},
        {{"p", "K", "--out", "a.png", "--size", "100x600"},
         "--size takes WIDTHxHEIGHT in pixels, each 200 to 8000, not '100x600'"},
        {{"p", "K", "--out", "a.png", "--size", "800x"},
         "--size takes WIDTHxHEIGHT in pixels, each 200 to 8000, not '800x'"},
        {{"p", "K", "--out", "a.png", "--size", "-800x600"},
         "--size takes WIDTHxHEIGHT in pixels, each 200 to 8000, not '-800x600'"},
        {{"p", "K", "--out", "a.png", "--size", "99999999999x600"},
         "--size takes WIDTHxHEIGHT in pixels, each 200 to 8000, not '99999999999x600'"},
        {{"p", "K", "--out", "a.png", "--no-marks=1"}, "--no-marks takes no value"},
        {{"p", "K", "--out", "a.png", "--encoding="}, "--encoding needs the name of a code page"},
        {{"p", "K", "--out", "a.png", "--encoding", "CP1251", "--encoding=CP1252"}, "--encoding given twice"},
        {{"p", "K", "--out", "a.png", "--colour", "red"}, "unknown option '--colour'"},
    };
    // Messages are compared whole, so a new wording in the parser has to be repeated in the table.
    // The string is fresh for each case, so no message left from the case before can match.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(browser::ParseChartRequest(c.Arguments, error));
        EXPECT_EQ(error, c.Error);
    }
}

TEST(ChartRequest, DatesAreCalendarDaysTheDayNumbersHold) {
    EXPECT_EQ(browser::ParseChartDate("1995-03-15"), qfile::MakeDayNumber(1995, 3, 15));
    EXPECT_EQ(browser::ParseChartDate("2024-02-29"), qfile::MakeDayNumber(2024, 2, 29));
    // 2023 is no leap year, months 0 and 13 do not exist, and the form is strict: 2024-1-01 and
    // 24-01-01 fail because a field is too short.
    for (const char* text : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "24-01-01", "2024/01/01",
                             "", "abcd-ef-gh", "2024-01-32"})
        EXPECT_FALSE(browser::ParseChartDate(text)) << text;
}

TEST(ChartRequest, BarsBetweenTwoDates) {
    browser::ChartSeries series;
    // The days have gaps and day 103 occurs twice, at indexes 2 and 3, so a range ending there has
    // to take in the last of several equal days.
    for (int d : {100, 101, 103, 103, 107}) {
        browser::ChartBar bar;
        bar.Day = static_cast<qfile::DayNumber>(d);
        series.Bars.push_back(bar);
    }
    const auto at = [](int d) { return std::optional<qfile::DayNumber>(static_cast<qfile::DayNumber>(d)); };
    const auto all = browser::BarsBetween(series, std::nullopt, std::nullopt);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->First, 0);
    EXPECT_EQ(all->Last, 4);
    // Neither 102 nor 106 has a bar. First moves up to index 2, the first bar from day 102 on, and
    // Last moves down to index 3, the last bar up to day 106; both indexes are inclusive.
    const auto middle = browser::BarsBetween(series, at(102), at(106));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->First, 2);
    EXPECT_EQ(middle->Last, 3);
    // Days 104 to 106 fall into a gap and 108 lies past the last bar; both give an empty optional,
    // not a range whose First exceeds its Last.
    EXPECT_FALSE(browser::BarsBetween(series, at(104), at(106)));
    EXPECT_FALSE(browser::BarsBetween(series, at(108), std::nullopt));
    EXPECT_FALSE(browser::BarsBetween(browser::ChartSeries{}, std::nullopt, std::nullopt));
}

}  // namespace
