#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

// The fixture writer's own byte and text handling, little-endian whatever the machine, shared by the
// files that write portfolios and read them back.
namespace fixtures::bytes {

constexpr std::size_t EntrySize = 53;
constexpr std::size_t EmasterSize = 192;
constexpr std::size_t XmasterSize = 150;

inline void Fail(const std::string& what) {
    throw std::runtime_error("fixture: " + what);
}

inline void PutU16(std::uint8_t* to, std::uint32_t value) {
    to[0] = static_cast<std::uint8_t>(value % 256);
    to[1] = static_cast<std::uint8_t>((value / 256) % 256);
}

inline void PutU32(std::uint8_t* to, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        to[i] = static_cast<std::uint8_t>(value % 256);
        value /= 256;
    }
}

// An IEEE single in little-endian byte order, whatever the machine's.
inline void PutIeee(std::uint8_t* to, float value) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(to, bits);
}

inline float GetIeee(const std::uint8_t* from) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        bits = bits * 256 + from[i];
    }
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::uint32_t GetU16(const std::uint8_t* from) {
    return from[0] + 256U * from[1];
}

inline std::int32_t GetI32(const std::uint8_t* from) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value * 256 + from[i];
    }
    return static_cast<std::int32_t>(value);
}

// A NUL-terminated text in a field of width bytes (the rest zero).
inline void PutCText(std::uint8_t* to, const std::string& text, std::size_t width, const char* what) {
    if (text.size() > width) {
        Fail(std::string(what) + " longer than " + std::to_string(width) + " characters: " + text);
    }
    std::memset(to, 0, width);
    std::memcpy(to, text.data(), text.size());
}

inline std::string GetCText(const std::uint8_t* from, std::size_t width) {
    std::size_t length = 0;
    while (length < width && from[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(from), length);
}

inline std::string TrimmedText(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

}  // namespace fixtures::bytes
