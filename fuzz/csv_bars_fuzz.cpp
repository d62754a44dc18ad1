// A CSV text: ParseCsvBars must take any bytes. Bars it accepts are in strict date and time order,
// on days of the calendar from 1900 to 2099, with values a 4-byte MBF float holds; written out again
// as bars writes them they read back the same. A refused text keeps no bars and names its problems.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "editing/import/csv_bars.h"
#include "fuzz/fuzz_support.h"

namespace {

bool MbfHolds(float value) {
    // An MBF exponent byte is the IEEE one plus 2, so 253 becomes 255, the largest a byte holds,
    // and 254 would not fit. Zero has no such exponent and is let through separately.
    const std::uint32_t exponent = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFU;
    return value == 0.0F || (exponent >= 1 && exponent <= 253);
}

// The bars as bars writes them: every column, empty cells for the fields absent.
std::string Written(const editing::CsvBars& csv) {
    // All eight columns are named even when a field is absent. The later comparison of field bits
    // therefore relies on a wholly empty column being read as a missing field.
    std::string text = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";
    for (const editing::CsvBar& bar : csv.Bars) {
        text += editing::CsvDateText(bar.FileDate) + ",";
        if (csv.Has(qfile::FieldTime)) text += editing::CsvTimeText(bar.FileTime);
        for (int kind = qfile::FieldOpen; kind < qfile::FieldKindCount; ++kind) {
            text += ',';
            if (csv.Has(static_cast<qfile::FieldKind>(kind))) {
                char number[64];
                // Nine significant digits are enough to get the same float back.
                std::snprintf(number, sizeof number, "%.9g",
                              static_cast<double>(bar.Value(static_cast<qfile::FieldKind>(kind))));
                text += number;
            }
        }
        text += '\n';
    }
    return text;
}

}  // namespace

// Parses the text twice, in date order and as it stands, and compares the two results before
// checking the bars themselves and their way out to text and back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const editing::CsvBars csv = editing::ParseCsvBars(text, "in.csv");
    // As they are: the same rows in the order of their lines, refused only for what refuses a row.
    const editing::CsvBars asIs = editing::ParseCsvBars(text, "in.csv", {true});
    // This holds in one direction only: a text refused in order, for instance for a repeated bar,
    // may still be accepted as it is.
    fuzzing::Check(!csv.Ok() || asIs.Ok(), "rows taken in order refused as they are");
    fuzzing::Check(asIs.Ok() || asIs.Bars.empty(), "a refused text kept bars as they are");
    for (std::size_t i = 1; i < asIs.Bars.size(); ++i) {
        fuzzing::Check(asIs.Bars[i - 1].Line < asIs.Bars[i].Line, "rows as they are out of the file's order");
    }
    if (csv.Ok()) {
        // An accepted text has no repeated bars, so both readings must hold equally many and
        // report the same number of backward steps.
        fuzzing::Check(asIs.Bars.size() == csv.Bars.size() && asIs.Disorder.Repeated == 0 &&
                           asIs.Disorder.Backward == csv.Disorder.Backward,
                       "rows as they are differ from the rows in order");
    }
    if (!csv.Ok()) {
        fuzzing::Check(csv.Bars.empty(), "a refused text kept bars");
        // One entry beyond MaxCsvErrors is allowed.
        fuzzing::Check(csv.Errors.size() <= static_cast<std::size_t>(editing::MaxCsvErrors) + 1,
                       "more problems listed than the limit");
        for (const std::string& error : csv.Errors) {
            fuzzing::Check(error.starts_with("in.csv"), "a problem that does not name the file");
        }
        return 0;
    }
    fuzzing::Check(!csv.Bars.empty(), "an accepted text without bars");
    fuzzing::Check(csv.Has(qfile::FieldDate) && (csv.FieldBits() & 0x01) != 0, "accepted bars without dates");
    for (std::size_t i = 0; i < csv.Bars.size(); ++i) {
        const editing::CsvBar& bar = csv.Bars[i];
        // For example 1240229 splits into 2024, 2 and 29, which passes because 2024 is a leap
        // year.
        const int year = 1900 + bar.FileDate / 10000;
        fuzzing::Check(editing::IsCalendarDate(year, (bar.FileDate / 100) % 100, bar.FileDate % 100) &&
                           year >= editing::CsvFirstYear && year <= editing::CsvLastYear,
                       "a bar on no day the files hold");
        // Each part is checked by itself: 235959 passes, while 236000 fails on its 60 minutes.
        fuzzing::Check(bar.FileTime >= 0 && bar.FileTime / 10000 < 24 && (bar.FileTime / 100) % 100 < 60 &&
                           bar.FileTime % 100 < 60,
                       "a bar at no time of day");
        fuzzing::Check(csv.Has(qfile::FieldTime) || bar.FileTime == 0, "a time without a Time field");
        for (float value : bar.Values) {
            fuzzing::Check(std::isfinite(value) && MbfHolds(value), "a value MBF cannot hold");
        }
        if (i > 0) {
            const editing::CsvBar& before = csv.Bars[i - 1];
            // Strictly ascending, so two bars with the same date and time fail too.
            fuzzing::Check(before.FileDate < bar.FileDate ||
                               (before.FileDate == bar.FileDate && before.FileTime < bar.FileTime),
                           "bars out of order or twice");
        }
    }
    const editing::CsvBars again = editing::ParseCsvBars(Written(csv), "again.csv");
    fuzzing::Check(again.Ok() && again.Bars.size() == csv.Bars.size() && again.FieldBits() == csv.FieldBits(),
                   "the bars written out do not read back");
    // Bounded by both sizes, so that neither list is read past its end if Check returns after a
    // failure.
    for (std::size_t i = 0; i < csv.Bars.size() && i < again.Bars.size(); ++i) {
        fuzzing::Check(
            again.Bars[i].FileDate == csv.Bars[i].FileDate && again.Bars[i].FileTime == csv.Bars[i].FileTime,
            "a date or time changed on the way back");
        for (int kind = qfile::FieldOpen; kind < qfile::FieldKindCount; ++kind) {
            const auto k = static_cast<qfile::FieldKind>(kind);
            // Exact equality is meant here, with no tolerance. Fields the first text did not have
            // are not compared.
            fuzzing::Check(!csv.Has(k) || again.Bars[i].Value(k) == csv.Bars[i].Value(k),
                           "a value changed on the way back");
        }
    }
    return 0;
}
