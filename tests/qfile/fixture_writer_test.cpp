// The fixture writer is what every other test trusts to lay bytes down; these check it against
// known bytes, without the quote-file library.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::EncodeMbf;

// The last byte is the exponent, the top bit of the third byte is the sign, and the mantissa lies
// low byte first with an implied leading 1. For 950315, B0 02 68 gives the mantissa 0xE802B0 =
// 15205040, and exponent 0x94 divides it by 16, which is 950315.
TEST(FixtureMbf, EncoderMatchesTheKnownByteVectors) {
    EXPECT_EQ(EncodeMbf(1.0F), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0x81}));
    EXPECT_EQ(EncodeMbf(-1.0F), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x80, 0x81}));
    EXPECT_EQ(EncodeMbf(950315.0F), (std::array<std::uint8_t, 4>{0xB0, 0x02, 0x68, 0x94}));
    EXPECT_EQ(EncodeMbf(1000101.0F), (std::array<std::uint8_t, 4>{0x50, 0x2A, 0x74, 0x94}));
    EXPECT_EQ(EncodeMbf(0.0F), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(fixtures::DecodeMbf({0xB0, 0x02, 0x68, 0x94}), 950315.0F);
    EXPECT_EQ(fixtures::DecodeMbf({0x50, 0x2A, 0x74, 0x94}), 1000101.0F);
    // An exponent byte of zero means the value is zero, whatever the mantissa bytes hold.
    EXPECT_EQ(fixtures::DecodeMbf({0x12, 0x34, 0x56, 0x00}), 0.0F);
}

// Exact comparison is right here, since both formats carry 24 significant bits and these values
// lie within the exponent range of both.
TEST(FixtureMbf, DecodeUndoesEncode) {
    for (float value : {0.5F, 12.25F, -3.75F, 1234567.0F, 1.0e-10F, 3.0e30F}) {
        EXPECT_EQ(fixtures::DecodeMbf(EncodeMbf(value)), value);
    }
}

// A date is (year - 1900) * 10000 + month * 100 + day, so 2000 gives 100 * 10000 + 101 = 1000101
// and dates keep their numeric order across the century. Adding to the number itself would break
// at month ends, which is why AddDays has to go through the calendar.
TEST(FixtureCalendar, DatesAndDays) {
    EXPECT_EQ(fixtures::FileDate(1995, 3, 15), 950315);
    EXPECT_EQ(fixtures::FileDate(2000, 1, 1), 1000101);
    EXPECT_EQ(fixtures::AddDays(991231, 1), 1000101);
    // 2000 is a leap year, so 29 February must be reached from both sides.
    EXPECT_EQ(fixtures::AddDays(1000228, 1), 1000229);
    EXPECT_EQ(fixtures::AddDays(1000301, -1), 1000229);
    // 1961 has 365 days, so this lands on the same day a year later; it also covers a start before
    // 1970.
    EXPECT_EQ(fixtures::AddDays(610101, 365), 620101);
    EXPECT_EQ(fixtures::FileTime(9, 30, 0), 93000);
}

