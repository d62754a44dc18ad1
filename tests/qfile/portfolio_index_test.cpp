/*
 * Checks the reading of a price-data directory through its MASTER, EMASTER and XMASTER indexes,
 * using small portfolios written to temporary directories. A typical test describes a portfolio
 * with the fixtures, changes it where needed, writes it to disk, and then calls
 * ReadPortfolioIndex, FindSecurity or ReadSeries and compares the result with the values the
 * fixtures generated. Changes to a portfolio have to come before WritePortfolio, because the
 * library sees only the files. The later tests damage the indexes on purpose and expect a warning
 * plus whatever records can still be read, with an error status only when no index is usable.
 */
#include "qfile/portfolio_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/xmaster.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::QfStatus;
using qfile::SecurityIndex;

// The portfolio of the modern sets: 255 securities in MASTER and EMASTER, 45 in XMASTER.
class ModernPortfolioTest : public ::testing::Test {
  protected:
    // The arguments are 255 securities for MASTER and EMASTER, 45 for XMASTER, and 30 bars in each
    // data file. GoogleTest builds a new fixture object for each test, so every test writes its
    // own copy and cannot disturb another.
    void SetUp() override { fixtures::WritePortfolio(m_dir.Path(), fixtures::ModernPortfolio(255, 45, 30)); }

    fixtures::TempDir m_dir;
};

