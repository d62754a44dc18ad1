#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editing/engine/index_dates.h"
#include "qfile/field_layout.h"

// The records of a data file as bars coming in are merged with them (append, update): each known by
// its date and time, the new ones put in date order among the held ones.
namespace editing {

using BarKey = std::pair<std::int32_t, std::int32_t>;  // YYYMMDD, HHMMSS (0 without times)

// The nearest whole number, halves away from zero; -1 for what no date or time can be.
std::int32_t WholeNumber(float value);

// The date and time a record holds, as whole numbers.
BarKey RecordKey(const std::uint8_t* record, const qfile::FieldLayout& layout);

// "2024-01-05", or "2024-01-05 09:30:00" for timed bars.
std::string BarKeyText(const BarKey& key, bool timed);

BarStamp StampOf(const BarKey& key, bool timed);

struct MergedRecords {
    std::vector<std::uint8_t> Bytes;  // the data file as it will be
    BarKey First{-1, -1};             // of the first and last record in it
    BarKey Last{-1, -1};
};

// The data file old (its header record, present bars of length bytes, whatever follows them) with
// each held bar as it is or as replacing has it (nullptr: as it is), and each record of adding (with
// its key, in date order) before the first held bar that comes after it, or all of them after the
// last when atEnd; the bytes past the bars stay, and the header counts the bars.
MergedRecords MergeRecords(std::span<const std::uint8_t> old, std::size_t length, std::int32_t present,
                           const qfile::FieldLayout& layout,
                           const std::vector<std::pair<BarKey, const std::uint8_t*>>& adding,
                           const std::vector<const std::uint8_t*>& replacing, bool atEnd);

}  // namespace editing