// Writes one security and one sub-directory, then checks MASTER, F7.DOP and F7.DAT through the
// fixture decoders and, where the layout matters, through raw bytes.
TEST(FixtureWriter, WritesMasterDopAndDatBytes) {
    fixtures::TempDir dir;
    fixtures::Security ibm;
    ibm.FileNumber = 7;
    ibm.IssueName = "IBM CORP";
    ibm.Symbol = "IBM";
    ibm.Fields = fixtures::StandardFields(5);
    ibm.Bars = fixtures::MakeDailyBars(3, 1995, 3, 15);
    // Three bytes are too few for a record, so the decoder must hand them back apart from the
    // bars.
    ibm.TrailingBytes = {1, 2, 3};
    fixtures::Portfolio portfolio;
    portfolio.Add(ibm).AddSubDirectory("STOCKS");
    fixtures::WritePortfolio(dir.Path(), portfolio);

    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    // The count takes in the sub-directory entry as well as the security.
    EXPECT_EQ(master.EntryCount, 2);
    ASSERT_EQ(master.Entries.size(), 2U);
    const fixtures::DecodedMasterEntry& e = master.Entries[0];
    EXPECT_EQ(e.FileNumber, 7);
    // Five fields of four bytes each.
    EXPECT_EQ(e.RecordLength, 20);
    EXPECT_EQ(e.FieldCount, 5);
    // Texts fill their 16 bytes with blanks by default.
    EXPECT_EQ(e.IssueName, "IBM CORP        ");
    EXPECT_EQ(e.Symbol, "IBM             ");
    EXPECT_EQ(e.FirstDate, 950315.0F);
    EXPECT_EQ(e.LastDate, 950317.0F);
    EXPECT_EQ(e.DataFormat, 'D');
    // Bytes 25 to 28 hold the first date as MBF, so they start with 0xB0 and end with 0x94 as in
    // the known vector for 950315.
    EXPECT_EQ(e.Bytes[25], 0xB0);
    EXPECT_EQ(e.Bytes[28], 0x94);
    // The name is padded to 11 characters so that the five of "<DIR>" end the 16-byte field.
    EXPECT_EQ(master.Entries[1].IssueName, "STOCKS     <DIR>");

    EXPECT_EQ(fixtures::ReadFileText(dir / "F7.DOP"),
              "\"DATE\",0,0\r\n\"HIGH\",0,0\r\n\"LOW\",0,0\r\n\"CLOSE\",0,0\r\n\"VOL\",0,0\r\n");
    const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(dir / "F7.DAT");
    // A header record of the same 20 bytes comes before the three bars, hence four records plus
    // the tail.
    EXPECT_EQ(bytes.size(), 4U * 20U + 3U);
    const fixtures::DecodedDataFile data = fixtures::DecodeDataFile(bytes, 20, 5);
    // The header's last record number counts the header record itself: three bars give 4.
    EXPECT_EQ(data.LastRecord, 4);
    ASSERT_EQ(data.Records.size(), 3U);
    EXPECT_EQ(data.Records[2][0], 950317.0F);
    // Values follow the field order DATE, HIGH, LOW, CLOSE, VOL, so index 3 is the close.
    EXPECT_EQ(data.Records[0][3], ibm.Bars[0].Close);
    EXPECT_EQ(data.Trailing, (std::vector<std::uint8_t>{1, 2, 3}));
}

// Runs the same portfolio through each letter case, with the header count, the DOP file and the
// text padding overridden.
TEST(FixtureWriter, NameCasesAndOverrides) {
    const struct {
        fixtures::NameCase Case;
        const char* Master;
        const char* Dat;
    } cases[] = {
        {fixtures::NameCase::Upper, "MASTER", "F12.DAT"},
        {fixtures::NameCase::Lower, "master", "f12.dat"},
        {fixtures::NameCase::Mixed, "Master", "F12.dat"},
    };
    for (const auto& c : cases) {
        fixtures::TempDir dir;
        fixtures::Security s;
        s.FileNumber = 12;
        s.Symbol = "X";
        s.Bars = fixtures::MakeDailyBars(1);
        // The file holds one bar, so this number can only come from the override. It is above
        // 32767, so a signed 16-bit read would turn it negative.
        s.HeaderLastRecord = 40000;
        s.WriteDop = false;
        s.TextPad = '\0';
        fixtures::Portfolio p;
        p.Case = c.Case;
        p.Add(s);
        fixtures::WritePortfolio(dir.Path(), p);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.Master)) << c.Master;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.Dat)) << c.Dat;
        // With WriteDop off, MASTER and the DAT file must be all there is; a stray DOP file would
        // make this 3.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
        // No fields were set, so the default of seven applies: 7 * 4 = 28 bytes a record.
        const auto data = fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / c.Dat), 28, 7);
        EXPECT_EQ(data.LastRecord, 40000);
        const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / c.Master));
        EXPECT_EQ(master.Entries[0].Symbol, std::string("X") + std::string(15, '\0'));
    }
}

// A sub-directory given its own portfolio is written along with its parent, and a raw record goes
// into MASTER as it stands.
TEST(FixtureWriter, NestedPortfoliosAndRawRecords) {
    fixtures::TempDir dir;
    auto inner = std::make_shared<fixtures::Portfolio>();
    fixtures::Security s;
    s.FileNumber = 3;
    s.Symbol = "DEEP";
    s.Bars = fixtures::MakeDailyBars(2);
    inner->Add(s);
    fixtures::Portfolio top;
    top.AddSubDirectory("A", inner);
    top.AddRaw({});
    // The header now claims one entry although two are written. The decoder still returns both, so
    // tests can build a MASTER whose count disagrees with its length.
    top.EntryCount = 1;
    fixtures::WritePortfolio(dir.Path(), top);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "A" / "MASTER"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "A" / "F3.DAT"));
    const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    EXPECT_EQ(master.EntryCount, 1);
    ASSERT_EQ(master.Entries.size(), 2U);
    EXPECT_EQ(master.Entries[1].Bytes, (std::array<std::uint8_t, 53>{}));
}