// Matches the path only at the start of a warning: rfind with position 0 can succeed nowhere else.
// With the ": " appended, a warning about EMASTER in the same directory cannot pass for one about
// MASTER. The words may stand anywhere in the text.
bool Mentions(const std::vector<std::string>& warnings, const std::string& path, const std::string& words) {
    for (const std::string& warning : warnings) {
        if (warning.rfind(path + ": ", 0) == 0 && warning.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Puts one warning on each line for the failure messages, so that a failed check shows what the
// reader really reported.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Relies on the list order: file numbers run from 1 to 300 without a gap, so security n must sit
// at position n - 1. MASTER fills positions 0 to 254 and XMASTER follows at 255. An intact set
// must also give no warnings.
TEST_F(ModernPortfolioTest, ListsMasterThenXmasterWithLongNames) {
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(m_dir.Text(), index), QfStatus::Success);
    EXPECT_TRUE(index.MasterUsed && index.EmasterUsed && index.XmasterUsed);
    EXPECT_TRUE(index.Warnings.empty()) << Joined(index.Warnings);
    // Has to be an ASSERT, since the loop below indexes up to position 299.
    ASSERT_EQ(index.Securities.size(), 300U);
    for (int n = 1; n <= 300; ++n) {
        const qfile::SecurityEntry& s = index.Securities[static_cast<std::size_t>(n - 1)];
        // Adds n to the message of any check that fails in this pass, which would otherwise not
        // tell which of the 300 securities was wrong.
        SCOPED_TRACE(n);
        EXPECT_EQ(s.FileNumber(), n);
        if (n <= 255) {
            EXPECT_EQ(s.Index, SecurityIndex::Master);
            EXPECT_EQ(s.Record, n);
            EXPECT_EQ(s.Symbol, "S" + std::to_string(n));
            EXPECT_EQ(s.Name, "SECURITY " + std::to_string(n));
            EXPECT_EQ(s.LongName, fixtures::ModernLongName(n));
            EXPECT_EQ(s.EmasterRecord, n);
            EXPECT_STREQ(s.DataExtension(), "DAT");
        } else {
            EXPECT_EQ(s.Index, SecurityIndex::Xmaster);
            // Record numbers start again at 1 in XMASTER: file 256 is record 1 and file 300 is
            // record 45.
            EXPECT_EQ(s.Record, n - 255);
            EXPECT_EQ(s.Symbol, "X" + std::to_string(n));
            EXPECT_EQ(s.Name, "EXTENDED SECURITY " + std::to_string(n));
            // With no long name to show, ListName falls back to the ordinary name.
            EXPECT_EQ(s.ListName(), s.Name);
            EXPECT_STREQ(s.DataExtension(), "MWD");
            EXPECT_EQ(s.Entry.FieldCount, 7);
            // Seven fields of four bytes each make 28.
            EXPECT_EQ(s.Entry.RecordLength, 28);
            EXPECT_EQ(s.Entry.DataFormat, 'D');
        }
    }
    // Long names are shown where there are any.
    EXPECT_EQ(index.Securities[2].ListName(), "SECURITY 3 WITH A LONG NAME OF ITS OWN");
    EXPECT_EQ(index.Securities[3].ListName(), "SECURITY 4");
}

TEST_F(ModernPortfolioTest, XmasterDatesReadAsOnFileDates) {
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(m_dir.Text(), index), QfStatus::Success);
    // F300's bars begin on 2005-01-21 (the fixture's month 1 + 300 % 12, day 1 + 300 % 28).
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(30, 2005, 1, 21);
    // The last entry is F300, because XMASTER's records come after MASTER's and are in number
    // order here.
    const qfile::SecurityEntry& last = index.Securities.back();
    EXPECT_EQ(last.Entry.FirstDate, static_cast<float>(bars.front().Date));
    EXPECT_EQ(last.Entry.LastDate, static_cast<float>(bars.back().Date));
}

// One lookup and the file number it should reach; 0 can mark a miss because it is not a valid file
// number.
struct KeyCase {
    const char* Key;
    int FileNumber;  // 0: not found
};

TEST_F(ModernPortfolioTest, KeysReachEverySecurity) {
    // Covers three kinds of key: "@" with a file number, a symbol, and a name, the last two in
    // either letter case. The numbers sit on the edges: 255 is the last in MASTER, 256 the first
    // in XMASTER, and 301 is one past the end. A bare "@" and "@0" must miss rather than fall back
    // to some security.
    const std::vector<KeyCase> cases = {
        {"@300", 300},
        {"@256", 256},
        {"@255", 255},
        {"@1", 1},
        {"X300", 300},
        {"x271", 271},
        {"EXTENDED SECURITY 299", 299},
        {"extended security 257", 257},
        {"S42", 42},
        {"SECURITY 200", 200},
        // A long name is a key of the last resort.
        {"security 3 with a long name of its own", 3},
        {"@301", 0},
        {"@0", 0},
        {"@", 0},
        {"X301", 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Key);
        qfile::SecurityEntry security;
        std::string directory;
        const QfStatus status = qfile::FindSecurity(m_dir.Text(), c.Key, security, directory);
        if (c.FileNumber == 0) {
            EXPECT_EQ(status, QfStatus::FileNotFound);
            // After a miss only the status is checked; nothing is expected of the two output
            // arguments.
            continue;
        }
        ASSERT_EQ(status, QfStatus::Success);
        EXPECT_EQ(security.FileNumber(), c.FileNumber);
        EXPECT_EQ(directory, m_dir.Text());
        // Files up to 255 come from MASTER and higher ones from XMASTER, where the record is the
        // file number less 255: "@256" gives record 1 and "x271" gives record 16.
        EXPECT_EQ(security.Index, c.FileNumber > 255 ? SecurityIndex::Xmaster : SecurityIndex::Master);
        EXPECT_EQ(security.LongName, fixtures::ModernLongName(c.FileNumber));
        EXPECT_EQ(security.Record, c.FileNumber > 255 ? c.FileNumber - 255 : c.FileNumber);
    }
}

TEST_F(ModernPortfolioTest, ReadsTheBarsOfAnMwdSecurity) {
    // Must repeat the start date the fixture gives file 300, otherwise every comparison below is
    // made against the wrong bars.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(30, 2005, 1, 21);
    qfile::QuoteSeries series;
    // Room for 400 bars, far more than the 30 in the file, so Count shows what the file holds and
    // not the limit of the series.
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, m_dir.Text(), "@300", 0, 400), QfStatus::Success);
    EXPECT_EQ(series.TotalBars, 30);
    ASSERT_EQ(series.Count, 30);
    for (int i = 0; i < 30; ++i) {
        const fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
        // The series keeps dates as day numbers while the fixture's bars hold file dates, so one
        // side is converted before comparing.
        EXPECT_EQ(qfile::FileDateFromDayNumber(series.Date.At(i)), static_cast<float>(bar.Date));
        EXPECT_EQ(series.Open.At(i), bar.Open);
        EXPECT_EQ(series.Close.At(i), bar.Close);
        EXPECT_EQ(series.Volume.At(i), bar.Volume);
        EXPECT_EQ(series.OpenInterest.At(i), bar.OpenInterest);
    }
    // The description keeps the file number whole.
    const std::optional<qfile::SeriesSource> source = qfile::DecodeSourceInfo(series);
    ASSERT_TRUE(source);
    // 300 does not fit in one byte, whose largest value is 255; cut to its low byte it would come
    // back as 44.
    EXPECT_EQ(source->Entry.FileNumber, 300);
    EXPECT_EQ(source->Index, SecurityIndex::Xmaster);
    // 0x7F has seven bits set, matching the seven fields of this record.
    EXPECT_EQ(source->FieldBits, 0x7F);
    // A security from XMASTER needs the extended description; the MASTER security read into a
    // fresh series further down has the plain block size.
    EXPECT_EQ(series.SourceInfoSize, qfile::SourceInfoExtendedSize);

    // A MASTER security read into the same series keeps its own description.
    ASSERT_EQ(qfile::ReadSeries(series, m_dir.Text(), "S7", 0, 0), QfStatus::Success);
    const std::optional<qfile::SeriesSource> master = qfile::DecodeSourceInfo(series);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->Entry.FileNumber, 7);
    EXPECT_EQ(master->Index, SecurityIndex::Master);
    // The block size is checked on a new series, because the first one has already held the longer
    // description of file 300.
    qfile::QuoteSeries fresh;
    ASSERT_EQ(qfile::AllocateSeries(fresh, 1), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(fresh, m_dir.Text(), "S7", 0, 0), QfStatus::Success);
    EXPECT_EQ(fresh.SourceInfoSize, qfile::SourceInfoBlockSize);

    // The binary search reads F<n>.MWD too.
    const qfile::DayNumber day = qfile::DayNumberFromFileDate(static_cast<float>(bars[17].Date));
    qfile::DayNumber found = 0;
    // The result is the bar's position counted from 0, so the date of bars[17] must give 17, and
    // the day found must be the very day asked for.
    EXPECT_EQ(qfile::FindBarByDate(m_dir.Text(), "X300", day, 0, &found), 17);
    EXPECT_EQ(found, day);
}

