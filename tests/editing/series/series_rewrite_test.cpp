#include "editing/series/series_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "editing/series/edit_request.h"
#include "qfile/status.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

using editing::MakeAdjustRequest;
using editing::MakeDeleteRequest;
using editing::MakeReplaceRequest;
using editing::MakeSplitRequest;
using editing::RewriteOutcome;
using editing::RewriteResult;
using editing::RewriteSeriesDetailed;
using fixtures::DecodeDataFile;
using fixtures::DecodeMaster;
using fixtures::ReadFileBytes;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::vector<fixtures::Bar> FiveBars() {
    return {
        MakeBar(950103, 49, 51, 48, 50, 1000, 300), MakeBar(950104, 51, 53, 50, 52, 1200, 310),
        MakeBar(950105, 52, 54, 51, 53, 1300, 320), MakeBar(950106, 53, 55, 52, 54, 1400, 330),
        MakeBar(950109, 54, 56, 53, 55, 1500, 340),
    };
}

fixtures::Portfolio WithAcme(fixtures::Security acme) {
    fixtures::Portfolio portfolio;
    portfolio.Add(std::move(acme));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", FiveBars()));
    return portfolio;
}

fixtures::Security Acme(std::vector<fixtures::Bar> bars = FiveBars()) {
    return MakeSecurity(1, "ACME", "ACME CORP", std::move(bars));
}

// The MASTER bytes with one entry's date (offset 25 first, 29 last) set as an on-file date number.
std::vector<std::uint8_t> WithEntryDate(std::vector<std::uint8_t> master, int record, int offset,
                                        std::int32_t fileDate) {
    const std::array<std::uint8_t, 4> mbf = Mbf(static_cast<float>(fileDate));
    std::copy(mbf.begin(), mbf.end(), master.begin() + 53 * record + offset);
    return master;
}

class SeriesRewrite : public ::testing::Test {
  protected:
    std::filesystem::path Path(const std::string& name) const { return m_dir / name; }
    std::vector<std::uint8_t> Bytes(const std::string& name) const { return ReadFileBytes(m_dir / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }
    void Write(const fixtures::Portfolio& portfolio) { fixtures::WritePortfolio(m_dir.Path(), portfolio); }
    RewriteOutcome Rewrite(const editing::EditRequest& request, std::int32_t shown = 5,
                           const std::string& key = "ACME") {
        return RewriteSeriesDetailed(request, m_dir.Text(), key, shown);
    }

    fixtures::TempDir m_dir;
};

TEST_F(SeriesRewrite, SplitTwoForOneOnTheThirdBarScalesOnlyTheBarsBefore) {
    Write(WithAcme(Acme()));
    const auto before = Bytes("F1.DAT");
    const auto master = Bytes("MASTER");
    const auto other = Bytes("F2.DAT");

    const RewriteOutcome outcome = Rewrite(MakeSplitRequest(Day(950105), 2, 1));
    ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
    EXPECT_EQ(outcome.RecordsInRange, 2);

    const auto old = DecodeDataFile(before, 28, 7);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    ASSERT_EQ(now.Records.size(), 5U);
    EXPECT_EQ(now.Header, old.Header);
    EXPECT_EQ(now.Records[0], (std::vector<float>{950103, 24.5F, 25.5F, 24, 25, 2000, 600}));
    EXPECT_EQ(now.Records[1], (std::vector<float>{950104, 25.5F, 26.5F, 25, 26, 2400, 620}));
    EXPECT_EQ(Field(now.RecordBytes[0], 0), Field(old.RecordBytes[0], 0));
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(now.RecordBytes[i], old.RecordBytes[i]) << "bar " << i;
    }
    EXPECT_EQ(Bytes("F1.BAK"), before);
    EXPECT_EQ(Bytes("MASTER"), master);
    EXPECT_EQ(Bytes("F2.DAT"), other);
    EXPECT_FALSE(Exists("F1.TMP"));
    EXPECT_FALSE(Exists("MASTER.BAK"));
}

TEST_F(SeriesRewrite, SplitOfAFileWithoutOpenInterestAddsNoField) {
    fixtures::Security acme = Acme();
    acme.Fields = fixtures::StandardFields(6);
    Write(WithAcme(acme));
    const auto before = Bytes("F1.DAT");

    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950105), 2, 1)).Result, RewriteResult::Done);
    const auto now = Bytes("F1.DAT");
    ASSERT_EQ(now.size(), before.size());
    const auto decoded = DecodeDataFile(now, 24, 6);
    EXPECT_EQ(decoded.Records[0], (std::vector<float>{950103, 24.5F, 25.5F, 24, 25, 2000}));
    EXPECT_TRUE(decoded.Trailing.empty());
}

