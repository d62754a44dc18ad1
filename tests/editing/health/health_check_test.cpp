/*
 * Writes small portfolios to temporary directories, damages them in known ways, and compares what
 * the health check reports with what was put in. The table in CheckCases drives one parameterised
 * test: a row's Damage edits a HealthyPortfolio, the result is written to disk, and the findings,
 * reduced to Seen values, must equal the row's list in content and order. The separate tests cover
 * the choice of checks, the spike rule, observers, broken or oversized files and index counts. The
 * last test checks that the keys chosen for securities lead back to the same securities.
 */
#include "editing/health/health_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "editing/health/portfolio_keys.h"
#include "editing/keys/security_key.h"
#include "qfile/data_file.h"
#include "qfile/portfolio_index.h"
#include "tests/editing/health/health_fixtures.h"

namespace editing_test {
namespace {

using editing::HealthCheck;
using editing::HealthCheckSet;
using editing::HealthFinding;

// What the table compares of a finding: file number, key, check, date, time, the index it is about,
// whether a repair is offered, and the detail.
struct Seen {
    int File = 0;
    // Normally the key that opens the security. A finding about an unlisted data file carries the
    // file name here, and one about an index file carries the index name with file number 0.
    std::string Key;
    std::string Check;
    // Empty, like Time, when the finding is about a file or an index entry and not about a bar.
    // Time is also empty for daily bars.
    std::string Date;
    std::string Time;
    std::string Index;
    bool Repairable = false;
    std::string Detail;

    // Compares all eight members, so the exact wording of Detail is part of what the tests pin
    // down.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it a
// mismatch would be shown as raw bytes. It must stay in the namespace of Seen.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "{" << seen.File << ", \"" << seen.Key << "\", \"" << seen.Check << "\", \"" << seen.Date
         << "\", \"" << seen.Time << "\", " << seen.Index << ", "
         << (seen.Repairable ? "repairable" : "report only") << ", \"" << seen.Detail << "\"}";
}

// Turns the enum values into their names, so that expected rows can be written as plain text. The
// bar number and the directory are left out; the table test checks those on the finding itself.
Seen SeenOf(const HealthFinding& finding) {
    return {finding.FileNumber,
            finding.Key,
            editing::HealthCheckName(finding.Check),
            editing::FindingDateText(finding),
            editing::FindingTimeText(finding),
            qfile::IndexFileName(finding.Index),
            finding.Repairable,
            finding.Detail};
}

// Keeps the order of the findings, so a comparison of two lists also fixes the order in which the
// check reports.
std::vector<Seen> SeenOf(const std::vector<HealthFinding>& findings) {
    std::vector<Seen> seen;
    for (const HealthFinding& finding : findings) {
        seen.push_back(SeenOf(finding));
    }
    return seen;
}

struct CheckCase {
    const char* Name;
    // Edits the portfolio in memory, before it is written to disk. It runs on a fresh
    // HealthyPortfolio, so rows cannot affect each other.
    std::function<void(HealthyPortfolio&)> Damage;
    // The complete list: a finding of some other check that the damage sets off must be here too,
    // or the row fails.
    std::vector<Seen> Expected;
};

// Bars of the healthy portfolio, for the dates the table expects.
const std::vector<fixtures::Bar> Daily = HealthyPortfolio().DailyBars();
// Taken from an undamaged portfolio, so the expected dates stay those of the original bars
// whatever a row's Damage does to its own copy.
const std::vector<fixtures::Bar> Intraday = HealthyPortfolio().IntradayBars();

// Dates are numbers of the form year since 1900, month, day. For 1030102 the parts are 103, 1 and
// 2, which gives 2003-01-02.
std::string DateOf(const fixtures::Bar& bar) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + bar.Date / 10000, bar.Date / 100 % 100,
                  bar.Date % 100);
    return text;
}

// Times are numbers of the form HHMMSS: 93000 gives 09:30:00.
std::string TimeOf(const fixtures::Bar& bar) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", bar.Time / 10000, bar.Time / 100 % 100,
                  bar.Time % 100);
    return text;
}