// Compares two lookups instead of listing expected answers: whatever FindMasterEntry returns for a
// key, FindSecurity must return too, including a failure. The keys cover a part of a symbol shared
// by two securities ("BRK"), other letter cases, an entry inside a sub-directory and a key that
// matches nothing.
TEST(PortfolioIndex, FindsTheSameMasterEntryAsTheMasterLookup) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(20, 3, 2);
    portfolio.Add(fixtures::MakeSecurity(21, "BRK A", "BERKSHIRE A", fixtures::MakeDailyBars(2)));
    portfolio.Add(fixtures::MakeSecurity(22, "BRK B", "BERKSHIRE B", fixtures::MakeDailyBars(2)));
    auto inner = std::make_shared<fixtures::Portfolio>();
    inner->Add(fixtures::MakeSecurity(4, "DEEP", "DOWN BELOW", fixtures::MakeDailyBars(2)));
    portfolio.AddSubDirectory("SUB", inner);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    for (const char* key :
         {"S1", "s20", "SECURITY 5", "BRK", "BRK B", "brk a", "DEEP", "down below", "NONE"}) {
        SCOPED_TRACE(key);
        qfile::MasterEntry entry;
        std::string entryDirectory;
        const QfStatus expected = qfile::FindMasterEntry(dir.Text(), key, entry, entryDirectory);
        qfile::SecurityEntry security;
        std::string directory;
        ASSERT_EQ(qfile::FindSecurity(dir.Text(), key, security, directory), expected);
        // Both lookups have failed with the same status, so there is no entry to compare.
        if (expected != QfStatus::Success) {
            continue;
        }
        EXPECT_EQ(security.Index, SecurityIndex::Master);
        EXPECT_EQ(security.FileNumber(), entry.FileNumber);
        EXPECT_EQ(security.Name, qfile::EntryIssueName(entry));
        // For "DEEP" this is the sub-directory, so the directory returned must be the one that
        // holds the security and not the one the search began in.
        EXPECT_EQ(directory, entryDirectory);
    }
}

