/*
 * Tests reading price bars from portfolio directories and searching them by date. A typical test
 * builds a fixture security, writes it as files into a temporary directory, allocates a series,
 * reads a slice into it by symbol or issue name, and compares the result with the bars it wrote.
 * The series must be allocated before it is read into. The fixture's overrides make files that
 * disagree with themselves, such as a header that promises more bars than follow, and the tests
 * pin down which status each one gives. Date searches return a bar index or a status code in the
 * same integer.
 */
#include "qfile/data_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qfile/opened_security.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Field;
using qfile::QfStatus;

// Splits a file date, which is (year - 1900) * 10000 + month * 100 + day, and hands the year on
// without adding 1900: 950315 gives 95, 3, 15, and a date in 2003 gives 103. Callers therefore
// rely on MakeDayNumber taking such short years.
qfile::DayNumber DayOf(std::int32_t fileDate) {
    return qfile::MakeDayNumber(fileDate / 10000, (fileDate / 100) % 100, fileDate % 100);
}

// File number 1 makes the data file F1.DAT, the name some tests remove or replace. With a count of
// 0 the security has no bars, and the caller fills in Bars or Records itself.
fixtures::Security Daily(int bars, std::vector<fixtures::FieldSpec> fields = fixtures::StandardFields(7)) {
    fixtures::Security s;
    s.FileNumber = 1;
    s.IssueName = "ACME CORP";
    s.Symbol = "ACME";
    s.Fields = std::move(fields);
    s.Bars = fixtures::MakeDailyBars(bars, 1995, 3, 15);
    return s;
}

// Writes a portfolio holding just this security and returns the directory as the text that the
// reading functions take. Calling it again with the same directory puts the changed security in
// place of the old one, so the earlier text stays usable.
std::string WriteOne(const fixtures::TempDir& dir, const fixtures::Security& security,
                     fixtures::NameCase nameCase = fixtures::NameCase::Upper) {
    fixtures::Portfolio p;
    p.Case = nameCase;
    p.Add(security);
    fixtures::WritePortfolio(dir.Path(), p);
    return dir.Text();
}

// Compares one bar of the series with the one written. A column that the layout lacks must read as
// -1, so the flags say which of the optional ones to expect; high, low and close are compared in
// every case. Times are left to the caller, because a missing time reads as 0 and not as -1.
void ExpectBar(const qfile::QuoteSeries& series, int i, const fixtures::Bar& bar, bool hasOpen = true,
               bool hasVolume = true, bool hasOi = true) {
    EXPECT_EQ(series.Date.At(i), DayOf(bar.Date)) << "bar " << i;
    EXPECT_EQ(series.Open.At(i), hasOpen ? bar.Open : -1.0F) << "bar " << i;
    EXPECT_EQ(series.High.At(i), bar.High) << "bar " << i;
    EXPECT_EQ(series.Low.At(i), bar.Low) << "bar " << i;
    EXPECT_EQ(series.Close.At(i), bar.Close) << "bar " << i;
    EXPECT_EQ(series.Volume.At(i), hasVolume ? bar.Volume : -1.0F) << "bar " << i;
    EXPECT_EQ(series.OpenInterest.At(i), hasOi ? bar.OpenInterest : -1.0F) << "bar " << i;
}

// Each test gets a fixture object of its own, with freshly written files, so one may delete or
// overwrite them without disturbing the next. The series has room for 400 bars, more than the 250
// in the file, so that the file and not the capacity ends a full read.
class TwoHundredFiftyBars : public ::testing::Test {
  protected:
    void SetUp() override {
        m_security = Daily(250);
        m_directory = WriteOne(m_dir, m_security);
        ASSERT_EQ(qfile::AllocateSeries(m_series, 400), QfStatus::Success);
    }

    fixtures::TempDir m_dir;
    fixtures::Security m_security;
    std::string m_directory;
    qfile::QuoteSeries m_series;
};

TEST_F(TwoHundredFiftyBars, WholeFileInOneSlice) {
    ASSERT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 0, 400), QfStatus::Success);
    EXPECT_EQ(m_series.Count, 250);
    EXPECT_EQ(m_series.Close.Count, 250);
    EXPECT_EQ(m_series.TotalBars, 250);
    for (int i = 0; i < 250; ++i) {
        ExpectBar(m_series, i, m_security.Bars[static_cast<std::size_t>(i)]);
        EXPECT_EQ(m_series.Time.At(i), 0);
    }
}

