/*
 * Translates XMASTER records between their raw little-endian bytes and structs, and dates between
 * the two forms the files use. Decoding a security record keeps a copy of all its bytes, and
 * encoding starts from that copy, so bytes with no field of their own survive a round trip. The
 * header has no such copy: its encoder patches the caller's buffer in place. Callers supply
 * buffers of a full record, as no length is checked.
 */
#include "qfile/xmaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qfile/little_endian.h"

namespace qfile {
namespace {

// The text up to the first NUL; tail is set when a byte other than NUL follows it in the field.
std::string TextUpToNul(const std::uint8_t* field, std::size_t width, bool& tail) {
    const void* nul = std::memchr(field, 0, width);
    // A text may fill its field with no NUL at all; the whole width is then taken and tail stays
    // as it was.
    if (nul == nullptr) {
        return std::string(reinterpret_cast<const char*>(field), width);
    }
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
    for (std::size_t i = length + 1; i < width; ++i) {
        // Only ever turns the flag on, so one flag can collect the result of several fields.
        tail = tail || field[i] != 0;
    }
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::int32_t I32At(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(LoadU32Le(bytes));
}

// Zeroing first removes any leftover bytes after the old text. A text as long as the field or
// longer ends up without a terminating NUL.
void PutText(std::uint8_t* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

}  // namespace

XmasterHeader DecodeXmasterHeader(const std::uint8_t* record) {
    XmasterHeader header;
    // A mismatch is only recorded; the other fields are decoded regardless, and the caller has to
    // check.
    header.HasMagic = std::memcmp(record, XmasterMagic.data(), XmasterMagic.size()) == 0;
    header.Serial = LoadU32Le(record + 6);
    header.RecordCount = LoadU16Le(record + 10);
    header.RecordCountCopy = LoadU16Le(record + 14);
    header.NextFileNumber = LoadU16Le(record + 18);
    return header;
}

XmasterRecord DecodeXmasterRecord(const std::uint8_t* record) {
    XmasterRecord result;
    std::memcpy(result.Bytes.data(), record, result.Bytes.size());
    result.RecordType = record[0];
    // Symbol covers bytes 1 to 14 and Name bytes 16 to 60; both calls add to the same tail flag.
    result.Symbol = TextUpToNul(record + 1, 14, result.TextHasTail);
    result.Name = TextUpToNul(record + 16, 45, result.TextHasTail);
    result.Periodicity = static_cast<char>(record[62]);
    result.IntradayMinutes = LoadU16Le(record + 63);
    result.FileNumber = LoadU16Le(record + 65);
    result.FieldBits = record[70];
    result.FirstDateCopy = I32At(record + XmasterFirstDateCopyOffset);
    result.FirstDate = I32At(record + XmasterFirstDateOffset);
    result.LastDate = I32At(record + XmasterLastDateOffset);
    return result;
}

void EncodeXmasterHeader(const XmasterHeader& header, std::uint8_t* record) {
    // Without the flag, bytes 0 to 3 keep what the buffer held.
    if (header.HasMagic) {
        std::memcpy(record, XmasterMagic.data(), XmasterMagic.size());
    }
    StoreU32Le(record + 6, header.Serial);
    StoreU16Le(record + 10, header.RecordCount);
    StoreU16Le(record + 14, header.RecordCountCopy);
    StoreU16Le(record + 18, header.NextFileNumber);
}

void EncodeXmasterRecord(const XmasterRecord& record, std::uint8_t* bytes) {
    // This copy must come first, or it would overwrite the fields stored below with their old
    // values.
    std::memcpy(bytes, record.Bytes.data(), record.Bytes.size());
    bytes[0] = record.RecordType;
    PutText(bytes + 1, XmasterSymbolWidth, record.Symbol);
    PutText(bytes + 16, XmasterNameWidth, record.Name);
    bytes[62] = static_cast<std::uint8_t>(record.Periodicity);
    StoreU16Le(bytes + 63, record.IntradayMinutes);
    StoreU16Le(bytes + 65, record.FileNumber);
    bytes[70] = record.FieldBits;
    StoreU32Le(bytes + XmasterFirstDateCopyOffset, static_cast<std::uint32_t>(record.FirstDateCopy));
    StoreU32Le(bytes + XmasterFirstDateOffset, static_cast<std::uint32_t>(record.FirstDate));
    StoreU32Le(bytes + XmasterLastDateOffset, static_cast<std::uint32_t>(record.LastDate));
}

// Subtracting 19000000 turns 19991231 into 991231 and 20240315 into 1240315. A float holds whole
// numbers exactly up to 16777216, so dates of this size lose nothing.
float FileDateFromYyyymmdd(std::int32_t date) {
    if (date == XmasterNoDate || date < 19000101) {
        return 0.0F;
    }
    return static_cast<float>(date - 19000000);
}

std::int32_t YyyymmddFromFileDate(float fileDate) {
    // Up to the year 2699; anything else is no date this field can hold.
    if (!(fileDate > 0.0F) || !(fileDate < 8000000.0F)) {
        // The negated comparisons also send NaN here, since every ordered comparison with it is
        // false.
        return XmasterNoDate;
    }
    // 1240315 becomes 20240315; rounding comes before the addition because a float could not hold
    // the eight-digit sum exactly.
    return static_cast<std::int32_t>(std::lround(fileDate)) + 19000000;
}

}  // namespace qfile
