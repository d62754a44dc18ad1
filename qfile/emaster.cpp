#include "qfile/emaster.h"

#include <bit>
#include <cstring>

#include "qfile/little_endian.h"

namespace qfile {
namespace {

std::string TextUpToNul(const std::uint8_t* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    const std::size_t length =
        nul == nullptr ? width : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
    return std::string(reinterpret_cast<const char*>(field), length);
}

float IeeeAt(const std::uint8_t* bytes) {
    return std::bit_cast<float>(LoadU32Le(bytes));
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

}  // namespace qfile
