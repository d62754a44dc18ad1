// Weekly, monthly, quarterly and yearly bars from daily ones, daily and N-minute bars from intraday
// ones: each new bar checked value by value against bars worked out by hand.

#include "editing/upkeep/series_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::FileDate;
using fixtures::FileTime;
using fixtures::MakeBar;

// One bar worked out by hand. Time is compared for minute bars only; the rows for longer periods
// put 0 there.
struct Expected {
    std::int32_t Date;
    std::int32_t Time;
    float Open, High, Low, Close, Volume, Interest;
};

// Across the end of 2019 (a week with New Year's Day missing), a week of one bar, February with one
// bar, no bar in March, one in April. The first week's volumes sum to 16777220 in double, but to
// 16777218 added up in float.
std::vector<fixtures::Bar> DailyBars() {
    // A float holds whole numbers exactly up to 16777216. Adding 1 to that rounds back, so a float
    // sum loses both bars of volume 1 and gains only the final 2, while a double keeps all four
    // steps.
    return {
        MakeBar(FileDate(2019, 12, 30), 10, 12, 9, 11, 16777216, 100),
        MakeBar(FileDate(2019, 12, 31), 11, 15, 10, 14, 1, 101),
        MakeBar(FileDate(2020, 1, 2), 14, 14.5F, 8, 9, 1, 102),
        MakeBar(FileDate(2020, 1, 3), 9, 10, 8.5F, 9.5F, 2, 103),
        MakeBar(FileDate(2020, 1, 6), 9.5F, 11, 9, 10.5F, 50, 104),
        MakeBar(FileDate(2020, 2, 14), 20, 21, 19, 20.5F, 60, 105),
        MakeBar(FileDate(2020, 4, 1), 30, 31, 29, 30.5F, 70, 106),
    };
}

std::vector<fixtures::Bar> IntradayBars() {
    std::vector<fixtures::Bar> bars;
    // Odd bars dip one lower, so the lowest price need not be in a period's first bar. The bar at
    // 09:45, i = 3, has open 103, high 105, low 101, close 104, volume 40 and interest 3.
    for (int i = 0; i < 6; ++i) {  // 09:30 to 09:55, every five minutes
        const float base = 100.0F + static_cast<float>(i);
        bars.push_back(MakeBar(FileDate(2003, 1, 2), base, base + 2, base - 1 - static_cast<float>(i % 2),
                               base + 1, static_cast<float>(10 * (i + 1)), static_cast<float>(i),
                               FileTime(9, 30 + 5 * i, 0)));
    }
    // A single bar on the next day shows that a period ends with the day, even when it is not
    // full.
    bars.push_back(MakeBar(FileDate(2003, 1, 3), 200, 202, 199, 201, 5, 9, FileTime(9, 30, 0)));
    return bars;
}

