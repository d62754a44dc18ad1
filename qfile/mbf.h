#pragma once

#include <cstdint>

// Microsoft Binary Format single-precision floats, as stored in MASTER entries and F<n>.DAT records.
// Byte 3 is the exponent (0 means zero), bit 7 of byte 2 the sign, then 23 mantissa bits. The machine
// form is an IEEE 754 single held as four bytes in little-endian order.
namespace qfile {

// The conversion of one value as 32-bit words (the four bytes read little-endian): a plain bit move.
// Inline so the reader's per-field loop needs no call.
inline std::uint32_t MbfBitsToIeeeBits(std::uint32_t mbf) {
    const std::uint32_t exponent = mbf >> 24;
    if (exponent == 0) {
        return 0;
    }
    const std::uint32_t sign = (mbf >> 23) & 1U;
    return (sign << 31) | (((exponent - 2) & 0xFFU) << 23) | (mbf & 0x7FFFFFU);
}

// Both conversions are plain bit moves; source and destination may be the same four bytes.
void MbfToIeee(const std::uint8_t* source, std::uint8_t* destination);
void IeeeToMbf(const std::uint8_t* source, std::uint8_t* destination);

// Conveniences over the same conversions.
float MbfToFloat(const std::uint8_t* mbf);
void FloatToMbf(float value, std::uint8_t* mbf);

}  // namespace qfile