// Uses one symbol, TWIN, in two places: in the sub-directory's MASTER as file 1 and in the top
// directory's XMASTER as file 256. The file number that comes back therefore tells which was
// searched first.
TEST(PortfolioIndex, EachDirectoryIsScannedWholeBeforeItsSubDirectories) {
    fixtures::TempDir dir;
    auto inner = std::make_shared<fixtures::Portfolio>();
    inner->Add(fixtures::MakeSecurity(1, "TWIN", "INNER TWIN", fixtures::MakeDailyBars(2)));
    inner->Extended.push_back(
        fixtures::ExtendedSecurity(400, "INNERX", "INNER EXTENDED", fixtures::MakeDailyBars(2)));
    fixtures::Portfolio top;
    top.Add(fixtures::MakeSecurity(1, "TOP", "TOP ONE", fixtures::MakeDailyBars(2)));
    top.AddSubDirectory("SUB", inner);
    top.Extended.push_back(fixtures::ExtendedSecurity(256, "TWIN", "TOP TWIN", fixtures::MakeDailyBars(2)));
    fixtures::WritePortfolio(dir.Path(), top);

    qfile::SecurityEntry security;
    std::string directory;
    // In the top directory's XMASTER and in the sub-directory's MASTER: the top directory's wins.
    ASSERT_EQ(qfile::FindSecurity(dir.Text(), "TWIN", security, directory), QfStatus::Success);
    EXPECT_EQ(security.FileNumber(), 256);
    EXPECT_EQ(directory, dir.Text());
    // Only in a sub-directory's XMASTER.
    ASSERT_EQ(qfile::FindSecurity(dir.Text(), "INNERX", security, directory), QfStatus::Success);
    EXPECT_EQ(security.FileNumber(), 400);
    // The returned directory ends with a slash, so a file name can be appended to it directly.
    EXPECT_EQ(directory, dir.Text() + "SUB/");
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
    // Starts from the top directory: ReadSeries has to follow the search into SUB by itself to
    // find the two bars.
    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "INNERX", 0, 10), QfStatus::Success);
    EXPECT_EQ(series.Count, 2);
    // @N names the top directory's own list only.
    EXPECT_EQ(qfile::FindSecurity(dir.Text(), "@400", security, directory), QfStatus::FileNotFound);
    // The combined list keeps MASTER's sub-directory entry.
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    // The three are TOP, the SUB entry and the extended TWIN, in that order. The securities inside
    // SUB are not merged into the list, which is why position 1 is the sub-directory entry.
    ASSERT_EQ(index.Securities.size(), 3U);
    EXPECT_TRUE(index.Securities[1].IsSubdirectory());
}

// Without MASTER, the entries must come from EMASTER with symbol, names and dates filled in, and
// reading by symbol and by file number must both still work.
TEST(PortfolioIndex, EmasterAloneServesAsTheIndex) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(4, 0, 5);
    portfolio.WriteMaster = false;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    EXPECT_FALSE(index.MasterUsed);
    EXPECT_TRUE(index.EmasterUsed);
    ASSERT_EQ(index.Securities.size(), 4U);
    const qfile::SecurityEntry& third = index.Securities[2];
    EXPECT_EQ(third.Index, SecurityIndex::Emaster);
    EXPECT_EQ(third.Symbol, "S3");
    EXPECT_EQ(third.Name, "SECURITY 3");
    EXPECT_EQ(third.LongName, fixtures::ModernLongName(3));
    // Security 3 starts on April 4 by the fixture's rule: month 1 + 3 % 12 = 4 and day 1 + 3 % 28
    // = 4. The five bars must match those WritePortfolio generated.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(5, 2001, 4, 4);
    EXPECT_EQ(third.Entry.FirstDate, static_cast<float>(bars.front().Date));
    EXPECT_EQ(third.Entry.LastDate, static_cast<float>(bars.back().Date));

    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "S3", 0, 10), QfStatus::Success);
    ASSERT_EQ(series.Count, 5);
    EXPECT_EQ(series.Close.At(4), bars[4].Close);
    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "@2", 0, 10), QfStatus::Success);
    EXPECT_EQ(series.Count, 5);
}

// With no MASTER securities the extended numbers still begin at 256, so the three files are 256 to
// 258 and "X257" is the middle one.
TEST(PortfolioIndex, XmasterAloneInAnyLetterCase) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(0, 3, 4);
    portfolio.WriteMaster = false;
    portfolio.Case = fixtures::NameCase::Mixed;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    // Confirms that the mixed-case names are really on disk before the reader is tested against
    // them.
    ASSERT_TRUE(std::filesystem::exists(dir / "Xmaster"));
    ASSERT_TRUE(std::filesystem::exists(dir / "F257.mwd"));
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    // The path reported keeps the spelling found on disk, not the usual capitals.
    EXPECT_EQ(index.XmasterPath, dir.Text() + "Xmaster");
    ASSERT_EQ(index.Securities.size(), 3U);
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "X257", 0, 10), QfStatus::Success);
    EXPECT_EQ(series.Count, 4);
}

// An empty directory gives FileNotFound for the list and for both kinds of key. This differs from
// FileRead, which is expected when indexes exist but none can be used.
TEST(PortfolioIndex, NoIndexAtAll) {
    fixtures::TempDir dir;
    qfile::PortfolioIndex index;
    EXPECT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::FileNotFound);
    qfile::SecurityEntry security;
    std::string directory;
    EXPECT_EQ(qfile::FindSecurity(dir.Text(), "@1", security, directory), QfStatus::FileNotFound);
    EXPECT_EQ(qfile::FindSecurity(dir.Text(), "X", security, directory), QfStatus::FileNotFound);
}

