/*
 * Checks the text of bars for output: floats as the shortest plain decimal that reads back, ISO
 * dates and times, cells without control bytes, and whole comma-separated rows. The append
 * functions add to the string they are given, so a test clears it between uses. Float text is also
 * held against std::to_chars, and row dates against AppendIsoDate, so faster paths can change
 * without new expected values.
 */
#include "cli/bar_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string Shortest(float value) {
    std::string text;
    cli::AppendShortestFloat(text, value);
    return text;
}

TEST(BarFormat, ShortestFloatTexts) {
    EXPECT_EQ(Shortest(12.5F), "12.5");
    EXPECT_EQ(Shortest(0.1F), "0.1");
    EXPECT_EQ(Shortest(15300.0F), "15300");
    EXPECT_EQ(Shortest(-1.0F), "-1");
    EXPECT_EQ(Shortest(100.07F), "100.07");
    EXPECT_EQ(Shortest(0.0F), "0");
    // Volumes and tiny values stay plain decimals.
    EXPECT_EQ(Shortest(1000000.0F), "1000000");
    EXPECT_EQ(Shortest(100000.0F), "100000");
    EXPECT_EQ(Shortest(0.0001F), "0.0001");
}

TEST(BarFormat, ShortestFloatReadsBackExactly) {
    std::uint32_t bits = 0x3F800000;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 1664525U + 1013904223U;
        float value = 0;
        std::memcpy(&value, &bits, 4);
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = Shortest(value);
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    }
}

TEST(BarFormat, DatesAndTimes) {
    std::string text;
    // Day 1 is 1 January 1961, so 2000-01-01 is 39 years of 365 days, 9 leap days and 1: 14245.
    // Day 0 means no date and adds nothing, so the first time below needs no clear.
    cli::AppendIsoDate(text, 12492);
    EXPECT_EQ(text, "1995-03-15");
    text.clear();
    cli::AppendIsoDate(text, 14245);
    EXPECT_EQ(text, "2000-01-01");
    text.clear();
    cli::AppendIsoDate(text, 0);
    EXPECT_EQ(text, "");
    cli::AppendIsoTime(text, 93000);
    EXPECT_EQ(text, "09:30:00");
    text.clear();
    cli::AppendIsoTime(text, 170517);
    EXPECT_EQ(text, "17:05:17");
    text.clear();
    cli::AppendIsoTime(text, 235959);
    EXPECT_EQ(text, "23:59:59");
}

TEST(BarFormat, MasterDates) {
    // A file date holds the years since 1900 before month and day: 1000101 is year 100, so 2000,
    // and 102 is year 0. Eight digits hold the full year; above 2^24 a float keeps only even
    // numbers, so 19950316 is exact but 19950315 would not be.
    EXPECT_EQ(cli::IsoDateFromFileDate(950315.0F), "1995-03-15");
    EXPECT_EQ(cli::IsoDateFromFileDate(1000101.0F), "2000-01-01");
    EXPECT_EQ(cli::IsoDateFromFileDate(19950316.0F), "1995-03-16");
    EXPECT_EQ(cli::IsoDateFromFileDate(500101.0F), "1950-01-01");
    EXPECT_EQ(cli::IsoDateFromFileDate(102.0F), "1900-01-02");
    EXPECT_EQ(cli::IsoDateFromFileDate(1991230.0F), "2099-12-30");
    EXPECT_EQ(cli::IsoDateFromFileDate(19000102.0F), "1900-01-02");
    // 950431 is 31 April, 229 is 29 February 1900, which was no leap year, and 2000101 would fall
    // in 2100, past the 2099 accepted above.
    for (float none : {0.0F, -1.0F, -8770.0F, 950431.0F, 951301.0F, 950300.0F, 2000101.0F, 229.0F,
                       std::numeric_limits<float>::quiet_NaN(), 1e30F}) {
        EXPECT_EQ(cli::IsoDateFromFileDate(none), "") << none;
    }
}

TEST(BarFormat, CellsNeverBreakTheirLine) {
    EXPECT_EQ(cli::CellText("A\tB\nC\r\x1A\xE9"), "A?B?C???");
    EXPECT_EQ(cli::CellText("BRK A"), "BRK A");
}

}  // namespace

