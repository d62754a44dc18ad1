#pragma once

#include <array>
#include <cstdint>
#include <string>

// EMASTER: a second index of F1..F255 beside MASTER, 192-byte records, that adds long names (and, for
// intraday securities, the times of the first and last bar). Record 0 is the header.
namespace qfile {

inline constexpr int EmasterRecordSize = 192;

// Offsets within a record of the fields a change rewrites.
inline constexpr int EmasterFirstDateOffset = 64;  // IEEE float, YYYMMDD
inline constexpr int EmasterFirstTimeOffset = 68;  // IEEE float, HHMMSS (intraday)
inline constexpr int EmasterLastDateOffset = 72;
inline constexpr int EmasterLastTimeOffset = 76;

struct EmasterHeader {
    std::uint16_t RecordCount = 0;     // offset 0: records in use
    std::uint16_t LastFileNumber = 0;  // 2: highest file number in use
    std::uint32_t Serial = 0;          // 49: the portfolio's serial, as in MASTER
};

// The fields of one record that are known; every byte is kept in Bytes.
struct EmasterRecord {
    std::array<std::uint8_t, EmasterRecordSize> Bytes{};
    std::array<char, 2> Signature{};    // 0: "66", "41" or zero
    std::uint8_t FileNumber = 0;        // 2
    std::uint8_t FieldCount = 0;        // 6
    std::uint8_t FieldBits = 0;         // 7: the field bitset (see FieldLayoutFromBits)
    char Flag = 0;                      // 9: ' ' or '*'
    std::string Symbol;                 // 11, 14 bytes up to a NUL
    std::string ShortName;              // 32, 16 bytes up to a NUL
    char Periodicity = 0;               // 60
    std::uint16_t IntradayMinutes = 0;  // 62
    float FirstDate = 0.0F;             // 64, YYYMMDD
    float FirstTime = 0.0F;             // 68, HHMMSS
    float LastDate = 0.0F;              // 72
    float LastTime = 0.0F;              // 76
    std::int32_t FirstDateCopy = 0;     // 126, YYYYMMDD; often unset (19000101) or wrong, never trusted
    std::string LongName;               // 139, 53 bytes up to a NUL; empty when the name fits 16 bytes
};

EmasterHeader DecodeEmasterHeader(const std::uint8_t* record);
EmasterRecord DecodeEmasterRecord(const std::uint8_t* record);

// Write the known fields into a record's bytes; the header's other bytes are left as they are, and a
// record's come from its Bytes. Texts are cut to their field and NUL-filled after their end.
void EncodeEmasterHeader(const EmasterHeader& header, std::uint8_t* record);
void EncodeEmasterRecord(const EmasterRecord& record, std::uint8_t* bytes);

// Widths of the text fields; a text of the full width has no terminating NUL.
inline constexpr std::size_t EmasterSymbolWidth = 14;
inline constexpr std::size_t EmasterShortNameWidth = 16;
inline constexpr std::size_t EmasterLongNameWidth = 53;

}  // namespace qfile