// The rows show how the bits choose columns. Going from 0x7F to 0x3F drops OI, so bit 6 is OI;
// from 0x3F to 0x1F drops OPEN, so bit 5 is OPEN; and 0xFF adds TIME with bit 7. Fields that are
// present are numbered from 1 without gaps, so when TIME comes in as column 2, OPEN and the fields
// after it each move up by one. A 0 means the field is absent.
TEST(PortfolioIndex, FieldLayoutFromTheBitset) {
    struct Case {
        std::uint8_t Bits;
        std::array<std::int16_t, 8> Columns;  // DATE TIME OPEN HIGH LOW CLOSE VOL OI
    };
    const std::vector<Case> cases = {
        {0x7F, {1, 0, 2, 3, 4, 5, 6, 7}}, {0x3F, {1, 0, 2, 3, 4, 5, 6, 0}}, {0xFF, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0xBF, {1, 2, 3, 4, 5, 6, 7, 0}}, {0x1F, {1, 0, 0, 2, 3, 4, 5, 0}}, {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(static_cast<int>(c.Bits));
        EXPECT_EQ(qfile::FieldLayoutFromBits(c.Bits).Column, c.Columns);
        // The field count must equal the number of columns that are not 0: seven for 0x7F, five
        // for 0x1F and none for 0x00.
        EXPECT_EQ(qfile::FieldCountOfBits(c.Bits),
                  std::count_if(c.Columns.begin(), c.Columns.end(), [](std::int16_t v) { return v != 0; }));
    }
}

TEST(PortfolioIndex, MwdRecordsFollowTheBitsetAndADopWins) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    // Six fields, no OI: VOLUME is the sixth field.
    fixtures::Security noOi =
        fixtures::ExtendedSecurity(256, "NOOI", "NO OPEN INTEREST", fixtures::MakeDailyBars(3));
    noOi.Fields = fixtures::StandardFields(6);
    // Intraday with time.
    fixtures::Security intraday =
        fixtures::ExtendedSecurity(257, "TICK", "INTRADAY", fixtures::MakeIntradayBars(5));
    intraday.Fields = fixtures::StandardFields(7, true);
    intraday.DataFormat = 'I';
    // A DOP beside the .MWD file names the layout, whatever the bitset says.
    fixtures::Security withDop =
        fixtures::ExtendedSecurity(258, "DOP", "WITH A DOP", fixtures::MakeDailyBars(3));
    withDop.Fields = fixtures::StandardFields(5);
    withDop.WriteDop = true;
    withDop.FieldBits = 0x1F;  // the same five fields
    withDop.DopText = "\"DATE\",0,0\r\n\"HIGH\",2,2\r\n\"LOW\",2,2\r\n\"CLOSE\",2,2\r\n\"VOL\",0,0\r\n";
    // No bitset and no DOP: no layout to be had.
    fixtures::Security unknown =
        fixtures::ExtendedSecurity(259, "NONE", "NO LAYOUT", fixtures::MakeDailyBars(3));
    unknown.FieldBits = 0;
    portfolio.Extended = {noOi, intraday, withDop, unknown};
    fixtures::WritePortfolio(dir.Path(), portfolio);

    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "NOOI", 0, 10), QfStatus::Success);
    ASSERT_EQ(series.Count, 3);
    EXPECT_EQ(series.Volume.At(2), noOi.Bars[2].Volume);
    // A field that the record does not have reads as -1, not 0, so it can be told from a real
    // zero.
    EXPECT_EQ(series.OpenInterest.At(2), -1.0F);

    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "TICK", 0, 10), QfStatus::Success);
    ASSERT_EQ(series.Count, 5);
    EXPECT_EQ(series.Time.At(4), intraday.Bars[4].Time);
    EXPECT_EQ(series.OpenInterest.At(4), intraday.Bars[4].OpenInterest);

    ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), "DOP", 0, 10), QfStatus::Success);
    const std::optional<qfile::SeriesSource> source = qfile::DecodeSourceInfo(series);
    ASSERT_TRUE(source);
    // HIGH is the second line of the DOP text, hence column 2. OPEN is not named there at all, so
    // it reads as -1 below.
    EXPECT_EQ(source->Layout.Input[qfile::FieldHigh], 2);
    EXPECT_EQ(series.Close.At(1), withDop.Bars[1].Close);
    EXPECT_EQ(series.Open.At(1), -1.0F);

    // The security is in the index, but without a layout its data cannot be interpreted, so the
    // read fails instead of guessing at the columns.
    EXPECT_EQ(qfile::ReadSeries(series, dir.Text(), "NONE", 0, 10), QfStatus::FileOpen);
}

