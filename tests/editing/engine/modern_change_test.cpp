// Changes to securities of modern portfolios: F<n>.MWD securities are changed exactly as F<n>.DAT ones,
// and a change that moves a first or last date keeps MASTER, EMASTER and XMASTER in step, byte by byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/analysis/series_report.h"
#include "editing/engine/change_recovery.h"
#include "editing/engine/index_dates.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "editing/series/undo_change.h"
#include "tests/editing/support/editing_fixtures.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace editing_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Some expectations count on twelve bars: bars[11] is taken as the last one, and the report test
// expects 12 quotes as literal text. The intraday security has three times as many, 36.
constexpr int BarCount = 12;

// The dates are in the files' own form, with years counted from 1900: the first bar's 2 June 2003
// is 1030602. Day and fixtures::FullDate convert them where a request or XMASTER takes another
// form.
std::vector<fixtures::Bar> Bars() {
    return fixtures::MakeDailyBars(BarCount, 2003, 6, 2);
}

// Eight bars a day, 09:00 to 16:00, over four and a half days.
std::vector<fixtures::Bar> IntradayBars() {
    return fixtures::MakeIntradayBars(BarCount * 3, 2003, 1, 2, 3600);
}

// Three securities in MASTER and EMASTER (the second intraday), two in XMASTER.
fixtures::Portfolio Modern() {
    // The order of the calls fixes the record numbers on which the byte offsets below rest: ACME,
    // TICK and BETA are records 1, 2 and 3 of MASTER and EMASTER, WIDE and LAST are records 1 and
    // 2 of XMASTER. Tests also reach ACME as Entries[0] and LAST as Extended[1], so a new security
    // belongs at the end of its list.
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    fixtures::Security acme = MakeSecurity(1, "ACME", "ACME CORP", Bars());
    acme.LongName = "ACME CORPORATION OF AMERICA";
    fixtures::Security tick = MakeSecurity(2, "TICK", "TICK DATA", IntradayBars());
    tick.DataFormat = 'I';
    tick.Fields = fixtures::StandardFields(7, true);
    portfolio.Add(acme).Add(tick).Add(MakeSecurity(3, "BETA", "BETA INC", Bars()));
    portfolio.Extended.push_back(fixtures::ExtendedSecurity(256, "WIDE", "WIDE WORLD SECURITY", Bars()));
    portfolio.Extended.push_back(fixtures::ExtendedSecurity(257, "LAST", "THE LAST ONE", Bars()));
    return portfolio;
}

// A field of an index: its offset and width.
struct FieldAt {
    // The field runs from Offset up to but not including Offset + Width: {78, 4} covers bytes 78
    // to 81.
    std::size_t Offset;
    std::size_t Width;
};

// The offsets at which two files differ that lie outside the fields given; the size, when it differs.
// With fields given, at least one of their bytes must differ ("nothing changed" otherwise).
std::vector<std::string> ChangesOutside(const Bytes& before, const Bytes& after,
                                        const std::vector<FieldAt>& fields) {
    // Offsets are kept as text so that they can share one list with the two messages, and a failed
    // comparison with an empty list prints them all.
    std::vector<std::string> outside;
    // The sizes must agree before the loop, which indexes both files by the size of the first.
    if (before.size() != after.size()) {
        return {"size " + std::to_string(before.size()) + " -> " + std::to_string(after.size())};
    }
    bool changedInside = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) {
            continue;
        }
        const bool inside = std::any_of(fields.begin(), fields.end(), [i](const FieldAt& field) {
            return i >= field.Offset && i < field.Offset + field.Width;
        });
        // One flag serves all the fields together, so with two fields a change in either is
        // enough. Callers that need each field to hold a certain value check it with At
        // afterwards.
        changedInside = changedInside || inside;
        if (!inside) {
            outside.push_back(std::to_string(i));
        }
    }
    if (!fields.empty() && !changedInside) {
        outside.push_back("nothing changed");
    }
    return outside;
}

