#include "browser/quote_row_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <limits>

#include "qfile/date_time.h"

namespace {

struct RowCase {
    int Year, Month, Day;
    float Open, High, Low, Close, Volume, OpenInterest;
    std::string Text;
};

TEST(QuoteRowText, CellsWithFourOrNoDecimalsAndNAForMissingFields) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RowCase cases[] = {
        {1995, 3, 15, 12.5F, 12.75F, 12.25F, 12.5F, 15300.0F, -1.0F,
         "03/15/95\t12.5000\t12.7500\t12.2500\t12.5000\t15300\tN/A\t"},
        {2000, 1, 3, -1.0F, 101.125F, 99.0F, 100.0F, 64885000.0F, 1234.0F,
         "01/03/00\tN/A\t101.1250\t99.0000\t100.0000\t64885000\t1234\t"},
        {1961, 1, 1, 0.0F, nan, 0.00006F, -2.5F, 0.4F, nan,
         "01/01/61\t0.0000\tN/A\t0.0001\t-2.5000\t0\tN/A\t"},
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
    EXPECT_EQ(browser::CountCellText(big).size(), 39u);
    EXPECT_EQ(browser::PriceCellText(-big).size(), 45u);
    EXPECT_EQ(browser::PriceCellText(std::numeric_limits<float>::infinity()), "inf");
}

// The cells are made without printf, with printf's very digits: every exponent, halfway values that
// round to even, negative zero and values that round to it, the largest and smallest floats.
TEST(QuoteRowText, CellsAreWhatPrintfWrites) {
    std::vector<float> values;
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFULL; bits += 65521) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    // Every float in the first thousandths above some prices, and exact ties at the fifth decimal
    // (k / 2^5 with the fifth decimal 5) and at the first (for "%.0f": k + 0.5).
    for (float base : {0.0F, 1.0F, 12.5F, 99.99F, 1024.0F, 65535.0F}) {
        float v = base;
        for (int i = 0; i < 2000; ++i, v = std::nextafter(v, 1e30F)) values.push_back(v);
    }
    for (int k = -4000; k <= 4000; ++k) {
        values.push_back(static_cast<float>(k) / 32.0F);
        values.push_back(static_cast<float>(k) + 0.5F);
        values.push_back(static_cast<float>(k) / 1024.0F);
    }
    for (float v : {-0.0F, -0.00004F, -0.4F, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 64885000.0F,
                    16777217.0F, 0.00005F, 0.00015F, 2.00005F}) {
        values.push_back(v);
    }
    const auto printed = [](const char* format, float value) {
        char buffer[128];
        const int length = std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
        return std::string(buffer, static_cast<std::size_t>(length));
    };
    int compared = 0;
    for (float v : values) {
        if (v == -1.0F || std::isnan(v)) continue;
        ASSERT_EQ(browser::PriceCellText(v), printed("%.4f", v)) << std::bit_cast<std::uint32_t>(v);
        ASSERT_EQ(browser::CountCellText(v), printed("%.0f", v)) << std::bit_cast<std::uint32_t>(v);
        ++compared;
    }
    EXPECT_GT(compared, 100000);
    EXPECT_EQ(browser::PriceCellText(-1.0F), "N/A");
    EXPECT_EQ(browser::CountCellText(std::numeric_limits<float>::quiet_NaN()), "N/A");
}

// A bar's cells are the cells of its row.
TEST(QuoteRowText, CellsOfABarAreTheCellsOfItsRow) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 1), qfile::QfStatus::Success);
    const qfile::SeriesBar bar{qfile::MakeDayNumber(2003, 1, 2), 17100, 1.5F, 2.25F, -1.0F, 0.03125F, 1e6F, 7.0F};
    series.Date.At(0) = bar.Date;
    series.Time.At(0) = bar.Time;
    series.Open.At(0) = bar.Open;
    series.High.At(0) = bar.High;
    series.Low.At(0) = bar.Low;
    series.Close.At(0) = bar.Close;
    series.Volume.At(0) = bar.Volume;
    series.OpenInterest.At(0) = bar.OpenInterest;
    std::string row;
    for (int col = 0; col < browser::kQuoteColumns; ++col) row += browser::QuoteCellText(bar, col) + "\t";
    EXPECT_EQ(row, browser::QuoteRowText(series, 0));
    EXPECT_EQ(row, "01/02/03\t1.5000\t2.2500\tN/A\t0.0312\t1000000\t7\t");
    EXPECT_EQ(browser::QuoteCellText(bar, 7), "");
}

}  // namespace