// File dates count years from 1900: 20100104 less 19000000 is 1100104, and 19991231 becomes
// 991231. Both 0 and XmasterNoDate read as 0, but the way back gives XmasterNoDate for 0 and for a
// negative date, so a stored 0 does not survive a round trip.
TEST(PortfolioIndex, XmasterNoDateIsNoDate) {
    EXPECT_EQ(qfile::FileDateFromYyyymmdd(qfile::XmasterNoDate), 0.0F);
    EXPECT_EQ(qfile::FileDateFromYyyymmdd(0), 0.0F);
    EXPECT_EQ(qfile::FileDateFromYyyymmdd(20100104), 1100104.0F);
    EXPECT_EQ(qfile::FileDateFromYyyymmdd(19991231), 991231.0F);
    EXPECT_EQ(qfile::YyyymmddFromFileDate(1100104.0F), 20100104);
    EXPECT_EQ(qfile::YyyymmddFromFileDate(0.0F), qfile::XmasterNoDate);
    EXPECT_EQ(qfile::YyyymmddFromFileDate(-8770.0F), qfile::XmasterNoDate);
}

// A key is "@" followed by digits only, with a value from 1 to 65535, the range of a 16-bit file
// number without 0. Signs, spaces, trailing letters and a missing "@" are all refused.
TEST(PortfolioIndex, FileNumberKeys) {
    EXPECT_EQ(qfile::FileNumberKey("@1"), 1);
    EXPECT_EQ(qfile::FileNumberKey("@65535"), 65535);
    for (const char* key : {"@", "@0", "@65536", "@12a", "@-3", "@ 3", "12", "", "@1234567"}) {
        EXPECT_FALSE(qfile::FileNumberKey(key)) << key;
    }
    EXPECT_EQ(qfile::FileNumberKeyText(300), "@300");
}

// --- damaged indexes --------------------------------------------------------------------------------

std::vector<std::uint8_t> XmasterRecordBytes(std::uint16_t fileNumber, const std::string& symbol) {
    // Builds a raw 150-byte record for adding entries that an intact portfolio would not contain.
    // The zero fill ends the symbol with a NUL, so callers must keep the symbol short enough not
    // to run into the fields behind it.
    std::vector<std::uint8_t> record(150, 0);
    record[0] = 1;
    std::copy(symbol.begin(), symbol.end(), record.begin() + 1);
    record[62] = 'D';
    // The file number is stored low byte first: 257 becomes 1, 1 and 3 becomes 3, 0.
    record[65] = static_cast<std::uint8_t>(fileNumber & 0xFF);
    record[66] = static_cast<std::uint8_t>(fileNumber >> 8);
    record[70] = 0x7F;
    return record;
}

// One way to spoil a portfolio and what should remain. Damage is a plain function pointer, so the
// lambdas in the table cannot capture anything; they work only on the portfolio passed in.
struct DamageCase {
    const char* Name;
    void (*Damage)(fixtures::Portfolio& portfolio);
    const char* File;   // the file the warning names
    const char* Words;  // words of the warning
    int Listed;         // securities in the combined list
    bool LongNames;     // MASTER's securities keep their long names
};

