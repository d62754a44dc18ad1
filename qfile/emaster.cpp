/*
 * Converts EMASTER records between their raw little-endian bytes and EmasterHeader and
 * EmasterRecord. Numbers go through the little-endian helpers, dates and times travel as the raw
 * bits of a float, and texts are cut at the first NUL when read and NUL-padded when written.
 * Decoding a record also keeps its whole image in Bytes, and encoding starts from that image, so
 * bytes without a named field survive a decode, change and encode. Callers supply buffers that
 * hold a full record, as no length is checked here.
 */
#include "qfile/emaster.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qfile/little_endian.h"

namespace qfile {
namespace {

// Searches no further than width, because a text that fills its field has no NUL; in that case the
// whole field is taken. Trailing blanks are kept.
std::string TextUpToNul(const std::uint8_t* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    const std::size_t length =
        nul == nullptr ? width : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
    return std::string(reinterpret_cast<const char*>(field), length);
}

float IeeeAt(const std::uint8_t* bytes) {
    return std::bit_cast<float>(LoadU32Le(bytes));
}

// Stores the bit pattern rather than a converted number, so a value read by IeeeAt is written back
// to the same four bytes.
void PutIeee(std::uint8_t* bytes, float value) {
    StoreU32Le(bytes, std::bit_cast<std::uint32_t>(value));
}

// Clears the field first so that no tail of a longer old text remains: "IBM" in a field of 14
// gives three letters and eleven NULs.
void PutText(std::uint8_t* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

}  // namespace

EmasterHeader DecodeEmasterHeader(const std::uint8_t* record) {
    EmasterHeader header;
    header.RecordCount = LoadU16Le(record);
    header.LastFileNumber = LoadU16Le(record + 2);
    header.Serial = LoadU32Le(record + 49);
    return header;
}

EmasterRecord DecodeEmasterRecord(const std::uint8_t* record) {
    EmasterRecord result;
    std::memcpy(result.Bytes.data(), record, result.Bytes.size());
    result.Signature = {static_cast<char>(record[0]), static_cast<char>(record[1])};
    result.FileNumber = record[2];
    result.FieldCount = record[6];
    result.FieldBits = record[7];
    result.Flag = static_cast<char>(record[9]);
    result.Symbol = TextUpToNul(record + 11, 14);
    result.ShortName = TextUpToNul(record + 32, 16);
    result.Periodicity = static_cast<char>(record[60]);
    result.IntradayMinutes = LoadU16Le(record + 62);
    result.FirstDate = IeeeAt(record + EmasterFirstDateOffset);
    result.FirstTime = IeeeAt(record + EmasterFirstTimeOffset);
    result.LastDate = IeeeAt(record + EmasterLastDateOffset);
    result.LastTime = IeeeAt(record + EmasterLastTimeOffset);
    result.FirstDateCopy = static_cast<std::int32_t>(LoadU32Le(record + 126));
    result.LongName = TextUpToNul(record + 139, 53);
    return result;
}

void EncodeEmasterHeader(const EmasterHeader& header, std::uint8_t* record) {
    StoreU16Le(record, header.RecordCount);
    StoreU16Le(record + 2, header.LastFileNumber);
    StoreU32Le(record + 49, header.Serial);
}

void EncodeEmasterRecord(const EmasterRecord& record, std::uint8_t* bytes) {
    // The saved image has to be copied before the fields are laid over it; copying it later would
    // undo them. A change therefore belongs in the named member, since an edit of the same byte in
    // Bytes is overwritten below.
    std::memcpy(bytes, record.Bytes.data(), record.Bytes.size());
    bytes[0] = static_cast<std::uint8_t>(record.Signature[0]);
    bytes[1] = static_cast<std::uint8_t>(record.Signature[1]);
    bytes[2] = record.FileNumber;
    bytes[6] = record.FieldCount;
    bytes[7] = record.FieldBits;
    bytes[9] = static_cast<std::uint8_t>(record.Flag);
    PutText(bytes + 11, EmasterSymbolWidth, record.Symbol);
    PutText(bytes + 32, EmasterShortNameWidth, record.ShortName);
    bytes[60] = static_cast<std::uint8_t>(record.Periodicity);
    StoreU16Le(bytes + 62, record.IntradayMinutes);
    PutIeee(bytes + EmasterFirstDateOffset, record.FirstDate);
    PutIeee(bytes + EmasterFirstTimeOffset, record.FirstTime);
    PutIeee(bytes + EmasterLastDateOffset, record.LastDate);
    PutIeee(bytes + EmasterLastTimeOffset, record.LastTime);
    StoreU32Le(bytes + 126, static_cast<std::uint32_t>(record.FirstDateCopy));
    PutText(bytes + 139, EmasterLongNameWidth, record.LongName);
}

}  // namespace qfile