// Holds one daily and one five-minute security in the same portfolio. Conversions add new
// securities next to them, so a test can convert the same source several times.
class SeriesConvert : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio portfolio;
        portfolio.Emaster.Write = true;
        portfolio.Add(fixtures::MakeSecurity(1, "DAY", "DAILY BARS", DailyBars()));
        fixtures::Security intraday = fixtures::MakeSecurity(2, "MIN", "FIVE MINUTE BARS", IntradayBars());
        intraday.DataFormat = 'I';
        // The time of day adds an eighth field to the usual seven; format, fields and minutes have
        // to agree for the security to be read as intraday.
        intraday.Fields = fixtures::StandardFields(7, true);
        intraday.IntradayMinutes = 5;
        portfolio.Add(intraday);
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
    }

    // Converts and reads the new security's bars back with the fixture's decoder.
    void ExpectBars(const std::string& key, editing::ConvertPeriod to, std::uint16_t minutes,
                    const std::vector<Expected>& expected, char periodicity) {
        editing::ConvertRequest request;
        request.To = to;
        request.Minutes = minutes;
        const editing::ConvertOutcome outcome = editing::ConvertSecurity(m_dir.Text(), key, request);
        // A conversion can be refused by itself or by the import that writes its bars, so the
        // messages of both are printed.
        ASSERT_TRUE(outcome.Ok()) << ::testing::PrintToString(outcome.Errors)
                                  << ::testing::PrintToString(outcome.Import.Plan.Errors)
                                  << outcome.Import.Reason;
        const int number = outcome.Import.Plan.FileNumber;
        const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(m_dir / "MASTER"));
        // Using the number less one as an index holds while the securities are numbered from 1
        // without gaps, as they are in this fixture.
        const fixtures::DecodedMasterEntry& entry = master.Entries.at(static_cast<std::size_t>(number - 1));
        EXPECT_EQ(entry.DataFormat, periodicity);
        const bool timed = to == editing::ConvertPeriod::Minutes;
        EXPECT_EQ(entry.FieldCount, timed ? 8 : 7);
        const auto emaster = fixtures::DecodeEmaster(fixtures::ReadFileBytes(m_dir / "EMASTER"));
        const auto& record = emaster.Records.at(static_cast<std::size_t>(number - 1));
        EXPECT_EQ(record.Periodicity, periodicity);
        // This EMASTER byte holds the bar length in minutes and has to be 0 for daily and longer
        // periods.
        EXPECT_EQ(record.Bytes[62], timed ? minutes : 0);
        const fixtures::DecodedDataFile data = fixtures::DecodeDataFile(
            fixtures::ReadFileBytes(m_dir /
                                    fixtures::SecurityFileName(number, "DAT", fixtures::NameCase::Upper)),
            entry.RecordLength, entry.FieldCount);
        // Fatal, because the loop below indexes the decoded records by the expected count.
        ASSERT_EQ(data.Records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("bar " + std::to_string(i));
            const std::vector<float>& got = data.Records[i];
            const Expected& want = expected[i];
            std::vector<float> values = {static_cast<float>(want.Date)};
            if (timed) {
                // A timed record has its time right after the date, which moves the prices one
                // place along; the expected list is built in that same order.
                values.push_back(static_cast<float>(want.Time));
            }
            for (const float value :
                 {want.Open, want.High, want.Low, want.Close, want.Volume, want.Interest}) {
                values.push_back(value);
            }
            // Exact float equality is meant: a volume summed in the wrong precision is off by 2 in
            // 16777220, which a tolerant comparison would let pass.
            EXPECT_EQ(got, values);
        }
        // The index must carry the dates of the new bars, not those of the source. For the weekly
        // series that is 3 January 2020 first, although the daily bars begin on 30 December 2019.
        // An empty expected list is not allowed here.
        EXPECT_FLOAT_EQ(entry.FirstDate, static_cast<float>(expected.front().Date));
        EXPECT_FLOAT_EQ(entry.LastDate, static_cast<float>(expected.back().Date));
    }

    fixtures::TempDir m_dir;
};

TEST_F(SeriesConvert, WeeksAreMondayToSundayAcrossTheYearEnd) {
    // The week from 30 December takes its open 10 from the first bar, high 15 and low 8 from the
    // whole week, and close 9.5, interest 103 and date from Friday, its last bar. Weeks with no
    // bars, as in late January, give no bar.
    ExpectBars("DAY", editing::ConvertPeriod::Weekly, 0,
               {{FileDate(2020, 1, 3), 0, 10, 15, 8, 9.5F, 16777220, 103},
                {FileDate(2020, 1, 6), 0, 9.5F, 11, 9, 10.5F, 50, 104},
                {FileDate(2020, 2, 14), 0, 20, 21, 19, 20.5F, 60, 105},
                {FileDate(2020, 4, 1), 0, 30, 31, 29, 30.5F, 70, 106}},
               'W');
}