TEST(PortfolioIndex, DamagedIndexesAreReadAsFarAsSound) {
    // Each case starts from 6 MASTER and 4 XMASTER securities. A total of 6 + 4 means nothing was
    // lost, and 6 alone means XMASTER was rejected as a whole. Repeated numbers are treated
    // differently: a second MASTER record stays in the list, giving 7 + 4, while an XMASTER record
    // whose number is already listed is left out. The EMASTER case cut at 192 * 4 + 50 bytes keeps
    // the header and three whole records; the last 50 bytes are no record.
    const std::vector<DamageCase> cases = {
        {"MASTER count past its end", [](fixtures::Portfolio& p) { p.EntryCount = 12; }, "MASTER",
         "lists 12 entries but the file holds 6", 6 + 4, true},
        {"EMASTER count past its end", [](fixtures::Portfolio& p) { p.Emaster.RecordCount = 200; }, "EMASTER",
         "lists 200 records but the file holds 6", 6 + 4, true},
        {"EMASTER cut inside a record", [](fixtures::Portfolio& p) { p.Emaster.CutTo = 192 * 4 + 50; },
         "EMASTER", "lists 6 records but the file holds 3", 6 + 4, true},
        {"XMASTER count past its end", [](fixtures::Portfolio& p) { p.Xmaster.RecordCount = 9; }, "XMASTER",
         "lists 9 records but the file holds 4", 6 + 4, true},
        {"XMASTER stub of 12 bytes", [](fixtures::Portfolio& p) { p.Xmaster.CutTo = 12; }, "XMASTER",
         "shorter than its header", 6, true},
        {"XMASTER without its mark", [](fixtures::Portfolio& p) { p.Xmaster.HeaderPatches[0] = 0; },
         "XMASTER", "does not begin with the XMASTER mark", 6, true},
        {"XMASTER empty", [](fixtures::Portfolio& p) { p.Xmaster.CutTo = 0; }, "XMASTER",
         "does not begin with the XMASTER mark", 6, true},
        {"EMASTER of another portfolio",
         [](fixtures::Portfolio& p) {
             for (fixtures::MasterItem& item : p.Entries) {
                 // std::get throws if an entry is not a security, so this works only because the
                 // portfolio has no sub-directory entries.
                 auto& s = std::get<fixtures::Security>(item);
                 // The file numbers still agree and only the symbols differ, so a match by number
                 // alone would wrongly attach these long names.
                 s.EmasterSymbol = "OTHER" + std::to_string(s.FileNumber);
             }
         },
         "EMASTER", "6 records name another symbol than MASTER does", 6 + 4, false},
        {"EMASTER shorter than its header", [](fixtures::Portfolio& p) { p.Emaster.CutTo = 100; }, "EMASTER",
         "shorter than its header", 6 + 4, false},
        {"XMASTER number that MASTER lists",
         [](fixtures::Portfolio& p) { p.Xmaster.RawRecords.push_back(XmasterRecordBytes(3, "CLASH")); },
         "XMASTER", "already listed (3)", 6 + 4, true},
        {"XMASTER number listed twice",
         [](fixtures::Portfolio& p) { p.Xmaster.RawRecords.push_back(XmasterRecordBytes(257, "AGAIN")); },
         "XMASTER", "already listed (257)", 6 + 4, true},
        {"MASTER number listed twice",
         [](fixtures::Portfolio& p) {
             p.Add(fixtures::MakeSecurity(2, "TWICE", "TWICE", fixtures::MakeDailyBars(2)));
             // Keeps the repeated number out of EMASTER, so the duplicate exists in MASTER alone.
             // The new entry follows the original six, which makes it record 7.
             std::get<fixtures::Security>(p.Entries.back()).InEmaster = false;
         },
         "MASTER", "file number 2 is listed more than once (records 2, 7)", 7 + 4, true},
        {"EMASTER number listed twice",
         [](fixtures::Portfolio& p) {
             // Repeats both number and symbol, so the record is a plain duplicate and not a
             // mismatch with MASTER.
             p.EmasterOnly.push_back(fixtures::MakeSecurity(4, "S4", "AGAIN", {}));
         },
         "EMASTER", "listed more than once (4)", 6 + 4, true},
        {"EMASTER number MASTER lacks, without its data file",
         [](fixtures::Portfolio& p) {
             fixtures::Security stale = fixtures::MakeSecurity(40, "STALE", "STALE", {});
             // With no data file for 40, the record must produce a warning but no entry in the
             // list.
             stale.WriteDat = false;
             p.EmasterOnly.push_back(stale);
         },
         "EMASTER", "file numbers that MASTER does not (40)", 6 + 4, true},
        {"XMASTER record without a number",
         [](fixtures::Portfolio& p) { p.Xmaster.RawRecords.push_back(XmasterRecordBytes(0, "NONUMBER")); },
         "XMASTER", "1 record has no file number", 6 + 4, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::Portfolio portfolio = fixtures::ModernPortfolio(6, 4, 3);
        // Must run between building and writing the portfolio; afterwards it would change nothing
        // on disk.
        c.Damage(portfolio);
        fixtures::WritePortfolio(dir.Path(), portfolio);
        qfile::PortfolioIndex index;
        ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
        EXPECT_TRUE(Mentions(index.Warnings, dir.Text() + c.File, c.Words)) << Joined(index.Warnings);
        EXPECT_EQ(static_cast<int>(index.Securities.size()), c.Listed);
        // MASTER's securities stay listed, with or without their long names.
        ASSERT_GE(index.Securities.size(), 6U);
        EXPECT_EQ(index.Securities[2].Index, SecurityIndex::Master);
        EXPECT_EQ(index.Securities[2].Symbol, "S3");
        // Security 3 is a good probe: it has a long name in the intact set, and it is the last one
        // EMASTER still holds when the file is cut to three records.
        EXPECT_EQ(index.Securities[2].LongName, c.LongNames ? fixtures::ModernLongName(3) : "");
        // Every listed security still opens, and so does the first XMASTER one where XMASTER is read.
        qfile::QuoteSeries series;
        ASSERT_EQ(qfile::AllocateSeries(series, 5), QfStatus::Success);
        EXPECT_EQ(qfile::ReadSeries(series, dir.Text(), "S3", 0, 5), QfStatus::Success);
        // The cases that reject XMASTER skip this part, because its securities cannot be found
        // then.
        if (index.XmasterUsed) {
            EXPECT_EQ(qfile::ReadSeries(series, dir.Text(), "X256", 0, 5), QfStatus::Success);
            EXPECT_EQ(qfile::ReadSeries(series, dir.Text(), "@257", 0, 5), QfStatus::Success);
            EXPECT_EQ(series.Count, 3);
        }
    }
}

TEST(PortfolioIndex, StrayBytesAfterTheNulAreNotPartOfTheText) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    fixtures::Security s = fixtures::ExtendedSecurity(256, "AB", "NAME", fixtures::MakeDailyBars(2));
    // The symbol starts at offset 1, so "AB" takes 1 and 2, and its NUL at 3 is left alone. The
    // patch fills what follows with letters, which would show up in the symbol if the reader went
    // by the field's width. The second loop does the same behind the name.
    for (int offset = 4; offset < 15; ++offset) {
        s.IndexPatches[offset] = 'Z';
    }
    for (int offset = 21; offset < 61; ++offset) {
        s.IndexPatches[offset] = '#';
    }
    portfolio.Extended.push_back(s);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    ASSERT_EQ(index.Securities.size(), 1U);
    EXPECT_EQ(index.Securities[0].Symbol, "AB");
    EXPECT_EQ(index.Securities[0].Name, "NAME");
    qfile::SecurityEntry found;
    std::string directory;
    EXPECT_EQ(qfile::FindSecurity(dir.Text(), "AB", found, directory), QfStatus::Success);
    EXPECT_EQ(qfile::FindSecurity(dir.Text(), "NAME", found, directory), QfStatus::Success);
}