// A change that changes nothing writes nothing: F1.BAK keeps the state an undo restores, and the
// caller is told nothing needed changing.
TEST_F(SeriesRewrite, AChangeThatChangesNothingWritesNoFileAndKeepsTheBackup) {
    const std::vector<fixtures::Bar> bars = Acme().Bars;
    const fixtures::Bar& third = bars[2];
    const struct {
        const char* Name;
        editing::EditRequest Request;
        std::int32_t InRange;
    } cases[] = {
        {"a replace on a date no bar has", MakeReplaceRequest(Day(950107), {1, 2, 3, 4, 5, 6}), 0},
        {"an edit to the values the bar holds",
         MakeReplaceRequest(Day(third.Date), {third.Open, third.High, third.Low, third.Close, third.Volume,
                                              third.OpenInterest}),
         1},
        {"an adjust by 1 and 1", MakeAdjustRequest(Day(bars.front().Date), Day(bars.back().Date), 1, 1), 5},
        {"a split of 1 for 1", MakeSplitRequest(Day(bars[3].Date), 1, 1), 3},
        {"an adjust of an empty range", MakeAdjustRequest(Day(bars[3].Date), Day(bars[1].Date), 2, 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
        fixtures::WriteFileBytes(dir / "F1.BAK", {'o', 'l', 'd'});
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        FaultInjectingFileLayer layer;
        const RewriteOutcome outcome = RewriteSeriesDetailed(c.Request, dir.Text(), "ACME", 5, layer);
        EXPECT_EQ(outcome.Result, RewriteResult::NothingToChange) << outcome.Reason;
        EXPECT_EQ(editing::RewriteStatusCode(outcome.Result), 0);
        EXPECT_EQ(outcome.RecordsInRange, c.InRange);
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
        EXPECT_EQ(layer.Calls(FileCall::Create), 0);
        EXPECT_EQ(layer.Calls(FileCall::Rename), 0);
        EXPECT_EQ(layer.Calls(FileCall::Link), 0);
    }
}

TEST_F(SeriesRewrite, ReplaceSetsEveryGivenFieldOfTheDayAndKeepsTheOthers) {
    Write(WithAcme(Acme()));
    const auto old = DecodeDataFile(Bytes("F1.DAT"), 28, 7);

    ASSERT_EQ(Rewrite(MakeReplaceRequest(Day(950105), {NaN, 60, NaN, 58.5F, 7777, NaN})).Result,
              RewriteResult::Done);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Records[2], (std::vector<float>{950105, 52, 60, 51, 58.5F, 7777, 320}));
    for (int field : {0, 1, 3, 6}) {
        EXPECT_EQ(Field(now.RecordBytes[2], field), Field(old.RecordBytes[2], field)) << "field " << field;
    }
    for (std::size_t i : {0U, 1U, 3U, 4U}) {
        EXPECT_EQ(now.RecordBytes[i], old.RecordBytes[i]);
    }
}

struct DeleteCase {
    const char* Name;
    std::size_t Index;
    bool FirstDateChanges;
    bool LastDateChanges;
};

TEST_F(SeriesRewrite, DeleteOfAMiddleFirstOrLastBar) {
    const DeleteCase cases[] = {
        {"middle", 2, false, false},
        {"first", 0, true, false},
        {"last", 4, false, true},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
        const auto bars = FiveBars();
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 28, 7);
        const auto master = ReadFileBytes(dir / "MASTER");

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeDeleteRequest(Day(bars[c.Index].Date)), dir.Text(), "ACME", 5);
        ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
        EXPECT_EQ(outcome.BarsRemoved, 1);

        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 28, 7);
        EXPECT_EQ(now.LastRecord, 5);
        std::vector<std::vector<std::uint8_t>> expected = before.RecordBytes;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.Index));
        EXPECT_EQ(now.RecordBytes, expected);
        EXPECT_EQ(std::vector<std::uint8_t>(now.Header.begin() + 4, now.Header.end()),
                  std::vector<std::uint8_t>(before.Header.begin() + 4, before.Header.end()));

        std::vector<std::uint8_t> expectedMaster = master;
        if (c.FirstDateChanges) {
            expectedMaster = WithEntryDate(expectedMaster, 1, 25, bars[1].Date);
            EXPECT_EQ(outcome.NewFirstDay, Day(bars[1].Date));
        }
        if (c.LastDateChanges) {
            expectedMaster = WithEntryDate(expectedMaster, 1, 29, bars[3].Date);
            EXPECT_EQ(outcome.NewLastDay, Day(bars[3].Date));
        }
        EXPECT_EQ(ReadFileBytes(dir / "MASTER"), expectedMaster);
        if (c.FirstDateChanges || c.LastDateChanges) {
            EXPECT_EQ(ReadFileBytes(dir / "MASTER.BAK"), master);
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.BAK"));
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.NEW"));
        EXPECT_FALSE(std::filesystem::exists(dir / "F1.TMP"));
    }
}

