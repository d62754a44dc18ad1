/*
 * Checks the text a quote table shows for a bar: the whole row, single price, count and time
 * cells, the headings, and the day and time packed into a row's data. A series has to be allocated
 * before its columns are filled; a row is then made from a bar index and a layout. Expected text
 * comes from fixed strings, from reading the text back or from printf. The last test ties the cell
 * functions to the row function, so a change of format has to reach both.
 */
#include "browser/quote_row_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "qfile/date_time.h"

namespace {

struct RowCase {
    int Year, Month, Day;
    float Open, High, Low, Close, Volume, OpenInterest;
    std::string Text;
};

TEST(QuoteRowText, PricesWithFourDecimalsOrAsManyAsTheyNeedCountsWithNone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value of -1 or NaN reads N/A, while -2.5 is an ordinary price. With four decimals 0.00006F
    // would read 0.0001 and lose its value, so it gets the five it needs; a volume of 0.4 rounds
    // to 0. The time is left unset because the default layout does not show it.
    const RowCase cases[] = {
        {1995, 3, 15, 12.5F, 12.75F, 12.25F, 12.5F, 15300.0F, -1.0F,
         "03/15/95\t12.5000\t12.7500\t12.2500\t12.5000\t15300\tN/A\t"},
        {2000, 1, 3, -1.0F, 101.125F, 99.0F, 100.0F, 64885000.0F, 1234.0F,
         "01/03/00\tN/A\t101.1250\t99.0000\t100.0000\t64885000\t1234\t"},
        {1961, 1, 1, 0.0F, nan, 0.00006F, -2.5F, 0.4F, nan,
         "01/01/61\t0.0000\tN/A\t0.00006\t-2.5000\t0\tN/A\t"},
    };
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 3), qfile::QfStatus::Success);
    for (int i = 0; i < 3; ++i) {
        const RowCase& c = cases[i];
        series.Date.At(i) = qfile::MakeDayNumber(c.Year, c.Month, c.Day);
        series.Open.At(i) = c.Open;
        series.High.At(i) = c.High;
        series.Low.At(i) = c.Low;
        series.Close.At(i) = c.Close;
        series.Volume.At(i) = c.Volume;
        series.OpenInterest.At(i) = c.OpenInterest;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(browser::QuoteRowText(series, i), cases[i].Text) << i;
}

TEST(QuoteRowText, TheLargestValuesFit) {
    const float big = std::numeric_limits<float>::max();
    // The largest float is about 3.4 times ten to the 38th, which takes 39 digits. As a negative
    // price it gains a sign, a point and four decimals: 1 + 39 + 1 + 4 = 45.
    EXPECT_EQ(browser::CountCellText(big).size(), 39u);
    EXPECT_EQ(browser::PriceCellText(-big).size(), 45u);
    EXPECT_EQ(browser::PriceCellText(std::numeric_limits<float>::infinity()), "inf");
}

TEST(QuoteRowText, EveryPriceReadsBackToTheStoredFloat) {
    // Decimals are added beyond four only until the text reads back as the same float: 0.1F is
    // padded to 0.1000, a third needs eight. 16777217 lies above 2^24, where floats are two apart,
    // so it is already stored as 16777216.
    const struct {
        float Value;
        const char* Text;
    } cases[] = {
        {12.5F, "12.5000"},          {0.00655F, "0.00655"},   {1.23456F, "1.23456"},
        {12.34567F, "12.34567"},     {100.0F, "100.0000"},    {0.1F, "0.1000"},
        {1.0F / 3.0F, "0.33333334"}, {-0.00001F, "-0.00001"}, {16777217.0F, "16777216.0000"},
        {1e-10F, "0.0000000001"},
    };
    for (const auto& c : cases) {
        const std::string text = browser::PriceCellText(c.Value);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.Value) << text;
    }
    // A sweep of four- and five-decimal prices.
    for (int i = 1; i < 200000; i += 7) {
        // Both operands are exact floats, so the quotient is the float nearest to the decimal, the
        // one strtof finds too: i = 8 gives 0.00008.
        const float value = static_cast<float>(i) / 100000.0F;
        const std::string text = browser::PriceCellText(value);
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        ASSERT_GE(text.size() - text.find('.') - 1, 4U) << text;
    }
}

