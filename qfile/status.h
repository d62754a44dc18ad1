#pragma once

#include <array>
#include <cstdint>

namespace qfile {

// Status of every library operation: 0 is success, failures are negative.
enum class QfStatus : std::int16_t {
    Success = 0,
    InvalidParm = -1,
    FileOpen = -2,
    Malloc = -3,
    FileRead = -4,
    FileWrite = -5,
    FileSeek = -6,
    FileExists = -7,
    FileNotFound = -8,
    RecordNotFound = -9,
    NoGraphicsFound = -10,
    NoFontsFound = -11,
    ChartsUninitialized = -12,
    MaxLinesExceeded = -13,
    MaxGridsExceeded = -14,
};

// Texts indexed by the negated code; the sixteenth is "Unknown".
extern const std::array<const char*, 16> QfStatusTexts;

// Text of a status code; "Unknown" for any code outside 0..-14.
const char* QfStatusText(int code);
inline const char* QfStatusText(QfStatus status) {
    return QfStatusText(static_cast<int>(status));
}

inline constexpr int StatusCode(QfStatus status) {
    return static_cast<int>(status);
}
inline constexpr bool Failed(QfStatus status) {
    return status != QfStatus::Success;
}

}  // namespace qfile
