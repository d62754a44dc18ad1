#include "cli/bar_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace cli {
namespace {

constexpr std::uint64_t Pow10[] = {1ULL,
                                   10ULL,
                                   100ULL,
                                   1000ULL,
                                   10000ULL,
                                   100000ULL,
                                   1000000ULL,
                                   10000000ULL,
                                   100000000ULL,
                                   1000000000ULL,
                                   10000000000ULL,
                                   100000000000ULL,
                                   1000000000000ULL,
                                   10000000000000ULL,
                                   100000000000000ULL,
                                   1000000000000000ULL,
                                   10000000000000000ULL,
                                   100000000000000000ULL,
                                   1000000000000000000ULL,
                                   10000000000000000000ULL};
using shortest_detail::DigitPairs;

char* WriteTwoDigits(char* out, int value) {
    out[0] = static_cast<char>('0' + (value / 10) % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

int CountDigits(std::uint64_t value) {
    // 1233 / 4096 is just above log10(2): the guess is the count or one too many.
    const int guess = (static_cast<int>(std::bit_width(value | 1)) * 1233 >> 12) + 1;
    return guess - ((value | 1) < Pow10[guess - 1] ? 1 : 0);
}

// value's decimal digits, exactly length of them (leading zeros when value is shorter).
template <typename Unsigned>
void WriteDigitsOf(char* out, Unsigned value, int length) {
    char* p = out + length;
    while (length >= 2) {
        p -= 2;
        std::memcpy(p, DigitPairs + 2 * (value % 100), 2);
        value /= 100;
        length -= 2;
    }
    if (length == 1) {
        *--p = static_cast<char>('0' + value % 10);
    }
}

void WriteDigits(char* out, std::uint64_t value, int length) {
    // Quotes fit 32 bits, whose divisions are cheaper.
    if (value <= 0xFFFFFFFFU) {
        WriteDigitsOf(out, static_cast<std::uint32_t>(value), length);
    } else {
        WriteDigitsOf(out, value, length);
    }
}

char* WriteUnsigned(char* out, std::uint64_t value) {
    const int length = CountDigits(value);
    WriteDigits(out, value, length);
    return out + length;
}

// The text std::to_chars(value, chars_format::fixed) writes for value, when value is m / 10^d for some d of
// 0..7 and 2^-10 <= |value| < 2^24; nullptr when it is not, or when the choice needs a tie-break. Exact
// integer arithmetic: value = mantissa * 2^-s, so value * 10^d = mantissa * 10^d / 2^s, and the decimal
// nearest to it reads back to value when it lies within half the gap to the neighbouring float (10^d / 2 in
// units of 2^-s; a quarter below a power of two, whose lower neighbour is closer).
char* TryPlainDecimal(char* out, std::uint64_t mantissa, int shift, bool negative) {
    const std::uint64_t one = std::uint64_t{1} << shift;
    const bool powerOfTwo = mantissa == 0x800000U;
    // The decimal of d places nearest to value: 1 when it reads back (m set to it), 0 when it does not,
    // -1 when the choice needs a tie-break.
    auto nearest = [&](int d, std::uint64_t& m) {
        const std::uint64_t scaled = mantissa * Pow10[d];
        m = scaled >> shift;
        const std::uint64_t rest = scaled & (one - 1);
        if (rest == 0) {
            return 1;
        }
        const bool below = 2 * rest < one;
        const std::uint64_t distance = below ? rest : one - rest;
        const std::uint64_t limit = distance * (below && powerOfTwo ? 4 : 2);
        if (limit > Pow10[d]) {
            return 0;
        }
        // On the boundary, or halfway between two decimals that both read back: a tie-break.
        if (limit == Pow10[d] || 2 * rest == one) {
            return -1;
        }
        m += below ? 0 : 1;
        return 1;
    };
    auto write = [&](std::uint64_t m, int d) {
        if (negative) {
            *out++ = '-';
        }
        const std::uint64_t whole = m / Pow10[d];
        out = WriteUnsigned(out, whole);
        if (d > 0) {
            *out++ = '.';
            WriteDigits(out, m - whole * Pow10[d], d);
            out += d;
        }
        return out;
    };
    std::uint64_t m = 0;
    int first = 0;
    // Prices in hundredths: when a float's gap is below 0.01 (2^shift > 100), at most one decimal of two
    // places reads back to it, so the nearest one decides the places up to two at once (fewer when it
    // ends in zeros), and when it does not read back neither does any of fewer places.
    if (shift >= 7) {
        const int fits = nearest(2, m);
        if (fits < 0) {
            return nullptr;
        }
        if (fits > 0) {
            int d = 2;
            while (d > 0 && m % 10 == 0) {
                m /= 10;
                --d;
            }
            return write(m, d);
        }
        first = 3;
    }
    for (int d = first; d < 8; ++d) {
        const int fits = nearest(d, m);
        if (fits < 0) {
            return nullptr;
        }
        if (fits > 0) {
            return write(m, d);
        }
    }
    return nullptr;
}

// Zero, the integers from 2^24 to 2^63 and the decimals of 2^-10 and up of up to seven places that need
// no tie-break.
char* TryFast(char* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const int exponentField = static_cast<int>((bits >> 23) & 0xFFU);
    const std::uint32_t fraction = bits & 0x7FFFFFU;
    if (exponentField == 0 && fraction == 0) {
        if (negative) {
            *out++ = '-';
        }
        *out++ = '0';
        return out;
    }
    if (exponentField < 127 - 10 || exponentField >= 127 + 63) {
        return nullptr;
    }
    const std::uint64_t mantissa = fraction | 0x800000U;
    const int shift = 150 - exponentField;  // value = mantissa * 2^-shift
    // From 2^23 up every float is an integer, and every text of one as long as its exact value: that
    // value is the text.
    if (shift <= 0) {
        if (negative) {
            *out++ = '-';
        }
        return WriteUnsigned(out, mantissa << -shift);
    }
    return TryPlainDecimal(out, mantissa, shift, negative);
}

}  // namespace

char* WriteShortestFloatRest(char* out, float value) {
    if (char* end = TryFast(out, value)) {
        return end;
    }
    return std::to_chars(out, out + MaxFloatText, value, std::chars_format::fixed).ptr;
}

void AppendShortestFloat(std::string& out, float value) {
    char buffer[MaxFloatText];
    out.append(buffer, WriteShortestFloat(buffer, value));
}

// Day 0 gets no special treatment here, so callers leave it out first, as AppendIsoDate does. The
// year in parts counts from 1900: 124 is 2024, written as 20 and 24.
char* WriteIsoDate(char* out, qfile::DayNumber day) {
    const qfile::DateParts parts = qfile::SplitDayNumber(day);
    const int year = 1900 + parts.Year;
    out = WriteTwoDigits(out, year / 100);
    out = WriteTwoDigits(out, year % 100);
    *out++ = '-';
    out = WriteTwoDigits(out, parts.Month);
    *out++ = '-';
    return WriteTwoDigits(out, parts.Day);
}

char* WriteIsoTime(char* out, qfile::TimeOfDay time) {
    const qfile::TimeParts parts = qfile::SplitTimeOfDay(time);
    out = WriteTwoDigits(out, parts.Hours);
    *out++ = ':';
    out = WriteTwoDigits(out, parts.Minutes);
    *out++ = ':';
    return WriteTwoDigits(out, parts.Seconds);
}

void AppendIsoDate(std::string& out, qfile::DayNumber day) {
    if (day == 0) {
        return;
    }
    char buffer[16];
    out.append(buffer, WriteIsoDate(buffer, day));
}

void AppendIsoTime(std::string& out, qfile::TimeOfDay time) {
    char buffer[16];
    out.append(buffer, WriteIsoTime(buffer, time));
}

std::string IsoDateFromFileDate(float fileDate) {
    // These bounds come before the cast because converting NaN or a float too large for long is
    // undefined.
    if (!std::isfinite(fileDate) || fileDate < 1.0F || fileDate >= 100000000.0F) {
        return {};
    }
    const auto number = static_cast<long>(fileDate);
    long yearPart = number / 10000;
    const long month = (number / 100) % 100;
    const long day = number % 100;
    // Both forms end up counting from 1900: 1240316 gives 124 at once, 20240316 gives 2024 and
    // then 124. A yearPart left between 200 and 1899 is refused below.
    if (yearPart >= 1900) {
        yearPart -= 1900;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || yearPart > 199) {
        return {};
    }
    const qfile::DayNumber dayNumber = qfile::DayNumberFromFileDate(fileDate);
    const qfile::DateParts parts = qfile::SplitDayNumber(dayNumber);
    // A day past the end of its month (31 April) would show as another date: show none.
    if (dayNumber == 0 || parts.Year != yearPart || parts.Month != month || parts.Day != day) {
        return {};
    }
    std::string text;
    AppendIsoDate(text, dayNumber);
    return text;
}

std::string CellText(std::string_view text) {
    std::string cell;
    cell.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 32 && lead < 127) {
            cell.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of 2 to 4 bytes, not a C1 control (U+0080..U+009F), is kept.
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (whole && !(lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            cell.append(text.substr(i, length));
            i += length;
        } else {
            // Only the lead byte is given up and the next byte is judged afresh, so 0xE9 before a
            // plain letter costs one "?" and the letter stays.
            cell.push_back('?');
            ++i;
        }
    }
    return cell;
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += (byte >= 0x20 && byte != 0x7F) || byte == '\n' || byte == '\t' ? static_cast<char>(byte)
                                                                                  : '?';
            ++i;
            continue;
        }
        // A UTF-8 character of two to four bytes, shortest form, no surrogate, above the C1 controls.
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                  : 0;
        // The lead byte gives the top bits and each further byte adds six: 0xC3 0xA9 is 3 << 6 |
        // 0x29 = 0xE9.
        std::uint32_t code = length == 2 ? byte & 0x1FU : length == 3 ? byte & 0x0FU : byte & 0x07U;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0U) == 0x80U;
            code = code << 6 | (next & 0x3FU);
        }
        // Some sequences pass the byte tests and show themselves only in the decoded value: 0xE0
        // 0x80 0x80 decodes to 0, 0xED 0xA0 0x80 to the surrogate 0xD800.
        whole = whole && code >= 0xA0 && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF &&
                !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000);
        if (whole) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

}  // namespace cli