TEST(QuoteRowText, LayoutsTimesAndDatesOutsideTheTwoDigitWindow) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 2), qfile::QfStatus::Success);
    series.Date.At(0) = qfile::MakeDayNumber(1950, 3, 1);
    series.Time.At(0) = qfile::MakeTimeOfDay(9, 35, 0);
    series.Date.At(1) = qfile::MakeDayNumber(2061, 1, 3);
    series.Time.At(1) = qfile::MakeTimeOfDay(16, 0, 31);
    for (int i = 0; i < 2; ++i) {
        for (auto* column : {&series.Open, &series.High, &series.Low, &series.Close}) column->At(i) = 1.5F;
        series.Volume.At(i) = 10;
        series.OpenInterest.At(i) = -1;
    }
    const std::string values = "1.5000\t1.5000\t1.5000\t1.5000\t10\tN/A\t";
    EXPECT_EQ(browser::QuoteRowText(series, 0), "03/01/1950\t" + values);
    EXPECT_EQ(browser::QuoteRowText(series, 1), "01/03/2061\t" + values);
    browser::QuoteRowLayout iso{editing::DateLayout::YearMonthDay, true, false};
    EXPECT_EQ(browser::QuoteRowText(series, 0, iso), "1950-03-01\t09:35\t" + values);
    // The 31 seconds are cut off, not rounded up to 16:01.
    EXPECT_EQ(browser::QuoteRowText(series, 1, iso), "2061-01-03\t16:00\t" + values);
    browser::QuoteRowLayout seconds{editing::DateLayout::DayMonthFullYear, true, true};
    EXPECT_EQ(browser::QuoteRowText(series, 1, seconds), "03/01/2061\t16:00:31\t" + values);
    EXPECT_FALSE(browser::TimeHasSeconds(series.Time.At(0)));
    EXPECT_TRUE(browser::TimeHasSeconds(series.Time.At(1)));
    EXPECT_EQ(browser::QuoteColumnHeadings(iso),
              (std::vector<std::string>{"Date", "Time", "Open", "High", "Low", "Close", "Volume",
                                        "Open Interest"}));
    EXPECT_EQ(browser::QuoteColumnHeadings({}).size(), 7U);

    // The row's data keeps a day before 1961 (a negative number) and the time apart.
    const std::uint64_t data = browser::QuoteRowData(series, 0);
    // Day and time share one 64-bit value, so a negative day must come back with its sign and must
    // not spill into the time.
    EXPECT_EQ(browser::QuoteRowDataDay(data), qfile::MakeDayNumber(1950, 3, 1));
    EXPECT_EQ(browser::QuoteRowDataTime(data), qfile::MakeTimeOfDay(9, 35, 0));
    // The odd second of a stored time is kept.
    EXPECT_EQ(browser::QuoteRowDataTime(browser::QuoteRowData(series, 1)), 160031);
}

// Counts and times are made without printf, with printf's very text: every exponent, halfway values
// that round to even, negative zero and values that round to it, the largest and smallest floats.
TEST(QuoteRowText, CountsAndTimesAreWhatPrintfWrites) {
    std::vector<float> values;
    // The step is just under 65536, so the low bits of the pattern change as well as the sign and
    // exponent. The counter has 64 bits because a 32-bit one would wrap round before passing the
    // limit, and the loop would not end.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFULL; bits += 65521) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    for (int k = -4000; k <= 4000; ++k) {
        values.push_back(static_cast<float>(k) + 0.5F);
        values.push_back(static_cast<float>(k) / 1024.0F);
    }
    for (float v : {-0.0F, -0.4F, 0.5F, 1.5F, 2.5F, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::lowest(), std::numeric_limits<float>::denorm_min(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    64885000.0F, 16777217.0F}) {
        values.push_back(v);
    }
    int compared = 0;
    for (float v : values) {
        // These two are written as N/A, where printf would give a number or a nan text.
        if (v == -1.0F || std::isnan(v)) continue;
        char buffer[128];
        const int length = std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(v));
        ASSERT_EQ(browser::CountCellText(v), std::string(buffer, static_cast<std::size_t>(length)))
            << std::bit_cast<std::uint32_t>(v);
        ++compared;
    }
    // About 81,000 values get this far; the bound catches a skip above that grows too wide.
    EXPECT_GT(compared, 70000);
    // Times are numbers of the form HHMMSS, and counting in sevens also meets ones no clock shows:
    // 63 has to give 00:00:63. The cell function must split the digits without refusing them.
    for (qfile::TimeOfDay time = 0; time <= qfile::LatestTimeOfDay; time += 7) {
        char full[32];
        char shortText[32];
        std::snprintf(full, sizeof full, "%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
        std::snprintf(shortText, sizeof shortText, "%02d:%02d", time / 10000, time / 100 % 100);
        ASSERT_EQ(browser::TimeCellText(time, true), full) << time;
        ASSERT_EQ(browser::TimeCellText(time, false), shortText) << time;
    }
}

// A bar's cells are the cells of its row, in every layout.
TEST(QuoteRowText, CellsOfABarAreTheCellsOfItsRow) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 1), qfile::QfStatus::Success);
    const qfile::SeriesBar bar{qfile::MakeDayNumber(1950, 1, 2),
                               qfile::MakeTimeOfDay(9, 35, 31),
                               1.5F,
                               0.00655F,
                               -1.0F,
                               0.03125F,
                               1e6F,
                               7.0F};
    series.Date.At(0) = bar.Date;
    series.Time.At(0) = bar.Time;
    series.Open.At(0) = bar.Open;
    series.High.At(0) = bar.High;
    series.Low.At(0) = bar.Low;
    series.Close.At(0) = bar.Close;
    series.Volume.At(0) = bar.Volume;
    series.OpenInterest.At(0) = bar.OpenInterest;
    const browser::QuoteRowLayout layouts[] = {
        {},
        {editing::DateLayout::YearMonthDay, true, false},
        {editing::DateLayout::DayMonthFullYear, true, true},
    };
    for (const browser::QuoteRowLayout& layout : layouts) {
        std::string row;
        // The row is rebuilt from its cells, each with a closing tab, so a wrong column order or a
        // missing last tab shows up too.
        for (int col = 0; col < browser::QuoteColumnCount(layout); ++col) {
            row += browser::QuoteCellText(bar, col, layout) + "\t";
        }
        EXPECT_EQ(row, browser::QuoteRowText(series, 0, layout));
        // An index one past the last column gives an empty text.
        EXPECT_EQ(browser::QuoteCellText(bar, browser::QuoteColumnCount(layout), layout), "");
    }
    // Column 2 depends on the layout: with the time shown it is the open, without it the high.
    EXPECT_EQ(browser::QuoteCellText(bar, 2, layouts[2]), "1.5000");
    EXPECT_EQ(browser::QuoteCellText(bar, 1, layouts[2]), "09:35:31");
    EXPECT_EQ(browser::QuoteCellText(bar, 2, layouts[0]), "0.00655");
}

}  // namespace