// Positions count from 0, so 249 is the last bar and a request for 400 there yields one. 250 is
// the first position past the end and gives RecordNotFound, whereas a negative position or count
// is refused as a parameter error.
TEST_F(TwoHundredFiftyBars, SlicesAtTheEnd) {
    ASSERT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 249, 400), QfStatus::Success);
    EXPECT_EQ(m_series.Count, 1);
    ExpectBar(m_series, 0, m_security.Bars[249]);
    ASSERT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 100, 50), QfStatus::Success);
    EXPECT_EQ(m_series.Count, 50);
    ExpectBar(m_series, 0, m_security.Bars[100]);
    ExpectBar(m_series, 49, m_security.Bars[149]);
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 250, 400), QfStatus::RecordNotFound);
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 70000, 400), QfStatus::RecordNotFound);
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", -1, 400), QfStatus::InvalidParm);
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 0, -1), QfStatus::InvalidParm);
}

TEST_F(TwoHundredFiftyBars, CountZeroOnlyDescribes) {
    // The count is set to 7 beforehand to show that a read of zero bars leaves it alone while
    // still filling in the total, the directory, the key and the source block.
    ASSERT_EQ(qfile::SetSeriesCount(m_series, 7), QfStatus::Success);
    // The lookup also accepts the issue name and ignores letter case; the series then keeps the
    // key as the caller spelled it.
    ASSERT_EQ(qfile::ReadSeries(m_series, m_directory, "acme corp", 0, 0), QfStatus::Success);
    EXPECT_EQ(m_series.Count, 7);
    EXPECT_EQ(m_series.TotalBars, 250);
    EXPECT_EQ(m_series.Directory, m_directory);
    EXPECT_EQ(m_series.Key, "acme corp");
    EXPECT_EQ(m_series.SourceFormat, 3);
    // The block is 53 bytes of entry followed by three arrays of eight 16-bit numbers: 53 + 3 * 8
    // * 2 = 101.
    EXPECT_EQ(m_series.SourceInfoSize, 101);
    const std::optional<qfile::SeriesSource> source = qfile::DecodeSourceInfo(m_series);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Entry.FileNumber, 1);
    EXPECT_EQ(source->Entry.FirstDate, 950315.0F);
    EXPECT_EQ(source->Entry.LastDate, static_cast<float>(m_security.Bars.back().Date));
    EXPECT_EQ(qfile::EntrySymbol(source->Entry), "ACME");
    // Columns count from 1, and 0 marks a field the file lacks. The order is date, time, open,
    // high, low, close, volume, open interest, so this daily file has its date in column 1, no
    // time, and the rest in columns 2 to 7.
    EXPECT_EQ(source->Layout.Column, (std::array<std::int16_t, 8>{1, 0, 2, 3, 4, 5, 6, 7}));
    // The block itself: entry, then Column, Display, Input as 16-bit numbers.
    EXPECT_EQ(m_series.SourceInfo[53], 1);
    // Index 2 of Column, two bytes per number, is the open price in column 2. Only the low byte is
    // looked at.
    EXPECT_EQ(m_series.SourceInfo[53 + 2 * 2], 2);
    float first = 0;
    // Offset 25 is not a multiple of four, so the float is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&first, m_series.SourceInfo + 25, 4);
    EXPECT_EQ(first, 950315.0F);
}

// The request is cut to the capacity: asking for 400 bars with room for one succeeds with a count
// of 1, so callers must go by Count and not by what they asked for.
TEST_F(TwoHundredFiftyBars, SmallSeriesReadsUpToItsCapacity) {
    qfile::QuoteSeries one;
    ASSERT_EQ(qfile::AllocateSeries(one, 1), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(one, m_directory, "ACME", 10, 400), QfStatus::Success);
    EXPECT_EQ(one.Count, 1);
    ExpectBar(one, 0, m_security.Bars[10]);
}

