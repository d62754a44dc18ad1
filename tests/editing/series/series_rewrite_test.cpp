/*
 * Rewrites one security's data file inside a temporary portfolio and checks the result mostly byte
 * by byte. A test builds ACME, writes the files, keeps their bytes, sends a split, adjust, replace
 * or delete request, then decodes the new file and compares it with what was kept. Raw record
 * bytes are compared where nothing may change, because two different encodings can decode to the
 * same float. Decoded record 0 is the first bar, which on disk starts one record length in, after
 * the header. Tests that loop over cases use a new directory per case, so no backup carries over.
 */
#include <gtest/gtest.h>

#include "tests/editing/series/series_rewrite_fixture.h"

namespace editing_test {
namespace {

using namespace series_rewrite_test;

// The split day counts as already being on the new basis, so the range ends the day before it:
// 950103 and 950104 are scaled, 950105 is not. Two for one multiplies prices by 1/2 and volume by
// 2, so the close of 25 expected in the first bar stood at 50.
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
    // The backup has to be the whole former file, since an undo puts it back in place of the data.
    // A split moves neither the first nor the last date, so MASTER needs no new version and gets
    // no backup.
    EXPECT_EQ(Bytes("F1.BAK"), before);
    EXPECT_EQ(Bytes("MASTER"), master);
    EXPECT_EQ(Bytes("F2.DAT"), other);
    EXPECT_FALSE(Exists("F1.TMP"));
    EXPECT_FALSE(Exists("MASTER.BAK"));
}

TEST_F(SeriesRewrite, SplitOfAFileWithoutOpenInterestAddsNoField) {
    fixtures::Security acme = Acme();
    // Six fields of four bytes make 24-byte records. Were a seventh value written, the file would
    // grow and every later record would be read from the wrong offset, which the size check
    // catches first.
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
    // InRange counts the bars the request covers, whether or not their values change. The 1 for 1
    // split on the fourth bar covers the three before it. The last range starts after it ends, so
    // it covers none and its factors of 2 are not applied.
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
        // Three marker bytes stand in for an earlier backup. A rewrite that made a fresh backup
        // would replace them with the data file, and the directory comparison below would show it.
        fixtures::WriteFileBytes(dir / "F1.BAK", {'o', 'l', 'd'});
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        FaultInjectingFileLayer layer;
        const RewriteOutcome outcome = RewriteSeriesDetailed(c.Request, dir.Text(), "ACME", 5, layer);
        EXPECT_EQ(outcome.Result, RewriteResult::NothingToChange) << outcome.Reason;
        // Zero is also what RewriteSeries returns for a completed change in the undo tests, so the
        // number alone does not separate the two outcomes; Result does.
        EXPECT_EQ(editing::RewriteStatusCode(outcome.Result), 0);
        EXPECT_EQ(outcome.RecordsInRange, c.InRange);
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
        // Equal directory contents could also come from files created and removed again. The call
        // counts rule that out.
        EXPECT_EQ(layer.Calls(FileCall::Create), 0);
        EXPECT_EQ(layer.Calls(FileCall::Rename), 0);
        EXPECT_EQ(layer.Calls(FileCall::Link), 0);
    }
}