struct RejectCase {
    const char* Name;
    std::int32_t Date;
    std::int32_t Shown;
};

TEST_F(SeriesRewrite, RejectedDeletesChangeNothingNotEvenTheBackup) {
    const RejectCase cases[] = {
        {"a date between two bars", 950107, 5},
        {"a date before the first bar", 950102, 5},
        {"a date after the last bar", 950110, 5},
        {"two bars shown", 950105, 2},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
        // The backup of an earlier change: what an undo would restore.
        fixtures::WriteFileBytes(dir / "F1.BAK", {'o', 'l', 'd'});
        const auto data = ReadFileBytes(dir / "F1.DAT");
        const auto master = ReadFileBytes(dir / "MASTER");

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeDeleteRequest(Day(c.Date)), dir.Text(), "ACME", c.Shown);
        EXPECT_EQ(outcome.Result, RewriteResult::DeleteRejected);
        EXPECT_FALSE(outcome.Reason.empty());
        EXPECT_EQ(ReadFileBytes(dir / "F1.DAT"), data);
        EXPECT_EQ(ReadFileBytes(dir / "MASTER"), master);
        EXPECT_EQ(ReadFileBytes(dir / "F1.BAK"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_FALSE(std::filesystem::exists(dir / "F1.TMP"));
        EXPECT_FALSE(std::filesystem::exists(dir / "F1.TMB"));
        EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.BAK"));
    }
}

TEST_F(SeriesRewrite, ATrailingPartialRecordIsKeptInTheBackupAndTheNewFile) {
    fixtures::Security acme = Acme();
    acme.TrailingBytes = {9, 8, 7, 6, 5};
    Write(WithAcme(acme));
    const auto before = Bytes("F1.DAT");

    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950105), 2, 1)).Result, RewriteResult::Done);
    EXPECT_EQ(Bytes("F1.BAK"), before);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Trailing, (std::vector<std::uint8_t>{9, 8, 7, 6, 5}));
    EXPECT_EQ(now.Records[0][4], 25.0F);
    EXPECT_EQ(now.Records.size(), 5U);
}

TEST_F(SeriesRewrite, DeleteLowersHeaderCountsAboveOneByte) {
    for (int bars : {255, 299}) {
        SCOPED_TRACE(bars);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme(fixtures::MakeDailyBars(bars))));
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 28, 7);
        ASSERT_EQ(before.LastRecord, bars + 1);
        const std::int32_t date = fixtures::MakeDailyBars(bars)[100].Date;

        ASSERT_EQ(RewriteSeriesDetailed(MakeDeleteRequest(Day(date)), dir.Text(), "ACME", bars).Result,
                  RewriteResult::Done);
        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 28, 7);
        EXPECT_EQ(now.LastRecord, bars);
        EXPECT_EQ(now.Records.size(), static_cast<std::size_t>(bars - 1));
    }
}

TEST_F(SeriesRewrite, RecordsBeyondTheHeaderCountAreTreatedLikeTheOthers) {
    fixtures::Security acme = Acme();
    acme.HeaderLastRecord = 4;  // counts three bars of five records
    Write(WithAcme(acme));
    const auto before = DecodeDataFile(Bytes("F1.DAT"), 28, 7);

    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950109), 2, 1)).Result, RewriteResult::Done);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Header, before.Header);
    ASSERT_EQ(now.Records.size(), 5U);
    EXPECT_EQ(now.Records[3][4], 27.0F);
    EXPECT_EQ(now.RecordBytes[4], before.RecordBytes[4]);
}