// The order matters: first an unknown key with the files intact, then the data file removed, then
// a damaged one in its place. Each step gives a different status, and a read of zero bars is
// enough to meet the last two.
TEST_F(TwoHundredFiftyBars, FailuresOfTheLookupAndTheFiles) {
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "NOPE", 0, 400), QfStatus::FileNotFound);
    std::filesystem::remove(m_dir / "F1.DAT");
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 0, 0), QfStatus::FileOpen);
    EXPECT_EQ(qfile::FindBarByDate(m_directory, "ACME", DayOf(950315), 0),
              qfile::StatusCode(QfStatus::FileOpen));
    // The header's record number takes bytes 2 and 3, so a file of three bytes ends in the middle
    // of it.
    fixtures::WriteFileBytes(m_dir / "F1.DAT", {0, 0, 5});
    EXPECT_EQ(qfile::ReadSeries(m_series, m_directory, "ACME", 0, 0), QfStatus::FileRead);
}

TEST_F(TwoHundredFiftyBars, FindBarByDateOnEveryDatePresent) {
    for (int i = 0; i < 250; ++i) {
        const qfile::DayNumber day = DayOf(m_security.Bars[static_cast<std::size_t>(i)].Date);
        qfile::DayNumber found = 0;
        ASSERT_EQ(qfile::FindBarByDate(m_directory, "ACME", day, 0, &found), i);
        ASSERT_EQ(found, day);
    }
}

// A day after the last bar has no result, while a day before the first one gives bar 0 and reports
// that bar's own date through the last argument.
TEST_F(TwoHundredFiftyBars, FindBarByDateBeforeAndAfterTheBars) {
    qfile::DayNumber found = 0;
    const qfile::DayNumber last = DayOf(m_security.Bars.back().Date);
    EXPECT_EQ(qfile::FindBarByDate(m_directory, "ACME", static_cast<qfile::DayNumber>(last + 1), 0, &found),
              qfile::StatusCode(QfStatus::RecordNotFound));
    EXPECT_EQ(qfile::FindBarByDate(m_directory, "ACME", DayOf(950101), 0, &found), 0);
    EXPECT_EQ(found, DayOf(950315));
    EXPECT_EQ(qfile::FindBarByDate(m_directory, "NOPE", DayOf(950315), 0),
              qfile::StatusCode(QfStatus::FileNotFound));
}

TEST(FindBarByDate, DatesFrom1900To2099AreReadAndFound) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0);
    // The dates must ascend for the search to work. They lie on both sides of 1961, where day
    // numbers start, and of the turn from 1999 to 2000, where the year part of a file date goes
    // from 99 to 100.
    const std::int32_t dates[] = {
        fixtures::FileDate(1900, 1, 2),   fixtures::FileDate(1950, 3, 1),   fixtures::FileDate(1960, 12, 30),
        fixtures::FileDate(1961, 1, 2),   fixtures::FileDate(1999, 12, 31), fixtures::FileDate(2000, 1, 3),
        fixtures::FileDate(2060, 12, 31), fixtures::FileDate(2061, 1, 3),   fixtures::FileDate(2099, 12, 30),
    };
    for (const std::int32_t date : dates) {
        s.Bars.push_back(fixtures::MakeBar(date, 1, 2, 0.5F, 1.5F, 10, 0));
    }
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 9), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 9), QfStatus::Success);
    ASSERT_EQ(series.Count, 9);
    for (int i = 0; i < 9; ++i) {
        const std::int32_t date = dates[i];
        const qfile::DayNumber day = series.Date.At(i);
        // Here the full year is passed, so a date such as 102, for 2 January 1900, is checked as
        // year 1900 and not as a bare 0.
        EXPECT_EQ(day, qfile::MakeDayNumber(date / 10000 + 1900, (date / 100) % 100, date % 100)) << date;
        EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", day, 0), i) << date;
        if (i > 0) {
            EXPECT_GT(day, series.Date.At(i - 1)) << date;
        }
    }
}