const std::vector<CheckCase>& CheckCases() {
    // Built on the first call and then shared. The rows read Daily and Intraday while they are
    // being built, so both must be initialised before anything calls this function.
    static const std::vector<CheckCase> cases = {
        {"clean", [](HealthyPortfolio&) {}, {}},
        {"out-of-order",
         [](HealthyPortfolio& p) {
             // Position 5 now holds the earlier bar, Daily[4], right after Daily[5]. That gives
             // one finding, because the bar at position 6 is later than the one before it again.
             std::swap(p.Acme().Bars[4], p.Acme().Bars[5]);
             // Only the times change places here; the prices stay where they were, so the intraday
             // case rests on the time alone.
             std::swap(p.Tick().Bars[3].Time, p.Tick().Bars[4].Time);
         },
         {{1, "ACME", "out-of-order", DateOf(Daily[4]), "", "MASTER", true,
           "dated before the bar before it (" + DateOf(Daily[5]) + ")"},
          {2, "TICK", "out-of-order", DateOf(Intraday[3]), TimeOf(Intraday[3]), "MASTER", true,
           "dated before the bar before it (" + DateOf(Intraday[4]) + " " + TimeOf(Intraday[4]) + ")"}}},
        {"duplicate",
         [](HealthyPortfolio& p) {
             // A full copy is a repeat byte for byte, which can be repaired. Its date is that of
             // bar 2, hence Daily[2] in the expected row.
             p.Acme().Bars[3] = p.Acme().Bars[2];
             // Same date but other prices: nothing tells which bar is right, so the expected
             // finding offers no repair. Equal dates count as duplicates and not as out of order.
             p.Acme().Bars[7].Date = p.Acme().Bars[6].Date;
             p.Tick().Bars[6] = p.Tick().Bars[5];
         },
         {{1, "ACME", "duplicate", DateOf(Daily[2]), "", "MASTER", true,
           "repeats the bar before it byte for byte"},
          {1, "ACME", "duplicate", DateOf(Daily[6]), "", "MASTER", false,
           "has the same date as the bar before it, with other values"},
          {2, "TICK", "duplicate", DateOf(Intraday[5]), TimeOf(Intraday[5]), "MASTER", true,
           "repeats the bar before it byte for byte"}}},
        {"high-below-low",
         [](HealthyPortfolio& p) { p.Acme().Bars[2].High = p.Acme().Bars[2].Low - 1.0F; },
         {{1, "ACME", "high-below-low", DateOf(Daily[2]), "", "MASTER", false,
           "high 18.7500 is below low 19.7500"}}},
        {"open-outside-range",
         [](HealthyPortfolio& p) { p.Wide().Bars[2].Open = p.Wide().Bars[2].High + 1.0F; },
         {{256, "WIDE", "open-outside-range", DateOf(Daily[2]), "", "XMASTER", false,
           "open 21.7500 is outside the range 19.7500 to 20.7500"}}},
        {"close-outside-range",
         [](HealthyPortfolio& p) { p.Tick().Bars[8].Close = p.Tick().Bars[8].Low - 0.5F; },
         {{2, "TICK", "close-outside-range", DateOf(Intraday[8]), TimeOf(Intraday[8]), "MASTER", false,
           "close 99.4700 is outside the range 99.9700 to 100.1500"}}},
        {"non-positive-price",
         [](HealthyPortfolio& p) {
             // High stays above zero and is therefore missing from the detail. Low drops together
             // with open and close, so both remain inside the range, and the row expects no spike
             // for the zero close either.
             fixtures::Bar& bar = p.Acme().Bars[4];
             bar.Open = bar.Low = bar.Close = 0.0F;
         },
         {{1, "ACME", "non-positive-price", DateOf(Daily[4]), "", "MASTER", false,
           "price not above zero: open 0.0000, low 0.0000, close 0.0000"}}},
        {"negative-volume",
         [](HealthyPortfolio& p) {
             // Two bad values in one bar make one finding that names both; the bar of WIDE below
             // names just its open interest.
             p.Acme().Bars[6].Volume = -100.0F;
             p.Acme().Bars[6].OpenInterest = -5.0F;
             p.Wide().Bars[1].OpenInterest = -1.0F;
         },
         {{1, "ACME", "negative-volume", DateOf(Daily[6]), "", "MASTER", false,
           "below zero: volume -100, open interest -5"},
          {256, "WIDE", "negative-volume", DateOf(Daily[1]), "", "XMASTER", false,
           "below zero: open interest -1"}}},
        {"count-mismatch",
         [](HealthyPortfolio& p) {
             // The header number is one above the bar count, so 13 stands for 12 bars and the 10
             // set for TICK below stands for 9.
             p.Acme().HeaderLastRecord = 13;
             // Seven bytes are less than a record, so they are reported as a remainder and do not
             // raise the count of 10 whole records.
             p.Acme().TrailingBytes = {1, 2, 3, 4, 5, 6, 7};
             p.Tick().HeaderLastRecord = 10;
         },
         {{1, "ACME", "count-mismatch", "", "", "MASTER", true,
           "the header counts 12 bars, the file holds 10 whole records; 7 bytes follow the last whole "
           "record"},
          {2, "TICK", "count-mismatch", "", "", "MASTER", true,
           "the header counts 9 bars, the file holds 20 whole records"},
          // The reader shows the 9 bars the header counts, so the last of those is what MASTER should say.
          {2, "TICK", "index-dates", DateOf(Intraday[8]), TimeOf(Intraday[8]), "MASTER", true,
           "MASTER's last date " + DateOf(Intraday[19]) + ", the last bar's " + DateOf(Intraday[8])},
          {2, "TICK", "index-dates", DateOf(Intraday[8]), TimeOf(Intraday[8]), "EMASTER", true,
           "EMASTER's last date " + DateOf(Intraday[19]) + ", the last bar's " + DateOf(Intraday[8])}}},
        {"index-dates",
         [](HealthyPortfolio& p) {
             // The fixture writes this date to both MASTER and EMASTER, so one edit yields two
             // findings. For WIDE below it goes to XMASTER and yields one.
             p.Acme().LastDate = p.Acme().Bars[8].Date;
             // Changes the EMASTER record alone, so MASTER stays right and gives no finding.
             // Subtracting 1 turns 1030102 into 1030101, the 2003-01-01 of the expected text; a
             // float holds whole numbers of this size exactly.
             HealthyPortfolio::SetEmasterDate(p.Tick(), 64, static_cast<float>(p.Tick().Bars[0].Date - 1));
             p.Wide().LastDate = p.Wide().Bars[3].Date;
         },
         {{1, "ACME", "index-dates", DateOf(Daily[9]), "", "MASTER", true,
           "MASTER's last date " + DateOf(Daily[8]) + ", the last bar's " + DateOf(Daily[9])},
          {1, "ACME", "index-dates", DateOf(Daily[9]), "", "EMASTER", true,
           "EMASTER's last date " + DateOf(Daily[8]) + ", the last bar's " + DateOf(Daily[9])},
          {2, "TICK", "index-dates", DateOf(Intraday[0]), TimeOf(Intraday[0]), "EMASTER", true,
           "EMASTER's first date 2003-01-01, the first bar's " + DateOf(Intraday[0])},
          {256, "WIDE", "index-dates", DateOf(Daily[9]), "", "XMASTER", true,
           "XMASTER's last date " + DateOf(Daily[3]) + ", the last bar's " + DateOf(Daily[9])}}},
        {"missing-data-file",
         [](HealthyPortfolio& p) {
             // The securities stay listed while their data files are left out. The expected names
             // show the extension going with the number: F2 is a .DAT file and F256 a .MWD file.
             p.Tick().WriteDat = false;
             p.Wide().WriteDat = false;
         },
         {{2, "TICK", "missing-data-file", "", "", "MASTER", false,
           "MASTER lists F2, but there is no F2.DAT"},
          {256, "WIDE", "missing-data-file", "", "", "XMASTER", false,
           "XMASTER lists F256, but there is no F256.MWD"}}},
        {"orphan-data-file",
         [](HealthyPortfolio& p) {
             // No index lists F9 (a security EMASTER alone lists would be listed, with its F9.DAT).
             p.Copies["F9.DAT"] = "F1.DAT";
             // Lower case on purpose: the name must still be recognised as a data file, and the
             // finding must repeat it as it is spelled on disk.
             p.Copies["f300.mwd"] = "F256.MWD";
             // A copy of a listed security's data under the other extension is never read either.
             p.Copies["F1.MWD"] = "F1.DAT";
         },
         {{1, "F1.MWD", "orphan-data-file", "", "", "MASTER", false, "no index lists F1.MWD"},
          {9, "F9.DAT", "orphan-data-file", "", "", "MASTER", false, "no index lists F9.DAT"},
          {300, "f300.mwd", "orphan-data-file", "", "", "MASTER", false, "no index lists f300.mwd"}}},
        {"layout-mismatch",
         [](HealthyPortfolio& p) {
             // The DOP leaves OI out: the bars read, without open interest.
             p.Acme().DopText = fixtures::DopTextFor(fixtures::StandardFields(6));
             // Seven bits are set in 0x7f, against the eight fields that the count gives for TICK.
             p.Tick().FieldBits = 0x7f;
             // With no bits and no DOP file there is nothing to take the field layout from, so
             // here the bars cannot be read at all.
             p.Wide().FieldBits = 0;
         },
         {{1, "ACME", "layout-mismatch", "", "", "MASTER", false, "F1.DOP names 6 fields, MASTER 7"},
          {2, "TICK", "layout-mismatch", "", "", "MASTER", false,
           "EMASTER's field bits name 7 fields, its field count 8"},
          {256, "WIDE", "layout-mismatch", "", "", "XMASTER", false,
           "XMASTER gives no field bits and there is no F256.DOP; the bars cannot be read"}}},
        {"duplicate-symbol",
         [](HealthyPortfolio& p) { p.Wide().Symbol = "acme"; },
         {{256, "WIDE WORLD TRADING", "duplicate-symbol", "", "", "XMASTER", false,
           "shares the symbol acme with F1"}}},
        {"spike",
         [](HealthyPortfolio& p) {
             // The high goes up along with the close; otherwise the row would also get a
             // close-outside-range finding. The neighbours close at 20.50 and 20.75, so 100 is
             // about 4.8 times away, past the factor of 3.
             p.Acme().Bars[5].Close = 100.0F;
             p.Acme().Bars[5].High = 100.5F;
             // A move that lasts is no spike: the neighbours do not agree.
             for (std::size_t b = 5; b < p.Wide().Bars.size(); ++b) {
                 // All four prices are scaled by the same 5, which keeps open and close within the
                 // range. The jump is also past the factor of 3, so only its lasting to the end
                 // keeps it from being a spike.
                 fixtures::Bar& bar = p.Wide().Bars[b];
                 bar.Open *= 5;
                 bar.High *= 5;
                 bar.Low *= 5;
                 bar.Close *= 5;
             }
         },
         {{1, "ACME", "spike", DateOf(Daily[5]), "", "MASTER", false,
           "close 100.0000 is more than 3 times away from 20.5000 before and 20.7500 after"}}},
    };
    return cases;
}

