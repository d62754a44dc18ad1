#include "browser/quote_row_text.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
