/*
 * Reads a chart's command line into a ChartRequest and turns its dates into a range of bars.
 * ParseChartRequest walks the words once, passing option values to small readers that refuse a
 * malformed value instead of repairing it. What depends on the whole line, such as the two plain
 * arguments, the required output and the order of the dates, is tested after that walk. Each
 * refusal returns nullopt with its reason in error, which stays untouched on success. BarsBetween
 * works on its own, from two optional days and a series held oldest first.
 */
#include "browser/chart_request.h"

#include <charconv>
#include <cstdint>

namespace browser {
namespace {

// Six digits at most, so the value (999999 at the largest) cannot overflow an int. The digit test
// also keeps out a minus sign, which from_chars would accept.
bool ReadNumber(std::string_view text, int& value) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size();
}

// Cuts at the first x, so "800x600x2" leaves "600x2" as the height, which ReadNumber refuses.
// width and height may already be changed when this returns false; the caller then drops the whole
// request.
bool ReadSize(std::string_view text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    return ReadNumber(text.substr(0, x), width) && ReadNumber(text.substr(x + 1), height) &&
           width >= ChartRequest::kMinSide && width <= ChartRequest::kMaxSide &&
           height >= ChartRequest::kMinSide && height <= ChartRequest::kMaxSide;
}

bool EndsWithPng(std::string_view path) {
    // At least one character has to stand before the suffix; this also keeps the two index
    // computations below in range.
    if (path.size() < 5) return false;
    std::string suffix(path.substr(path.size() - 4));
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // A slash right before the suffix means the file has no name of its own: "charts/.png" is
    // refused, "charts/a.PNG" passes.
    return suffix == ".png" && path[path.size() - 5] != '/';
}

}  // namespace

std::optional<qfile::DayNumber> ParseChartDate(std::string_view text) {
    // The length is tested first, so the fixed positions below exist. Months and days need both
    // digits: "2024-3-05" is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int year = 0, month = 0, day = 0;
    if (!ReadNumber(text.substr(0, 4), year) || !ReadNumber(text.substr(5, 2), month) ||
        !ReadNumber(text.substr(8, 2), day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // A day the day numbers hold comes back as the same date; 30 February, or a year outside their
    // range, does not.
    const qfile::DayNumber number = qfile::MakeDayNumber(year, month, day);
    const qfile::DateParts parts = qfile::SplitDayNumber(number);
    // SplitDayNumber counts years from 1900, so 2024 comes back as 124.
    if (number == 0 || parts.Year + 1900 != year || parts.Month != month || parts.Day != day)
        return std::nullopt;
    return number;
}

std::optional<ChartRequest> ParseChartRequest(const std::vector<std::string>& arguments, std::string& error) {
    ChartRequest request;
    std::vector<std::string> positional;
    // The defaults are valid values too, so only these flags can tell an option that was given
    // from one that was not.
    bool haveOut = false, haveFrom = false, haveTo = false, haveSize = false, haveNoMarks = false,
         haveEncoding = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // All that follows is taken as it stands, so a directory or key beginning with "--" can
        // still be named.
        if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              arguments.end());
            break;
        }
        // A word with a single dash, such as "-A", is a plain argument and not an option.
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
            positional.push_back(argument);
            continue;
        }
        std::string name = argument.substr(2);
        std::optional<std::string> value;
        // Only the first equals sign separates: "--out=a=b.png" gives the value "a=b.png".
        // "--out=" gives an empty value, not a missing one, so the next word is not taken for it.
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // Handled before the options below because it must not consume the following word.
        if (name == "no-marks") {
            if (value) {
                error = "--no-marks takes no value";
                return std::nullopt;
            }
            if (haveNoMarks) {
                error = "--no-marks given twice";
                return std::nullopt;
            }
            haveNoMarks = true;
            request.Marks = false;
            continue;
        }
        bool* seen = name == "out"        ? &haveOut
                     : name == "from"     ? &haveFrom
                     : name == "to"       ? &haveTo
                     : name == "size"     ? &haveSize
                     : name == "encoding" ? &haveEncoding
                                          : nullptr;
        if (seen == nullptr) {
            error = "unknown option '--" + name + "'";
            return std::nullopt;
        }
        if (*seen) {
            error = "--" + name + " given twice";
            return std::nullopt;
        }
        *seen = true;
        if (!value) {
            if (i + 1 >= arguments.size()) {
                error = "--" + name + " needs a value";
                return std::nullopt;
            }
            // The next word is the value whatever it looks like: "--out --from" tries "--from" as
            // the file name. Advancing i keeps the loop from reading that word again.
            value = arguments[++i];
        }
        if (name == "out") {
            if (!EndsWithPng(*value)) {
                error = "--out names the PNG file to write, ending in .png, not '" + *value + "'";
                return std::nullopt;
            }
            request.Output = *value;
        } else if (name == "from" || name == "to") {
            const std::optional<qfile::DayNumber> day = ParseChartDate(*value);
            if (!day) {
                error = "--" + name + " takes a date YYYY-MM-DD, not '" + *value + "'";
                return std::nullopt;
            }
            (name == "from" ? request.From : request.To) = day;
        } else if (name == "encoding") {
            if (value->empty()) {
                error = "--encoding needs the name of a code page";
                return std::nullopt;
            }
            request.Encoding = *value;
        } else if (!ReadSize(*value, request.Width, request.Height)) {
            // Only size can get here, as unknown names were refused above.
            error = "--size takes WIDTHxHEIGHT in pixels, each " + std::to_string(ChartRequest::kMinSide) +
                    " to " + std::to_string(ChartRequest::kMaxSide) + ", not '" + *value + "'";
            return std::nullopt;
        }
    }
    if (positional.size() != 2) {
        error = "expects two arguments, the portfolio directory and a key, and --out FILE.png";
        return std::nullopt;
    }
    if (!haveOut) {
        error = "--out FILE.png is missing: the chart is written to that file";
        return std::nullopt;
    }
    // Equal dates pass and ask for a single day.
    if (request.From && request.To && *request.From > *request.To) {
        error = "--from is after --to";
        return std::nullopt;
    }
    request.Directory = positional[0];
    request.Key = positional[1];
    return request;
}

// A missing date leaves its end open. With bars on days 10, 12 and 15, from 11 to 14 gives first 1
// and last 1, while from 13 to 14 gives first 2 and last 1, which is no range.
std::optional<BarRange> BarsBetween(const ChartSeries& series, std::optional<qfile::DayNumber> from,
                                    std::optional<qfile::DayNumber> to) {
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (std::int32_t b = 0; b < series.Count(); ++b) {
        const qfile::DayNumber day = series.Bars.Day(static_cast<std::size_t>(b));
        if (first < 0 && (!from || day >= *from)) first = b;
        // Overwritten by each later match, so an intraday series keeps all the bars of its last
        // day.
        if (!to || day <= *to) last = b;
    }
    // last is still -1 when every bar is later than to, and the second test catches that as well.
    if (first < 0 || last < first) return std::nullopt;
    return BarRange{first, last};
}

}  // namespace browser