// Four bars a day, at 09:00, 11:00, 13:00 and 15:00, on 2, 3 and 4 January 2003.
fixtures::Security IntradayAcme(int bars = 12) {
    fixtures::Security acme =
        MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeIntradayBars(bars, 2003, 1, 2, 7200));
    acme.Fields = fixtures::StandardFields(7, true);
    acme.DataFormat = 'I';
    return acme;
}

TEST_F(SeriesRewrite, DeleteOfAnIntradayDayRemovesAllItsBars) {
    struct Case {
        std::int32_t Date;
        std::optional<std::int32_t> NewFirst;
        std::optional<std::int32_t> NewLast;
    };
    const Case cases[] = {
        {1030102, 1030103, std::nullopt},
        {1030103, std::nullopt, std::nullopt},
        {1030104, std::nullopt, 1030103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Date);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
        const auto master = ReadFileBytes(dir / "MASTER");
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        ASSERT_EQ(before.Records.size(), 12U);

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeDeleteRequest(Day(c.Date)), dir.Text(), "ACME", 12);
        ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
        EXPECT_EQ(outcome.BarsRemoved, 4);

        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        EXPECT_EQ(now.LastRecord, 9);
        std::vector<std::vector<std::uint8_t>> kept;
        for (std::size_t i = 0; i < before.Records.size(); ++i) {
            if (before.Records[i][0] != static_cast<float>(c.Date)) {
                kept.push_back(before.RecordBytes[i]);
            }
        }
        EXPECT_EQ(now.RecordBytes, kept);

        std::vector<std::uint8_t> expected = master;
        if (c.NewFirst) {
            expected = WithEntryDate(expected, 1, 25, *c.NewFirst);
        }
        if (c.NewLast) {
            expected = WithEntryDate(expected, 1, 29, *c.NewLast);
        }
        EXPECT_EQ(ReadFileBytes(dir / "MASTER"), expected);
    }
}