// Prints a row by its name, since GoogleTest has no readable form for the stored function.
void PrintTo(const CheckCase& row, std::ostream* out) {
    *out << row.Name;
}

class HealthCheckTable : public ::testing::TestWithParam<CheckCase> {};

// Runs every check on the damaged portfolio, not just the one the row is named after. This shows
// that a damage is found and also that it sets off nothing beyond the expected list.
TEST_P(HealthCheckTable, FindsWhatTheFixtureHolds) {
    const CheckCase& row = GetParam();
    HealthyPortfolio portfolio;
    row.Damage(portfolio);
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());

    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text());
    EXPECT_EQ(check.Result.Status, qfile::QfStatus::Success) << check.Result.Reason;
    // A security whose data file is missing or unreadable still counts as looked at, so the number
    // is 3 in all rows.
    EXPECT_EQ(check.Result.Securities, 3);
    EXPECT_EQ(SeenOf(check.Findings), row.Expected);
    EXPECT_EQ(check.Result.Findings, static_cast<std::int32_t>(row.Expected.size()));
    for (const HealthFinding& finding : check.Findings) {
        EXPECT_EQ(finding.Directory, dir.Text());
    }
    // Each finding's bar is the bar the reader shows at that place.
    for (const HealthFinding& finding : check.Findings) {
        // A negative bar number marks a finding that belongs to no single bar, such as a missing
        // file, so there is nothing to read back.
        if (finding.Bar < 0) {
            continue;
        }
        qfile::QuoteSeries series;
        ASSERT_EQ(qfile::AllocateSeries(series, 1), qfile::QfStatus::Success);
        // Reads one bar, starting at the bar number of the finding, through the normal reader and
        // by the finding's own key. This ties both the key and the bar number to what a user of
        // the reader would get.
        ASSERT_EQ(qfile::ReadSeries(series, dir.Text(), finding.Key, finding.Bar, 1),
                  qfile::QfStatus::Success)
            << finding.Key;
        EXPECT_EQ(series.Date.At(0), finding.Day) << editing::FindingLine(finding);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, HealthCheckTable, ::testing::ValuesIn(CheckCases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so out-of-order becomes out_of_order. The row names must stay
                             // different after this change, or registration fails.
                             std::string name = info.param.Name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// Guards the table itself: a check added to AllHealthChecks without a row of its own fails here.
TEST(HealthCheck, EveryCheckHasARowOfTheTable) {
    for (HealthCheck check : editing::AllHealthChecks) {
        const char* name = editing::HealthCheckName(check);
        bool found = false;
        for (const CheckCase& row : CheckCases()) {
            for (const Seen& seen : row.Expected) {
                // The row must bear the name of the check as well as expect it. The index-dates
                // findings in the count-mismatch row, for example, do not count as a row for
                // index-dates.
                found = found || (seen.Check == name && std::string(row.Name) == name);
            }
        }
        EXPECT_TRUE(found) << name;
    }
}

TEST(HealthCheck, OnlyTheChosenChecksRun) {
    HealthyPortfolio portfolio;
    // A repeated bar that would be a finding if the duplicate check ran; its absence from the
    // result shows that the check was left out.
    portfolio.Acme().Bars[3] = portfolio.Acme().Bars[2];
    portfolio.Acme().Bars[6].Volume = -1.0F;
    portfolio.Acme().LastDate = portfolio.Acme().Bars[3].Date;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());

    editing::HealthCheckOptions options;
    options.Checks =
        editing::HealthCheckSet::None().Add(HealthCheck::NegativeVolume).Add(HealthCheck::IndexDates);
    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text(), options);
    std::vector<std::string> checks;
    for (const HealthFinding& finding : check.Findings) {
        checks.push_back(editing::HealthCheckName(finding.Check));
    }
    // MASTER and EMASTER both carry the last date.
    EXPECT_EQ(checks, (std::vector<std::string>{"negative-volume", "index-dates", "index-dates"}));
    // The two index-dates findings offer a repair; the negative volume does not.
    EXPECT_EQ(check.Result.Repairable, 2);
}