TEST(FindBarByDate, MissingDatesEndOnANeighbour) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0);
    // Day numbers 10, 20 and 30: 10, 20 and 30 January 1961.
    for (int day : {10, 20, 30}) {
        fixtures::Bar bar;
        bar.Date = fixtures::FileDate(1961, 1, day);
        bar.Close = static_cast<float>(day);
        s.Bars.push_back(bar);
    }
    const std::string directory = WriteOne(dir, s);
    // The expected values follow a halving search that starts at the middle bar. For 15 it looks
    // at 20, then at 10, and stops there; 10 is before the target, so the result is
    // RecordNotFound. For 25 it looks at 20, then at 30, which is not before the target, so the
    // result is bar 2. The date of the bar it stopped on is reported in both cases.
    const struct {
        qfile::DayNumber Target;
        std::int32_t Result;
        qfile::DayNumber Found;
    } cases[] = {
        {10, 0, 10},
        {20, 1, 20},
        {30, 2, 30},
        {15, qfile::StatusCode(QfStatus::RecordNotFound), 10},
        {25, 2, 30},
        {5, 0, 10},
        {31, qfile::StatusCode(QfStatus::RecordNotFound), 30},
    };
    for (const auto& c : cases) {
        qfile::DayNumber found = 0;
        EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", c.Target, 0, &found), c.Result) << c.Target;
        EXPECT_EQ(found, c.Found) << c.Target;
    }
}

TEST(FindBarByDate, IntradayBarsByDateAndTime) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0, fixtures::StandardFields(7, true));
    s.DataFormat = 'I';
    s.Bars = fixtures::MakeIntradayBars(1000, 2003, 1, 2, 300);
    const std::string directory = WriteOne(dir, s);
    for (int i : {0, 1, 84, 85, 500, 999}) {
        const fixtures::Bar& bar = s.Bars[static_cast<std::size_t>(i)];
        // File times are decimal HHMMSS, so 93500 splits into 9, 35 and 0 before it is packed into
        // a time code.
        const qfile::TimeCode time =
            qfile::MakeTimeCode(bar.Time / 10000, (bar.Time / 100) % 100, bar.Time % 100);
        EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", DayOf(bar.Date), time), i);
    }
    // Time 0 never matches exactly: the search ends on the day's first bar.
    qfile::DayNumber found = 0;
    const std::int32_t secondDay =
        qfile::FindBarByDate(directory, "ACME", DayOf(s.Bars[100].Date), 0, &found);
    ASSERT_GE(secondDay, 0);
    EXPECT_EQ(s.Bars[static_cast<std::size_t>(secondDay)].Date, s.Bars[100].Date);
    EXPECT_NE(s.Bars[static_cast<std::size_t>(secondDay) - 1].Date, s.Bars[100].Date);
    EXPECT_EQ(found, DayOf(s.Bars[100].Date));
}

// An empty file can be described, with a total of 0, but no position in it can be read, not even
// 0. The date search reports FileRead here and not RecordNotFound, so callers must not take the
// latter as the sole sign of a fruitless search.
TEST(ReadSeries, FileWithoutBars) {
    fixtures::TempDir dir;
    const std::string directory = WriteOne(dir, Daily(0));
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 0), QfStatus::Success);
    EXPECT_EQ(series.TotalBars, 0);
    EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::RecordNotFound);
    EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 3, 400), QfStatus::RecordNotFound);
    EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", DayOf(950315), 0),
              qfile::StatusCode(QfStatus::FileRead));
}

// Six standard fields leave out open interest, which must read as -1, and time, which must read as
// 0.
TEST(ReadSeries, DailyLayoutWithoutTimeAndOpenInterest) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(20, fixtures::StandardFields(6));
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    ASSERT_EQ(series.Count, 20);
    for (int i = 0; i < 20; ++i) {
        ExpectBar(series, i, s.Bars[static_cast<std::size_t>(i)], true, true, false);
        EXPECT_EQ(series.Time.At(i), 0);
    }
}

TEST(ReadSeries, IntradayBarsCarryTheirTimes) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0, fixtures::StandardFields(7, true));
    s.DataFormat = 'I';
    s.Bars = fixtures::MakeIntradayBars(30);
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    ASSERT_EQ(series.Count, 30);
    EXPECT_EQ(series.Time.At(0), qfile::MakeTimeOfDay(9, 0, 0));
    EXPECT_EQ(series.Time.At(29), qfile::MakeTimeOfDay(9, 29, 0));
    ExpectBar(series, 29, s.Bars[29]);
}

