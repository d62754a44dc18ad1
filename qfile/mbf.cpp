#include "qfile/mbf.h"

#include <bit>

#include "qfile/little_endian.h"

namespace qfile {

void MbfToIeee(const std::uint8_t* source, std::uint8_t* destination) {
    StoreU32Le(destination, MbfBitsToIeeeBits(LoadU32Le(source)));
}

void IeeeToMbf(const std::uint8_t* source, std::uint8_t* destination) {
    const std::uint32_t bits = LoadU32Le(source);
    const std::uint32_t exponent = (bits >> 23) & 0xFFU;
    const std::uint32_t mantissa = bits & 0x7FFFFFU;
    const bool isZero = (bits & 0x7FFFFFFFU) == 0;
    const bool isNan = exponent == 0xFFU && mantissa != 0;
    if (isZero || isNan) {
        StoreU32Le(destination, 0);
        return;
    }
    const std::uint32_t sign = bits >> 31;
    destination[0] = static_cast<std::uint8_t>(mantissa & 0xFFU);
    destination[1] = static_cast<std::uint8_t>((mantissa >> 8) & 0xFFU);
    destination[2] = static_cast<std::uint8_t>((sign << 7) | (mantissa >> 16));
    destination[3] = static_cast<std::uint8_t>(exponent + 2);
}

float MbfToFloat(const std::uint8_t* mbf) {
    std::uint8_t ieee[4];
    MbfToIeee(mbf, ieee);
    return std::bit_cast<float>(LoadU32Le(ieee));
}

void FloatToMbf(float value, std::uint8_t* mbf) {
    std::uint8_t ieee[4];
    StoreU32Le(ieee, std::bit_cast<std::uint32_t>(value));
    IeeeToMbf(ieee, mbf);
}

}  // namespace qfile