// A spike is a run of one to three bars whose closes all stand more than the factor away from the
// bars on both sides, which agree; each bar of the run is a finding, the bars around it are not.
TEST(HealthCheck, ASpikeIsAShortRunBetweenBarsThatAgree) {
    // Closes of a penny stock near 0.045, as on real data, with the shapes put in place.
    auto closes = [](std::initializer_list<std::pair<int, float>> set) {
        std::vector<float> values(14);
        for (std::size_t b = 0; b < values.size(); ++b)
            values[b] = 0.045F + 0.001F * static_cast<float>(b % 3);
        for (const auto& [bar, close] : set) values[static_cast<std::size_t>(bar)] = close;
        return values;
    };
    std::vector<float> move = closes({});
    // From bar 6 to the end the level is eight times higher, so no later bar returns to the old
    // level to close the run.
    for (std::size_t b = 6; b < move.size(); ++b) move[b] *= 8;
    const struct {
        const char* Shape;
        std::vector<float> Closes;
        // Bar numbers counted from 0, in the order the findings must come. Empty means that the
        // shape must not be taken for a spike.
        std::vector<std::int32_t> Spikes;
    } shapes[] = {
        {"three bars up, as the bad run of 5 to 7 October",
         closes({{5, 0.33F}, {6, 0.33F}, {7, 0.33F}}),
         {5, 6, 7}},
        {"one bar up", closes({{5, 0.33F}}), {5}},
        {"two bars down", closes({{5, 0.004F}, {6, 0.005F}}), {5, 6}},
        {"two spikes apart", closes({{3, 0.33F}, {9, 0.004F}}), {3, 9}},
        {"four bars up is a move back and forth",
         closes({{5, 0.33F}, {6, 0.33F}, {7, 0.33F}, {8, 0.33F}}),
         {}},
        {"a lasting move", move, {}},
        {"the first and last bars have no bar on both sides", closes({{0, 0.33F}, {13, 0.33F}}), {}},
        {"a run ending in another level", closes({{5, 0.33F}, {6, 0.33F}, {7, 2.0F}, {8, 2.0F}}), {}},
        {"a run of mixed bars all far away", closes({{5, 0.33F}, {6, 0.004F}}), {5, 6}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.Shape);
        std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(static_cast<int>(shape.Closes.size()));
        for (std::size_t b = 0; b < bars.size(); ++b) {
            const float close = shape.Closes[b];
            bars[b].Open = close;
            // High and low are set 1% around the close, so each bar is consistent in itself even
            // at prices as small as 0.004.
            bars[b].High = close * 1.01F;
            bars[b].Low = close * 0.99F;
            bars[b].Close = close;
            bars[b].Volume = 0.0F;
        }
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(),
                                 fixtures::Portfolio().Add(fixtures::MakeSecurity(1, "CRL", "CRL", bars)));
        editing::HealthCheckOptions options;
        // With the other checks off, the bar numbers collected below can come from spikes alone.
        options.Checks = editing::HealthCheckSet::None().Add(HealthCheck::Spike);
        const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text(), options);
        std::vector<std::int32_t> found;
        for (const HealthFinding& finding : check.Findings) found.push_back(finding.Bar);
        EXPECT_EQ(found, shape.Spikes);
        // Picks the one shape with a run of three. Its middle bar is compared with bars 4 and 8,
        // outside the run, and not with its direct neighbours 5 and 7, which are just as high as
        // it is.
        if (shape.Spikes == std::vector<std::int32_t>{5, 6, 7}) {
            ASSERT_EQ(check.Findings.size(), 3U);
            EXPECT_EQ(check.Findings[1].Detail,
                      "close 0.3300 is more than 3 times away from 0.0460 before and 0.0470 after (2 of 3 "
                      "bars in a "
                      "row)");
        }
    }
}