// Stored times are kept to the second: 17:05:16 and 17:05:17 share a two-second code, yet each bar
// reads as stored and is found by its own time, and an invalid stored time reads as none.
TEST(ReadSeries, IntradayTimesKeepTheirOddSeconds) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0, fixtures::StandardFields(7, true));
    s.DataFormat = 'I';
    const std::int32_t day = fixtures::FileDate(2003, 1, 2);
    // 235959 is the last second of a day, and 93001 has an odd second in a time of five digits.
    // The times ascend, as the search by date and time requires.
    for (std::int32_t time : {93001, 170516, 170517, 170519, 235959}) {
        s.Bars.push_back(fixtures::MakeBar(day, 1, 2, 0.5F, 1.5F, 100, 0, time));
    }
    // 1000000 would be hour 100, which no day has. It goes on the following day, so the bars stay
    // in ascending order of date.
    s.Bars.push_back(fixtures::MakeBar(fixtures::FileDate(2003, 1, 3), 1, 2, 0.5F, 1.5F, 100, 0, 1000000));
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    ASSERT_EQ(series.Count, 6);
    qfile::OpenedSecurity security;
    // The opened security reads the same file by a second route. Its search takes the time as
    // HHMMSS to the second, unlike the free function's time code, and so can tell 170516 from
    // 170517.
    ASSERT_EQ(security.Open(directory, "ACME"), QfStatus::Success);
    std::vector<qfile::SeriesBar> bars(6);
    ASSERT_EQ(security.ReadBars(0, 6, bars.data()), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(series.Time.At(i), s.Bars[static_cast<std::size_t>(i)].Time) << i;
        EXPECT_EQ(bars[static_cast<std::size_t>(i)].Time, s.Bars[static_cast<std::size_t>(i)].Time) << i;
        qfile::DayNumber found = 0;
        EXPECT_EQ(security.FindBarByDate(DayOf(day), s.Bars[static_cast<std::size_t>(i)].Time, &found), i);
        EXPECT_EQ(found, DayOf(day));
    }
    EXPECT_EQ(series.Time.At(5), 0);
    EXPECT_EQ(bars[5].Time, 0);
}

TEST(ReadSeries, ValuesAreCopiedBitForBit) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0);
    // Raw values stand in for bars here, to reach the edges of the number format: a very small and
    // a very large magnitude, a negative zero, a fraction with no exact binary form, and 16777215,
    // which is 2^24 - 1 and fills the whole 24-bit mantissa.
    s.Records = {{950315.0F, 1.0e-30F, 3.0e30F, -0.0F, 123.456F, 16777215.0F, 0.0F}};
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 1), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 1), QfStatus::Success);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(series.Open.At(0)), std::bit_cast<std::uint32_t>(1.0e-30F));
    EXPECT_EQ(series.High.At(0), 3.0e30F);
    // The bits are compared because -0.0F == 0.0F holds for floats, so a plain comparison would
    // let a negative zero through.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(series.Low.At(0)), 0U);  // MBF has no negative zero
    EXPECT_EQ(series.Close.At(0), 123.456F);
    EXPECT_EQ(series.Volume.At(0), 16777215.0F);
}

// The header stores the number of the last record, which is one more than the number of bars.
// 64886 bars give 64887, which a signed 16-bit read would turn into -649.
TEST(ReadSeries, HeaderCountAbove32767ReadsUnsigned) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(0, fixtures::StandardFields(7, true));
    s.DataFormat = 'I';
    s.Bars = fixtures::MakeIntradayBars(64886);
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 0), QfStatus::Success);
    ASSERT_EQ(series.TotalBars, 64886);
    std::int32_t loaded = 0;
    while (loaded < series.TotalBars) {
        // The count parameter is 16 bits wide, so the file is read in slices of up to 400. 162
        // full slices cover 64800 bars and the last one brings the remaining 86. The check on
        // Count below also guarantees that the loop advances.
        const auto n = static_cast<std::int16_t>(std::min<std::int32_t>(400, series.TotalBars - loaded));
        ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", loaded, n), QfStatus::Success);
        ASSERT_EQ(series.Count, n);
        ASSERT_EQ(series.Close.At(0), s.Bars[static_cast<std::size_t>(loaded)].Close);
        loaded += n;
    }
    ExpectBar(series, series.Count - 1, s.Bars.back());
    const fixtures::Bar& last = s.Bars.back();
    EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", DayOf(last.Date),
                                   qfile::MakeTimeCode(last.Time / 10000, (last.Time / 100) % 100, 0)),
              64885);
}

