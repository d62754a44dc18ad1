// The EMASTER and XMASTER encoders against the fixture writer's bytes.

#include <gtest/gtest.h>

#include "qfile/emaster.h"
#include "qfile/xmaster.h"
#include "tests/support/portfolio_fixture.h"

namespace {

// Builds three ordinary and two extended securities that differ from one another, so the round
// trip meets both daily and intraday records, a serial with its high bit set and a zero collection
// date.
fixtures::Portfolio IndexedPortfolio() {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 4);
    portfolio.Emaster.Serial = 0xA1B2C3D4;
    portfolio.Xmaster.Serial = 0xA1B2C3D4;
    // std::get throws if the entry is not a security, so a change in what ModernPortfolio lists
    // shows up here at once.
    auto& intraday = std::get<fixtures::Security>(portfolio.Entries[1]);
    intraday.DataFormat = 'I';
    intraday.Fields = fixtures::StandardFields(7, true);
    intraday.Bars = fixtures::MakeIntradayBars(5);
    intraday.IntradayMinutes = 15;
    portfolio.Extended[1].IntradayMinutes = 3;
    portfolio.Extended[1].XmasterCollectionDate = 0;
    return portfolio;
}

// Decodes each header and record the fixture writer made, encodes the result and compares all
// bytes, so a field missed by either side shows up as a difference.
TEST(IndexEncodingTest, DecodedRecordsEncodeToTheSameBytes) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), IndexedPortfolio());
    const auto emaster = fixtures::ReadFileBytes(dir / "EMASTER");
    const auto xmaster = fixtures::ReadFileBytes(dir / "XMASTER");
    // Each file has a header record before its securities: 1 + 3 for EMASTER and 1 + 2 for
    // XMASTER. The loops below rely on these sizes for their offsets.
    ASSERT_EQ(emaster.size(), 4U * 192);
    ASSERT_EQ(xmaster.size(), 3U * 150);

    std::vector<std::uint8_t> header(emaster.begin(), emaster.begin() + 192);
    std::vector<std::uint8_t> encoded(192, 0);
    qfile::EncodeEmasterHeader(qfile::DecodeEmasterHeader(header.data()), encoded.data());
    EXPECT_EQ(encoded, header);
    for (std::size_t r = 1; r < 4; ++r) {
        qfile::EmasterRecord record = qfile::DecodeEmasterRecord(emaster.data() + r * 192);
        // From the fields alone, not from the bytes kept.
        record.Bytes.fill(0);
        // The filler is not zero, so a byte the encoder fails to write stays 0xEE and cannot pass
        // for a zero in the file.
        std::vector<std::uint8_t> bytes(192, 0xEE);
        qfile::EncodeEmasterRecord(record, bytes.data());
        EXPECT_EQ(bytes,
                  std::vector<std::uint8_t>(emaster.begin() + static_cast<std::ptrdiff_t>(r * 192),
                                            emaster.begin() + static_cast<std::ptrdiff_t>((r + 1) * 192)))
            << "EMASTER record " << r;
    }

    header.assign(xmaster.begin(), xmaster.begin() + 150);
    encoded.assign(150, 0);
    qfile::EncodeXmasterHeader(qfile::DecodeXmasterHeader(header.data()), encoded.data());
    EXPECT_EQ(encoded, header);
    for (std::size_t r = 1; r < 3; ++r) {
        qfile::XmasterRecord record = qfile::DecodeXmasterRecord(xmaster.data() + r * 150);
        // Bytes 80..87 are no field of the record; they come from the bytes kept.
        std::array<std::uint8_t, 150> kept{};
        // Only these eight bytes survive; everything else is zeroed, so the encoder must rebuild
        // it from the decoded fields.
        std::copy_n(record.Bytes.begin() + 80, 8, kept.begin() + 80);
        record.Bytes = kept;
        std::vector<std::uint8_t> bytes(150, 0xEE);
        qfile::EncodeXmasterRecord(record, bytes.data());
        EXPECT_EQ(bytes,
                  std::vector<std::uint8_t>(xmaster.begin() + static_cast<std::ptrdiff_t>(r * 150),
                                            xmaster.begin() + static_cast<std::ptrdiff_t>((r + 1) * 150)))
            << "XMASTER record " << r;
    }
}

// Starts from kept bytes full of 0x55 to show which the encoder overwrites and which it carries
// over.
TEST(IndexEncodingTest, TextsAreCutToTheirFieldAndStaleBytesCleared) {
    qfile::XmasterRecord record;
    record.Bytes.fill(0x55);
    record.Symbol = "ABCDEFGHIJKLMNOPQ";  // 17 characters into 14
    record.Name = "N";
    std::array<std::uint8_t, 150> bytes{};
    qfile::EncodeXmasterRecord(record, bytes.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 1), 14), "ABCDEFGHIJKLMN");
    EXPECT_EQ(bytes[15], 0x55);  // not part of the symbol field
    EXPECT_EQ(bytes[16], 'N');
    // The name is one character long, so the rest of its field, bytes 17 to 60, must lose the old
    // 0x55.
    for (int i = 17; i < 61; ++i) {
        EXPECT_EQ(bytes[static_cast<std::size_t>(i)], 0) << i;
    }
    const qfile::XmasterRecord back = qfile::DecodeXmasterRecord(bytes.data());
    EXPECT_EQ(back.Name, "N");
    // Had those bytes stayed, decoding would find leftovers behind the name's NUL.
    EXPECT_FALSE(back.TextHasTail);
}

}  // namespace