TEST(HealthCheck, TheSpikeFactorIsAnOption) {
    HealthyPortfolio portfolio;
    portfolio.Acme().Bars[5].Close = 100.0F;
    portfolio.Acme().Bars[5].High = 100.5F;
    // Bars 6 and 8 close at 20.75 and 21.00, so 5 is about 4.2 times away from them. Bar 6 is far
    // from both 100 and 5 but is no spike, since those two do not agree.
    portfolio.Acme().Bars[7].Close = 5.0F;
    portfolio.Acme().Bars[7].Low = 4.5F;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());

    // Checks the same files on disk again with another factor, so any difference between the
    // results comes from the option.
    auto spikes = [&](double factor) {
        editing::HealthCheckOptions options;
        options.Checks = editing::HealthCheckSet::None().Add(HealthCheck::Spike);
        options.SpikeFactor = factor;
        std::vector<std::int32_t> bars;
        for (const HealthFinding& finding : editing::CollectPortfolioHealth(dir.Text(), options).Findings) {
            bars.push_back(finding.Bar);
        }
        return bars;
    };
    // 100 is 4.9 times its neighbours, 5 is a quarter of them.
    EXPECT_EQ(spikes(3.0), (std::vector<std::int32_t>{5, 7}));
    // 4.5 lies between the two distances, about 4.2 for bar 7 and 4.8 for bar 5, so one spike
    // remains.
    EXPECT_EQ(spikes(4.5), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(spikes(5.0), std::vector<std::int32_t>{});
}

