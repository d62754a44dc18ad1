#pragma once

#include <array>
#include <cstdint>
#include <string>

// XMASTER: the index of securities numbered 256 and up, whose data lie in F<n>.MWD; 150-byte records,
// record 0 the header.
namespace qfile {

inline constexpr int XmasterRecordSize = 150;
inline constexpr std::array<std::uint8_t, 4> XmasterMagic = {0x5D, 0xFE, 0x58, 0x4D};

// Offsets within a record of the dates a change rewrites (int32, YYYYMMDD).
inline constexpr int XmasterFirstDateCopyOffset = 104;  // the first date, or 19000101
inline constexpr int XmasterFirstDateOffset = 108;
inline constexpr int XmasterLastDateOffset = 116;
// The "no date" value of the date fields.
inline constexpr std::int32_t XmasterNoDate = 19000101;

struct XmasterHeader {
    bool HasMagic = false;              // offsets 0..3
    std::uint32_t Serial = 0;           // 6: the portfolio's serial, as in MASTER
    std::uint16_t RecordCount = 0;      // 10: records in use
    std::uint16_t RecordCountCopy = 0;  // 14
    std::uint16_t NextFileNumber = 0;   // 18: highest file number in use + 1
};

// The fields of one record that are known; every byte is kept in Bytes.
struct XmasterRecord {
    std::array<std::uint8_t, XmasterRecordSize> Bytes{};
    std::uint8_t RecordType = 0;  // 0: 1 in every file seen
    std::string Symbol;           // 1, 14 bytes up to the first NUL
    std::string Name;             // 16, 45 bytes up to the first NUL
    // Bytes other than NUL after a text field's terminating NUL (left over by the writer).
    bool TextHasTail = false;
    char Periodicity = 0;               // 62
    std::uint16_t IntradayMinutes = 0;  // 63 (0 in every file seen)
    std::uint16_t FileNumber = 0;       // 65
    std::uint8_t FieldBits = 0;         // 70: the field bitset (see FieldLayoutFromBits)
    std::int32_t FirstDateCopy = 0;     // 104: the first date, or XmasterNoDate
    std::int32_t FirstDate = 0;         // 108: XmasterNoDate when there are no bars
    std::int32_t LastDate = 0;          // 116
};

XmasterHeader DecodeXmasterHeader(const std::uint8_t* record);
XmasterRecord DecodeXmasterRecord(const std::uint8_t* record);

// Write the known fields into a record's bytes (the mark when HasMagic); the header's other bytes are
// left as they are, and a record's come from its Bytes. Texts are cut to their field and NUL-filled
// after their end; the date at 112 and 120 (a time, perhaps) is left alone.
void EncodeXmasterHeader(const XmasterHeader& header, std::uint8_t* record);
void EncodeXmasterRecord(const XmasterRecord& record, std::uint8_t* bytes);

inline constexpr std::size_t XmasterSymbolWidth = 14;
inline constexpr std::size_t XmasterNameWidth = 45;

// A YYYYMMDD date as the YYYMMDD float the data files use; 0 for XmasterNoDate, 0 and anything
// before 1900.
float FileDateFromYyyymmdd(std::int32_t date);
// The reverse: XmasterNoDate for 0 (no date).
std::int32_t YyyymmddFromFileDate(float fileDate);

}  // namespace qfile
