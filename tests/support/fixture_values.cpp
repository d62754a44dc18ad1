/*
 * Builds the numbers and bar series that fixtures are written from, and converts floats to and
 * from the 4-byte MBF form. File dates are packed decimal integers, so stepping by days unpacks
 * them, goes through a plain day count and packs the result again. Both bar generators depend only
 * on their arguments, so a test can build the same series twice and compare.
 */
#include <cmath>
#include <cstring>

#include "tests/support/fixture_bytes.h"
#include "tests/support/portfolio_fixture.h"

// The values a fixture's bars hold: MBF numbers, file dates and times, runs of bars.
namespace fixtures {
namespace {

using namespace bytes;

// Day count of a Gregorian date, for stepping through the calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // lets one formula give the day of the year for every month.
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years; subtracting 719468 makes 1970-01-01 day
    // 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil; the two must keep the same offset and the same March-based year.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2 ? 1 : 0);
}

}  // namespace

std::array<std::uint8_t, 4> EncodeMbf(float value) {
    // Zero has no normalized fraction and needs its own form; NaN is written as zero too.
    if (value == 0.0F || std::isnan(value)) {
        return {0, 0, 0, 0};
    }
    if (std::isinf(value)) {
        Fail("infinity has no MBF form");
    }
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(std::fabs(value)), &exponent);  // in [0.5, 1)
    const int stored = exponent + 128;  // value = 2 * fraction * 2^(stored - 129)
    // Exponent byte 0 is reserved for zero, and 2^127 or more would need 256.
    if (stored < 1 || stored > 255) {
        Fail("value out of MBF range");
    }
    const auto mantissa = static_cast<std::uint32_t>(std::ldexp(2.0 * fraction - 1.0, 23));
    std::array<std::uint8_t, 4> bytes{};
    bytes[0] = static_cast<std::uint8_t>(mantissa % 256);
    bytes[1] = static_cast<std::uint8_t>((mantissa / 256) % 256);
    bytes[2] = static_cast<std::uint8_t>((mantissa / 65536) % 128 + (value < 0 ? 128 : 0));
    bytes[3] = static_cast<std::uint8_t>(stored);
    return bytes;
}

float DecodeMbf(const std::array<std::uint8_t, 4>& bytes) {
    // A zero exponent byte means zero, whatever the other three hold.
    if (bytes[3] == 0) {
        return 0.0F;
    }
    const double mantissa = bytes[0] + 256.0 * bytes[1] + 65536.0 * (bytes[2] % 128);
    const double magnitude = std::ldexp(1.0 + mantissa / 8388608.0, bytes[3] - 129);
    return static_cast<float>(bytes[2] >= 128 ? -magnitude : magnitude);
}

// 5 January 2024 gives 124 * 10000 + 105 = 1240105.
std::int32_t FileDate(int year, int month, int day) {
    return (year - 1900) * 10000 + month * 100 + day;
}

std::int32_t FileTime(int hours, int minutes, int seconds) {
    return hours * 10000 + minutes * 100 + seconds;
}

// Adding to the packed number would run past month ends; here 1231231 plus one day gives 1240101.
std::int32_t AddDays(std::int32_t fileDate, int days) {
    int y = fileDate / 10000 + 1900;
    int m = (fileDate / 100) % 100;
    int d = fileDate % 100;
    CivilFromDays(DaysFromCivil(y, m, d) + days, y, m, d);
    return FileDate(y, m, d);
}

// One bar per calendar day, weekends included. Closes climb from 20 to 69.875 and repeat after 400
// bars; all prices are multiples of 0.125, so they are exact in binary.
std::vector<Bar> MakeDailyBars(int count, int year, int month, int day) {
    std::vector<Bar> bars;
    bars.reserve(static_cast<std::size_t>(count));
    const std::int32_t first = FileDate(year, month, day);
    for (int i = 0; i < count; ++i) {
        Bar bar;
        bar.Date = AddDays(first, i);
        bar.Close = 20.0F + static_cast<float>(i % 400) * 0.125F;
        bar.Open = bar.Close - 0.25F;
        bar.High = bar.Close + 0.5F;
        bar.Low = bar.Close - 0.5F;
        bar.Volume = static_cast<float>(1000 + i);
        bar.OpenInterest = static_cast<float>(500 + i);
        bars.push_back(bar);
    }
    return bars;
}

Bar MakeBar(std::int32_t date, float open, float high, float low, float close, float volume,
            float openInterest, std::int32_t time) {
    Bar bar;
    bar.Date = date;
    bar.Time = time;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    bar.OpenInterest = openInterest;
    return bar;
}

Security MakeSecurity(std::uint16_t fileNumber, std::string symbol, std::string issueName,
                      std::vector<Bar> bars) {
    Security security;
    security.FileNumber = fileNumber;
    security.Symbol = std::move(symbol);
    security.IssueName = std::move(issueName);
    security.Bars = std::move(bars);
    return security;
}

// Bars run from 9:00 to 16:00 inclusive, then restart at 9:00 on the next calendar day. A step of
// 300 seconds gives 25200 / 300 + 1 = 85 bars a day.
std::vector<Bar> MakeIntradayBars(int count, int year, int month, int day, int stepSeconds) {
    std::vector<Bar> bars;
    bars.reserve(static_cast<std::size_t>(count));
    std::int32_t date = FileDate(year, month, day);
    int seconds = 9 * 3600;
    for (int i = 0; i < count; ++i) {
        if (seconds > 16 * 3600) {
            date = AddDays(date, 1);
            seconds = 9 * 3600;
        }
        Bar bar;
        bar.Date = date;
        // 34200 seconds becomes 93000, that is 9:30:00.
        bar.Time = FileTime(seconds / 3600, (seconds / 60) % 60, seconds % 60);
        bar.Close = 100.0F + static_cast<float>(i % 1000) * 0.01F;
        bar.Open = bar.Close - 0.03F;
        bar.High = bar.Close + 0.07F;
        bar.Low = bar.Close - 0.11F;
        bar.Volume = static_cast<float>((i * 37) % 10000);
        bar.OpenInterest = static_cast<float>(20000 + i % 500);
        bars.push_back(bar);
        seconds += stepSeconds;
    }
    return bars;
}

}  // namespace fixtures
