/*
 * Checks that a security opened once through a handle yields the same bars, description and search
 * results as the functions that look it up by name on every call. Each test writes a small
 * portfolio to a temporary directory, opens or locates a security in it and compares what comes
 * back with the written data or with ReadSeries. Counters hooked into the library's trace
 * callbacks show how often MASTER files are opened and directories listed. Other tests cover
 * shortened files, odd record shapes and where a field layout came from.
 */
#include "qfile/opened_security.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::QfStatus;

// Counts the MASTER files that were really opened; failed attempts arrive with opened false and
// add nothing. The callback holds this object's address, so the object must stay where it is, and
// the destructor has to clear the trace before the address goes stale. Work done before
// construction is not counted.
struct MasterOpens {
    MasterOpens() {
        qfile::SetMasterTrace([this](const std::string&, bool opened) { Count += opened ? 1 : 0; });
    }
    ~MasterOpens() { qfile::SetMasterTrace({}); }
    int Count = 0;
};

// A portfolio of an intraday security without F<n>.DOP, a daily one, and one in a sub-directory.
class OpenedSecurityTest : public ::testing::Test {
  protected:
    // File 1 has no DOP file, so its layout has to come from its seven standard fields, and the
    // search for F1.DOP misses. The bar counts 1000, 30 and 7 are relied on by the tests below.
    // DEEP also has file number 1, which is no clash because it lies in its own directory.
    void SetUp() override {
        fixtures::Security intraday;
        intraday.FileNumber = 1;
        intraday.IssueName = "T-BOND";
        intraday.Symbol = "TU2";
        intraday.DataFormat = 'I';
        intraday.Fields = fixtures::StandardFields(7, true);
        intraday.WriteDop = false;
        intraday.Bars = fixtures::MakeIntradayBars(1000);
        auto inner = std::make_shared<fixtures::Portfolio>();
        inner->Add(fixtures::MakeSecurity(1, "DEEP", "DEEP", fixtures::MakeDailyBars(7)));
        fixtures::Portfolio p;
        p.Add(intraday)
            .Add(fixtures::MakeSecurity(2, "ACME", "ACME CORP", fixtures::MakeDailyBars(30)))
            .AddSubDirectory("SUB", inner);
        fixtures::WritePortfolio(m_dir.Path(), p);
    }

    // The text ends with a slash: tests append file names such as F1.DAT to it directly.
    std::string Dir() const { return m_dir.Text(); }
    fixtures::TempDir m_dir;
};

// The bars of a slice, every value as its bits.
std::vector<std::vector<std::uint32_t>> SliceBits(const qfile::QuoteSeries& series) {
    std::vector<std::vector<std::uint32_t>> bars;
    // Comparing bits rather than floats makes a NaN equal to itself and keeps -0 apart from +0.
    // The order is fixed, and later checks index into it: 0 date, 1 time, 2 open, 3 high, 4 low, 5
    // close, 6 volume, 7 open interest.
    for (int i = 0; i < series.Count; ++i) {
        std::vector<std::uint32_t> bar = {static_cast<std::uint32_t>(series.Date.At(i)),
                                          static_cast<std::uint32_t>(series.Time.At(i))};
        for (const auto* column :
             {&series.Open, &series.High, &series.Low, &series.Close, &series.Volume, &series.OpenInterest}) {
            bar.push_back(std::bit_cast<std::uint32_t>(column->At(i)));
        }
        bars.push_back(bar);
    }
    return bars;
}

