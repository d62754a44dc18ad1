#pragma once

#include <cstdint>
#include <optional>

#include "editing/series/edit_request.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"

// One data record under an edit. Records are worked on as their bytes: only the value fields an action
// sets are converted and rewritten, so every other byte stays as read.
namespace editing {

// The record's day from its DATE field, as the reader converts it; 0 when the layout has no DATE.
qfile::DayNumber RecordDay(const std::uint8_t* record, const qfile::FieldLayout& layout);

// The record's TIME field as stored (HHMMSS); nullopt when the layout has no TIME.
std::optional<float> RecordTime(const std::uint8_t* record, const qfile::FieldLayout& layout);

// FromDay <= day <= ToDay; a bar without a date (0) is in no range.
bool DayInRange(const EditRequest& request, qfile::DayNumber day);

// Whether the record is at the request's time of day: always when the request names no time, its
// action is neither ReplaceValues nor DeleteBars, or the layout has no TIME field.
bool TimeMatches(const EditRequest& request, const std::uint8_t* record, const qfile::FieldLayout& layout);

// Whether an MBF field can hold value: zero, or a finite value below 2^127 (the MBF exponent byte
// ends where IEEE's does two steps earlier; larger values and infinities would wrap to other numbers).
bool FitsMbf(float value);

// Applies ReplaceValues or ScaleValues to the record's OPEN..OI fields that the layout has, in place.
// A NaN in Values, a factor of exactly 1, and any other action leave the field's bytes as they are.
// false when a new value does not fit an MBF field (a product too large, or of a stored value that
// is not a number): that field keeps its bytes, and unstorable, when given, receives its kind.
bool ApplyValues(const EditRequest& request, const qfile::FieldLayout& layout, std::uint8_t* record,
                 qfile::FieldKind* unstorable = nullptr);

}  // namespace editing
