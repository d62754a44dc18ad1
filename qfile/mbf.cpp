/*
 * Moves single values between MBF and IEEE form as one 32-bit word; the word is loaded and
 * converted before the store, which is why a buffer can be converted in place.
 */
#include "qfile/mbf.h"

#include <bit>

#include "qfile/little_endian.h"

namespace qfile {

void MbfToIeee(const std::uint8_t* source, std::uint8_t* destination) {
    StoreU32Le(destination, MbfBitsToIeeeBits(LoadU32Le(source)));
}

void IeeeToMbf(const std::uint8_t* source, std::uint8_t* destination) {
    StoreU32Le(destination, IeeeBitsToMbfBits(LoadU32Le(source)));
}

float MbfToFloat(const std::uint8_t* mbf) {
    return std::bit_cast<float>(MbfBitsToIeeeBits(LoadU32Le(mbf)));
}

void FloatToMbf(float value, std::uint8_t* mbf) {
    StoreU32Le(mbf, IeeeBitsToMbfBits(std::bit_cast<std::uint32_t>(value)));
}

}  // namespace qfile