namespace {

std::string ToChars(float value) {
    char buffer[64];
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
}

TEST(BarFormat, SameTextAsToCharsAcrossTheRange) {
    // Every 1009th float from 2^-12 to 2^64 (covering both sides of each fast path's limits) ...
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    const float low = 0x1p-12F;
    const float high = 0x1p64F;
    std::memcpy(&from, &low, 4);
    std::memcpy(&to, &high, 4);
    // Bit patterns of positive floats rise with their values, so stepping the integer walks the
    // range in order: 76 powers of two with 2^23 floats each, about 632,000 tried.
    for (std::uint32_t bits = from; bits < to; bits += 1009) {
        float value = 0;
        std::memcpy(&value, &bits, 4);
        ASSERT_EQ(Shortest(value), ToChars(value)) << bits;
        ASSERT_EQ(Shortest(-value), ToChars(-value)) << bits;
    }
    // ... the values on either side of a fast path's choice ...
    for (float value :
         {0.0F, -0.0F, 20.125F, 0.0625F, 1.0625F, 0.000976F, 8388607.5F, 16777216.0F, 67108992.0F, 3.0e9F,
          0x1p63F, 0x1p64F, 1e-5F, 0x1p-10F, 0x1p-11F, 1e30F, 0.1F, 0.2F, 0.3F}) {
        EXPECT_EQ(Shortest(value), ToChars(value)) << value;
        EXPECT_EQ(Shortest(-value), ToChars(-value)) << value;
    }
    // ... and the decimals quotes are made of: prices in hundredths and 32nds, volumes.
    for (int i = 0; i < 200000; ++i) {
        for (float value :
             {static_cast<float>(i) / 100.0F, static_cast<float>(i) / 32.0F, static_cast<float>(i) * 100.0F,
              static_cast<float>(i) / 10000.0F, static_cast<float>(i) / 7.0F}) {
            ASSERT_EQ(Shortest(value), ToChars(value)) << value;
        }
    }
}

}  // namespace

#include "cli/bar_rows.h"

namespace {

// The buffer gets the longest possible length first, since Write takes a bare pointer and returns
// the end of what it wrote; the rest is then cut off.
std::string Row(cli::BarRowWriter& writer, const qfile::SeriesBar& bar) {
    std::string row(writer.MaxRowLength(), '\0');
    row.resize(static_cast<std::size_t>(writer.Write(row.data(), bar) - row.data()));
    return row;
}

TEST(BarRows, DatesOfBarsThatStepThroughTheCalendar) {
    // Steps of one to four days, a month or more, back and to no date, through leap days, the change
    // of century and the numbering's gap between 31 December 1960 and 1 January 1961.
    const qfile::FieldLayout layout = qfile::FieldLayoutFromBits(0x01 | 0x08);  // DATE CLOSE
    // One writer serves all the rows, so anything it keeps from the last date is tested too.
    // Fields not in the layout stay empty but keep their commas.
    cli::BarRowWriter writer(layout, "P,");
    const int steps[] = {1, 1, 2, 3, 1, 4, 1, 1, 31, 1, 1, 2, 1, 1, 1};
    qfile::DayNumber day = qfile::MakeDayNumber(1900, 1, 1);
    int k = 0;
    while (day < qfile::MakeDayNumber(2101, 3, 1)) {
        qfile::SeriesBar bar;
        bar.Date = day;
        bar.Close = 1.5F;
        std::string expected = "P,";
        cli::AppendIsoDate(expected, day);
        expected += ",,,,,1.5,,\n";
        ASSERT_EQ(Row(writer, bar), expected) << day;
        // k = 0 and 194 give no date, k = 97 a date 40 days back; the next bar must still come out
        // right after it.
        if (k % 97 == 0) {
            bar.Date = k % 2 == 0 ? 0 : day - 40;  // a bar with no date, or out of order
            std::string other = "P,";
            cli::AppendIsoDate(other, bar.Date);
            other += ",,,,,1.5,,\n";
            ASSERT_EQ(Row(writer, bar), other) << bar.Date;
        }
        const qfile::DayNumber next = day + steps[k++ % std::size(steps)];
        // Day 0 is no date, so a step that reaches or crosses it moves on by one: from -1, a step
        // of 1 gives 1 and a step of 2 gives 2.
        day = day < 0 && next >= 0 ? next + 1 : next;
    }
}

}  // namespace
