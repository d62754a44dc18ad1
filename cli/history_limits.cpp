/*
 * Reads the two limits on kept older states from the settings text. HistoryLimitsFromSettings
 * picks one folder from the environment, loads the file whole and passes it to
 * HistoryLimitsFromIni, which goes line by line and has ParseCount check each value. Whatever is
 * absent or malformed leaves that limit at its default, and the caller hears of no error.
 */
#include "cli/history_limits.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cli {

std::optional<long> ParseCount(std::string_view text, long limit) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops before the end and a number too big for long sets error; both are refused, as is
    // "-1".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > limit) {
        return std::nullopt;
    }
    return value;
}

editing::HistoryLimits HistoryLimitsFromIni(std::string_view text) {
    editing::HistoryLimits limits;
    bool inHistory = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest, which empties text and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.starts_with("[")) {
            inHistory = line == "[History]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inHistory || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = line.substr(0, equals);
        const std::optional<long> value = ParseCount(line.substr(equals + 1), 1000000);
        if (!value) {
            continue;
        }
        if (name == "KeptStates") {
            limits.StatesPerSecurity = static_cast<int>(*value);
        } else if (name == "KeptMegabytes") {
            // Widened before the shift: 1000000 megabytes is about 2^40 bytes, beyond 32 bits.
            limits.BytesPerPortfolio = static_cast<std::uint64_t>(*value) << 20;
        }
    }
    return limits;
}

editing::HistoryLimits HistoryLimitsFromSettings() {
    std::string folder;
    // A relative path here is passed over in favour of HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = std::string(home) + "/.config";
    } else {
        return {};
    }
    std::ifstream file(folder + "/barvane/BARVANE.INI");
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return HistoryLimitsFromIni(text.str());
}

}  // namespace cli