// EMASTER and XMASTER: each field at its offset, checked against bytes worked out by hand.
TEST(FixtureWriter, WritesEmasterAndXmasterBytes) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    // The serial's bytes are all different and ascend from the low end, so a little-endian write
    // shows up as 1, 2, 3, 4 and a swapped one fails.
    portfolio.MasterSerial = 0x04030201;
    portfolio.Emaster.Serial = 0x04030201;
    portfolio.Xmaster.Serial = 0x04030201;
    fixtures::Security ibm =
        fixtures::MakeSecurity(7, "IBM", "IBM CORP", fixtures::MakeDailyBars(3, 2000, 1, 4));
    ibm.LongName = "INTERNATIONAL BUSINESS MACHINES";
    portfolio.Add(ibm);
    // File number 300 does not fit the one-byte number of a MASTER entry, so this security is
    // listed in XMASTER instead.
    fixtures::Security wide = fixtures::ExtendedSecurity(
        300, "WIDE", "A NAME OF MORE THAN SIXTEEN CHARACTERS", fixtures::MakeDailyBars(3, 2000, 1, 4));
    wide.Fields = fixtures::StandardFields(6);
    portfolio.Extended.push_back(wide);
    fixtures::WritePortfolio(dir.Path(), portfolio);

    const std::vector<std::uint8_t> master = fixtures::ReadFileBytes(dir / "MASTER");
    EXPECT_EQ(std::vector<std::uint8_t>(master.begin() + 49, master.begin() + 53),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));

    const std::vector<std::uint8_t> e = fixtures::ReadFileBytes(dir / "EMASTER");
    // One header record and one security of 192 bytes each; the extended security is not counted
    // here.
    ASSERT_EQ(e.size(), 2U * 192U);
    EXPECT_EQ(e[0], 1);  // records
    EXPECT_EQ(e[2], 7);  // highest file number
    EXPECT_EQ(std::vector<std::uint8_t>(e.begin() + 49, e.begin() + 53),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    const std::uint8_t* r = e.data() + 192;
    EXPECT_EQ(r[0], '6');
    EXPECT_EQ(r[2], 7);
    EXPECT_EQ(r[6], 7);     // fields
    // One bit for each field present: seven fields set the low seven bits.
    EXPECT_EQ(r[7], 0x7F);  // DATE HIGH LOW CLOSE VOL OPEN OI
    // Unlike the blank-padded MASTER texts, these end in a NUL, which the comparison includes by
    // giving its length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 11), 4), std::string("IBM\0", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 32), 9), std::string("IBM CORP\0", 9));
    EXPECT_EQ(r[60], 'D');
    // 1000104.0 and 1000106.0 as IEEE singles.
    EXPECT_EQ(std::vector<std::uint8_t>(r + 64, r + 68), (std::vector<std::uint8_t>{0x80, 0x2A, 0x74, 0x49}));
    EXPECT_EQ(std::vector<std::uint8_t>(r + 72, r + 76), (std::vector<std::uint8_t>{0xA0, 0x2A, 0x74, 0x49}));
    // 20000104 as a 32-bit integer.
    EXPECT_EQ(std::vector<std::uint8_t>(r + 126, r + 130),
              (std::vector<std::uint8_t>{0x68, 0x2D, 0x31, 0x01}));
    // Read as a C string, so this also needs a NUL after the long name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 139)), "INTERNATIONAL BUSINESS MACHINES");

    const std::vector<std::uint8_t> x = fixtures::ReadFileBytes(dir / "XMASTER");
    ASSERT_EQ(x.size(), 2U * 150U);
    EXPECT_EQ(std::vector<std::uint8_t>(x.begin(), x.begin() + 4),
              (std::vector<std::uint8_t>{0x5D, 0xFE, 0x58, 0x4D}));
    EXPECT_EQ(std::vector<std::uint8_t>(x.begin() + 6, x.begin() + 10),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(x[10], 1);
    EXPECT_EQ(x[14], 1);
    // One more than the highest number in use: 45 + 256 * 1 = 301.
    EXPECT_EQ(x[18] + 256 * x[19], 301);  // next file number
    const std::uint8_t* w = x.data() + 150;
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + 1), 5), std::string("WIDE\0", 5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + 16)), "A NAME OF MORE THAN SIXTEEN CHARACTERS");
    EXPECT_EQ(w[62], 'D');
    // The number takes two bytes, low byte first: 44 + 256 * 1 = 300.
    EXPECT_EQ(w[65] + 256 * w[66], 300);
    EXPECT_EQ(w[70], 0x3F);  // no OI
    // Both offsets repeat the first date, 20000104, with its full year as a 32-bit integer.
    for (int offset : {104, 108}) {
        EXPECT_EQ(std::vector<std::uint8_t>(w + offset, w + offset + 4),
                  (std::vector<std::uint8_t>{0x68, 0x2D, 0x31, 0x01}));
    }
    // Index dates carry the full year, 20000106, while the data file below stores the same day as
    // 1000106.
    EXPECT_EQ(fixtures::DecodeXmaster(x).Records.at(0).LastDate, 20000106);

    // The data in F300.MWD, six fields a record, and no F300.DOP.
    const auto data = fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / "F300.MWD"), 24, 6);
    EXPECT_EQ(data.LastRecord, 4);
    ASSERT_EQ(data.Records.size(), 3U);
    EXPECT_EQ(data.Records[2][0], 1000106.0F);
    EXPECT_FALSE(std::filesystem::exists(dir / "F300.DOP"));
    EXPECT_FALSE(std::filesystem::exists(dir / "F300.DAT"));
}