TEST_F(SeriesRewrite, ReplaceWithATimeChangesOnlyThatIntradayBar) {
    const std::array<float, editing::ValueCount> values = {70, 75, 65, 72, 9000, 44};
    struct Case {
        const char* Name;
        std::optional<qfile::TimeCode> Time;
        std::vector<std::size_t> Changed;  // record indexes; the day 3 January has bars 4..7
    };
    const Case cases[] = {
        {"the 11:00 bar", qfile::MakeTimeCode(11, 0, 0), {5}},
        {"the day's first bar", qfile::MakeTimeCode(9, 0, 0), {4}},
        {"the day's last bar", qfile::MakeTimeCode(15, 0, 0), {7}},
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
        EXPECT_EQ(outcome.RecordsInRange, static_cast<std::int32_t>(c.Changed.size()));

        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        EXPECT_EQ(now.Header, before.Header);
        ASSERT_EQ(now.Records.size(), before.Records.size());
        for (std::size_t i = 0; i < now.Records.size(); ++i) {
            SCOPED_TRACE(i);
            if (std::find(c.Changed.begin(), c.Changed.end(), i) == c.Changed.end()) {
                EXPECT_EQ(now.RecordBytes[i], before.RecordBytes[i]);
                continue;
            }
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
        Rewrite(MakeReplaceRequest(Day(950105), values, qfile::MakeTimeCode(11, 0, 0)));
    ASSERT_EQ(replaced.Result, RewriteResult::Done) << replaced.Reason;
    EXPECT_EQ(replaced.RecordsInRange, 1);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Records[2], (std::vector<float>{950105, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(now.RecordBytes[1], daily.RecordBytes[1]);

    // A scale stays a whole range's, whatever time the request carries.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
    editing::EditRequest scale = editing::MakeAdjustRequest(Day(1030103), Day(1030103), 2, 1);
    scale.Time = qfile::MakeTimeCode(11, 0, 0);
    const RewriteOutcome scaled = RewriteSeriesDetailed(scale, dir.Text(), "ACME", 12);
    ASSERT_EQ(scaled.Result, RewriteResult::Done) << scaled.Reason;
    EXPECT_EQ(scaled.RecordsInRange, 4);
}

TEST_F(SeriesRewrite, ADeleteWithATimeRemovesThatIntradayBarOnly) {
    // Four bars a day at 09:00, 11:00, 13:00 and 15:00 on 2, 3 and 4 January 2003.
    struct Case {
        std::int32_t Date;
        int Hours;
        std::size_t Index;  // of the bar removed
    } cases[] = {{1030103, 11, 5}, {1030102, 9, 0}, {1030104, 15, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Date);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(IntradayAcme()));
        const auto master = ReadFileBytes(dir / "MASTER");
        const auto before = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
        const RewriteOutcome deleted = RewriteSeriesDetailed(
            MakeDeleteRequest(Day(c.Date), qfile::MakeTimeCode(c.Hours, 0, 0)), dir.Text(), "ACME", 12);
        ASSERT_EQ(deleted.Result, RewriteResult::Done) << deleted.Reason;
        EXPECT_EQ(deleted.BarsRemoved, 1);
        const auto now = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 32, 8);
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
    const RewriteOutcome missing = RewriteSeriesDetailed(
        MakeDeleteRequest(Day(1030103), qfile::MakeTimeCode(12, 0, 0)), dir.Text(), "ACME", 12);
    EXPECT_EQ(missing.Result, RewriteResult::DeleteRejected);
    EXPECT_EQ(ReadFileBytes(dir / "F1.DAT"), data);
}

TEST_F(SeriesRewrite, FilesLongerThanOneReadBlockAreRewrittenWhole) {
    // 3,000 bars of 32 bytes, 421 a day: the fifth day (bars 1684..2104) spans the end of the first
    // 64 KiB block.
    const std::vector<fixtures::Bar> bars = fixtures::MakeIntradayBars(3000);
    const std::int32_t fifthDay = bars[1684].Date;
    ASSERT_NE(bars[1683].Date, fifthDay);
    ASSERT_EQ(bars[2104].Date, fifthDay);
    ASSERT_NE(bars[2105].Date, fifthDay);
    fixtures::Security acme = IntradayAcme();
    acme.Bars = bars;
    acme.TrailingBytes = {1, 2, 3};
    Write(WithAcme(acme));
    const auto before = DecodeDataFile(Bytes("F1.DAT"), 32, 8);

    ASSERT_EQ(Rewrite(MakeDeleteRequest(Day(fifthDay)), 3000).Result, RewriteResult::Done);
    const auto deleted = DecodeDataFile(Bytes("F1.DAT"), 32, 8);
    std::vector<std::vector<std::uint8_t>> kept = before.RecordBytes;
    kept.erase(kept.begin() + 1684, kept.begin() + 2105);
    EXPECT_EQ(deleted.LastRecord, 3001 - 421);
    EXPECT_EQ(deleted.RecordBytes, kept);
    EXPECT_EQ(deleted.Trailing, (std::vector<std::uint8_t>{1, 2, 3}));

    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(bars[2500].Date), 2, 1), 2579).Result, RewriteResult::Done);
    const auto split = DecodeDataFile(Bytes("F1.DAT"), 32, 8);
    ASSERT_EQ(split.Records.size(), deleted.Records.size());
    for (std::size_t i = 0; i < split.Records.size(); ++i) {
        const bool early = split.Records[i][0] < static_cast<float>(bars[2500].Date);
        ASSERT_EQ(split.Records[i][5], deleted.Records[i][5] * (early ? 0.5F : 1.0F)) << i;
    }
}

TEST_F(SeriesRewrite, DeleteThatWouldLeaveNoBarIsRejected) {
    Write(WithAcme(IntradayAcme(4)));
    const auto data = Bytes("F1.DAT");
    EXPECT_EQ(Rewrite(MakeDeleteRequest(Day(1030102)), 4).Result, RewriteResult::DeleteRejected);
    EXPECT_EQ(Bytes("F1.DAT"), data);
}