// The observer is told after each security, with the number done so far and the total. The order
// is MASTER's securities first, then the one from XMASTER.
TEST(HealthCheck, ReportsProgressPerSecurity) {
    HealthyPortfolio portfolio;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    struct Progress : editing::HealthCheckObserver {
        void SecurityChecked(const std::string& name, std::int32_t done, std::int32_t total) override {
            Seen.push_back(name + " " + std::to_string(done) + "/" + std::to_string(total));
        }
        std::vector<std::string> Seen;
    } progress;
    const editing::HealthCheckResult result =
        editing::CheckPortfolioHealth(dir.Text(), editing::HealthCheckOptions{}, progress);
    EXPECT_EQ(progress.Seen, (std::vector<std::string>{"ACME 1/3", "TICK 2/3", "WIDE 3/3"}));
    // The bars of ACME, TICK and WIDE in turn.
    EXPECT_EQ(result.Bars, 10 + 20 + 10);
}

// Stopped after the second security: the third and the files no index lists are not looked at.
TEST(HealthCheck, AnObserverStopsItBetweenSecurities) {
    HealthyPortfolio portfolio;
    // An orphan is the one thing to find in this portfolio, so an empty Found list shows that the
    // search for unlisted files was not reached.
    portfolio.Copies["F9.DAT"] = "F1.DAT";
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    struct Stopper : editing::HealthCheckObserver {
        void SecurityChecked(const std::string& name, std::int32_t, std::int32_t) override {
            Seen.push_back(name);
        }
        void FindingFound(const editing::HealthFinding& finding) override { Found.push_back(finding.Key); }
        // Becomes true once the second security has been reported, so the check must ask between
        // that one and the third.
        bool StopRequested() override { return Seen.size() == 2; }
        std::vector<std::string> Seen;
        std::vector<std::string> Found;
    } stopper;
    const editing::HealthCheckResult stopped =
        editing::CheckPortfolioHealth(dir.Text(), editing::HealthCheckOptions{}, stopper);
    // Stopping is reported by its own flag, and the counts cover just the work done up to then.
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopper.Seen, (std::vector<std::string>{"ACME", "TICK"}));
    EXPECT_EQ(stopped.Securities, 2);
    EXPECT_EQ(stopped.Bars, 10 + 20);
    EXPECT_TRUE(stopper.Found.empty());

    // Left to run, the same check reaches the orphan.
    const editing::CollectedHealthCheck whole = editing::CollectPortfolioHealth(dir.Text());
    EXPECT_FALSE(whole.Result.Stopped);
    EXPECT_EQ(whole.Result.Securities, 3);
    ASSERT_EQ(whole.Findings.size(), 1U);
    EXPECT_EQ(whole.Findings[0].Check, editing::HealthCheck::OrphanDataFile);
}