// The four bytes of a float as EMASTER keeps its dates and times, lowest byte first on any host
// because they are taken by shifting: 1.0F has the bits 3F800000 and gives 00 00 80 3F.
std::array<std::uint8_t, 4> Ieee(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// The four bytes of an integer as XMASTER keeps its dates, lowest byte first. 19000101 is 0121EB25
// in hexadecimal and gives 25 EB 21 01. The cast to unsigned comes first so that the shifts work
// on plain bits.
std::array<std::uint8_t, 4> I32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// There is no range check: offset + 3 must lie inside the file.
std::array<std::uint8_t, 4> At(const Bytes& bytes, std::size_t offset) {
    return {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
}

// The same security once as F1.DAT of MASTER (no DOP: the standard layout of seven fields) and once
// as F256.MWD of XMASTER (bitset 0x7F): every change must give the same data file and backup.
TEST(ModernChange, EveryChangeOfAnMwdFileIsTheChangeOfTheDatFile) {
    // Each change is made once to the DAT portfolio, whose data file then serves as the yardstick
    // for two passes over the MWD portfolio, one for each way of naming the security.
    const std::vector<fixtures::Bar> bars = Bars();
    struct Change {
        const char* Name;
        editing::EditRequest Request;
    };
    editing::EditRequest edit =
        editing::MakeReplaceRequest(Day(bars[4].Date), {1.5F, 2.5F, 0.5F, 2.0F, 99.0F, 7.0F});
    // The first four changes keep the first and last dates. The last two move one each, so they
    // are the cases in which XMASTER has to change.
    const std::vector<Change> changes = {
        {"edit", edit},
        {"split", editing::MakeSplitRequest(Day(bars[6].Date), 2, 1)},
        {"adjust", editing::MakeAdjustRequest(Day(bars[2].Date), Day(bars[8].Date), 1.25F, 0.5F)},
        {"delete of a middle bar", editing::MakeDeleteRequest(Day(bars[5].Date))},
        {"delete of the first bar", editing::MakeDeleteRequest(Day(bars[0].Date))},
        {"delete of the last bar", editing::MakeDeleteRequest(Day(bars[BarCount - 1].Date))},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        fixtures::TempDir dat;
        fixtures::Portfolio datPortfolio;
        fixtures::Security security = MakeSecurity(1, "WIDE", "WIDE WORLD", bars);
        security.WriteDop = false;
        datPortfolio.Add(security);
        fixtures::WritePortfolio(dat.Path(), datPortfolio);

        fixtures::TempDir mwd;
        fixtures::WritePortfolio(mwd.Path(), Modern());
        // Taken once for both keys: each pass below writes the same portfolio again, so these
        // bytes are its starting state too.
        const DirectoryFiles before = ReadDirectoryFiles(mwd.Path());

        const editing::RewriteOutcome datOutcome =
            editing::RewriteSeriesDetailed(change.Request, dat.Text(), "WIDE", BarCount);
        ASSERT_EQ(datOutcome.Result, editing::RewriteResult::Done) << datOutcome.Reason;
        // The file number and the symbol must lead to the same record of XMASTER.
        for (const char* key : {"@256", "WIDE"}) {
            SCOPED_TRACE(key);
            fixtures::WritePortfolio(mwd.Path(), Modern());
            // The pass for the first key leaves backups with the very bytes expected below. Left
            // in place, they would let the second pass succeed without writing any of its own. On
            // the first pass there is nothing to remove, which is no error.
            fs::remove(mwd / "F256.BAK");
            fs::remove(mwd / "XMASTER.BAK");
            const editing::RewriteOutcome outcome =
                editing::RewriteSeriesDetailed(change.Request, mwd.Text(), key, BarCount);
            ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
            EXPECT_EQ(outcome.DataFile, mwd.Text() + "F256.MWD");
            EXPECT_EQ(outcome.BackupFile, mwd.Text() + "F256.BAK");
            EXPECT_EQ(outcome.RecordsInRange, datOutcome.RecordsInRange);
            EXPECT_EQ(outcome.NewFirstDay, datOutcome.NewFirstDay);
            EXPECT_EQ(outcome.NewLastDay, datOutcome.NewLastDay);

            const DirectoryFiles after = ReadDirectoryFiles(mwd.Path());
            EXPECT_EQ(after.at("F256.MWD"), fixtures::ReadFileBytes(dat / "F1.DAT"));
            EXPECT_EQ(after.at("F256.BAK"), before.at("F256.MWD"));
            // The change must keep to the MWD name and not create a DAT file for the same number.
            EXPECT_EQ(after.count("F256.DAT"), 0U);
            // No other security's file, and no index but XMASTER (and only for a first or last date),
            // changes.
            for (const auto& [name, bytes] : before) {
                // A file that has vanished fails the test as well, because at() throws for a name
                // that is not there.
                if (name != "F256.MWD" && name != "XMASTER") {
                    EXPECT_EQ(after.at(name), bytes) << name;
                }
            }
            // Both days are unset for a change such as the split, and then XMASTER must be
            // untouched, have no backup and not be named in the outcome. With either one set, all
            // three turn round.
            const bool datesMove = outcome.NewFirstDay || outcome.NewLastDay;
            EXPECT_EQ(after.at("XMASTER") != before.at("XMASTER"), datesMove);
            EXPECT_EQ(after.count("XMASTER.BAK") != 0, datesMove);
            EXPECT_EQ(outcome.IndexesChanged,
                      datesMove ? std::vector<std::string>{"XMASTER"} : std::vector<std::string>{});
            // Working files must be gone after a finished change, and MASTER and EMASTER, which do
            // not list this security, must get no backup.
            for (const char* stray : {"F256.TMP", "F256.TMB", "XMASTER.NEW", "MASTER.BAK", "EMASTER.BAK"}) {
                EXPECT_EQ(after.count(stray), 0U) << stray;
            }

            // Undo puts every byte back, and a second undo redoes the change.
            const editing::UndoOutcome undo = editing::UndoLastChange(mwd.Text(), key);
            ASSERT_EQ(undo.Result, editing::UndoResult::Done) << undo.Reason;
            const DirectoryFiles undone = ReadDirectoryFiles(mwd.Path());
            EXPECT_EQ(undone.at("F256.MWD"), before.at("F256.MWD"));
            EXPECT_EQ(undone.at("XMASTER"), before.at("XMASTER"));
            EXPECT_EQ(undone.at("MASTER"), before.at("MASTER"));
            EXPECT_EQ(undone.at("EMASTER"), before.at("EMASTER"));
            // An undo leaves the state it replaced as the one to go back to, so undoing twice must
            // end with the bytes that the change itself gave.
            ASSERT_EQ(editing::UndoLastChange(mwd.Text(), key).Result, editing::UndoResult::Done);
            const DirectoryFiles redone = ReadDirectoryFiles(mwd.Path());
            EXPECT_EQ(redone.at("F256.MWD"), after.at("F256.MWD"));
            EXPECT_EQ(redone.at("XMASTER"), after.at("XMASTER"));
        }
    }
}

TEST(ModernChange, DeletesOfTheFirstAndLastBarMoveEveryIndexDateAndNoOtherByte) {
    const std::vector<fixtures::Bar> bars = Bars();
    struct Case {
        const char* Name;
        const char* Key;
        std::int32_t Deleted;  // the day deleted
        std::int32_t NewDate;  // the date that takes its place
        // Selects the offset of the date to check in each index, and which day the undo has to
        // report.
        bool First;
        // The fields of each index that change.
        std::vector<FieldAt> Master;
        std::vector<FieldAt> Emaster;
        std::vector<FieldAt> Xmaster;
    };
    // ACME is MASTER record 1 (bytes 53..105) and EMASTER record 1 (192..383); LAST is XMASTER record 2.
    const std::size_t xLast = 2 * 150;
    // An empty list means that the index must not change at all. A first date sits at 25 in a
    // MASTER record (53 + 25 = 78) and at 64 in an EMASTER record (192 + 64 = 256); a last date
    // sits at 29 and 72. XMASTER holds the first date twice, at 104 and 108, and the last date
    // once, at 116.
    const std::vector<Case> cases = {
        {"MASTER's first bar", "ACME", bars[0].Date, bars[1].Date, true, {{53 + 25, 4}}, {{192 + 64, 4}}, {}},
        {"MASTER's last bar",
         "ACME",
         bars[11].Date,
         bars[10].Date,
         false,
         {{53 + 29, 4}},
         {{192 + 72, 4}},
         {}},
        {"XMASTER's first bar",
         "@257",
         bars[0].Date,
         bars[1].Date,
         true,
         {},
         {},
         {{xLast + 104, 4}, {xLast + 108, 4}}},
        {"XMASTER's last bar", "LAST", bars[11].Date, bars[10].Date, false, {}, {}, {{xLast + 116, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Modern());
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
            editing::MakeDeleteRequest(Day(c.Deleted)), dir.Text(), c.Key, BarCount);
        ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
        const DirectoryFiles after = ReadDirectoryFiles(dir.Path());
        // These comparisons settle where bytes may differ and that something did; the values
        // written there are checked further down.
        EXPECT_EQ(ChangesOutside(before.at("MASTER"), after.at("MASTER"), c.Master),
                  std::vector<std::string>{});
        EXPECT_EQ(ChangesOutside(before.at("EMASTER"), after.at("EMASTER"), c.Emaster),
                  std::vector<std::string>{});
        EXPECT_EQ(ChangesOutside(before.at("XMASTER"), after.at("XMASTER"), c.Xmaster),
                  std::vector<std::string>{});
        // Each replaced index is kept as it was; the others get no backup.
        for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
            const std::string backup = std::string(index) + ".BAK";
            // A backup exists exactly when its index was replaced, so an untouched index must not
            // gain one.
            if (after.at(index) != before.at(index)) {
                EXPECT_EQ(after.at(backup), before.at(index)) << backup;
            } else {
                EXPECT_EQ(after.count(backup), 0U) << backup;
            }
        }
        // The new dates in each index's own form.
        const float fileDate = static_cast<float>(c.NewDate);
        if (!c.Master.empty()) {
            EXPECT_EQ(At(after.at("MASTER"), 53 + (c.First ? 25 : 29)), Mbf(fileDate));
            EXPECT_EQ(At(after.at("EMASTER"), 192 + (c.First ? 64 : 72)), Ieee(fileDate));
            EXPECT_EQ(outcome.IndexesChanged, (std::vector<std::string>{"MASTER", "EMASTER"}));
        } else {
            EXPECT_EQ(At(after.at("XMASTER"), xLast + (c.First ? 108 : 116)),
                      I32(fixtures::FullDate(c.NewDate)));
            // Both copies of the first date must move together; ChangesOutside would accept a
            // change in just one of them.
            if (c.First) {
                EXPECT_EQ(At(after.at("XMASTER"), xLast + 104), I32(fixtures::FullDate(c.NewDate)));
            }
            EXPECT_EQ(outcome.IndexesChanged, (std::vector<std::string>{"XMASTER"}));
        }
        // An undo puts each index back as it was.
        const editing::UndoOutcome undo = editing::UndoLastChange(dir.Text(), c.Key);
        ASSERT_EQ(undo.Result, editing::UndoResult::Done) << undo.Reason;
        const DirectoryFiles undone = ReadDirectoryFiles(dir.Path());
        for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
            EXPECT_EQ(undone.at(index), before.at(index)) << index;
        }
        // The undo reports the date it brought back, that of the deleted bar, and not the one that
        // stood in the index in between.
        EXPECT_EQ(c.First ? undo.NewFirstDay : undo.NewLastDay, Day(c.First ? bars[0].Date : bars[11].Date));
    }
}

// A delete names a day, so for an intraday security it takes out all eight bars of that day. The
// first date then moves to the next day, and EMASTER, which also keeps the time of the first bar,
// has to follow with both fields.
TEST(ModernChange, AnIntradayDeleteSetsEmastersTimesToo) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Modern());
    const std::vector<fixtures::Bar> bars = IntradayBars();
    // The first day's bars go: the new first bar is the first of the next day.
    std::size_t next = 0;
    // Stops at index 8, the first bar of the second day. The loop has no bound of its own and
    // relies on the bars covering more than one day.
    while (bars[next].Date == bars[0].Date) {
        ++next;
    }
    const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeDeleteRequest(Day(bars[0].Date)), dir.Text(), "TICK", BarCount * 3);
    ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
    const DirectoryFiles after = ReadDirectoryFiles(dir.Path());
    // TICK is record 2 of EMASTER, so its date is at 384 + 64 = 448 and its time at 384 + 68 =
    // 452. In MASTER just the date at 2 * 53 + 25 = 131 may change.
    const std::size_t record = 2 * 192;
    EXPECT_EQ(ChangesOutside(before.at("EMASTER"), after.at("EMASTER"), {{record + 64, 4}, {record + 68, 4}}),
              std::vector<std::string>{});
    EXPECT_EQ(ChangesOutside(before.at("MASTER"), after.at("MASTER"), {{2 * 53 + 25, 4}}),
              std::vector<std::string>{});
    EXPECT_EQ(At(after.at("EMASTER"), record + 64), Ieee(static_cast<float>(bars[next].Date)));
    // Both days begin at 09:00, so the time keeps its value here and the date is the field that
    // shows the change.
    EXPECT_EQ(At(after.at("EMASTER"), record + 68), Ieee(static_cast<float>(bars[next].Time)));
}

