// bars of a security, imported into a new portfolio, reads back as the same CSV, and the new data file
// holds the same MBF bytes as the original's.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Bar;
using fixtures::RunTool;
using fixtures::Security;
using Result = fixtures::ToolResult;

// Values of every size a quote file holds: fractions without a short decimal, tiny and huge ones,
// negative ones, whole volumes past 2^24.
std::vector<Bar> OddValues(int count, bool intraday) {
    // Daily bars start on 25 December 1999, so even the shortest daily case, 30 bars, crosses into
    // 2000. The fixture supplies the dates and times; the loop below overwrites the values alone.
    std::vector<Bar> bars = intraday ? fixtures::MakeIntradayBars(count, 2004, 2, 27, 120)
                                     : fixtures::MakeDailyBars(count, 1999, 12, 25);
    for (int i = 0; i < count; ++i) {
        Bar& bar = bars[static_cast<std::size_t>(i)];
        const float f = static_cast<float>(i + 1);
        bar.Open = 1.0F / (3.0F * f);
        bar.High = 12345.678F * f;
        bar.Low = 0.00001F * f;
        // Negative while f stays below 49.7: the first bar closes near -6.957, the 49th at about
        // -0.1 and the 50th just above zero.
        bar.Close = -7.1F + f / 7.0F;
        // A float cannot hold 16777217, which is 2^24 + 1, so the literal is already 16777216 and
        // the first bar's volume comes to 16777216000.
        bar.Volume = 16777217.0F * f * 1000.0F;
        // Runs from 2^100 to 2^119 and starts over after 20 bars, which keeps it below the largest
        // value of an MBF single, just under 2^127.
        bar.OpenInterest = std::ldexp(1.0F, 100 + i % 20);
    }
    return bars;
}

struct RoundTrip {
    const char* Name;
    Security Original;
    const char* Periodicity;  // what bars does not say, the import is told
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of RoundTrip. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.Name;
}

// Works on its own copy and returns it, so a table entry can change the format and fields
// MakeSecurity gave within one expression.
Security With(Security security, char format, std::vector<fixtures::FieldSpec> fields) {
    security.DataFormat = format;
    security.Fields = std::move(fields);
    return security;
}

// Entries that do not go through With keep the format and fields the fixture gives. Apart from the
// first case no security has file number 1, so comparing with F1.DAT also covers a change of
// number.
const std::vector<RoundTrip> RoundTrips = {
    {"DailySevenFields", fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(300, 1998)),
     "D"},
    {"DailyNoOi",
     With(fixtures::MakeSecurity(4, "GLBX", "GLOBEX", OddValues(60, false)), 'D',
          fixtures::StandardFields(6)),
     "D"},
    {"DailyNoOpenNoOi",
     With(fixtures::MakeSecurity(9, "IDX", "INDEX", OddValues(50, false)), 'D', fixtures::StandardFields(5)),
     "D"},
    {"WeeklyPricesOnly",
     With(fixtures::MakeSecurity(2, "FX", "RATE", OddValues(40, false)), 'W', fixtures::StandardFields(4)),
     "W"},
    {"MonthlyOddValues",
     With(fixtures::MakeSecurity(3, "M", "MONTHLY", OddValues(30, false)), 'M', fixtures::StandardFields(7)),
     "M"},
    {"IntradayEightFields",
     With(fixtures::MakeSecurity(5, "ES", "E-MINI", fixtures::MakeIntradayBars(500)), 'I',
          fixtures::StandardFields(7, true)),
     "I"},
    {"IntradayAtOddSeconds",
     With(fixtures::MakeSecurity(10, "YM", "E-MINI DOW", fixtures::MakeIntradayBars(400, 2003, 1, 2, 61)),
          'I', fixtures::StandardFields(7, true)),
     "I"},
    {"IntradayOddValuesNoOpenNoOi",
     With(fixtures::MakeSecurity(6, "NQ", "NASDAQ", OddValues(80, true)), 'I',
          fixtures::StandardFields(5, true)),
     "I"},
    {"FromTheFirstDayOf1900",
     fixtures::MakeSecurity(7, "OLD", "OLD TIMES", fixtures::MakeDailyBars(800, 1900, 1, 1)), "D"},
    {"ToTheLastDayOf2099",
     fixtures::MakeSecurity(8, "NEW", "NEW TIMES", fixtures::MakeDailyBars(90, 2099, 10, 3)), "D"},
    {"InXmaster", fixtures::ExtendedSecurity(300, "X300", "EXTENDED", OddValues(70, false)), "D"},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, BarsImportedGiveTheSameCsvAndTheSameBytes) {
    const RoundTrip& c = GetParam();
    fixtures::TempDir dir;
    fixtures::Portfolio original;
    // MASTER numbers files up to 255; a higher number belongs in XMASTER and its data file ends in
    // .MWD. In the table only number 300 takes this path.
    const bool extended = c.Original.FileNumber > 255;
    if (extended) {
        original.Extended.push_back(c.Original);
    } else {
        original.Add(c.Original);
    }
    fixtures::WritePortfolio(dir / "original", original);
    const std::string key = c.Original.Symbol;
    const Result exported = RunTool({"bars", (dir / "original").string(), key});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    const std::filesystem::path csv = dir / "bars.csv";
    // Written byte for byte, so the import reads exactly what bars printed, header line included.
    fixtures::WriteFileBytes(csv, std::vector<std::uint8_t>(exported.Out.begin(), exported.Out.end()));

    const std::string copy = (dir / "copy").string();
    ASSERT_EQ(RunTool({"new", copy}).Status, 0);
    const Result imported = RunTool({"import", copy, csv.string(), "--symbol", key, "--name",
                                     c.Original.IssueName, "--periodicity", c.Periodicity});
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    const Result again = RunTool({"bars", copy, key});
    ASSERT_EQ(again.Status, 0) << again.Err;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both texts, hundreds of rows
    // each, into the log.
    EXPECT_TRUE(again.Out == exported.Out) << "the CSV differs";

    const std::string ext = extended ? "MWD" : "DAT";
    const std::vector<std::uint8_t> before = fixtures::ReadFileBytes(
        dir / "original" /
        fixtures::SecurityFileName(c.Original.FileNumber, ext.c_str(), fixtures::NameCase::Upper));
    // The first security of the new portfolio, whatever number it had.
    const std::vector<std::uint8_t> after = fixtures::ReadFileBytes(dir / "copy" / "F1.DAT");
    // Stricter than the CSV check, since files can differ in bytes and still print alike. For
    // InXmaster this sets F300.MWD against F1.DAT, so the content must not depend on the file's
    // number or extension.
    EXPECT_TRUE(after == before) << "the data file differs";
}

// GoogleTest allows only letters, digits and underscores in these names and needs them unique, so
// a new table entry must choose its Name accordingly.
INSTANTIATE_TEST_SUITE_P(Securities, RoundTripTest, ::testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
