/*
 * Reads the day of a data record and changes its value fields in place. The layout gives each
 * field's column, and zero or less means the record has no such field.
 */
#include "editing/record_edit.h"

#include <cmath>

#include "qfile/mbf.h"

namespace editing {

qfile::DayNumber RecordDay(const std::uint8_t* record, const qfile::FieldLayout& layout) {
    // Columns count from 1 and a field takes 4 bytes, so column 3 starts at byte 8.
    const std::int16_t column = layout.Column[qfile::FieldDate];
    if (column <= 0) {
        return 0;
    }
    return qfile::DayNumberFromFileDate(qfile::MbfToFloat(record + 4 * (column - 1)));
}

bool DayInRange(const EditRequest& request, qfile::DayNumber day) {
    return request.FromDay <= day && day <= request.ToDay;
}

void ApplyValues(const EditRequest& request, const qfile::FieldLayout& layout, std::uint8_t* record) {
    if (request.Action != EditAction::ReplaceValues && request.Action != EditAction::ScaleValues) {
        return;
    }
    for (int kind = qfile::FieldOpen; kind <= qfile::FieldOI; ++kind) {
        const std::int16_t column = layout.Column[static_cast<std::size_t>(kind)];
        // Values runs in the same order as the field kinds, so FieldOpen reads index 0. NaN leaves
        // the field as stored.
        const float value = request.Values[static_cast<std::size_t>(kind - qfile::FieldOpen)];
        if (column <= 0 || std::isnan(value)) {
            continue;
        }
        std::uint8_t* field = record + 4 * (column - 1);
        if (request.Action == EditAction::ReplaceValues) {
            // A factor of exactly 1 skips the conversion, so those bytes are not rewritten.
            qfile::FloatToMbf(value, field);
        } else if (value != 1.0F) {
            // float times float: the product rounded to a 32-bit float.
            const float product = qfile::MbfToFloat(field) * value;
            qfile::FloatToMbf(product, field);
        }
    }
}

}  // namespace editing
