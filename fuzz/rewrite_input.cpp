/*
 * Turns a rewrite test case into one flat byte string and back, and builds the seed inputs from
 * generated portfolios. Parse and Pack share one layout: the MASTER entry, the DOP text, the data
 * file and a block of fixed-width parameters, each as a chunk in that order. For a seed, a fixture
 * security is written to disk and its bytes are read back into a RewriteInput, which is then given
 * an action, a range of days and flags, and packed. A change to the order or widths in Parse needs
 * the same change in Pack.
 */
#include "fuzz/rewrite_input.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"

namespace fuzzing {
namespace {

// The sum is 43: flags at 0, action at 2, the two days at 3 and 7, the shown count at 11, six
// values from 15, the fault bytes at 39 and 40, and the write limit at 41. Parse uses these
// offsets as literals, so they must move with this sum.
constexpr std::size_t ParameterSize = 2 + 1 + 4 + 4 + 4 + 6 * 4 + 1 + 1 + 2;

// Goes from the highest byte down: 0x34 0x12 yields 0x12, then 0x1234. The result has room for at
// most 4 bytes.
std::uint32_t LoadLe(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The inverse of LoadLe: appends the low byte first, so 0x1234 in 2 bytes adds 0x34 and then 0x12.
void StoreLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

// Any bytes give a result: short entry or parameter chunks are filled up with zeros and surplus
// bytes in them are dropped. Packing the result again may thus differ from the input.
RewriteInput RewriteInput::Parse(const std::uint8_t* data, std::size_t size) {
    ChunkReader input(data, size);
    RewriteInput result;
    const std::span<const std::uint8_t> entry = input.Next();
    // The entry is held at exactly 53 bytes, one MASTER record, however long its chunk is.
    result.Entry.assign(53, 0);
    std::copy_n(entry.begin(), std::min<std::size_t>(53, entry.size()), result.Entry.begin());
    result.Dop = input.NextText();
    const std::span<const std::uint8_t> dat = input.Next();
    result.Dat.assign(dat.begin(), dat.end());
    // Starts as zeros, so a parameter chunk of 3 bytes sets the flags and the action and leaves
    // all the rest 0.
    std::array<std::uint8_t, ParameterSize> p{};
    const std::span<const std::uint8_t> parameters = input.Next();
    std::copy_n(parameters.begin(), std::min(p.size(), parameters.size()), p.begin());
    result.Flags = static_cast<std::uint16_t>(LoadLe(&p[0], 2));
    result.Action = p[2];
    // The cast keeps the bit pattern: 0xFFFFFFFF becomes day -1. Pack casts back the same way, so
    // negative days survive a round trip.
    result.FromDay = static_cast<std::int32_t>(LoadLe(&p[3], 4));
    result.ToDay = static_cast<std::int32_t>(LoadLe(&p[7], 4));
    result.ShownCount = static_cast<std::int32_t>(LoadLe(&p[11], 4));
    // The values stay as raw bits, so NaNs and other unusual floats pass through unchanged. The
    // last of the six takes bytes 35 to 38.
    for (std::size_t i = 0; i < result.ValueBits.size(); ++i) {
        result.ValueBits[i] = LoadLe(&p[15 + 4 * i], 4);
    }
    result.FaultCall = p[39];
    result.FaultNth = p[40];
    result.WriteLimit = static_cast<std::uint16_t>(LoadLe(&p[41], 2));
    return result;
}

std::vector<std::uint8_t> RewriteInput::Pack() const {
    std::vector<std::uint8_t> out;
    AppendChunk(out, Entry);
    AppendChunk(out, Dop);
    AppendChunk(out, Dat);
    std::vector<std::uint8_t> p;
    StoreLe(p, Flags, 2);
    p.push_back(Action);
    StoreLe(p, static_cast<std::uint32_t>(FromDay), 4);
    StoreLe(p, static_cast<std::uint32_t>(ToDay), 4);
    StoreLe(p, static_cast<std::uint32_t>(ShownCount), 4);
    for (std::uint32_t bits : ValueBits) {
        StoreLe(p, bits, 4);
    }
    p.push_back(FaultCall);
    p.push_back(FaultNth);
    StoreLe(p, WriteLimit, 2);
    AppendChunk(out, p);
    return out;
}

namespace {

qfile::DayNumber DayOf(std::int32_t fileDate) {
    return qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
}

// Takes the bytes from real files instead of composing them, so the entry, the DOP and the data
// file agree with each other before a seed alters anything.
RewriteInput FromSecurity(const fixtures::Security& security) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Add(security);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    RewriteInput input;
    const std::vector<std::uint8_t> master = ReadBytes(dir / "MASTER");
    // Bytes 53 to 105 are record 1, the first after the header, and the portfolio holds just this
    // security.
    input.Entry.assign(master.begin() + 53, master.begin() + 106);
    const auto dop = dir / fixtures::SecurityFileName(security.FileNumber, "DOP", fixtures::NameCase::Upper);
    const auto dat = dir / fixtures::SecurityFileName(security.FileNumber, "DAT", fixtures::NameCase::Upper);
    if (std::filesystem::exists(dop)) {
        const std::vector<std::uint8_t> text = ReadBytes(dop);
        input.Dop.assign(text.begin(), text.end());
    } else {
        // The flag tells a missing DOP from an empty one, as the text is empty in both cases.
        input.Flags |= RewriteNoDop;
    }
    input.Dat = ReadBytes(dat);
    return input;
}

void SetValues(RewriteInput& input, std::array<float, 6> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        input.ValueBits[i] = std::bit_cast<std::uint32_t>(values[i]);
    }
}

}  // namespace

// By their use below, action 0 replaces a day, 1 multiplies by factors and 2 deletes. Each seed
// starts from a new FromSecurity result, so no flags or values carry over from the one before.
std::vector<std::vector<std::uint8_t>> RewriteSeedInputs() {
    std::vector<std::vector<std::uint8_t>> seeds;
    fixtures::Security daily;
    daily.FileNumber = 3;
    daily.IssueName = "DAILY";
    daily.Symbol = "FUZZ";
    daily.Bars = fixtures::MakeDailyBars(40, 1999, 12, 20);
    const qfile::DayNumber first = DayOf(daily.Bars.front().Date);
    const qfile::DayNumber middle = DayOf(daily.Bars[20].Date);
    const qfile::DayNumber last = DayOf(daily.Bars.back().Date);

    // Replace one day, a split before the middle, deletes of a middle, the first and the last bar.
    RewriteInput replace = FromSecurity(daily);
    replace.Action = 0;
    replace.FromDay = replace.ToDay = middle;
    SetValues(replace, {10.5F, 11.0F, 9.75F, 10.25F, 12345.0F, std::bit_cast<float>(0x7FC00000U)});
    seeds.push_back(replace.Pack());

    RewriteInput split = FromSecurity(daily);
    split.Action = 1;
    split.FromDay = qfile::EarliestDayNumber;
    // The range ends on the day before the middle bar. PreviousDay is needed in place of
    // subtracting 1, which could give the day number 0 that does not exist.
    split.ToDay = qfile::PreviousDay(middle);
    SetValues(split, {0.5F, 0.5F, 0.5F, 0.5F, 2.0F, 2.0F});
    split.Flags |= RewriteStaleTemp | RewriteOldBackup | RewriteOtherSecurity;
    seeds.push_back(split.Pack());

    // The same split over bars on either side of 1 January 1961, where day numbers skip 0.
    fixtures::Security early = daily;
    early.Bars = fixtures::MakeDailyBars(40, 1960, 12, 10);
    RewriteInput earlySplit = FromSecurity(early);
    earlySplit.Action = 1;
    earlySplit.FromDay = qfile::EarliestDayNumber;
    earlySplit.ToDay = qfile::PreviousDay(DayOf(early.Bars[30].Date));
    SetValues(earlySplit, {0.5F, 0.5F, 0.5F, 0.5F, 2.0F, 2.0F});
    seeds.push_back(earlySplit.Pack());

    for (const qfile::DayNumber day : {middle, first, last}) {
        RewriteInput remove = FromSecurity(daily);
        remove.Action = 2;
        remove.FromDay = remove.ToDay = day;
        // Deleting the first bar is paired with a twin entry and old MASTER files; the middle and
        // last deletes run in a sub-directory instead.
        remove.Flags |= day == first ? RewriteTwinEntry | RewriteOldMasterFiles : RewriteInSubdirectory;
        seeds.push_back(remove.Pack());
    }

    // Several bars a day; no DOP with a standard layout; a partial last record and a short header count.
    fixtures::Security intraday;
    intraday.FileNumber = 200;
    intraday.Symbol = "FUZZ";
    intraday.DataFormat = 'I';
    intraday.Fields = fixtures::StandardFields(7, true);
    intraday.Bars = fixtures::MakeIntradayBars(60, 2003, 1, 2, 1800);
    RewriteInput intradayDelete = FromSecurity(intraday);
    intradayDelete.Action = 2;
    // All bars of the first day share its date, so this one-day range covers several records.
    intradayDelete.FromDay = intradayDelete.ToDay = DayOf(intraday.Bars.front().Date);
    intradayDelete.Flags |= RewriteLowerCase;
    seeds.push_back(intradayDelete.Pack());

    fixtures::Security standard = daily;
    standard.WriteDop = false;
    standard.Fields = fixtures::StandardFields(5);
    standard.TrailingBytes = {1, 2, 3, 4, 5};
    // The header claims fewer records than the 40 bars in the file, and the 5 trailing bytes form
    // the partial record. With no DOP written, FromSecurity also sets RewriteNoDop.
    standard.HeaderLastRecord = 30;
    RewriteInput adjust = FromSecurity(standard);
    adjust.Action = 1;
    adjust.FromDay = first;
    adjust.ToDay = last;
    SetValues(adjust, {1.0F, 1.1F, 1.1F, 1.1F, 3.0F, 1.0F});
    seeds.push_back(adjust.Pack());

    // Hostile surroundings: links out of the portfolio, a read-only data file, a tiny shown count.
    for (const std::uint16_t flags : {RewriteDataIsLink, RewriteMasterIsLink, RewriteReadOnlyData}) {
        RewriteInput hostile = FromSecurity(daily);
        hostile.Action = 2;
        hostile.FromDay = hostile.ToDay = first;
        hostile.Flags |= flags;
        seeds.push_back(hostile.Pack());
    }
    // Failing calls and short writes along a delete of the first bar (which also rewrites MASTER).
    for (std::uint8_t call = 1; call <= 11; ++call) {
        RewriteInput faulty = FromSecurity(daily);
        faulty.Action = 2;
        faulty.FromDay = faulty.ToDay = first;
        faulty.FaultCall = call;
        // Cycles through 1, 2 and 0 as call rises. Call 6 gets 0 and is the only one with a write
        // limit, 100.
        faulty.FaultNth = call % 3;
        faulty.WriteLimit = call == 6 ? 100 : 0;
        seeds.push_back(faulty.Pack());
    }
    RewriteInput fewShown = FromSecurity(daily);
    fewShown.Action = 2;
    fewShown.FromDay = fewShown.ToDay = middle;
    fewShown.Flags |= RewriteRawShownCount;
    // Far below the 40 bars in the file, and set together with RewriteRawShownCount; the other
    // seeds leave both unset.
    fewShown.ShownCount = 2;
    seeds.push_back(fewShown.Pack());
    return seeds;
}

}  // namespace fuzzing