TEST(HealthCheck, ADirectoryWithoutIndexIsNotAPortfolio) {
    fixtures::TempDir dir;
    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text());
    EXPECT_EQ(check.Result.Status, qfile::QfStatus::FileNotFound);
    // The reason is matched in part, because the rest of the text is not what this test is about.
    EXPECT_NE(check.Result.Reason.find("holds no MASTER"), std::string::npos);
    EXPECT_TRUE(check.Findings.empty());
}

TEST(HealthCheck, DamagedFilesAreReadAsFarAsSound) {
    // Data files cut inside the header, a DOP whose columns reach past the record, an empty MASTER
    // entry: each a finding, none a crash or a read past the end.
    HealthyPortfolio portfolio;
    portfolio.Acme().Bars.clear();
    // Stands in place of the data file: three bytes, where the header record takes 28, the size of
    // seven 4-byte fields. No header count can be read, so the expected finding offers no repair.
    portfolio.ExtraFiles["F1.DAT"] = {0x00, 0x00, 0x05};
    // Ten columns for a record of eight 4-byte fields, 32 bytes: taken at its word, the DOP would
    // place the last two columns outside the record. The bars are then not read, and no findings
    // about them are expected.
    portfolio.Tick().DopText =
        "\"DATE\",0,0\r\n\"TIME\",0,0\r\n\"OPEN\",0,0\r\n\"HIGH\",0,0\r\n\"LOW\",0,0\r\n"
        "\"CLOSE\",0,0\r\n\"VOL\",0,0\r\n\"OI\",0,0\r\n\"OI\",0,0\r\n\"OI\",0,0\r\n";
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());

    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text());
    EXPECT_EQ(
        SeenOf(check.Findings),
        (std::vector<Seen>{{1, "ACME", "count-mismatch", "", "", "MASTER", false,
                            "F1.DAT is shorter than its header record (3 of 28 bytes)"},
                           {2, "TICK", "layout-mismatch", "", "", "MASTER", false,
                            "F2.DOP names 10 fields, MASTER 8; records of 32 bytes with 8 fields cannot "
                            "hold the field layout; the bars cannot be read"}}));
}

TEST(HealthCheck, AFileOfMoreRecordsThanACountCanNameIsReadNoFurther) {
    // 70,000 records past the header's 10 bars: more than a 16-bit count can name, so no count is
    // right and none is offered; the bars the header counts are checked as usual.
    HealthyPortfolio portfolio;
    // The length is an exact multiple of the 28-byte record, so there is no remainder: 10 + 70000
    // gives the 70010 whole records of the detail, above the 65535 that 16 bits can hold.
    portfolio.Acme().TrailingBytes.assign(70000 * 28, 0x41);
    // Damage inside the 10 counted bars shows that the excess does not stop the normal checks. Low
    // is 19.875 here, so high becomes 18.875.
    portfolio.Acme().Bars[3].High = portfolio.Acme().Bars[3].Low - 1;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());
    editing::HealthCheckOptions options;
    options.Checks = HealthCheckSet::None().Add(HealthCheck::CountMismatch).Add(HealthCheck::HighBelowLow);
    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(dir.Text(), options);
    EXPECT_EQ(SeenOf(check.Findings),
              (std::vector<Seen>{{1, "ACME", "count-mismatch", "", "", "MASTER", false,
                                  "the header counts 10 bars, the file holds 70010 whole records"},
                                 {1, "ACME", "high-below-low", DateOf(Daily[3]), "", "MASTER", false,
                                  "high 18.8750 is below low 19.8750"}}));
}