TEST_F(SeriesRewrite, ReplaceSetsEveryGivenFieldOfTheDayAndKeepsTheOthers) {
    Write(WithAcme(Acme()));
    const auto old = DecodeDataFile(Bytes("F1.DAT"), 28, 7);

    // NaN marks a field to leave alone. Value i of the request belongs to record field i + 1,
    // because field 0 is the date: NaN at 0, 2 and 5 therefore keeps fields 1, 3 and 6, while 60,
    // 58.5 and 7777 go into fields 2, 4 and 5.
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

// Index is the zero-based position in FiveBars. The flags say which MASTER date has to move, which
// happens when the removed bar was at that end of the series.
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
        // The expectation is the old records with one taken out, so the remaining ones must close
        // the gap with their bytes unchanged.
        std::vector<std::vector<std::uint8_t>> expected = before.RecordBytes;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.Index));
        EXPECT_EQ(now.RecordBytes, expected);
        // The record count lies in the first four header bytes and has to fall, from 6 to 5 here
        // because it includes the header itself. The rest of the header must stay as it was.
        EXPECT_EQ(std::vector<std::uint8_t>(now.Header.begin() + 4, now.Header.end()),
                  std::vector<std::uint8_t>(before.Header.begin() + 4, before.Header.end()));

        std::vector<std::uint8_t> expectedMaster = master;
        if (c.FirstDateChanges) {
            // Entry 1 is ACME; its first date is at offset 25 and its last date at 29, four bytes
            // each. Patching one date in the old MASTER and comparing the whole file also proves
            // that no other byte of it moved.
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

TEST_F(SeriesRewrite, ATrailingPartialRecordIsKeptInTheBackupAndTheNewFile) {
    fixtures::Security acme = Acme();
    // Five bytes are too few for a 28-byte record, so they are not a bar. They must still follow
    // the last record in the new file, or the rewrite would lose data.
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
    // With 255 bars the count is 256 and drops to 255, a borrow from the high byte (0x0100 to
    // 0x00FF). With 299 bars it goes from 300 to 299, where the high byte has to stay 1.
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

    // Splitting on the fifth bar puts the fourth, the first one the header does not count, inside
    // the range. Its close must be halved to 27 like the others, and the header keeps its count of
    // 4.
    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950109), 2, 1)).Result, RewriteResult::Done);
    const auto now = DecodeDataFile(Bytes("F1.DAT"), 28, 7);
    EXPECT_EQ(now.Header, before.Header);
    ASSERT_EQ(now.Records.size(), 5U);
    EXPECT_EQ(now.Records[3][4], 27.0F);
    EXPECT_EQ(now.RecordBytes[4], before.RecordBytes[4]);
}

TEST_F(SeriesRewrite, FilesLongerThanOneReadBlockAreRewrittenWhole) {
    // 3,000 bars of 32 bytes, 421 a day: the fifth day (bars 1684..2104) spans the end of the first
    // 64 KiB block.
    const std::vector<fixtures::Bar> bars = fixtures::MakeIntradayBars(3000);
    // Four days of 421 bars end at index 1683, so the fifth begins at 1684. The assertions pin
    // both edges of that day, so a change to the bar generator fails here and not in the
    // comparisons below.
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
    // The count includes the header: 3,000 bars give 3,001, less the 421 removed.
    EXPECT_EQ(deleted.LastRecord, 3001 - 421);
    EXPECT_EQ(deleted.RecordBytes, kept);
    EXPECT_EQ(deleted.Trailing, (std::vector<std::uint8_t>{1, 2, 3}));

    // 2,579 bars are left after the delete. Bar 2500 of the original list lies in the sixth day
    // (2105 to 2525), so the split scales the 1,684 bars of the first four days and leaves the
    // other 895.
    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(bars[2500].Date), 2, 1), 2579).Result, RewriteResult::Done);
    const auto split = DecodeDataFile(Bytes("F1.DAT"), 32, 8);
    ASSERT_EQ(split.Records.size(), deleted.Records.size());
    for (std::size_t i = 0; i < split.Records.size(); ++i) {
        const bool early = split.Records[i][0] < static_cast<float>(bars[2500].Date);
        ASSERT_EQ(split.Records[i][5], deleted.Records[i][5] * (early ? 0.5F : 1.0F)) << i;
    }
}

