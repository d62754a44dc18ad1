#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "qfile/date_time.h"

namespace editing {

// What a rewrite does to each bar of its day range. Any other value rewrites the file unchanged.
enum class EditAction : std::int16_t {
    ReplaceValues = 1,
    ScaleValues = 2,
    DeleteBars = 3,
};

// Index of each value kind in EditRequest::Values.
enum ValueIndex : int {
    ValueOpen = 0,
    ValueHigh = 1,
    ValueLow = 2,
    ValueClose = 3,
    ValueVolume = 4,
    ValueOpenInterest = 5,
};
inline constexpr int ValueCount = 6;

// One change to a security's data file. A bar is in the range when FromDay <= its day <= ToDay.
// A Values number that is not a number (NaN) leaves that field of every bar as stored, for either
// action: a dialog field that does not read as a number keeps the bar's value.
struct EditRequest {
    std::array<float, ValueCount> Values{};  // OPEN, HIGH, LOW, CLOSE, VOL, OI
    qfile::DayNumber FromDay = 0;
    qfile::DayNumber ToDay = 0;
    EditAction Action = EditAction::ReplaceValues;
    // For ReplaceValues and DeleteBars in a file with a TIME field: only the bars of the range at this
    // time of day. Unset, or a file without TIME, takes every bar of each day.
    std::optional<qfile::TimeOfDay> Time;
};

// The requests the editing commands build.
// time: the one intraday bar of that day to replace; without it, every bar of the day.
EditRequest MakeReplaceRequest(qfile::DayNumber day, const std::array<float, ValueCount>& values,
                               std::optional<qfile::TimeOfDay> time = std::nullopt);
// newShares for oldShares on splitDay: prices of every earlier bar times old / new, volume and open
// interest times new / old, each quotient rounded to a float.
EditRequest MakeSplitRequest(qfile::DayNumber splitDay, float newShares, float oldShares);
EditRequest MakeAdjustRequest(qfile::DayNumber fromDay, qfile::DayNumber toDay, float priceFactor,
                              float volumeFactor);
// time: the one intraday bar of that day to delete; without it, every bar of the day.
EditRequest MakeDeleteRequest(qfile::DayNumber day, std::optional<qfile::TimeOfDay> time = std::nullopt);

}  // namespace editing