TEST_F(SeriesRewrite, LayoutsWithUnknownFieldsOrOwnOrderAreWrittenFieldForField) {
    // DATE OPEN HIGH LOW CLOSE VOL, an unknown seventh field and four bytes beyond the fields.
    fixtures::Security extra = Acme();
    extra.DopText =
        "\"DATE\",0,0\r\n\"OPEN\",0,0\r\n\"XTRA\",0,0\r\n\"HIGH\",0,0\r\n\"LOW\",0,0\r\n"
        "\"CLOSE\",0,0\r\n\"VOL\",0,0\r\n";
    extra.FieldCount = 7;
    extra.RecordLength = 32;
    extra.Records = {{950103, 10, 12, 9, 11, 500, 77.5F}, {950104, 11, 13, 10, 12, 600, 78.5F}};
    Write(WithAcme(extra));
    std::vector<std::uint8_t> data = Bytes("F1.DAT");
    for (std::size_t r = 1; r <= 2; ++r) {
        for (std::size_t b = 0; b < 4; ++b) {
            data[32 * r + 28 + b] = static_cast<std::uint8_t>(0xA0 + b);
        }
    }
    fixtures::WriteFileBytes(Path("F1.DAT"), data);

    ASSERT_EQ(Rewrite(MakeAdjustRequest(Day(950103), Day(950104), 2, 3), 2).Result, RewriteResult::Done);
    const auto now = Bytes("F1.DAT");
    ASSERT_EQ(now.size(), data.size());
    const auto decoded = DecodeDataFile(now, 32, 7);
    EXPECT_EQ(decoded.Records[0], (std::vector<float>{950103, 20, 24, 18, 22, 1500, 77.5F}));
    for (std::size_t r = 1; r <= 2; ++r) {
        EXPECT_TRUE(
            std::equal(now.begin() + 32 * r + 24, now.begin() + 32 * r + 32, data.begin() + 32 * r + 24));
    }

    // CLOSE DATE VOL HIGH LOW: not in kind order.
    fixtures::TempDir dir;
    fixtures::Security shuffled = Acme();
    shuffled.DopText = "\"CLOSE\",0,0\r\n\"DATE\",0,0\r\n\"VOL\",0,0\r\n\"HIGH\",0,0\r\n\"LOW\",0,0\r\n";
    shuffled.FieldCount = 5;
    shuffled.RecordLength = 20;
    shuffled.Records = {{50, 950103, 1000, 52, 48}, {52, 950104, 1100, 53, 50}, {26, 950105, 2400, 27, 25}};
    fixtures::WritePortfolio(dir.Path(), WithAcme(shuffled));
    ASSERT_EQ(RewriteSeriesDetailed(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), "ACME", 3).Result,
              RewriteResult::Done);
    const auto split = DecodeDataFile(ReadFileBytes(dir / "F1.DAT"), 20, 5);
    EXPECT_EQ(split.Records[0], (std::vector<float>{25, 950103, 2000, 26, 24}));
    EXPECT_EQ(split.Records[2], (std::vector<float>{26, 950105, 2400, 27, 25}));
}

TEST_F(SeriesRewrite, AFileWithoutDopIsRewrittenInTheStandardLayout) {
    fixtures::Security acme = Acme();
    acme.WriteDop = false;
    Write(WithAcme(acme));
    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950105), 2, 1)).Result, RewriteResult::Done);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Records[1], (std::vector<float>{950104, 25.5F, 26.5F, 25, 26, 2400, 620}));
}

TEST_F(SeriesRewrite, ValuesTheActionDoesNotChangeKeepTheirBytes) {
    Write(WithAcme(Acme()));
    std::vector<std::uint8_t> data = Bytes("F1.DAT");
    // Bytes that do not survive a trip through machine floats: a zero exponent with mantissa bits
    // (bar 1's volume) and an exponent of 1 (bar 2's open interest).
    const std::uint8_t oddZero[4] = {0x12, 0x34, 0x56, 0x00};
    const std::uint8_t oddSmall[4] = {0x00, 0x00, 0x00, 0x01};
    std::copy(oddZero, oddZero + 4, data.begin() + 28 * 2 + 20);
    std::copy(oddSmall, oddSmall + 4, data.begin() + 28 * 3 + 24);
    fixtures::WriteFileBytes(Path("F1.DAT"), data);

    ASSERT_EQ(Rewrite(MakeAdjustRequest(Day(950103), Day(950109), 1, 1)).Result,
              RewriteResult::NothingToChange);
    EXPECT_EQ(Bytes("F1.DAT"), data);

    ASSERT_EQ(Rewrite(MakeAdjustRequest(Day(950104), Day(950105), 0.5F, 1)).Result, RewriteResult::Done);
    const auto now = Bytes("F1.DAT");
    EXPECT_TRUE(std::equal(now.begin() + 28 * 2 + 20, now.begin() + 28 * 2 + 28, data.begin() + 28 * 2 + 20));
    EXPECT_TRUE(std::equal(now.begin() + 28 * 3 + 20, now.begin() + 28 * 3 + 28, data.begin() + 28 * 3 + 20));
    EXPECT_EQ(DecodeDataFile(now, 28, 7).Records[1][4], 26.0F);
}

