/*
 * Converts between stored bar records and date-and-time keys, and builds a new data file from an
 * old one plus incoming records. RecordKey decodes the floats of a record into whole numbers that
 * compare exactly, and MergeRecords orders by those keys. It copies header, bars and trailing
 * bytes into a fresh buffer, noting the keys of the first and last bar, and leaves the old bytes
 * untouched.
 */
#include "editing/import/bar_records.h"

#include <cmath>

#include "editing/import/csv_bars.h"
#include "editing/text/text_dates.h"
#include "qfile/date_time.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"

namespace editing {

std::int32_t WholeNumber(float value) {
    // The negated test also catches NaN, and the bound keeps the cast below within 32 bits.
    if (!(std::fabs(value) < 1e9F)) {
        return -1;
    }
    const double exact = value;
    // 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<std::int32_t>(exact >= 0 ? std::floor(exact + 0.5) : -std::floor(-exact + 0.5));
}

BarKey RecordKey(const std::uint8_t* record, const qfile::FieldLayout& layout) {
    // Columns count from 1 and are four bytes wide: column 3 starts at byte 8.
    const float date = qfile::MbfToFloat(record + 4 * (layout.Column[qfile::FieldDate] - 1));
    if (!layout.Has(qfile::FieldTime)) {
        return {WholeNumber(date), 0};
    }
    return {WholeNumber(date),
            WholeNumber(qfile::MbfToFloat(record + 4 * (layout.Column[qfile::FieldTime] - 1)))};
}

std::string BarKeyText(const BarKey& key, bool timed) {
    return TextFileDate(key.first) + (timed ? " " + CsvTimeText(key.second) : std::string());
}

BarStamp StampOf(const BarKey& key, bool timed) {
    BarStamp stamp;
    stamp.Day = qfile::DayNumberFromFileDate(static_cast<float>(key.first));
    if (timed) {
        stamp.Time = static_cast<float>(key.second);
    }
    return stamp;
}

MergedRecords MergeRecords(std::span<const std::uint8_t> old, std::size_t length, std::int32_t present,
                           const qfile::FieldLayout& layout,
                           const std::vector<std::pair<BarKey, const std::uint8_t*>>& adding,
                           const std::vector<const std::uint8_t*>& replacing, bool atEnd) {
    MergedRecords merged;
    std::vector<std::uint8_t>& bytes = merged.Bytes;
    // old must hold the header record and all present bars, that is length * (present + 1) bytes
    // or more.
    bytes.reserve(old.size() + adding.size() * length);
    bytes.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(length));
    const std::uint8_t* records = old.data() + length;
    const auto put = [&](const std::uint8_t* from, const BarKey& when) {
        bytes.insert(bytes.end(), from, from + length);
        // A negative date means no record has been put yet.
        if (merged.First.first < 0) {
            merged.First = when;
        }
        merged.Last = when;
    };
    std::size_t next = 0;
    // One pass more than there are bars: the last one has no held bar and puts whatever is left of
    // adding.
    for (std::int32_t b = 0; b <= present; ++b) {
        const std::uint8_t* existing = records + static_cast<std::size_t>(b) * length;
        const BarKey when = b < present ? RecordKey(existing, layout) : BarKey{};
        // The comparison is strict, so a new record with the key of a held bar goes after it.
        while (next < adding.size() && (b == present || (!atEnd && adding[next].first < when))) {
            put(adding[next].second, adding[next].first);
            ++next;
        }
        if (b == present) {
            break;
        }
        // replacing may be shorter than the bars; those past its end stay as they are.
        const std::uint8_t* instead = static_cast<std::size_t>(b) < replacing.size() ? replacing[b] : nullptr;
        put(instead != nullptr ? instead : existing, when);
    }
    bytes.insert(bytes.end(),
                 old.begin() + static_cast<std::ptrdiff_t>(length * static_cast<std::size_t>(present + 1)),
                 old.end());
    // The stored count includes the header record: 10 held bars and 2 new ones give 13. It has 16
    // bits, so the caller must limit the bars.
    qfile::StoreU16Le(bytes.data() + 2,
                      static_cast<std::uint16_t>(present + static_cast<std::int32_t>(adding.size()) + 1));
    return merged;
}

}  // namespace editing
