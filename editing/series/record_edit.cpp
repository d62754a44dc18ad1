/*
 * Tests whether a data record falls under an edit request and applies the request's values to it
 * in place. Day and time are decoded from the record's own MBF fields through the layout, where a
 * column of zero or less means the field is absent. New values are checked against the MBF range
 * before they are stored, so one that does not fit leaves its field unchanged.
 */
#include "editing/series/record_edit.h"

#include <cmath>

#include "qfile/mbf.h"

namespace editing {

qfile::DayNumber RecordDay(const std::uint8_t* record, const qfile::FieldLayout& layout) {
    const std::int16_t column = layout.Column[qfile::FieldDate];
    if (column <= 0) {
        return 0;
    }
    return qfile::DayNumberFromFileDate(qfile::MbfToFloat(record + 4 * (column - 1)));
}

std::optional<float> RecordTime(const std::uint8_t* record, const qfile::FieldLayout& layout) {
    const std::int16_t column = layout.Column[qfile::FieldTime];
    if (column <= 0) {
        return std::nullopt;
    }
    return qfile::MbfToFloat(record + 4 * (column - 1));
}

bool DayInRange(const EditRequest& request, qfile::DayNumber day) {
    // NoDate is ruled out first, because a range starting at 0 would otherwise take in undated
    // bars.
    return day != qfile::NoDate && request.FromDay <= day && day <= request.ToDay;
}

bool TimeMatches(const EditRequest& request, const std::uint8_t* record, const qfile::FieldLayout& layout) {
    const std::int16_t column = layout.Column[qfile::FieldTime];
    const bool oneBar =
        request.Action == EditAction::ReplaceValues || request.Action == EditAction::DeleteBars;
    if (!request.Time || !oneBar || column <= 0) {
        return true;
    }
    // The stored float is converted to a time of day before comparing, so both sides have the same
    // form.
    return qfile::TimeOfDayFromFileTime(qfile::MbfToFloat(record + 4 * (column - 1))) == *request.Time;
}

bool FitsMbf(float value) {
    // 2^127 is about 1.7e38: 1.5e38 fits, while 2e38 does not, although it is a finite float. NaN
    // fails the isfinite test.
    return value == 0.0F || (std::isfinite(value) && std::fabs(value) < 0x1p127F);
}

// A value that does not fit does not stop the loop, so on false the other fields may already be
// changed; a caller that wants all or nothing must discard the record.
bool ApplyValues(const EditRequest& request, const qfile::FieldLayout& layout, std::uint8_t* record,
                 qfile::FieldKind* unstorable) {
    if (request.Action != EditAction::ReplaceValues && request.Action != EditAction::ScaleValues) {
        return true;
    }
    bool stored = true;
    for (int kind = qfile::FieldOpen; kind <= qfile::FieldOI; ++kind) {
        const std::int16_t column = layout.Column[static_cast<std::size_t>(kind)];
        const float value = request.Values[static_cast<std::size_t>(kind - qfile::FieldOpen)];
        if (column <= 0 || std::isnan(value)) {
            continue;
        }
        std::uint8_t* field = record + 4 * (column - 1);
        // Skipped before any conversion, so the field keeps its exact bytes and even a stored
        // value is not range-checked.
        if (request.Action == EditAction::ScaleValues && value == 1.0F) {
            continue;
        }
        // float times float: the product rounded to a 32-bit float.
        const float updated =
            request.Action == EditAction::ReplaceValues ? value : qfile::MbfToFloat(field) * value;
        if (!FitsMbf(updated)) {
            // Only the first failing field is reported: if HIGH and VOL both overflow, unstorable
            // receives HIGH.
            if (stored && unstorable != nullptr) {
                *unstorable = static_cast<qfile::FieldKind>(kind);
            }
            stored = false;
            continue;
        }
        qfile::FloatToMbf(updated, field);
    }
    return stored;
}

}  // namespace editing