// The header announces 300 bars, but 250 follow, and five stray bytes are less than a 28-byte
// record. The smaller number wins for the total, for slices and for the date search alike.
TEST(ReadSeries, ShortFileShowsAndCountsOnlyTheBarsItHolds) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(250);
    s.HeaderLastRecord = 301;
    s.TrailingBytes = {1, 2, 3, 4, 5};  // a partial record
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 0), QfStatus::Success);
    EXPECT_EQ(series.TotalBars, 250);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 200, 400), QfStatus::Success);
    EXPECT_EQ(series.Count, 50);
    ExpectBar(series, 49, s.Bars[249]);
    EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 250, 400), QfStatus::RecordNotFound);
    EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", DayOf(s.Bars[249].Date), 0), 249);
}

TEST(ReadSeries, RecordsBeyondTheHeaderCountAreNeverRead) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(250);
    // Last record 101 means 100 bars. The date of bar 200 is in the file but past that limit, so
    // the search ends on bar 99, which is earlier, and finds nothing.
    s.HeaderLastRecord = 101;
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    EXPECT_EQ(series.TotalBars, 100);
    EXPECT_EQ(series.Count, 100);
    EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", DayOf(s.Bars[200].Date), 0),
              qfile::StatusCode(QfStatus::RecordNotFound));
    // A header count of 0 means no bars, not minus one.
    s.HeaderLastRecord = 0;
    WriteOne(dir, s);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 0), QfStatus::Success);
    EXPECT_EQ(series.TotalBars, 0);
}

TEST(ReadSeries, HeaderIsReadAtOffsetTwo) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(5);
    // Bytes 2 and 3 hold 4, low byte first, which means three bars. The first two bytes hold
    // 12345; were they taken as the count, the total would come out as the five bars in the file.
    s.HeaderBytes = std::vector<std::uint8_t>{0x39, 0x30, 4, 0, 0xAA, 0xBB};
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    EXPECT_EQ(series.TotalBars, 3);
    EXPECT_EQ(series.Count, 3);
}

// RecordLength and FieldCount override what the fixture would otherwise write, so they can
// contradict Fields, from which the layout is made.
struct ShapeCase {
    const char* What;
    std::optional<int> RecordLength;
    std::optional<int> FieldCount;
    std::vector<fixtures::FieldSpec> Fields;
    bool Readable;
};

TEST(ReadSeries, RecordShapesThatDoNotFitAreRefused) {
    const std::vector<fixtures::FieldSpec> seven = fixtures::StandardFields(7);
    // A field takes four bytes and a record at most 76, which makes 19 fields the limit. Seven
    // fields need 28 bytes, so 20 is too short, while 32 leaves four bytes of padding to skip.
    // Length 200 is -56 as a signed byte. With five fields in 20 bytes the sizes agree, but the
    // layout still names column 7.
    const ShapeCase cases[] = {
        {"record length 77", 77, 7, seven, false},
        {"record length 80", 80, 7, seven, false},
        {"record length above 127 read as negative", 200, 7, seven, false},
        {"record length 0", 0, 7, seven, false},
        {"record length 3", 3, 0, {}, false},
        {"field count 20", 76, 20, seven, false},
        {"field count negative", 28, -1, seven, false},
        {"fields longer than the record", 20, 7, seven, false},
        {"layout column past the field count", 20, 5, seven, false},
        {"the largest record", 76, 19, seven, true},
        {"record with padding", 32, 7, seven, true},
    };
    for (const ShapeCase& c : cases) {
        fixtures::TempDir dir;
        fixtures::Security s = Daily(10, c.Fields);
        s.RecordLength = c.RecordLength;
        s.FieldCount = c.FieldCount;
        const std::string directory = WriteOne(dir, s);
        qfile::QuoteSeries series;
        ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
        const QfStatus expected = c.Readable ? QfStatus::Success : QfStatus::FileRead;
        // The shape is checked even when no bars are asked for, so describing a file and reading
        // it must agree on whether it is usable.
        EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 0), expected) << c.What;
        EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), expected) << c.What;
        const std::int32_t found = qfile::FindBarByDate(directory, "ACME", DayOf(s.Bars[3].Date), 0);
        EXPECT_EQ(found, c.Readable ? 3 : qfile::StatusCode(QfStatus::FileRead)) << c.What;
        if (c.Readable) {
            ASSERT_EQ(series.Count, 10) << c.What;
            ExpectBar(series, 9, s.Bars[9]);
        }
    }
}

