// Requests and files that fuzzing the rewrite turned up: each must fail with nothing changed, or
// succeed with exactly the asked-for result.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "editing/series/edit_request.h"
#include "editing/series/record_edit.h"
#include "editing/series/series_rewrite.h"
#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Largest = std::numeric_limits<float>::max();

std::vector<fixtures::Bar> ThreeBars() {
    return {MakeBar(950103, 49, 51, 48, 50, 1000, 300), MakeBar(950104, 51, 53, 50, 52, 1200, 310),
            MakeBar(950105, 52, 54, 51, 53, 1300, 320)};
}

fixtures::Portfolio Portfolio(fixtures::Security acme) {
    fixtures::Portfolio portfolio;
    portfolio.Add(std::move(acme));
    return portfolio;
}

TEST(RewriteValueRange, ValuesAnMbfFieldCannotHoldFailTheRewriteWithNothingChanged) {
    // MBF's exponent byte sits two steps above IEEE's: from 2^127 on (and for infinities) the
    // conversion wraps, so such values were written as zero or as a tiny number read back as
    // infinity, and the rewrite reported success.
    editing::EditRequest tooLargeProduct = editing::MakeAdjustRequest(0, 0xFFFF, 1e37F, 1);
    // The price factor of 1 leaves the prices alone, so volume is the first field that fails.
    editing::EditRequest infiniteProduct = editing::MakeAdjustRequest(0, 0xFFFF, 1, Largest);
    // 3e38 is a finite float but lies above 2^127, about 1.7e38, so a test for infinity alone
    // would let it through.
    editing::EditRequest tooLargeValue =
        editing::MakeReplaceRequest(Day(950104), {NaN, NaN, NaN, 3e38F, NaN, NaN});
    editing::EditRequest infiniteValue = editing::MakeReplaceRequest(
        Day(950104), {NaN, NaN, NaN, NaN, std::numeric_limits<float>::infinity(), NaN});
    struct Case {
        const char* Name;
        editing::EditRequest Request;
        bool StoredInfinity;  // the second bar's CLOSE holds MBF exponent 1, which reads as infinity
        const char* Field;
    };
    // The split on 950106 covers all three bars, and half of infinity is still infinity, so a
    // harmless factor fails too when the stored value cannot be written back.
    const Case cases[] = {
        {"prices times 1e37", tooLargeProduct, false, "OPEN"},
        {"volume times the largest float", infiniteProduct, false, "VOL"},
        {"a close of 3e38", tooLargeValue, false, "CLOSE"},
        {"an infinite volume", infiniteValue, false, "VOL"},
        {"a stored infinity halved", editing::MakeSplitRequest(Day(950106), 2, 1), true, "CLOSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), Portfolio(MakeSecurity(1, "ACME", "ACME CORP", ThreeBars())));
        if (c.StoredInfinity) {
            std::vector<std::uint8_t> dat = fixtures::ReadFileBytes(dir / "F1.DAT");
            const std::uint8_t infinity[4] = {0, 0, 0, 1};
            // Record 0 is the header, so the second bar is record 2 and starts at 2 * 28 = 56. Its
            // close is the fifth field, 16 bytes further on.
            std::copy(infinity, infinity + 4, dat.begin() + 2 * 28 + 16);
            fixtures::WriteFileBytes(dir / "F1.DAT", dat);
        }
        // Taken after the stored infinity is patched in, so the comparison below is with the file
        // the rewrite actually met.
        const auto dat = fixtures::ReadFileBytes(dir / "F1.DAT");
        const auto master = fixtures::ReadFileBytes(dir / "MASTER");

        const editing::RewriteOutcome outcome =
            editing::RewriteSeriesDetailed(c.Request, dir.Text(), "ACME", 3);
        EXPECT_EQ(outcome.Result, editing::RewriteResult::ValueOutOfRange);
        // The reason has to name the field, since the result code alone does not tell the user
        // which value was refused.
        EXPECT_NE(outcome.Reason.find(c.Field), std::string::npos) << outcome.Reason;
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), dat);
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "MASTER"), master);
        // The half-made new file must not stay behind after a refusal.
        EXPECT_FALSE(std::filesystem::exists(dir / "F1.TMP"));
    }
}

TEST(RewriteValueRange, TheLargestValueBelow2To127IsWrittenExactly) {
    // This is 2^127 - 2^103, with all 24 mantissa bits set, so a rounding slip or a limit set one
    // step too low would show. The negative twin checks that the limit applies to the magnitude.
    const float largest = std::nextafter(0x1p127F, 0.0F);
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), Portfolio(MakeSecurity(1, "ACME", "ACME CORP", ThreeBars())));
    const editing::RewriteOutcome outcome = editing::RewriteSeriesDetailed(
        editing::MakeReplaceRequest(Day(950104), {NaN, NaN, NaN, largest, -largest, NaN}), dir.Text(), "ACME",
        3);
    ASSERT_EQ(outcome.Result, editing::RewriteResult::Done) << outcome.Reason;
    const auto now = fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir / "F1.DAT"), 28, 7);
    // The decoded records leave out the header, so index 1 is the second bar. Its NaN fields keep
    // 51, 53, 50 and 310.
    EXPECT_EQ(now.Records[1], (std::vector<float>{950104, 51, 53, 50, largest, -largest, 310}));
}

TEST(RewriteValueRange, ApplyValuesNamesTheFirstFieldItCannotStore) {
    qfile::FieldLayout layout;
    for (int kind = 0; kind < 7; ++kind) {
        // Kind 0 goes to index 0 and kinds 1 to 6 go to indexes 2 to 7, stepping over index 1, the
        // time field. The columns themselves run from 1 to 7 without a gap.
        layout.Column[static_cast<std::size_t>(kind == 0 ? 0 : kind + 1)] =
            static_cast<std::int16_t>(kind + 1);
    }
    std::vector<std::uint8_t> record(28, 0);
    for (int k = 0; k < 7; ++k) {
        const auto mbf = Mbf(k == 0 ? 950103.0F : 100.0F);
        std::copy(mbf.begin(), mbf.end(), record.begin() + 4 * k);
    }
    // The prices become 200 and fit. Volume and open interest would both become 1e39, and volume
    // comes first, so it is the one to be named.
    const editing::EditRequest request = editing::MakeAdjustRequest(0, 0xFFFF, 2, 1e37F);
    // Starts as a field that is not the expected answer, so the check below fails if the call
    // leaves it unset.
    qfile::FieldKind refused = qfile::FieldDate;
    EXPECT_FALSE(editing::ApplyValues(request, layout, record.data(), &refused));
    EXPECT_EQ(refused, qfile::FieldVol);
    EXPECT_TRUE(editing::FitsMbf(0.0F));
    EXPECT_TRUE(editing::FitsMbf(-1e38F));
    // The limit is exclusive: 2^127 itself no longer fits.
    EXPECT_FALSE(editing::FitsMbf(0x1p127F));
    // NaN means "keep" in a request but is not a value that can be stored.
    EXPECT_FALSE(editing::FitsMbf(NaN));
}

}  // namespace
}  // namespace editing_test