// Slices of one opened security are the slices ReadSeries reads, bit for bit, and so are its
// description and its binary search; yet only its opening looks the security up.
TEST_F(OpenedSecurityTest, OneOpenReadsEverySliceAsReadSeriesDoes) {
    struct Slice {
        std::int32_t Start;
        std::int16_t Count;
    };
    // None asks for more than the 400 bars allocated. Two run past the end of the 1000 bars and
    // are cut: 800 gives 200 bars and 999 gives one. The single bar and the 37 bars from 950 start
    // away from any multiple of 400.
    const std::vector<Slice> slices = {{0, 400}, {400, 400}, {800, 400}, {999, 400}, {123, 1}, {950, 37}};
    qfile::QuoteSeries expected;
    ASSERT_EQ(qfile::AllocateSeries(expected, 400), QfStatus::Success);
    std::vector<std::vector<std::vector<std::uint32_t>>> expectedSlices;
    for (const Slice& slice : slices) {
        ASSERT_EQ(qfile::ReadSeries(expected, Dir(), "TU2", slice.Start, slice.Count), QfStatus::Success);
        expectedSlices.push_back(SliceBits(expected));
    }
    // A read of no bars leaves just the description in expected, the state that Describe has to
    // reproduce further down. The bars read so far are already copied into expectedSlices.
    ASSERT_EQ(qfile::ReadSeries(expected, Dir(), "TU2", 0, 0), QfStatus::Success);
    const auto day = static_cast<qfile::DayNumber>(expectedSlices[0][100][0]);
    const auto time = static_cast<qfile::TimeOfDay>(expectedSlices[0][100][1]);
    qfile::DayNumber foundByName = 0;
    // The search by name takes a time code in steps of two seconds, while the handle's search
    // below takes the time of day itself. Both have to arrive at bar 100.
    const std::int32_t foundIndex =
        qfile::FindBarByDate(Dir(), "TU2", day, qfile::TimeCodeFromTimeOfDay(time), &foundByName);
    EXPECT_EQ(foundIndex, 100);

    // Created only now, so that the lookups made by ReadSeries and FindBarByDate above do not
    // count.
    MasterOpens opens;
    qfile::OpenedSecurity security;
    ASSERT_EQ(security.Open(Dir(), "TU2"), QfStatus::Success);
    EXPECT_EQ(opens.Count, 1);
    EXPECT_EQ(security.Bars(), 1000);
    EXPECT_EQ(security.Directory(), Dir());
    EXPECT_EQ(security.DataPath(), Dir() + "F1.DAT");

    qfile::QuoteSeries got;
    ASSERT_EQ(qfile::AllocateSeries(got, 400), QfStatus::Success);
    ASSERT_EQ(security.Describe(got, "TU2"), QfStatus::Success);
    EXPECT_EQ(got.TotalBars, expected.TotalBars);
    EXPECT_EQ(got.Directory, expected.Directory);
    EXPECT_EQ(got.Key, expected.Key);
    ASSERT_EQ(got.SourceInfoSize, expected.SourceInfoSize);
    EXPECT_EQ(std::vector<std::uint8_t>(got.SourceInfo, got.SourceInfo + got.SourceInfoSize),
              std::vector<std::uint8_t>(expected.SourceInfo, expected.SourceInfo + expected.SourceInfoSize));
    for (std::size_t k = 0; k < slices.size(); ++k) {
        ASSERT_EQ(security.ReadSlice(got, slices[k].Start, slices[k].Count), QfStatus::Success);
        EXPECT_EQ(SliceBits(got), expectedSlices[k]) << "slice from " << slices[k].Start;
    }
    // With 1000 bars the last valid start is 999. A start just past the end is a missing record,
    // while a negative one is a bad argument, so the two give different statuses.
    EXPECT_EQ(security.ReadSlice(got, 1000, 400), QfStatus::RecordNotFound);
    EXPECT_EQ(security.ReadSlice(got, -1, 400), QfStatus::InvalidParm);

    // The compact array holds the same bars.
    std::vector<qfile::SeriesBar> bars(1000);
    // ReadBars returns how many bars it stored, not a status. It is given a bare pointer without a
    // size, so the caller must provide room for the bars it asks for.
    EXPECT_EQ(security.ReadBars(0, 1000, bars.data()), 1000);
    ASSERT_EQ(expectedSlices[2].size(), 200U);
    for (std::size_t i = 0; i < expectedSlices[2].size(); ++i) {
        // The third slice began at bar 800, so its bar i is bar 800 + i of the whole array. The
        // size check before the loop keeps that index within 1000.
        const qfile::SeriesBar& bar = bars[800 + i];
        const std::vector<std::uint32_t>& want = expectedSlices[2][i];
        ASSERT_EQ(static_cast<std::uint32_t>(bar.Date), want[0]);
        ASSERT_EQ(static_cast<std::uint32_t>(bar.Time), want[1]);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(bar.Close), want[5]);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(bar.OpenInterest), want[7]);
    }
    EXPECT_EQ(security.ReadBars(990, 400, bars.data()), 10);
    // A start at the end gives 0 bars here, where ReadSlice reports RecordNotFound for the same
    // start.
    EXPECT_EQ(security.ReadBars(1000, 1, bars.data()), 0);

    qfile::DayNumber foundByHandle = 0;
    EXPECT_EQ(security.FindBarByDate(day, time, &foundByHandle), foundIndex);
    EXPECT_EQ(foundByHandle, foundByName);
    // None of the reads looked the security up again.
    EXPECT_EQ(opens.Count, 1);
}