TEST(HealthCheck, IndexCountsAgainstTheirRecords) {
    // Counts above the records held; MASTER's unused records after its count are no damage.
    HealthyPortfolio portfolio;
    portfolio.Files.EntryCount = 5;
    // Adds one unused record to the two that are listed, which is why the expected text says that
    // the file holds 3.
    portfolio.Files.MasterTrailingBytes.assign(53, 0);
    portfolio.Files.Emaster.RecordCount = 4;
    // The healthy portfolio has two records in EMASTER and one in XMASTER, so each of these counts
    // is two above what the file holds.
    portfolio.Files.Xmaster.RecordCount = 3;
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());

    editing::HealthCheckOptions options;
    options.Checks = editing::HealthCheckSet::None().Add(HealthCheck::CountMismatch);
    EXPECT_EQ(SeenOf(editing::CollectPortfolioHealth(dir.Text(), options).Findings),
              (std::vector<Seen>{{0, "MASTER", "count-mismatch", "", "", "MASTER", false,
                                  "the header lists 5 entries, the file holds 3"},
                                 {0, "EMASTER", "count-mismatch", "", "", "EMASTER", false,
                                  "the header lists 4 records, the file holds 2"},
                                 {0, "XMASTER", "count-mismatch", "", "", "XMASTER", false,
                                  "the header lists 3 records, the file holds 1"}}));

    // Back to the true counts, with MASTER's unused record still in place. A count below the
    // records held must therefore give no finding for MASTER.
    portfolio.Files.EntryCount = 2;
    portfolio.Files.Emaster.RecordCount = 2;
    portfolio.Files.Xmaster.RecordCount = 1;
    portfolio.Write(dir.Path());
    EXPECT_TRUE(editing::CollectPortfolioHealth(dir.Text(), options).Findings.empty());
}

TEST(PortfolioKeys, EveryKeyOpensItsOwnSecurity) {
    // Shared first words, an empty symbol, a symbol that another's name spells, and XMASTER
    // securities with the symbols of MASTER ones.
    HealthyPortfolio portfolio;
    // Both symbols begin with BRK. That word finds the first of the two, so file 3 gets the key
    // BRK and file 4 has to go by its full name.
    portfolio.Files.Add(MakeSecurity(3, "BRK A", "BERKSHIRE A", fixtures::MakeDailyBars(3)));
    portfolio.Files.Add(MakeSecurity(4, "BRK B", "BERKSHIRE B", fixtures::MakeDailyBars(3)));
    portfolio.Files.Add(MakeSecurity(5, "", "NO SYMBOL", fixtures::MakeDailyBars(3)));
    // The name ACME2 here equals the symbol of file 7 below. File 7 therefore cannot use its
    // symbol and gets its name, SEVEN, as the key.
    portfolio.Files.Add(MakeSecurity(6, "ZED", "ACME2", fixtures::MakeDailyBars(3)));
    portfolio.Files.Add(MakeSecurity(7, "ACME2", "SEVEN", fixtures::MakeDailyBars(3)));
    // With neither symbol nor name, the file number is all that is left, which gives the key @8.
    portfolio.Files.Add(MakeSecurity(8, "", "", fixtures::MakeDailyBars(3)));
    // TICK already belongs to file 2, so 257 goes by its name. 258 shares both symbol and name
    // with it and falls back to @258.
    portfolio.Files.Extended.push_back(
        fixtures::ExtendedSecurity(257, "TICK", "TICK AGAIN", fixtures::MakeDailyBars(3)));
    portfolio.Files.Extended.push_back(
        fixtures::ExtendedSecurity(258, "TICK", "TICK AGAIN", fixtures::MakeDailyBars(3)));
    fixtures::TempDir dir;
    portfolio.Write(dir.Path());

    qfile::PortfolioIndex index;
    ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), qfile::QfStatus::Success);
    const std::vector<std::string> keys = editing::ChoosePortfolioKeys(index);
    // The loop below uses one index for both lists, so a difference in length must end the test
    // here.
    ASSERT_EQ(keys.size(), index.Securities.size());
    // In index order: the securities of MASTER, then those of XMASTER beginning with WIDE.
    std::vector<std::string> expected = {"ACME",  "TICK", "BRK",  "BERKSHIRE B", "NO SYMBOL", "ZED",
                                         "SEVEN", "@8",   "WIDE", "TICK AGAIN",  "@258"};
    EXPECT_EQ(keys, expected);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        qfile::SecurityEntry found;
        std::string foundDirectory;
        ASSERT_EQ(qfile::FindSecurity(dir.Text(), keys[i], found, foundDirectory), qfile::QfStatus::Success)
            << keys[i];
        // File numbers are compared because symbols and names repeat in this portfolio and could
        // not tell which security was opened.
        EXPECT_EQ(found.FileNumber(), index.Securities[i].FileNumber()) << keys[i];
        EXPECT_EQ(foundDirectory, dir.Text()) << keys[i];
        // The very key the browser opens the row by.
        EXPECT_EQ(keys[i], editing::ChooseSecurityKey(dir.Text(), index.Securities[i]).value_or(""))
            << keys[i];
    }
}

}  // namespace
}  // namespace editing_test
