/*
 * Checks the edits made to one record in memory, before any file handling comes in. A record is a
 * row of four-byte MBF floats, and the layout says which column holds which field. The tests build
 * a record, run an edit on its bytes and compare the whole buffer, so a stray write into an
 * unmapped column or the trailing bytes also fails.
 */
#include "editing/series/record_edit.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

// In a request's values, NaN marks a field whose stored value has to stay.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// DATE OPEN HIGH LOW CLOSE VOL (no OI), an unknown field, then four more bytes.
qfile::FieldLayout SixFieldLayout() {
    qfile::FieldLayout layout;
    // Indexed by field kind (date, time, open, high, low, close, volume, open interest) and
    // holding column numbers from 1. A 0 means the record lacks that field, here time and open
    // interest.
    layout.Column = {1, 0, 2, 3, 4, 5, 6, 0};
    return layout;
}

std::vector<std::uint8_t> Record(const std::vector<float>& values) {
    std::vector<std::uint8_t> record;
    for (float value : values) {
        const auto bytes = Mbf(value);
        record.insert(record.end(), bytes.begin(), bytes.end());
    }
    // These bytes belong to no column. They make the record 7 * 4 + 4 = 32 bytes long and show up
    // any write past the known fields.
    record.insert(record.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    return record;
}

TEST(RecordEdit, ActionsChangeOnlyTheValueFieldsTheyAreGiven) {
    struct Case {
        const char* Name;
        editing::EditAction Action;
        std::array<float, 6> Values;
        std::vector<float> Expected;
    };
    // In the first scale case 10, 12, 9, 11 become 5, 6, 4.5, 5.5 and 700 becomes 1400. The sixth
    // value has no column to go to, so the unknown field keeps its 42 in each case.
    const Case cases[] = {
        {"replace", editing::EditAction::ReplaceValues, {1, 2, 3, 4, 5, 6}, {950315, 1, 2, 3, 4, 5, 42}},
        {"replace, NaN keeps",
         editing::EditAction::ReplaceValues,
         {NaN, 2, NaN, 4, NaN, 6},
         {950315, 10, 2, 9, 4, 700, 42}},
        {"scale",
         editing::EditAction::ScaleValues,
         {0.5F, 0.5F, 0.5F, 0.5F, 2, 2},
         {950315, 5, 6, 4.5F, 5.5F, 1400, 42}},
        {"scale, NaN keeps",
         editing::EditAction::ScaleValues,
         {2, NaN, 2, 2, 2, 2},
         {950315, 20, 12, 18, 22, 1400, 42}},
        {"other action",
         static_cast<editing::EditAction>(0),
         {1, 2, 3, 4, 5, 6},
         {950315, 10, 12, 9, 11, 700, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> record = Record({950315, 10, 12, 9, 11, 700, 42});
        editing::EditRequest request;
        request.Action = c.Action;
        request.Values = c.Values;
        editing::ApplyValues(request, SixFieldLayout(), record.data());
        EXPECT_EQ(record, Record(c.Expected));
    }
}

TEST(RecordEdit, AFactorOfOneKeepsBytesThatDoNotSurviveAFloatRoundTrip) {
    std::vector<std::uint8_t> record = Record({950315, 10, 12, 9, 11, 700, 42});
    const std::uint8_t odd[4] = {0x12, 0x34, 0x56, 0x00};
    // Offset 20 is the sixth column, volume. An MBF exponent byte of 0 reads as zero whatever the
    // other three bytes hold, so reading and writing back would lose them. A factor of 1 therefore
    // must not touch the field.
    std::copy(odd, odd + 4, record.begin() + 20);
    const std::vector<std::uint8_t> before = record;
    editing::EditRequest request;
    request.Action = editing::EditAction::ScaleValues;
    request.Values = {1, 1, 1, 1, 1, 1};
    editing::ApplyValues(request, SixFieldLayout(), record.data());
    EXPECT_EQ(record, before);
}

TEST(RecordEdit, RangeTestIsInclusiveAndEmptyWhenFromIsAboveTo) {
    editing::EditRequest request;
    request.FromDay = 100;
    request.ToDay = 200;
    EXPECT_FALSE(editing::DayInRange(request, 99));
    EXPECT_TRUE(editing::DayInRange(request, 100));
    EXPECT_TRUE(editing::DayInRange(request, 200));
    EXPECT_FALSE(editing::DayInRange(request, 201));
    // The end is still 200, so the range now runs from 300 down to 200 and not even its own start
    // day counts as inside.
    request.FromDay = 300;
    EXPECT_FALSE(editing::DayInRange(request, 250));
    EXPECT_FALSE(editing::DayInRange(request, 300));
}

TEST(RecordEdit, RecordDayReadsTheDateField) {
    const std::vector<std::uint8_t> record = Record({950315, 10, 12, 9, 11, 700, 42});
    EXPECT_EQ(editing::RecordDay(record.data(), SixFieldLayout()), 12492);
    qfile::FieldLayout noDate = SixFieldLayout();
    noDate.Column[qfile::FieldDate] = 0;
    // Without a date column the answer is 0, which is no real day number.
    EXPECT_EQ(editing::RecordDay(record.data(), noDate), 0);
}

}  // namespace
}  // namespace editing_test