// Listings of directories, counted.
struct ListingCount {
    ListingCount() {
        qfile::SetListingTrace([this](const std::string&) { ++Count; });
    }
    ~ListingCount() { qfile::SetListingTrace({}); }
    int Count = 0;
};

// Opening a security is one operation: the directory without F1.DOP, EMASTER and XMASTER is listed
// once, not once per file it lacks; and opens inside one outer operation share that one listing.
TEST_F(OpenedSecurityTest, AMissingDopCostsOneListingPerOperation) {
    {
        // No scope surrounds this first part, so Open itself has to keep one listing for all its
        // misses. The block ends this counter before the next one is set; its destructor would
        // otherwise clear the trace the second one needs.
        ListingCount listings;
        qfile::OpenedSecurity security;
        ASSERT_EQ(security.Open(Dir(), "TU2"), QfStatus::Success);
        EXPECT_EQ(listings.Count, 1);
    }
    ListingCount listings;
    // While this scope lives, ten opens and one ReadSeries all use the same listing. Without it
    // each of them would be an operation of its own and could list the directory again.
    const qfile::DirectoryListingScope operation;
    for (int i = 0; i < 5; ++i) {
        qfile::OpenedSecurity security;
        ASSERT_EQ(security.Open(Dir(), "TU2"), QfStatus::Success);
        ASSERT_EQ(security.Open(Dir(), "ACME"), QfStatus::Success);
    }
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, Dir(), "TU2", 0, 10), QfStatus::Success);
    EXPECT_EQ(listings.Count, 1);
}

TEST_F(OpenedSecurityTest, AListedSecurityOpensWithoutALookup) {
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(Dir() + "SUB", index), QfStatus::Success);
    ASSERT_EQ(index.Securities.size(), 1U);
    // Reading the index has to open the MASTER, so the counter starts after it. From here the
    // entry already in hand must be enough, and the count stays 0.
    MasterOpens opens;
    qfile::OpenedSecurity security;
    // The directory is passed without its closing slash, and the handle reports it with one.
    ASSERT_EQ(security.OpenListed(Dir() + "SUB", index.Securities[0]), QfStatus::Success);
    EXPECT_EQ(opens.Count, 0);
    EXPECT_EQ(security.Directory(), Dir() + "SUB/");
    EXPECT_EQ(security.Bars(), 7);
    std::vector<qfile::SeriesBar> bars(7);
    EXPECT_EQ(security.ReadBars(0, 7, bars.data()), 7);
    const std::vector<fixtures::Bar> written = fixtures::MakeDailyBars(7);
    EXPECT_EQ(bars[6].Close, written[6].Close);

    // A listed security whose data file is missing fails as ReadSeries does.
    qfile::SecurityEntry missing = index.Securities[0];
    // No F9.DAT exists in SUB. The handle still has DEEP open from above, so this also shows that
    // a failed open leaves it closed instead of keeping the earlier security.
    missing.Entry.FileNumber = 9;
    EXPECT_EQ(security.OpenListed(Dir() + "SUB", missing), QfStatus::FileOpen);
    EXPECT_FALSE(security.IsOpen());
}

// A file that is cut short after it was opened gives the bars it still holds.
TEST_F(OpenedSecurityTest, AFileCutShortWhileOpenGivesWhatItHolds) {
    qfile::OpenedSecurity security;
    ASSERT_EQ(security.Open(Dir(), "ACME"), QfStatus::Success);
    ASSERT_EQ(security.Bars(), 30);
    const int length = security.Entry().RecordLength;
    // The file starts with a header as long as one record. Cutting it to 21 lengths and 3 bytes
    // leaves the header, 20 whole records and a fragment that must not count as a bar, although
    // the handle counted 30 when it opened.
    std::filesystem::resize_file(m_dir / "F2.DAT", static_cast<std::uintmax_t>(length) * 21 + 3);
    std::vector<qfile::SeriesBar> bars(30);
    EXPECT_EQ(security.ReadBars(0, 30, bars.data()), 20);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    // Starting at bar 10 of the 20 that remain, a request for 400 gives 10 bars and still
    // succeeds.
    ASSERT_EQ(security.ReadSlice(series, 10, 400), QfStatus::Success);
    EXPECT_EQ(series.Count, 10);
}

