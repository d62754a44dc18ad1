/*
 * Checks the request builders by inspecting the fields of what they return, with no file involved.
 * A request carries six values in the order open, high, low, close, volume, open interest, plus an
 * inclusive day range, an action and an optional time. The rewrite later picks its records by that
 * range, so these tests pin the range's ends as closely as the values.
 */
#include "editing/series/edit_request.h"

#include <gtest/gtest.h>

namespace editing_test {
namespace {

using editing::EditAction;

TEST(EditRequest, SplitScalesPricesByOldOverNewAndVolumeByNewOverOld) {
    const editing::EditRequest twoForOne = editing::MakeSplitRequest(12492, 2, 1);
    // For 2 new shares per 1 old, the four prices take 1/2 = 0.5, while volume and open interest
    // take 2/1 = 2.
    EXPECT_EQ(twoForOne.Values, (std::array<float, 6>{0.5F, 0.5F, 0.5F, 0.5F, 2, 2}));
    EXPECT_EQ(twoForOne.FromDay, qfile::EarliestDayNumber);
    // Day 12492 is the split day itself, whose bar already has the new price, so the range stops
    // one day earlier.
    EXPECT_EQ(twoForOne.ToDay, 12491);
    EXPECT_EQ(twoForOne.Action, EditAction::ScaleValues);

    const editing::EditRequest threeForOne = editing::MakeSplitRequest(12492, 3, 1);
    EXPECT_EQ(threeForOne.Values[0], 0.33333334F);
    EXPECT_EQ(threeForOne.Values[4], 3.0F);
}

TEST(EditRequest, ASplitReachesBack1900AndStepsOverTheMissingDayZero) {
    const qfile::DayNumber earliest = qfile::MakeDayNumber(1900, 1, 1);
    const editing::EditRequest on1961 = editing::MakeSplitRequest(1, 2, 1);
    EXPECT_LE(on1961.FromDay, earliest);
    // Day 1 is 1 January 1961. Plain subtraction would give 0, which is no date, so the day before
    // has to be 31 December 1960.
    EXPECT_EQ(on1961.ToDay, qfile::MakeDayNumber(1960, 12, 31));
    const editing::EditRequest on1950 = editing::MakeSplitRequest(qfile::MakeDayNumber(1950, 3, 1), 2, 1);
    EXPECT_EQ(on1950.ToDay, qfile::MakeDayNumber(1950, 2, 28));
}

TEST(EditRequest, ASplitOnDayZeroCoversNoBar) {
    const editing::EditRequest request = editing::MakeSplitRequest(0, 2, 1);
    // A start above the end is how a request says it covers no day.
    EXPECT_GT(request.FromDay, request.ToDay);
}

TEST(EditRequest, AdjustReplaceAndDeleteCoverTheirDays) {
    const editing::EditRequest adjust = editing::MakeAdjustRequest(100, 200, 1.5F, 0.5F);
    EXPECT_EQ(adjust.Values, (std::array<float, 6>{1.5F, 1.5F, 1.5F, 1.5F, 0.5F, 0.5F}));
    EXPECT_EQ(adjust.FromDay, 100);
    EXPECT_EQ(adjust.ToDay, 200);

    const editing::EditRequest replace = editing::MakeReplaceRequest(300, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(replace.FromDay, 300);
    EXPECT_EQ(replace.ToDay, 300);
    EXPECT_EQ(replace.Action, EditAction::ReplaceValues);
    EXPECT_FALSE(replace.Time.has_value());
    const editing::EditRequest timed = editing::MakeReplaceRequest(300, {1, 2, 3, 4, 5, 6}, 1234);
    EXPECT_EQ(timed.FromDay, 300);
    EXPECT_EQ(timed.Time, std::optional<qfile::TimeOfDay>(1234));

    const editing::EditRequest remove = editing::MakeDeleteRequest(400);
    EXPECT_EQ(remove.FromDay, 400);
    EXPECT_EQ(remove.ToDay, 400);
    EXPECT_EQ(remove.Action, EditAction::DeleteBars);
}

}  // namespace
}  // namespace editing_test