TEST_F(SeriesConvert, MonthsQuartersAndYearsMakeNoBarForAPeriodWithout) {
    // December adds up to 16777217, which a float cannot hold, so the stored volume is 16777216.
    // January starts afresh with the bar of the 2nd: open 14, and volume 1 + 2 + 50 = 53.
    ExpectBars("DAY", editing::ConvertPeriod::Monthly, 0,
               {{FileDate(2019, 12, 31), 0, 10, 15, 9, 14, 16777216, 101},
                {FileDate(2020, 1, 6), 0, 14, 14.5F, 8, 10.5F, 53, 104},
                {FileDate(2020, 2, 14), 0, 20, 21, 19, 20.5F, 60, 105},
                {FileDate(2020, 4, 1), 0, 30, 31, 29, 30.5F, 70, 106}},
               'M');
    // January and February join into one bar with volume 53 + 60 = 113, dated by its last bar, 14
    // February. March has no bars and adds nothing.
    ExpectBars("DAY", editing::ConvertPeriod::Quarterly, 0,
               {{FileDate(2019, 12, 31), 0, 10, 15, 9, 14, 16777216, 101},
                {FileDate(2020, 2, 14), 0, 14, 21, 8, 20.5F, 113, 105},
                {FileDate(2020, 4, 1), 0, 30, 31, 29, 30.5F, 70, 106}},
               'Q');
    // The year 2020 sums to 113 + 70 = 183, with its low of 8 from January and its high of 31 from
    // April.
    ExpectBars("DAY", editing::ConvertPeriod::Yearly, 0,
               {{FileDate(2019, 12, 31), 0, 10, 15, 9, 14, 16777216, 101},
                {FileDate(2020, 4, 1), 0, 14, 31, 8, 30.5F, 183, 106}},
               'Y');
}

TEST_F(SeriesConvert, IntradayBarsMakeDaysAndLongerBarsTimedByTheirLastBar) {
    // The bars at 09:30, 09:35 and 09:40 make one, stamped 09:40, with volume 10 + 20 + 30 = 60.
    // The next three give 40 + 50 + 60 = 150, and their low of 101 comes from the 09:45 bar.
    ExpectBars("MIN", editing::ConvertPeriod::Minutes, 15,
               {{FileDate(2003, 1, 2), FileTime(9, 40, 0), 100, 104, 99, 103, 60, 2},
                {FileDate(2003, 1, 2), FileTime(9, 55, 0), 103, 107, 101, 106, 150, 5},
                {FileDate(2003, 1, 3), FileTime(9, 30, 0), 200, 202, 199, 201, 5, 9}},
               'I');
    // The first day merges all six bars: volume 210, high 107 from the last and low 99 from the
    // first two. The new series has no time field, although its source has one.
    ExpectBars("MIN", editing::ConvertPeriod::Daily, 0,
               {{FileDate(2003, 1, 2), 0, 100, 107, 99, 106, 210, 5},
                {FileDate(2003, 1, 3), 0, 200, 202, 199, 201, 5, 9}},
               'D');
}

TEST_F(SeriesConvert, RefusesWhatItCannotMake) {
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(m_dir.Path());
    // Returns the first message, or an empty text when there is none, in which the searches below
    // find nothing and so fail.
    const auto refused = [&](const std::string& key, editing::ConvertPeriod to, std::uint16_t minutes) {
        editing::ConvertRequest request;
        request.To = to;
        request.Minutes = minutes;
        const editing::ConvertOutcome outcome = editing::ConvertSecurity(m_dir.Text(), key, request);
        EXPECT_FALSE(outcome.Ok());
        return outcome.Errors.empty() ? std::string() : outcome.Errors.front();
    };
    // The source bars are five minutes long, and 7 cannot be put together from whole ones.
    EXPECT_NE(refused("MIN", editing::ConvertPeriod::Minutes, 7).find("7 minutes is no multiple of"),
              std::string::npos);
    EXPECT_NE(refused("DAY", editing::ConvertPeriod::Daily, 0).find("is daily"), std::string::npos);
    // Daily bars hold no times, so they cannot be split into shorter ones.
    EXPECT_NE(refused("DAY", editing::ConvertPeriod::Minutes, 15).find("is daily"), std::string::npos);
    EXPECT_NE(refused("NONE", editing::ConvertPeriod::Weekly, 0).find("lists NONE"), std::string::npos);
    // None of the refusals above may have written anything, so this check has to come before the
    // successful conversion below.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), before);

    // A weekly security is not made into months.
    editing::ConvertRequest weekly;
    // A request left at its defaults makes weekly bars, listed as DAY-W.
    ASSERT_TRUE(editing::ConvertSecurity(m_dir.Text(), "DAY", weekly).Ok());
    // A weekly bar can span two months, as the one from 30 December to 3 January does, and its
    // prices and volume can no longer be divided between them.
    EXPECT_NE(refused("DAY-W", editing::ConvertPeriod::Monthly, 0).find("is not daily"), std::string::npos);
}

}  // namespace