// Locate finds entry and layout without judging the record shape, for the report.
TEST(OpenedSecurity, LocateLeavesTheRecordShapeToTheCaller) {
    fixtures::TempDir dir;
    fixtures::Security odd = fixtures::MakeSecurity(1, "ODD", "ODD SHAPE", fixtures::MakeDailyBars(3));
    odd.RecordLength = 80;
    fixtures::Portfolio p;
    p.Add(odd);
    fixtures::WritePortfolio(dir.Path(), p);
    qfile::OpenedSecurity security;
    EXPECT_EQ(security.Open(dir.Text(), "ODD"), QfStatus::FileRead);
    EXPECT_FALSE(security.IsOpen());
    ASSERT_EQ(security.Locate(dir.Text(), "ODD"), QfStatus::Success);
    EXPECT_EQ(security.Entry().RecordLength, 80);
    EXPECT_TRUE(security.Layout().Has(qfile::FieldClose));
    ASSERT_EQ(security.OpenDataFile(), QfStatus::Success);
    EXPECT_EQ(security.Header().HeaderBars(), 3);
    EXPECT_EQ(security.Locate(dir.Text(), "NONE"), QfStatus::FileNotFound);
}

// The handle says where a security's layout came from, or why it has none, so that a report words
// it without deciding the layout again.
TEST(OpenedSecurity, TheLayoutSaysWhereItCameFrom) {
    fixtures::TempDir dir;
    fixtures::Portfolio p;
    fixtures::Security withDop = fixtures::MakeSecurity(1, "DOP", "WITH DOP", fixtures::MakeDailyBars(3));
    withDop.Case = fixtures::NameCase::Lower;
    fixtures::Security standard = fixtures::MakeSecurity(2, "STD", "STANDARD", fixtures::MakeDailyBars(3));
    standard.WriteDop = false;
    fixtures::Security nine = fixtures::MakeSecurity(3, "NINE", "NINE FIELDS", fixtures::MakeDailyBars(3));
    nine.WriteDop = false;
    nine.FieldCount = 9;
    // Nine fields of four bytes are 36, so count and length agree. What fails is that there is no
    // standard layout for nine fields and no DOP file to describe them.
    nine.RecordLength = 36;
    p.Add(withDop).Add(standard).Add(nine);
    p.Extended.push_back(fixtures::ExtendedSecurity(256, "BITS", "FIELD BITS", fixtures::MakeDailyBars(3)));
    fixtures::Security noBits =
        fixtures::ExtendedSecurity(257, "NOBITS", "NO BITS", fixtures::MakeDailyBars(3));
    noBits.FieldBits = 0;
    p.Extended.push_back(noBits);
    fixtures::WritePortfolio(dir.Path(), p);

    struct Case {
        std::uint16_t FileNumber;
        QfStatus Status;
        qfile::LayoutOrigin Origin;
        std::string Dop;  // the F<n>.DOP named, in its own letter case
    };
    const std::vector<Case> cases = {
        {1, QfStatus::Success, qfile::LayoutOrigin::Dop, dir.Text() + "f1.dop"},
        {2, QfStatus::Success, qfile::LayoutOrigin::Standard, ""},
        {3, QfStatus::FileOpen, qfile::LayoutOrigin::NoStandard, ""},
        {256, QfStatus::Success, qfile::LayoutOrigin::FieldBits, ""},
        {257, QfStatus::FileOpen, qfile::LayoutOrigin::NoFieldBits, ""},
    };
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    // The loop pairs entry i with case i, so the counts must match before it starts. The index
    // gives the MASTER securities first and the extended ones, 256 and 257, after them.
    ASSERT_EQ(index.Securities.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.FileNumber);
        ASSERT_EQ(index.Securities[i].FileNumber(), c.FileNumber);
        qfile::OpenedSecurity security;
        qfile::LayoutSource source;
        // No case expects this value, so a call that left the origin untouched would fail the
        // comparison.
        source.Origin = qfile::LayoutOrigin::DopUnreadable;  // set by every call
        EXPECT_EQ(security.LocateListed(dir.Text(), index.Securities[i], &source), c.Status);
        EXPECT_EQ(source.Origin, c.Origin);
        EXPECT_EQ(source.DopPath, c.Dop);
        EXPECT_FALSE(security.IsOpen());
        // The same rule as the reader's own.
        qfile::FieldLayout layout;
        EXPECT_EQ(qfile::LoadSecurityLayout(dir.Text(), index.Securities[i], layout), c.Status);
        if (c.Status == QfStatus::Success) {
            EXPECT_EQ(security.Layout(), layout);
        }
    }
}

