/*
 * Checks how a rewrite picks its records when one day holds several bars. Each case writes the
 * twelve-bar intraday series, decodes F1.DAT, runs one request and decodes the file again. Records
 * outside the request are compared as raw bytes, so that even a change which decodes to the same
 * number is caught. A delete may also have to move the first or last date in MASTER, and the tests
 * work out the expected MASTER from the old bytes to show that nothing else in it moved.
 */
#include <gtest/gtest.h>

#include "tests/editing/series/series_rewrite_fixture.h"

// Rewrites of intraday series: a day of several bars, one bar by its time.
namespace editing_test {
namespace {

using namespace series_rewrite_test;

TEST_F(SeriesRewrite, DeleteOfAnIntradayDayRemovesAllItsBars) {
    struct Case {
        std::int32_t Date;
        // Empty means that the entry's date stays as it was.
        std::optional<std::int32_t> NewFirst;
        std::optional<std::int32_t> NewLast;
    };
    // Only a delete at an end of the series moves a date. Without 2 January the series starts on
    // 1030103, without 4 January it ends there, and without 3 January both ends stay.
    const Case cases[] = {
        {1030102, 1030103, std::nullopt},
        {1030103, std::nullopt, std::nullopt},
        {1030104, std::nullopt, 1030103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Date);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
        // MASTER is read before the rewrite, because the expected bytes are made from this copy.
        const auto master = ReadFileBytes(dir / "MASTER");
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        ASSERT_EQ(before.Records.size(), 12U);

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeDeleteRequest(Day(c.Date)), dir.Text(), "ACME", 12);
        ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
        EXPECT_EQ(outcome.BarsRemoved, 4);

        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        // The count in the header includes the header record itself: 12 - 4 = 8 bars, plus 1.
        EXPECT_EQ(now.LastRecord, 9);
        std::vector<std::vector<std::uint8_t>> kept;
        for (std::size_t i = 0; i < before.Records.size(); ++i) {
            // Dates this small are exact in a float, so comparing them with != is reliable.
            if (before.Records[i][0] != static_cast<float>(c.Date)) {
                kept.push_back(before.RecordBytes[i]);
            }
        }
        // Compares content and order together: the remaining records must close up without being
        // changed or shuffled.
        EXPECT_EQ(now.RecordBytes, kept);

        std::vector<std::uint8_t> expected = master;
        if (c.NewFirst) {
            expected = WithEntryDate(expected, 1, 25, *c.NewFirst);
        }
        if (c.NewLast) {
            expected = WithEntryDate(expected, 1, 29, *c.NewLast);
        }
        // Comparing the whole file also covers BETA's entry and the MASTER header.
        EXPECT_EQ(ReadFileBytes(dir / "MASTER"), expected);
    }
}

TEST_F(SeriesRewrite, ReplaceWithATimeChangesOnlyThatIntradayBar) {
    // None of these equals a value meant to be kept, and none is NaN, so all six fields of a
    // chosen bar get replaced.
    const std::array<float, editing::ValueCount> values = {70, 75, 65, 72, 9000, 44};
    struct Case {
        const char* Name;
        std::optional<qfile::TimeOfDay> Time;
        std::vector<std::size_t> Changed;  // record indexes; the day 3 January has bars 4..7
    };
    // With four bars a day, 3 January starts at index 4, and 11:00 is its second bar, index 5. The
    // first and last bars of the day are there to catch a match that slips into the neighbouring
    // day.
    const Case cases[] = {
        {"the 11:00 bar", qfile::MakeTimeOfDay(11, 0, 0), {5}},
        {"the day's first bar", qfile::MakeTimeOfDay(9, 0, 0), {4}},
        {"the day's last bar", qfile::MakeTimeOfDay(15, 0, 0), {7}},
        {"no time: the whole day", std::nullopt, {4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeReplaceRequest(Day(1030103), values, c.Time), dir.Text(), "ACME", 12);
        ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
        // The outcome counts the records that matched, so a time brings it down from 4 to 1.
        EXPECT_EQ(outcome.RecordsInRange, static_cast<std::int32_t>(c.Changed.size()));

        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        // A replace neither adds nor removes bars, so the header has to stay the same byte for
        // byte.
        EXPECT_EQ(now.Header, before.Header);
        ASSERT_EQ(now.Records.size(), before.Records.size());
        for (std::size_t i = 0; i < now.Records.size(); ++i) {
            SCOPED_TRACE(i);
            if (std::find(c.Changed.begin(), c.Changed.end(), i) == c.Changed.end()) {
                EXPECT_EQ(now.RecordBytes[i], before.RecordBytes[i]);
                continue;
            }
            // Columns 0 and 1 are date and time. They identify the bar and are not among the
            // replaced values, which start at column 2.
            EXPECT_EQ(now.Records[i][0], before.Records[i][0]);
            EXPECT_EQ(now.Records[i][1], before.Records[i][1]);
            for (std::size_t v = 0; v < values.size(); ++v) {
                EXPECT_EQ(now.Records[i][2 + v], values[v]);
            }
        }
    }
}

TEST_F(SeriesRewrite, ATimeIsIgnoredWithoutATimeFieldAndByOtherActions) {
    // A daily file: the date alone names its bar.
    Write(WithAcme(Acme()));
    const auto daily = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    const std::array<float, editing::ValueCount> values = {1, 2, 3, 4, 5, 6};
    const RewriteOutcome replaced =
        Rewrite(MakeReplaceRequest(Day(950105), values, qfile::MakeTimeOfDay(11, 0, 0)));
    ASSERT_EQ(replaced.Result, RewriteResult::Done) << replaced.Reason;
    // Daily records have no time to compare, so the 11:00 in the request must not keep the bar
    // from matching.
    EXPECT_EQ(replaced.RecordsInRange, 1);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Records[2], (std::vector<float>{950105, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(now.RecordBytes[1], daily.RecordBytes[1]);

    // A scale stays a whole range's, whatever time the request carries.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
    editing::EditRequest scale = editing::MakeAdjustRequest(Day(1030103), Day(1030103), 2, 1);
    // Set by hand, because the time is not among the arguments given to the adjust builder.
    scale.Time = qfile::MakeTimeOfDay(11, 0, 0);
    const RewriteOutcome scaled = RewriteSeriesDetailed(scale, dir.Text(), "ACME", 12);
    ASSERT_EQ(scaled.Result, RewriteResult::Done) << scaled.Reason;
    // All four bars of the day are scaled; had the time counted, this would be 1.
    EXPECT_EQ(scaled.RecordsInRange, 4);
}

TEST_F(SeriesRewrite, ADeleteWithATimeRemovesThatIntradayBarOnly) {
    // Four bars a day at 09:00, 11:00, 13:00 and 15:00 on 2, 3 and 4 January 2003.
    struct Case {
        std::int32_t Date;
        int Hours;
        std::size_t Index;  // of the bar removed
    } cases[] = {{1030103, 11, 5}, {1030102, 9, 0}, {1030104, 15, 11}};
    // The index is four per earlier day plus one per two hours after 09:00, so 15:00 on 4 January
    // is 8 + 3 = 11. The second and third cases remove the very first and very last bar of the
    // file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Date);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
        const auto master = ReadFileBytes(dir / "MASTER");
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        const RewriteOutcome deleted = RewriteSeriesDetailed(
            MakeDeleteRequest(Day(c.Date), qfile::MakeTimeOfDay(c.Hours, 0, 0)), dir.Text(), "ACME", 12);
        ASSERT_EQ(deleted.Result, RewriteResult::Done) << deleted.Reason;
        EXPECT_EQ(deleted.BarsRemoved, 1);
        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        // Eleven bars are left, and the header record makes it 12.
        EXPECT_EQ(now.LastRecord, 12);
        std::vector<std::vector<std::uint8_t>> kept = before.RecordBytes;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(c.Index));
        EXPECT_EQ(now.RecordBytes, kept);
        // The day keeps other bars: the MASTER dates stay the same, byte for byte.
        EXPECT_EQ(ReadFileBytes(dir / "MASTER"), master);
    }
    // No bar at that time: refused, nothing changed.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
    const auto data = ReadFileBytes(dir / "F1.DAT");
    // 12:00 lies between the bars of 11:00 and 13:00, so this also shows that the nearest bar is
    // not taken instead.
    const RewriteOutcome missing = RewriteSeriesDetailed(
        MakeDeleteRequest(Day(1030103), qfile::MakeTimeOfDay(12, 0, 0)), dir.Text(), "ACME", 12);
    EXPECT_EQ(missing.Result, RewriteResult::DeleteRejected);
    EXPECT_EQ(ReadFileBytes(dir / "F1.DAT"), data);
}

}  // namespace
}  // namespace editing_test
