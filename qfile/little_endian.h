/*
 * Reads and writes 16-bit and 32-bit integers byte by byte, lowest byte first, so fields may start
 * at odd offsets; the caller must supply a pointer to enough bytes.
 */
#pragma once

#include <cstdint>

// Explicit little-endian access to on-disk records, independent of the machine's byte order.
namespace qfile {

inline std::uint16_t LoadU16Le(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::int16_t LoadI16Le(const std::uint8_t* bytes) {
    // Reinterprets the 16 bits as two's complement: the bytes FF FF load as 65535 and become -1.
    return static_cast<std::int16_t>(LoadU16Le(bytes));
}

inline std::uint32_t LoadU32Le(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned before the shift, since a top byte of 128 or more shifted
    // by 24 would not fit a signed int.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void StoreU16Le(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreI16Le(std::uint8_t* bytes, std::int16_t value) {
    StoreU16Le(bytes, static_cast<std::uint16_t>(value));
}

inline void StoreU32Le(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes[2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace qfile
