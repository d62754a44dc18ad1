#pragma once

#include <cstdint>

// Microsoft Binary Format single-precision floats, as stored in MASTER entries and F<n>.DAT records.
// Byte 3 is the exponent (0 means zero), bit 7 of byte 2 the sign, then 23 mantissa bits. The machine
// form is an IEEE 754 single held as four bytes in little-endian order.
namespace qfile {

// Both conversions are plain bit moves; source and destination may be the same four bytes.
void MbfToIeee(const std::uint8_t* source, std::uint8_t* destination);
void IeeeToMbf(const std::uint8_t* source, std::uint8_t* destination);

// Conveniences over the same conversions.
float MbfToFloat(const std::uint8_t* mbf);
void FloatToMbf(float value, std::uint8_t* mbf);

}  // namespace qfile