// The three flags say which optional columns the standard layout for that many fields has; they go
// straight to ExpectBar.
struct MissingDopCase {
    std::vector<fixtures::FieldSpec> Fields;
    char Format;
    bool HasOpen;
    bool HasVolume;
    bool HasOi;
};

// Without a layout file the field count decides. Four fields are date, high, low and close; the
// fifth adds volume, the sixth the open price and the seventh open interest. Format 'I' adds a
// time, and its bars start at 9:00 one minute apart, so bar 11 is at 9:11.
TEST(ReadSeries, MissingDopMeansTheStandardLayout) {
    const MissingDopCase cases[] = {
        {fixtures::StandardFields(4), 'D', false, false, false},
        {fixtures::StandardFields(5), 'D', false, true, false},
        {fixtures::StandardFields(6), 'W', true, true, false},
        {fixtures::StandardFields(7), 'D', true, true, true},
        {fixtures::StandardFields(5, true), 'I', false, true, false},
        {fixtures::StandardFields(7, true), 'I', true, true, true},
    };
    for (const MissingDopCase& c : cases) {
        fixtures::TempDir dir;
        fixtures::Security s = Daily(0, c.Fields);
        s.DataFormat = c.Format;
        s.Bars = c.Format == 'I' ? fixtures::MakeIntradayBars(12) : fixtures::MakeDailyBars(12);
        s.WriteDop = false;
        const std::string directory = WriteOne(dir, s);
        qfile::QuoteSeries series;
        ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
        ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success) << c.Fields.size();
        ASSERT_EQ(series.Count, 12);
        ExpectBar(series, 11, s.Bars[11], c.HasOpen, c.HasVolume, c.HasOi);
        EXPECT_EQ(series.Time.At(11), c.Format == 'I' ? qfile::MakeTimeOfDay(9, 11, 0) : 0);
    }
}

TEST(ReadSeries, MissingDopWithAnUnusualFieldCountFails) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(5);
    // Eight fields of four bytes fill the 32-byte record exactly, so the shape is in order and the
    // failure comes from having no standard layout to fall back on.
    s.FieldCount = 8;
    s.RecordLength = 32;
    s.WriteDop = false;
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::FileOpen);
    EXPECT_EQ(qfile::FindBarByDate(directory, "ACME", DayOf(950315), 0),
              qfile::StatusCode(QfStatus::FileOpen));
}

TEST(ReadSeries, PresentDopWins) {
    fixtures::TempDir dir;
    // Five fields in an order of their own; the standard layout for five would read them wrongly.
    fixtures::Security s =
        Daily(8, {{Field::Date}, {Field::Close}, {Field::Vol}, {Field::High}, {Field::Low}});
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    // The flags are the same as for the standard five fields, so it is the values of high, low,
    // close and volume that show which layout was used.
    ExpectBar(series, 7, s.Bars[7], false, true, false);
}

TEST(ReadSeries, DopWithCrLfAndEndOfFileByte) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(8, fixtures::StandardFields(6));
    // 0x1A is the end-of-file character of DOS text files. It follows the last line and must not
    // count as a further field.
    s.DopText = fixtures::DopTextFor(s.Fields) + "\x1A";
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    ExpectBar(series, 7, s.Bars[7], true, true, false);
}