TEST(ModernChange, IndexesThatDoNotListTheSecurityStayAsTheyAre) {
    const std::vector<fixtures::Bar> bars = Bars();
    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; all they
        // work on is the portfolio passed in.
        void (*Change)(fixtures::Portfolio& portfolio);
        const char* Key;
        // Compared with the outcome's list as a whole, so it must name the replaced indexes in the
        // order in which they are reported.
        std::vector<std::string> Replaced;
    };
    // An EMASTER record with another symbol is not taken for the same security, even under the
    // same file number. The last case writes no MASTER, which leaves EMASTER as the index that
    // lists BETA.
    const std::vector<Case> cases = {
        {"an EMASTER of another portfolio",
         [](fixtures::Portfolio& p) { std::get<fixtures::Security>(p.Entries[0]).EmasterSymbol = "OTHER"; },
         "ACME",
         {"MASTER"}},
        {"an EMASTER without the security",
         [](fixtures::Portfolio& p) { std::get<fixtures::Security>(p.Entries[0]).InEmaster = false; },
         "ACME",
         {"MASTER"}},
        {"no EMASTER at all", [](fixtures::Portfolio& p) { p.Emaster.Write = false; }, "ACME", {"MASTER"}},
        {"XMASTER's first-date copy unset",
         [](fixtures::Portfolio& p) { p.Extended[1].FirstDateCopy = 19000101; },
         "LAST",
         {"XMASTER"}},
        {"EMASTER standing in for MASTER",
         [](fixtures::Portfolio& p) { p.WriteMaster = false; },
         "BETA",
         {"EMASTER"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        // Every case alters its own new portfolio before it is written, so no case sees the
        // changes of another.
        fixtures::Portfolio portfolio = Modern();
        c.Change(portfolio);
        fixtures::WritePortfolio(dir.Path(), portfolio);
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
            editing::MakeDeleteRequest(Day(bars[0].Date)), dir.Text(), c.Key, BarCount);
        ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
        EXPECT_EQ(outcome.IndexesChanged, c.Replaced);
        const DirectoryFiles after = ReadDirectoryFiles(dir.Path());
        for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
            // An index the portfolio never had must not be created by the change.
            if (before.count(index) == 0) {
                EXPECT_EQ(after.count(index), 0U) << index;
                continue;
            }
            const bool replaced = std::find(c.Replaced.begin(), c.Replaced.end(), index) != c.Replaced.end();
            EXPECT_EQ(after.at(index) != before.at(index), replaced) << index;
        }
        if (std::string(c.Key) == "LAST") {
            const Bytes& xmaster = after.at("XMASTER");
            // The copy at 104 was 19000101 rather than the first date, so it stays, while the
            // first date at 108 moves to the second bar.
            EXPECT_EQ(At(xmaster, 300 + 104), I32(19000101));
            EXPECT_EQ(At(xmaster, 300 + 108), I32(fixtures::FullDate(bars[1].Date)));
        }
        if (std::string(c.Key) == "BETA") {
            // BETA is record 3 of EMASTER: 3 * 192 + 64 = 640.
            EXPECT_EQ(At(after.at("EMASTER"), 3 * 192 + 64), Ieee(static_cast<float>(bars[1].Date)));
        }
    }
}

