#pragma once

// EMASTER, XMASTER and F<n>.MWD files for tests, written byte by byte from a plain description and
// independent of the quote-file library (as the portfolio fixture writer is). A portfolio with these
// is written with WritePortfolio first (MASTER and its F<n>.DAT), then these files beside it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

namespace fixtures {

// Field bits: 0x01 DATE, 0x02 HIGH, 0x04 LOW, 0x08 CLOSE, 0x10 VOL, 0x20 OPEN, 0x40 OI, 0x80 TIME.
inline constexpr std::uint8_t DailyFieldBits = 0x7f;     // DATE OPEN HIGH LOW CLOSE VOL OI
inline constexpr std::uint8_t IntradayFieldBits = 0xff;  // the same with TIME

struct EmasterRecordSpec {
    std::uint8_t FileNumber = 1;
    std::string Symbol;     // up to 14 bytes
    std::string ShortName;  // up to 16 bytes
    std::string LongName;   // up to 53 bytes, empty when the name fits 16
    std::uint8_t FieldCount = 7;
    std::uint8_t FieldBits = DailyFieldBits;
    char Periodicity = 'D';
    float FirstDate = 0.0F;  // YYYMMDD, written as IEEE floats
    float LastDate = 0.0F;
    std::map<int, std::uint8_t> Patches;  // raw changes to the 192 bytes, applied last
};

struct XmasterRecordSpec {
    std::uint16_t FileNumber = 256;
    std::string Symbol;  // up to 14 bytes
    std::string Name;    // up to 45 bytes
    std::uint8_t FieldBits = DailyFieldBits;
    char Periodicity = 'D';
    std::int32_t FirstDate = 19000101;    // YYYYMMDD at offsets 104 and 108
    std::int32_t LastDate = 19000101;     // at 116
    std::map<int, std::uint8_t> Patches;  // raw changes to the 150 bytes, applied last
};

// A record with the given number and texts and every other member at its default.
inline EmasterRecordSpec MakeEmasterRecord(std::uint8_t fileNumber, std::string symbol,
                                           std::string shortName) {
    EmasterRecordSpec spec;
    spec.FileNumber = fileNumber;
    spec.Symbol = std::move(symbol);
    spec.ShortName = std::move(shortName);
    return spec;
}
inline XmasterRecordSpec MakeXmasterRecord(std::uint16_t fileNumber, std::string symbol, std::string name) {
    XmasterRecordSpec spec;
    spec.FileNumber = fileNumber;
    spec.Symbol = std::move(symbol);
    spec.Name = std::move(name);
    return spec;
}

// The whole file: header (count = records.size() unless given) and one record each.
std::vector<std::uint8_t> EmasterBytes(const std::vector<EmasterRecordSpec>& records,
                                       std::optional<std::uint16_t> count = std::nullopt);
std::vector<std::uint8_t> XmasterBytes(const std::vector<XmasterRecordSpec>& records,
                                       std::optional<std::uint16_t> count = std::nullopt);

// A data file (F<n>.DAT or F<n>.MWD) whose records hold the bits' fields in the fixed order DATE,
// TIME, OPEN, HIGH, LOW, CLOSE, VOL, OI: the header record (LastRecord = bars + 1 unless given), then
// one record per bar.
std::vector<std::uint8_t> BitsDataFileBytes(const std::vector<Bar>& bars, std::uint8_t fieldBits,
                                            std::optional<std::uint16_t> lastRecord = std::nullopt);

// YYYMMDD (on-file) as YYYYMMDD.
inline std::int32_t Yyyymmdd(std::int32_t fileDate) {
    return fileDate + 19000000;
}

}  // namespace fixtures