TEST_F(SeriesRewrite, RewrittenFilesKeepTheirLetterCaseAndTheirCompanionsFollowIt) {
    struct Case {
        fixtures::NameCase Case;
        std::vector<std::string> Files;
    };
    const Case cases[] = {
        {fixtures::NameCase::Lower,
         {"f1.bak", "f1.dat", "f1.dop", "f2.dat", "f2.dop", "master", "master.bak"}},
        {fixtures::NameCase::Mixed,
         {"F1.bak", "F1.dat", "F1.dop", "F2.dat", "F2.dop", "Master", "Master.bak"}},
    };
    for (const Case& c : cases) {
        fixtures::TempDir dir;
        fixtures::Portfolio portfolio = WithAcme(Acme());
        portfolio.Case = c.Case;
        fixtures::WritePortfolio(dir.Path(), portfolio);
        const auto data = ReadFileBytes(dir / c.Files[1]);

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeDeleteRequest(Day(950103)), dir.Text(), "ACME", 5);
        ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
        EXPECT_EQ(Names(ReadDirectoryFiles(dir.Path())), c.Files);
        EXPECT_EQ(ReadFileBytes(dir / c.Files[0]), data);
        EXPECT_EQ(outcome.DataFile, dir.Text() + c.Files[1]);
    }
}

TEST_F(SeriesRewrite, ASecurityInASubDirectoryIsRewrittenThere) {
    auto stocks = std::make_shared<fixtures::Portfolio>(WithAcme(Acme()));
    fixtures::Portfolio top;
    top.AddSubDirectory("STOCKS", stocks);
    Write(top);
    const auto topMaster = Bytes("MASTER");

    const RewriteOutcome outcome = Rewrite(MakeDeleteRequest(Day(950103)));
    ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
    EXPECT_EQ(Bytes("MASTER"), topMaster);
    EXPECT_TRUE(Exists("STOCKS/F1.BAK"));
    EXPECT_TRUE(Exists("STOCKS/MASTER.BAK"));
    EXPECT_EQ(DecodeMaster(Bytes("STOCKS/MASTER")).Entries[0].FirstDate, 950104.0F);
    EXPECT_EQ(DecodeDataFile(Bytes("STOCKS/F1.DAT"), 28, 7).Records.size(), 4U);
}

// Whether the user may change a file is the kernel's answer (which here says no), not the mode bits.
class DeniedLayer : public FaultInjectingFileLayer {
  public:
    explicit DeniedLayer(std::string name) : m_name(std::move(name)) {}
    int Access(int directoryFd, const std::string& name, int mode) override {
        if (name == m_name && (mode & W_OK) != 0) {
            errno = EACCES;
            return -1;
        }
        return FaultInjectingFileLayer::Access(directoryFd, name, mode);
    }
    int OpenReadWrite(int directoryFd, const std::string& name) override {
        if (name == m_name) {
            errno = EACCES;
            return -1;
        }
        return FaultInjectingFileLayer::OpenReadWrite(directoryFd, name);
    }

  private:
    std::string m_name;
};

TEST_F(SeriesRewrite, AFileTheUserMayNotChangeIsRefused) {
    const struct {
        const char* Name;
        editing::EditRequest Request;
        const char* Words;
    } cases[] = {
        {"F1.DAT", MakeSplitRequest(Day(950105), 2, 1), "you may not change F1.DAT: Permission denied"},
        {".", MakeSplitRequest(Day(950105), 2, 1), "you may not change files in "},
        // A split leaves MASTER alone; a delete of the first bar would replace it.
        {"MASTER", MakeDeleteRequest(Day(950103)), "you may not change MASTER: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        DeniedLayer layer(c.Name);
        const RewriteOutcome outcome = RewriteSeriesDetailed(c.Request, dir.Text(), "ACME", 5, layer);
        EXPECT_EQ(outcome.Result, RewriteResult::NotPermitted);
        EXPECT_NE(outcome.Reason.find(c.Words), std::string::npos) << outcome.Reason;
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    }
    // MASTER that may not be changed does not stop a change that leaves it alone.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
    DeniedLayer layer("MASTER");
    EXPECT_EQ(RewriteSeriesDetailed(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), "ACME", 5, layer).Result,
              RewriteResult::Done);
}