// The length test comes first because size() - 4 would wrap round for a shorter name and make
// substr throw. Journals and backups do not count as temporary here.
bool IsTemporary(const std::string& name) {
    return name.size() > 4 &&
           (name.substr(name.size() - 4) == ".TMP" || name.substr(name.size() - 4) == ".TMB" ||
            name.substr(name.size() - 4) == ".NEW");
}

// Every call of a delete that moves two indexes' dates, and of its undo, made to fail in turn: either
// the change fails and every file is as it was, or it completes, and once the next open has completed
// what its journal records, the data file and every index are as the change makes them.
TEST(ModernChange, EveryFailingCallLeavesTheDataFileAndEveryIndexAsTheyWere) {
    // Every case first runs once without a fault to learn the final state and how often each kind
    // of file call is made. It then runs again for each of those calls, in a new directory, with
    // that one call failing.
    const std::vector<fixtures::Bar> bars = Bars();
    struct Case {
        const char* Name;
        const char* Key;
        const char* Data;
        bool Undo;
    };
    const std::vector<Case> cases = {
        {"delete in MASTER and EMASTER", "ACME", "F1.DAT", false},
        {"delete in XMASTER", "@257", "F257.MWD", false},
        {"undo in MASTER and EMASTER", "ACME", "F1.DAT", true},
        {"undo in XMASTER", "LAST", "F257.MWD", true},
    };
    const editing::EditRequest request = editing::MakeDeleteRequest(Day(bars[0].Date));
    // Brings a directory to the state before the run under test; for an undo that includes the
    // delete to be undone. That delete does not go through the fault layer, so its calls are
    // neither counted nor made to fail. A failed ASSERT leaves just the lambda, hence the
    // ASSERT_NO_FATAL_FAILURE round each call.
    auto prepare = [&](const fixtures::TempDir& dir, const Case& c) {
        fixtures::WritePortfolio(dir.Path(), Modern());
        if (c.Undo) {
            ASSERT_EQ(editing::RewriteSeriesDetailed(request, dir.Text(), c.Key, BarCount).Result,
                      editing::RewriteResult::Done);
        }
    };
    // Reduces both kinds of outcome to one pair, whether the change was done and its warning, so
    // that the loop below can treat a delete and an undo alike.
    auto run = [&](const fixtures::TempDir& dir, const Case& c, editing::FileLayer& files) {
        if (c.Undo) {
            const editing::UndoOutcome outcome = editing::UndoLastChange(dir.Text(), c.Key, files);
            return std::make_pair(outcome.Result == editing::UndoResult::Done, outcome.Warning);
        }
        const editing::RewriteOutcome outcome =
            editing::RewriteSeriesDetailed(request, dir.Text(), c.Key, BarCount, files);
        return std::make_pair(outcome.Result == editing::RewriteResult::Done, outcome.Warning);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir reference;
        ASSERT_NO_FATAL_FAILURE(prepare(reference, c));
        // Read after the preparation, so for an undo it already contains the backups left by the
        // delete.
        const DirectoryFiles original = ReadDirectoryFiles(reference.Path());
        // Given no FailAt, this layer lets the calls through and counts them.
        FaultInjectingFileLayer counter;
        ASSERT_TRUE(run(reference, c, counter).first);
        const DirectoryFiles expected = ReadDirectoryFiles(reference.Path());
        // If the run changed nothing, old and new would look the same and the checks below could
        // not tell them apart.
        ASSERT_NE(expected.at(c.Data), original.at(c.Data));
        const std::vector<std::string> watched = {c.Data, "MASTER", "EMASTER", "XMASTER"};
        for (FileCall call : editing_test::EveryFileCall) {
            // Counts from 1: if a kind of call is made three times, three runs follow, failing the
            // first, the second and the third. A kind that is not used gets no run.
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                ASSERT_NO_FATAL_FAILURE(prepare(dir, c));
                FaultInjectingFileLayer faulty;
                faulty.FailAt(call, nth, ENOSPC);
                const auto [done, warning] = run(dir, c, faulty);
                // Shows that the chosen call was reached; otherwise the run would have passed
                // without any failure in it.
                ASSERT_TRUE(faulty.Injected());
                if (!done) {
                    // Every file as it was: no index, data file or backup replaced, no working file left.
                    EXPECT_EQ(ReadDirectoryFiles(dir.Path()), original);
                    continue;
                }
                // Reaching this point means that the change was reported as done, which is allowed
                // only for calls whose failure need not stop it.
                EXPECT_FALSE(editing_test::MustStopTheChange(call)) << "the change went on after the failure";
                // A failing flush, a lock refused, or a journal left after its renames (named).
                if (!warning.empty()) {
                    EXPECT_TRUE(call == FileCall::Sync || call == FileCall::Lock ||
                                (call == FileCall::Unlink &&
                                 warning.find(".JNL could not be removed") != std::string::npos))
                        << warning;
                }
                // What the journal records is completed by the next open: then all is new.
                const editing::RecoveryOutcome recovered = editing::RecoverSecurity(dir.Text(), c.Key);
                // The recovery runs without the fault layer, like an open after the trouble has
                // passed, and must finish with no problem to report.
                EXPECT_TRUE(recovered.Problems.empty());
                const DirectoryFiles files = ReadDirectoryFiles(dir.Path());
                for (const std::string& name : watched) {
                    EXPECT_EQ(files.at(name), expected.at(name)) << name;
                }
                for (const auto& [name, bytes] : files) {
                    EXPECT_FALSE(IsTemporary(name)) << name << " left behind";
                }
            }
        }
    }
}

