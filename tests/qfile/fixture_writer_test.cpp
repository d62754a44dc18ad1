// The fixture writer is what every other test trusts to lay bytes down; these check it against
// known bytes, without the quote-file library.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::EncodeMbf;

TEST(FixtureMbf, EncoderMatchesTheKnownByteVectors) {
    EXPECT_EQ(EncodeMbf(1.0F), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0x81}));
    EXPECT_EQ(EncodeMbf(-1.0F), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x80, 0x81}));
    EXPECT_EQ(EncodeMbf(950315.0F), (std::array<std::uint8_t, 4>{0xB0, 0x02, 0x68, 0x94}));
    EXPECT_EQ(EncodeMbf(1000101.0F), (std::array<std::uint8_t, 4>{0x50, 0x2A, 0x74, 0x94}));
    EXPECT_EQ(EncodeMbf(0.0F), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(fixtures::DecodeMbf({0xB0, 0x02, 0x68, 0x94}), 950315.0F);
    EXPECT_EQ(fixtures::DecodeMbf({0x50, 0x2A, 0x74, 0x94}), 1000101.0F);
    EXPECT_EQ(fixtures::DecodeMbf({0x12, 0x34, 0x56, 0x00}), 0.0F);
}

TEST(FixtureMbf, DecodeUndoesEncode) {
    for (float value : {0.5F, 12.25F, -3.75F, 1234567.0F, 1.0e-10F, 3.0e30F}) {
        EXPECT_EQ(fixtures::DecodeMbf(EncodeMbf(value)), value);
    }
}

TEST(FixtureCalendar, DatesAndDays) {
    EXPECT_EQ(fixtures::FileDate(1995, 3, 15), 950315);
    EXPECT_EQ(fixtures::FileDate(2000, 1, 1), 1000101);
    EXPECT_EQ(fixtures::AddDays(991231, 1), 1000101);
    EXPECT_EQ(fixtures::AddDays(1000228, 1), 1000229);
    EXPECT_EQ(fixtures::AddDays(1000301, -1), 1000229);
    EXPECT_EQ(fixtures::AddDays(610101, 365), 620101);
    EXPECT_EQ(fixtures::FileTime(9, 30, 0), 93000);
}

TEST(FixtureWriter, WritesMasterDopAndDatBytes) {
    fixtures::TempDir dir;
    fixtures::Security ibm;
    ibm.FileNumber = 7;
    ibm.IssueName = "IBM CORP";
    ibm.Symbol = "IBM";
    ibm.Fields = fixtures::StandardFields(5);
    ibm.Bars = fixtures::MakeDailyBars(3, 1995, 3, 15);
    ibm.TrailingBytes = {1, 2, 3};
    fixtures::Portfolio portfolio;
    portfolio.Add(ibm).AddSubDirectory("STOCKS");
    fixtures::WritePortfolio(dir.Path(), portfolio);

    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    EXPECT_EQ(master.EntryCount, 2);
    ASSERT_EQ(master.Entries.size(), 2U);
    const fixtures::DecodedMasterEntry& e = master.Entries[0];
    EXPECT_EQ(e.FileNumber, 7);
    EXPECT_EQ(e.RecordLength, 20);
    EXPECT_EQ(e.FieldCount, 5);
    EXPECT_EQ(e.IssueName, "IBM CORP        ");
    EXPECT_EQ(e.Symbol, "IBM             ");
    EXPECT_EQ(e.FirstDate, 950315.0F);
    EXPECT_EQ(e.LastDate, 950317.0F);
    EXPECT_EQ(e.DataFormat, 'D');
    EXPECT_EQ(e.Bytes[25], 0xB0);
    EXPECT_EQ(e.Bytes[28], 0x94);
    EXPECT_EQ(master.Entries[1].IssueName, "STOCKS     <DIR>");

    EXPECT_EQ(fixtures::ReadFileText(dir / "F7.DOP"),
              "\"DATE\",0,0\r\n\"HIGH\",0,0\r\n\"LOW\",0,0\r\n\"CLOSE\",0,0\r\n\"VOL\",0,0\r\n");
    const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(dir / "F7.DAT");
    EXPECT_EQ(bytes.size(), 4U * 20U + 3U);
    const fixtures::DecodedDataFile data = fixtures::DecodeDataFile(bytes, 20, 5);
    EXPECT_EQ(data.LastRecord, 4);
    ASSERT_EQ(data.Records.size(), 3U);
    EXPECT_EQ(data.Records[2][0], 950317.0F);
    EXPECT_EQ(data.Records[0][3], ibm.Bars[0].Close);
    EXPECT_EQ(data.Trailing, (std::vector<std::uint8_t>{1, 2, 3}));
}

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
        s.HeaderLastRecord = 40000;
        s.WriteDop = false;
        s.TextPad = '\0';
        fixtures::Portfolio p;
        p.Case = c.Case;
        p.Add(s);
        fixtures::WritePortfolio(dir.Path(), p);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.Master)) << c.Master;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.Dat)) << c.Dat;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
        const auto data = fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / c.Dat), 28, 7);
        EXPECT_EQ(data.LastRecord, 40000);
        const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / c.Master));
        EXPECT_EQ(master.Entries[0].Symbol, std::string("X") + std::string(15, '\0'));
    }
}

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
    top.EntryCount = 1;
    fixtures::WritePortfolio(dir.Path(), top);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "A" / "MASTER"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "A" / "F3.DAT"));
    const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    EXPECT_EQ(master.EntryCount, 1);
    ASSERT_EQ(master.Entries.size(), 2U);
    EXPECT_EQ(master.Entries[1].Bytes, (std::array<std::uint8_t, 53>{}));
}

}  // namespace