TEST(PortfolioIndex, UnusableIndexesLeaveTheOthersReadable) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 2);
    portfolio.EntryCount = -4;  // 65532 entries claimed: the three held are read
    // Leaves the 192-byte header and two whole records, one fewer than MASTER lists.
    portfolio.Emaster.CutTo = 192 * 3;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    EXPECT_TRUE(index.MasterUsed);
    EXPECT_TRUE(index.Incomplete);
    EXPECT_TRUE(Mentions(index.Warnings, dir.Text() + "MASTER", "lists 65532 entries but the file holds 3"))
        << Joined(index.Warnings);
    ASSERT_EQ(index.Securities.size(), 3U + 2U);
    EXPECT_EQ(index.Securities[0].Index, SecurityIndex::Master);
    EXPECT_EQ(index.Securities[2].LongName, "");  // EMASTER holds only its first two records
    EXPECT_EQ(index.Securities[3].Index, SecurityIndex::Xmaster);

    // MASTER too short for its header: EMASTER stands in.
    fixtures::WriteFileBytes(dir / "MASTER", {3, 0, 0});
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), QfStatus::Success);
    EXPECT_FALSE(index.MasterUsed);
    EXPECT_TRUE(Mentions(index.Warnings, dir.Text() + "MASTER", "shorter than its header"))
        << Joined(index.Warnings);
    // EMASTER can supply only the two records left after the cut, so the third security is now
    // missing from the list; the two from XMASTER are not affected.
    ASSERT_EQ(index.Securities.size(), 2U + 2U);
    EXPECT_EQ(index.Securities[0].Index, SecurityIndex::Emaster);

    // Nothing usable at all.
    fixtures::TempDir broken;
    fixtures::Portfolio none = fixtures::ModernPortfolio(1, 1, 1);
    none.Xmaster.CutTo = 12;
    none.Emaster.CutTo = 10;
    fixtures::WritePortfolio(broken.Path(), none);
    fixtures::WriteFileBytes(broken / "MASTER", {1, 0, 0});
    // The files are there but none can be used, hence FileRead and not FileNotFound. The warnings
    // must still be filled in on failure, one for each of the three indexes.
    EXPECT_EQ(qfile::ReadPortfolioIndex(broken.Text(), index), QfStatus::FileRead);
    EXPECT_EQ(index.Warnings.size(), 3U) << Joined(index.Warnings);
}

}  // namespace