// Checks the means of building damaged index files: CutTo shortens the finished file, and
// RecordCount changes the header without touching the records.
TEST(FixtureWriter, IndexFilesCutPatchedAndInLowerCase) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(2, 2, 2);
    portfolio.Case = fixtures::NameCase::Lower;
    portfolio.Xmaster.CutTo = 12;
    portfolio.Emaster.RecordCount = 9;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    EXPECT_EQ(std::filesystem::file_size(dir / "xmaster"), 12U);
    // The letter case also applies to the data files of extended securities.
    EXPECT_TRUE(std::filesystem::exists(dir / "f257.mwd"));
    const auto emaster = fixtures::DecodeEmaster(fixtures::ReadFileBytes(dir / "emaster"));
    // The header says 9, yet two records come back, so the decoder goes by the file's length and
    // not by its count.
    EXPECT_EQ(emaster.RecordCount, 9);
    ASSERT_EQ(emaster.Records.size(), 2U);
    EXPECT_EQ(emaster.Records[1].Symbol, "S2");
}

}  // namespace

namespace {

// Sets the optional fields to telling values and reads them back from raw bytes in all three index
// files. Offsets are written as record size plus field offset, which skips the header record: 53
// for MASTER, 192 for EMASTER and 150 for XMASTER.
TEST(FixtureWriter, FieldsOtherProgramsWrite) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.MasterLastFileNumber = 7;
    fixtures::Security minute =
        fixtures::MakeSecurity(7, "M5", "FIVE MINUTES", fixtures::MakeIntradayBars(3));
    minute.DataFormat = 'I';
    minute.Fields = fixtures::StandardFields(7, true);
    // Below 256, so its high byte must be written as zero; the checks on bytes 1 and 2 of the
    // entry cover both halves.
    minute.FileType = 101;
    minute.IntradayMinutes = 5;
    portfolio.Add(minute);
    fixtures::Security extended =
        fixtures::ExtendedSecurity(256, "X", "EXTENDED", fixtures::MakeDailyBars(2));
    // Two different bytes show the order: 2 must come first, then 1.
    extended.IntradayMinutes = 0x0102;
    // A zero date must leave the whole range 80 to 87 of the record zero, not just a part of it.
    extended.XmasterCollectionDate = 0;
    portfolio.Extended.push_back(extended);
    fixtures::WritePortfolio(dir.Path(), portfolio);

    const auto master = fixtures::ReadFileBytes(dir / "MASTER");
    EXPECT_EQ(master[2], 7);
    EXPECT_EQ(master[3], 0);
    EXPECT_EQ(master[53 + 1], 101);
    EXPECT_EQ(master[53 + 2], 0);
    // The same five minutes must appear in MASTER here and in EMASTER below, each at its own
    // offset.
    EXPECT_EQ(master[53 + 34], 5);
    EXPECT_EQ(master[53 + 35], 0);
    const auto emaster = fixtures::ReadFileBytes(dir / "EMASTER");
    EXPECT_EQ(emaster[192 + 62], 5);
    EXPECT_EQ(emaster[192 + 63], 0);
    const auto xmaster = fixtures::ReadFileBytes(dir / "XMASTER");
    EXPECT_EQ(xmaster[150 + 63], 2);
    EXPECT_EQ(xmaster[150 + 64], 1);
    for (int offset = 80; offset < 88; ++offset) {
        EXPECT_EQ(xmaster[150 + static_cast<std::size_t>(offset)], 0) << offset;
    }
}

}  // namespace