TEST_F(SeriesRewrite, LayoutsWithUnknownFieldsOrOwnOrderAreWrittenFieldForField) {
    // DATE OPEN HIGH LOW CLOSE VOL, an unknown seventh field and four bytes beyond the fields.
    fixtures::Security extra = Acme();
    // XTRA is listed third, yet the expected record has its third value scaled from 12 to 24 and
    // its seventh kept at 77.5. An unknown name therefore does not hold a position among the known
    // fields.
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
            // Offset 28 is past the seven four-byte fields. The distinct values show whether these
            // bytes were carried over or filled in afresh.
            data[32 * r + 28 + b] = static_cast<std::uint8_t>(0xA0 + b);
        }
    }
    fixtures::WriteFileBytes(Path("F1.DAT"), data);

    // Prices are multiplied by 2 and volume by 3, so 10 becomes 20 and 500 becomes 1500. The byte
    // comparison from offset 24 covers the unknown field and the four bytes after it.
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
    // Values are in file order, so the date is second. Code that assumed the standard order would
    // take 950103 for the open and halve it; the right result turns close 50 into 25 and volume
    // 1000 into 2000.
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
    // With no field list to read, the seven fields must be taken as date, open, high, low, close,
    // volume and open interest.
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
    // Record n starts at 28 * n, the header being record 0. Volume is at offset 20 and open
    // interest at 24, so these writes land at bytes 76 and 108.
    std::copy(oddZero, oddZero + 4, data.begin() + 28 * 2 + 20);
    std::copy(oddSmall, oddSmall + 4, data.begin() + 28 * 3 + 24);
    fixtures::WriteFileBytes(Path("F1.DAT"), data);

    // Factors of 1 must leave the values unconverted. Decoding and encoding them again would alter
    // the odd bytes, and the file would wrongly count as changed.
    ASSERT_EQ(Rewrite(MakeAdjustRequest(Day(950103), Day(950109), 1, 1)).Result,
              RewriteResult::NothingToChange);
    EXPECT_EQ(Bytes("F1.DAT"), data);

    // This time prices do change, so both records are written. The eight bytes from offset 20 hold
    // volume and open interest, whose factor is 1, and have to come through as they were.
    ASSERT_EQ(Rewrite(MakeAdjustRequest(Day(950104), Day(950105), 0.5F, 1)).Result, RewriteResult::Done);
    const auto now = Bytes("F1.DAT");
    EXPECT_TRUE(std::equal(now.begin() + 28 * 2 + 20, now.begin() + 28 * 2 + 28, data.begin() + 28 * 2 + 20));
    EXPECT_TRUE(std::equal(now.begin() + 28 * 3 + 20, now.begin() + 28 * 3 + 28, data.begin() + 28 * 3 + 20));
    EXPECT_EQ(DecodeDataFile(now, 28, 7).Records[1][4], 26.0F);
}

TEST_F(SeriesRewrite, RewrittenFilesKeepTheirLetterCaseAndTheirCompanionsFollowIt) {
    struct Case {
        fixtures::NameCase Case;
        // The names are in the sorted order that Names returns. The checks below take the backup
        // from index 0 and the data file from index 1, so a new case must keep that order.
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

        // Removing the first bar changes MASTER as well, so one request produces both backups and
        // tests the letter case of each.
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
    // The top MASTER is kept to show that the date change goes to the MASTER beside the data file,
    // where the first date becomes 950104.
    const auto topMaster = Bytes("MASTER");

    const RewriteOutcome outcome = Rewrite(MakeDeleteRequest(Day(950103)));
    ASSERT_EQ(outcome.Result, RewriteResult::Done) << outcome.Reason;
    EXPECT_EQ(Bytes("MASTER"), topMaster);
    EXPECT_TRUE(Exists("STOCKS/F1.BAK"));
    EXPECT_TRUE(Exists("STOCKS/MASTER.BAK"));
    EXPECT_EQ(DecodeMaster(Bytes("STOCKS/MASTER")).Entries[0].FirstDate, 950104.0F);
    EXPECT_EQ(DecodeDataFile(Bytes("STOCKS/F1.DAT"), 28, 7).Records.size(), 4U);
}

}  // namespace
}  // namespace editing_test
