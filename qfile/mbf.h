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

// The reverse move: 0 for a zero (either sign) or a not-a-number; no rounding and no range test.
inline std::uint32_t IeeeBitsToMbfBits(std::uint32_t ieee) {
    const std::uint32_t exponent = (ieee >> 23) & 0xFFU;
    const std::uint32_t mantissa = ieee & 0x7FFFFFU;
    if ((ieee & 0x7FFFFFFFU) == 0 || (exponent == 0xFFU && mantissa != 0)) {
        return 0;
    }
    return (((exponent + 2) & 0xFFU) << 24) | ((ieee >> 31) << 23) | mantissa;
}

// Both conversions are plain bit moves; source and destination may be the same four bytes.
void MbfToIeee(const std::uint8_t* source, std::uint8_t* destination);
void IeeeToMbf(const std::uint8_t* source, std::uint8_t* destination);

// Conveniences over the same conversions.
float MbfToFloat(const std::uint8_t* mbf);
void FloatToMbf(float value, std::uint8_t* mbf);

}  // namespace qfile