TEST(ModernChange, TheReportOfAnMwdSecurityAndOfALongName) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Modern());
    const std::vector<fixtures::Bar> bars = Bars();
    // Room for the seven digits of a date such as 1030602 and the closing zero.
    char first[16];
    char last[16];
    std::snprintf(first, sizeof first, "%d", bars.front().Date);
    std::snprintf(last, sizeof last, "%d", bars.back().Date);
    // The whole text is compared, spacing included. A record is 28 bytes long because it has seven
    // fields of four bytes, and the bitset 7F has seven bits set, one for each field listed at the
    // end. The dates appear in file form, not as full dates.
    EXPECT_EQ(editing::BuildSeriesReport(dir.Text(), "@256"),
              "Path      " + dir.Text() +
                  "\n"
                  "Listed in                 XMASTER record 1\n"
                  "Data file                 " +
                  dir.Text() +
                  "F256.MWD\n"
                  "File number                 256\n"
                  "MWD file rec length       28\n"
                  "MWD file num fields       7\n"
                  "Num quotes                12\n"
                  "Name of issue             WIDE WORLD SECURITY\n"
                  "First date on file          " +
                  first +
                  "\n"
                  "Last date on file          " +
                  last +
                  "\n"
                  "Data format                 D Daily\n"
                  "Data service use          WIDE\n"
                  "Field bitset              7F\n"
                  "Fields from XMASTER:\n"
                  "Date\nOpen\nHigh\nLow\nClose\nVolume\nOpen Int\n");
    const std::string acme = editing::BuildSeriesReport(dir.Text(), "ACME");
    // The name from MASTER is printed with its padding to 16 characters, and the long name has to
    // stand directly between it and the first date.
    EXPECT_NE(acme.find("Name of issue             ACME CORP       \n"
                        "Long name (EMASTER)       ACME CORPORATION OF AMERICA\n"
                        "First date on file"),
              std::string::npos)
        << acme;
    EXPECT_NE(acme.find("DOP File Info:"), std::string::npos);
    // Modern sets no long name for BETA, so the report must leave the line out instead of printing
    // it empty.
    EXPECT_EQ(editing::BuildSeriesReport(dir.Text(), "BETA").find("Long name"), std::string::npos);
}

}  // namespace
}  // namespace editing_test
