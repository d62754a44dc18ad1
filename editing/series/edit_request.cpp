/*
 * Builds the edit requests for replacing, scaling and deleting bars. A split is a scaling of the
 * bars before the split day, so it goes through the adjust request.
 */
#include "editing/series/edit_request.h"

namespace editing {

EditRequest MakeReplaceRequest(qfile::DayNumber day, const std::array<float, ValueCount>& values,
                               std::optional<qfile::TimeOfDay> time) {
    EditRequest request;
    request.Values = values;
    request.FromDay = day;
    request.ToDay = day;
    request.Action = EditAction::ReplaceValues;
    request.Time = time;
    return request;
}

EditRequest MakeSplitRequest(qfile::DayNumber splitDay, float newShares, float oldShares) {
    // For 2 new shares per 1 old, prices are multiplied by 0.5 and volume by 2, so a bar of 50
    // with volume 100 becomes 25 with volume 200.
    const float priceFactor = oldShares / newShares;
    const float volumeFactor = newShares / oldShares;
    // Every bar dated before the split day, back to 1900.
    EditRequest request =
        MakeAdjustRequest(qfile::EarliestDayNumber, qfile::PreviousDay(splitDay), priceFactor, volumeFactor);
    if (splitDay == qfile::NoDate) {
        // No day comes before "no date": an empty range.
        request.FromDay = 1;
        // No day is both at least 1 and at most 0, so the request touches no bar.
        request.ToDay = 0;
    }
    return request;
}

EditRequest MakeAdjustRequest(qfile::DayNumber fromDay, qfile::DayNumber toDay, float priceFactor,
                              float volumeFactor) {
    EditRequest request;
    // Follows the order of ValueIndex: four prices, then volume and open interest.
    request.Values = {priceFactor, priceFactor, priceFactor, priceFactor, volumeFactor, volumeFactor};
    request.FromDay = fromDay;
    request.ToDay = toDay;
    request.Action = EditAction::ScaleValues;
    return request;
}

// Values keeps its zeros, which ApplyValues does not read for DeleteBars.
EditRequest MakeDeleteRequest(qfile::DayNumber day, std::optional<qfile::TimeOfDay> time) {
    EditRequest request;
    request.FromDay = day;
    request.ToDay = day;
    request.Action = EditAction::DeleteBars;
    request.Time = time;
    return request;
}

}  // namespace editing
