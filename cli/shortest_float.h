#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The shortest plain decimal of a 4-byte float, the text of every value bars and export write. Quotes
// are short decimals (prices in hundredths or in 8ths to 64ths, whole volumes): those are written here,
// inline, from tables of digit pairs; everything else by WriteShortestFloatRest.
namespace cli {

inline constexpr int MaxFloatText = 64;  // the longest fixed text of a float, with its sign

// What WriteShortestFloat leaves to exact arithmetic and std::to_chars.
char* WriteShortestFloatRest(char* out, float value);

namespace shortest_detail {

inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint32_t Pow5[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625};

// For a float of 2^-shift units whose exact value has k decimal places (its lowest set bit at 2^-k):
// the largest k for which no decimal of fewer places lies within half a unit of it, so that all k are
// its text (10^(k-1) < 2^shift), at most 8.
inline constexpr auto WholePlaces = [] {
    struct Table {
        std::int8_t Places[34];
    } table{};
    for (int shift = 0; shift < 34; ++shift) {
        int k = 0;
        std::uint64_t power = 1;  // 10^k
        while (k < 8 && power < (std::uint64_t{1} << shift)) {
            ++k;
            power *= 10;
        }
        table.Places[shift] = static_cast<std::int8_t>(k);
    }
    return table;
}();

inline char* Pair(char* out, std::uint32_t value) {
    std::memcpy(out, DigitPairs + 2 * value, 2);
    return out + 2;
}

// value < 10^4, without leading zeros.
inline char* Up4(char* out, std::uint32_t value) {
    if (value < 100) {
        if (value < 10) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        return Pair(out, value);
    }
    const std::uint32_t high = value / 100;
    if (value < 1000) {
        *out++ = static_cast<char>('0' + high);
    } else {
        out = Pair(out, high);
    }
    return Pair(out, value - high * 100);
}

// value < 10^4 as four digits.
inline char* Four(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 100;
    out = Pair(out, high);
    return Pair(out, value - high * 100);
}

// value < 10^8, without leading zeros.
inline char* Up8(char* out, std::uint32_t value) {
    if (value < 10000) {
        return Up4(out, value);
    }
    const std::uint32_t high = value / 10000;
    out = Up4(out, high);
    return Four(out, value - high * 10000);
}

// value < 10^places as exactly places digits, 1 <= places <= 8.
inline char* Places(char* out, std::uint32_t value, int places) {
    if (places > 4) {
        const std::uint32_t high = value / 10000;
        out = Places(out, high, places - 4);
        return Four(out, value - high * 10000);
    }
    switch (places) {
        case 1:
            *out = static_cast<char>('0' + value);
            return out + 1;
        case 2:
            return Pair(out, value);
        case 3: {
            const std::uint32_t high = value / 100;
            *out++ = static_cast<char>('0' + high);
            return Pair(out, value - high * 100);
        }
        default:
            return Four(out, value);
    }
}

}  // namespace shortest_detail

// The shortest plain decimal (never an exponent, so spreadsheets and scripts read volumes like 1000000
// as written) that reads back to the same float: exactly what std::to_chars(value,
// std::chars_format::fixed) writes. out has room for MaxFloatText characters; returns the end.
inline char* WriteShortestFloat(char* out, float value) {
    using namespace shortest_detail;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t negative = bits >> 31;
    const int shift = 150 - static_cast<int>((bits >> 23) & 0xFFU);  // value = mantissa * 2^-shift
    if (shift < 0 || shift > 33) {
        if ((bits << 1) == 0) {  // zero, of either sign
            *out = '-';
            out += negative;
            *out = '0';
            return out + 1;
        }
        return WriteShortestFloatRest(out, value);
    }
    const std::uint64_t mantissa = (bits & 0x7FFFFFU) | 0x800000U;
    const auto whole = static_cast<std::uint32_t>(mantissa >> shift);  // below 2^24
    const std::uint64_t part = mantissa & ((std::uint64_t{1} << shift) - 1);
    *out = '-';
    out += negative;
    if (part == 0) {
        return Up8(out, whole);
    }
    // The exact value has k decimal places, k the position of its lowest set bit below the point; when
    // no decimal of fewer places can read back to it, those k places are the text.
    const int low = std::countr_zero(part);
    const int places = shift - low;
    if (places > WholePlaces.Places[shift]) {
        return WriteShortestFloatRest(out - negative, value);
    }
    out = Up8(out, whole);
    *out++ = '.';
    return Places(out, static_cast<std::uint32_t>(part >> low) * Pow5[places], places);
}

}  // namespace cli