// The raw records read with the header are the records read on their own, the bytes of the file;
// their bars as the file holds them keep the file's numbers.
TEST_F(OpenedSecurityTest, RecordsReadWithTheHeaderAreTheFilesRecords) {
    qfile::OpenedSecurity security;
    ASSERT_EQ(security.Locate(Dir(), "ACME"), QfStatus::Success);
    std::vector<std::uint8_t> records;
    // Here the data file is opened and its records are read in one call. They start one record
    // length into the file, after the header, and go on to its end.
    ASSERT_EQ(security.OpenDataFile(records), QfStatus::Success);
    const std::vector<std::uint8_t> file = fixtures::ReadFileBytes(m_dir / "F2.DAT");
    const auto length = static_cast<std::size_t>(security.Entry().RecordLength);
    EXPECT_EQ(security.DataFileSize(), static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(records,
              std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(length), file.end()));
    std::vector<std::uint8_t> alone;
    EXPECT_EQ(security.ReadRecords(0, security.Bars(), alone), 30);
    EXPECT_EQ(alone, records);
    // Only bars 28 and 29 are left, so 2 of the 5 are returned. The vector's old content is
    // replaced, not added to.
    EXPECT_EQ(security.ReadRecords(28, 5, alone), 2);
    EXPECT_EQ(alone, std::vector<std::uint8_t>(records.end() - static_cast<std::ptrdiff_t>(2 * length),
                                               records.end()));

    const std::vector<fixtures::Bar> written = fixtures::MakeDailyBars(30);
    qfile::FileBar bar;
    // The decoder works on the raw bytes of one record, so the caller steps by the record length:
    // 29 lengths lead to the last bar. FileBar keeps the date as the file's float instead of
    // turning it into a day number.
    security.Decoder()(records.data() + 29 * length, bar);
    EXPECT_EQ(bar.Date, static_cast<float>(written[29].Date));
    EXPECT_EQ(bar.Close, written[29].Close);
    EXPECT_EQ(bar.Time, 0.0F);  // the layout has no TIME
}

// More bars counted than written, and a partial record after them: the whole records alone. A file
// shorter than its header's four bytes has none.
TEST(OpenedSecurity, RecordsReadWithTheHeaderAreWholeRecordsOnly) {
    fixtures::TempDir dir;
    fixtures::Security longer = fixtures::MakeSecurity(1, "LONG", "COUNTS MORE", fixtures::MakeDailyBars(5));
    // The header now counts far more records than the five written, and three stray bytes follow
    // them. Both the bar count and the size of records must come from what the file really holds.
    longer.HeaderLastRecord = 40;
    longer.TrailingBytes = {1, 2, 3};
    fixtures::Portfolio p;
    p.Add(longer).Add(fixtures::MakeSecurity(2, "STUB", "STUB", fixtures::MakeDailyBars(5)));
    fixtures::WritePortfolio(dir.Path(), p);
    // Has to come after WritePortfolio, which writes a complete F2.DAT; the two bytes then replace
    // it.
    fixtures::WriteFileBytes(dir / "F2.DAT", {6, 0});

    qfile::OpenedSecurity security;
    std::vector<std::uint8_t> records;
    ASSERT_EQ(security.Locate(dir.Text(), "LONG"), QfStatus::Success);
    ASSERT_EQ(security.OpenDataFile(records), QfStatus::Success);
    EXPECT_EQ(security.Bars(), 5);
    EXPECT_EQ(records.size(), 5U * static_cast<std::size_t>(security.Entry().RecordLength));

    ASSERT_EQ(security.Locate(dir.Text(), "STUB"), QfStatus::Success);
    EXPECT_EQ(security.OpenDataFile(records), QfStatus::FileRead);
    // The vector still held the five records of LONG, so a failed read has to empty it. The file
    // size stays available, which lets a caller tell how short the file is.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(security.DataFileSize(), 2);
}

}  // namespace
