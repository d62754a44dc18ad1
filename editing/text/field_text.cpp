/*
 * Reads the number at the start of a typed text, handling by hand the leading blanks and plus sign
 * that from_chars does not accept.
 */
#include "editing/text/field_text.h"

#include <charconv>
#include <cmath>

namespace editing {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<float> ReadFieldNumber(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    // from_chars takes a minus sign but not a plus sign.
    if (start < text.size() && text[start] == '+') {
        ++start;
        // Without this test "+-5" would read as -5.
        if (start < text.size() && text[start] == '-') {
            return std::nullopt;
        }
    }
    float value = 0.0F;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars accepts "inf" and "nan" without an error, hence the separate finiteness test.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace editing