TEST_F(SeriesRewrite, TheNewFileTakesTheOldFilesPermissions) {
    Write(WithAcme(Acme()));
    ::chmod(Path("F1.DAT").c_str(), 0664);
    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950105), 2, 1)).Result, RewriteResult::Done);
    struct stat info {};
    ASSERT_EQ(::stat(Path("F1.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0664U);
}

TEST_F(SeriesRewrite, SecuritiesThatCannotBeRewrittenAreRefusedBeforeAnyFileIsWritten) {
    struct Case {
        const char* Name;
        std::string Key;
        fixtures::Security Security;
        RewriteResult Result;
        qfile::QfStatus Status;  // the status RewriteSeries gives for it
    };
    fixtures::Security noData = Acme();
    noData.WriteDat = false;
    fixtures::Security noDate = Acme();
    noDate.DopText = "\"OPEN\",0,0\r\n\"HIGH\",0,0\r\n";
    fixtures::Security tooLong = Acme();
    tooLong.RecordLength = 80;
    const Case cases[] = {
        {"unknown key", "NOPE", Acme(), RewriteResult::SecurityNotFound, qfile::QfStatus::FileNotFound},
        {"no data file", "ACME", noData, RewriteResult::OpenFailed, qfile::QfStatus::FileOpen},
        {"no DATE field", "ACME", noDate, RewriteResult::LayoutRefused, qfile::QfStatus::FileRead},
        {"records too long", "ACME", tooLong, RewriteResult::LayoutRefused, qfile::QfStatus::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(c.Security));
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), c.Key, 5);
        EXPECT_EQ(outcome.Result, c.Result);
        EXPECT_EQ(editing::RewriteStatusCode(outcome.Result), qfile::StatusCode(c.Status));
        EXPECT_EQ(editing::RewriteSeries(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), c.Key, 5),
                  qfile::StatusCode(c.Status));
        EXPECT_FALSE(outcome.Reason.empty());
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    }
}

TEST(RewriteStatusCode, EachResultHasItsOwnTextAndTheDescribedStatus) {
    const struct {
        RewriteResult Result;
        int Status;
    } cases[] = {
        {RewriteResult::Done, 0},
        {RewriteResult::SecurityNotFound, qfile::StatusCode(qfile::QfStatus::FileNotFound)},
        {RewriteResult::MasterUnreadable, qfile::StatusCode(qfile::QfStatus::FileRead)},
        {RewriteResult::LayoutUnreadable, qfile::StatusCode(qfile::QfStatus::FileOpen)},
        {RewriteResult::LayoutRefused, qfile::StatusCode(qfile::QfStatus::FileRead)},
        {RewriteResult::OpenFailed, qfile::StatusCode(qfile::QfStatus::FileOpen)},
        {RewriteResult::ReadFailed, qfile::StatusCode(qfile::QfStatus::FileRead)},
        {RewriteResult::WriteFailed, qfile::StatusCode(qfile::QfStatus::FileWrite)},
        {RewriteResult::RenameFailed, -1},
        {RewriteResult::DeleteRejected, -200},
        {RewriteResult::ValueOutOfRange, -201},
    };
    std::set<std::string> texts;
    for (const auto& c : cases) {
        EXPECT_EQ(editing::RewriteStatusCode(c.Result), c.Status) << editing::RewriteResultText(c.Result);
        EXPECT_TRUE(texts.insert(editing::RewriteResultText(c.Result)).second)
            << "two results share the text " << editing::RewriteResultText(c.Result);
    }
}

TEST_F(SeriesRewrite, AnUnknownActionChangesNothingAndWritesNothing) {
    Write(WithAcme(Acme()));
    const DirectoryFiles before = ReadDirectoryFiles(m_dir.Path());
    editing::EditRequest request = MakeReplaceRequest(Day(950105), {1, 1, 1, 1, 1, 1});
    request.Action = static_cast<editing::EditAction>(7);
    ASSERT_EQ(editing::RewriteSeries(request, m_dir.Text(), "ACME", 5), 0);
    EXPECT_EQ(ReadDirectoryFiles(m_dir.Path()), before);
}

}  // namespace
}  // namespace editing_test