// Upper case is what WriteOne uses by default, so the other two spellings are tried here. The
// stored texts are padded with NUL in place of the default, and the padding must not become part
// of the symbol, or "tu2" would not match.
TEST(ReadSeries, FileNamesInAnyLetterCaseAndNulPaddedTexts) {
    for (fixtures::NameCase nameCase : {fixtures::NameCase::Lower, fixtures::NameCase::Mixed}) {
        fixtures::TempDir dir;
        fixtures::Security s = Daily(9);
        s.TextPad = '\0';
        s.Symbol = "TU2";
        const std::string directory = WriteOne(dir, s, nameCase);
        qfile::QuoteSeries series;
        ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
        ASSERT_EQ(qfile::ReadSeries(series, directory, "tu2", 0, 400), QfStatus::Success);
        EXPECT_EQ(series.Count, 9);
        ExpectBar(series, 8, s.Bars[8]);
        EXPECT_EQ(qfile::FindBarByDate(directory, "TU2", DayOf(s.Bars[4].Date), 0), 4);
    }
}

// A missing date reads as 0, unlike a missing price, which reads as -1. The bars are still counted
// and their prices still read.
TEST(ReadSeries, LayoutWithoutDateGivesNoDates) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(4, {{Field::Open}, {Field::High}, {Field::Low}, {Field::Close}});
    const std::string directory = WriteOne(dir, s);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::Success);
    ASSERT_EQ(series.Count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(series.Date.At(i), 0);
        EXPECT_EQ(series.Close.At(i), s.Bars[static_cast<std::size_t>(i)].Close);
    }
}

// Counts the allocations across calls, so a test has to reset it before installing RefuseSecond.
// Requests other than the second are met with zeroed memory.
int g_calls = 0;
void* RefuseSecond(std::size_t count, std::size_t size) {
    return ++g_calls == 2 ? nullptr : std::calloc(count, size);
}

// AllocateSeries makes the first request, and the source block in ReadSeries is the second, which
// is refused. The failed read gives up the bar arrays too, so the caller is left with an empty
// series that must be allocated again before use.
TEST(ReadSeries, RefusedSourceInfoBlockFreesTheSeries) {
    fixtures::TempDir dir;
    const std::string directory = WriteOne(dir, Daily(3));
    qfile::QuoteSeries series;
    g_calls = 0;
    qfile::SetSeriesAllocator(RefuseSecond);
    ASSERT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
    EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 10), QfStatus::Malloc);
    // The allocator is shared by the whole program, so it is reset before any other test allocates
    // a series.
    qfile::SetSeriesAllocator(nullptr);
    EXPECT_EQ(series.Capacity, 0);
    EXPECT_EQ(series.Date.Base, nullptr);
    EXPECT_EQ(series.SourceInfo, nullptr);
}

// The search by symbol goes down into subdirectories. The series then records the directory where
// the security was found, with its closing slash, and not the one the caller passed.
TEST(ReadSeries, SecurityInASubdirectory) {
    fixtures::TempDir dir;
    auto inner = std::make_shared<fixtures::Portfolio>();
    fixtures::Security s = Daily(6);
    s.FileNumber = 42;
    inner->Add(s);
    inner->Case = fixtures::NameCase::Lower;
    fixtures::Portfolio top;
    top.AddSubDirectory("FUTURES", inner);
    fixtures::WritePortfolio(dir.Path(), top);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "ACME", 0, 400), QfStatus::Success);
    EXPECT_EQ(series.Directory, dir.Text() + "FUTURES/");
    ExpectBar(series, 5, s.Bars[5]);
}

}  // namespace

#include <sys/stat.h>

namespace {

TEST(ReadSeries, NamesThatAreNotRegularFilesAreNotOpened) {
    fixtures::TempDir dir;
    fixtures::Security s = Daily(3);
    // Leaving out the data file keeps its name free for the two entries made below.
    s.WriteDat = false;
    const std::string directory = WriteOne(dir, s);
    // A FIFO would block a plain open for reading; a directory cannot be read as records.
    ASSERT_EQ(::mkfifo((dir / "F1.DAT").c_str(), 0600), 0);
    // The two names differ only in case, which needs a file system that tells them apart. Since
    // names match in any case, both are candidates for the data file, and both must be passed
    // over.
    std::filesystem::create_directory(dir / "f1.dat");
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    EXPECT_EQ(qfile::ReadSeries(series, directory, "ACME", 0, 400), QfStatus::FileOpen);
}

}  // namespace
