#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "editing/health/directory_checker.h"
#include "editing/health/health_text.h"
#include "qfile/data_file.h"
#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/xmaster.h"

// A security's bars: the data file's header count, each bar on its own and against its neighbours, and
// the dates every index holds against the first and last bar.
namespace editing::health {
namespace {

using BarValues = qfile::FileBar;

int CompareKeys(const BarValues& a, const BarValues& b) {
    if (a.Date != b.Date) {
        return a.Date < b.Date ? -1 : 1;
    }
    if (a.Time != b.Time) {
        return a.Time < b.Time ? -1 : 1;
    }
    return 0;
}

// The longest run of bars a spike may be: more than this in a row is a move, not a fault.
constexpr std::int32_t kSpikeRun = 3;

// Whether two closes stand more than factor apart: the cheap test of where a spike may begin.
bool FarApart(float close, float other, double factor) {
    return close > factor * other || close * factor < other;
}

// Whether every close of run stands more than factor away from both the close before the run and
// the close after it, while those two agree within factor; prices not above zero make no spike.
bool IsSpikeRun(const float* run, std::int32_t length, double before, double after, double factor) {
    const double low = std::min(before, after);
    const double high = std::max(before, after);
    if (!(low > 0.0) || high > factor * low) {
        return false;
    }
    return std::all_of(run, run + length, [&](double close) {
        return close > 0.0 && (close > factor * high || close * factor < low);
    });
}

}  // namespace

void DirectoryChecker::CheckBars(std::size_t i, const std::string& dataName,
                                 const qfile::FieldLayout& layout) {
    const qfile::SecurityEntry& security = m_index.Securities[i];
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    const auto size = static_cast<std::size_t>(m_opened.DataFileSize());
    if (size < length) {
        HealthFinding finding = SecurityFinding(i, HealthCheck::CountMismatch);
        finding.Detail = dataName + " is shorter than its header record (" + std::to_string(size) + " of " +
                         std::to_string(length) + " bytes)";
        Emit(std::move(finding));
        return;
    }
    const qfile::DataFileHeader header = m_opened.Header();
    const auto whole = static_cast<std::int64_t>(size / length) - 1;
    const std::size_t trailing = size % length;
    if (header.HeaderBars() != whole || trailing != 0) {
        std::vector<std::string> parts;
        if (header.HeaderBars() != whole) {
            parts.push_back("the header counts " + std::to_string(header.HeaderBars()) +
                            " bars, the file holds " + std::to_string(whole) + " whole records");
        }
        if (trailing != 0) {
            parts.push_back(std::to_string(trailing) + " bytes follow the last whole record");
        }
        HealthFinding finding = SecurityFinding(i, HealthCheck::CountMismatch);
        finding.Detail = Joined(parts, "; ");
        // The count is 16 bits wide: a file of more records has no right count to write.
        finding.Repairable = whole <= 65534;
        Emit(std::move(finding));
    }
    // The bars the reader would show: no more than the header counts and the file holds, nor than
    // were read (a file that shrank meanwhile holds fewer).
    const auto bars = static_cast<std::int32_t>(m_data.size() / length);
    m_result.Bars += bars;

    const qfile::RecordDecoder decodeRecord = m_opened.Decoder();
    auto decode = [&](std::int32_t b, BarValues& bar) {
        decodeRecord(m_data.data() + static_cast<std::size_t>(b) * length, bar);
    };
    const bool dated = layout.Has(qfile::FieldDate);
    const bool timed = layout.Has(qfile::FieldTime);
    auto barFinding = [&](std::int32_t b, const BarValues& bar, HealthCheck check) {
        HealthFinding finding = SecurityFinding(i, check);
        finding.Bar = b;
        if (dated) {
            finding.FileDate = FindingFileDate(bar.Date);
            finding.Day = qfile::DayNumberFromFileDate(bar.Date);
        }
        if (timed) {
            finding.FileTime = FindingFileTime(bar.Time);
        }
        return finding;
    };
    auto keyText = [&](const BarValues& bar) {
        std::string text = DateText(bar.Date);
        if (timed) {
            HealthFinding probe;
            probe.FileTime = FindingFileTime(bar.Time);
            text += " " + (probe.FileTime ? FindingTimeText(probe) : Format("%.0f", bar.Time));
        }
        return text;
    };

    const bool hasOpen = layout.Has(qfile::FieldOpen);
    const bool hasHigh = layout.Has(qfile::FieldHigh);
    const bool hasLow = layout.Has(qfile::FieldLow);
    const bool hasClose = layout.Has(qfile::FieldClose);
    const double factor = m_options.SpikeFactor;
    const bool hasVolume = layout.Has(qfile::FieldVol);
    const bool hasInterest = layout.Has(qfile::FieldOI);
    const bool ordered = dated && (Wanted(HealthCheck::OutOfOrder) || Wanted(HealthCheck::Duplicate));
    const bool ranged = hasHigh && hasLow;
    const bool priced = Wanted(HealthCheck::NonPositivePrice);
    const bool counted = Wanted(HealthCheck::NegativeVolume);
    const bool spiked = hasClose && Wanted(HealthCheck::Spike);
    // The spike run found last: its bars, and the closes of the bars around it.
    std::int32_t spikeStart = -1;
    std::int32_t spikeEnd = -1;
    float spikeBefore = 0.0F;
    float spikeAfter = 0.0F;
    // Whether bar b may hold a finding: the cheap tests of every check at once, so that the sound
    // bars, nearly all of them, cost a few comparisons each.
    auto mayHoldFinding = [&](std::int32_t b, const BarValues& before, const BarValues& bar) {
        if (ordered && b > 0 && CompareKeys(bar, before) <= 0) {
            return true;
        }
        if (ranged && (bar.High < bar.Low || (hasOpen && (bar.Open < bar.Low || bar.Open > bar.High)) ||
                       (hasClose && (bar.Close < bar.Low || bar.Close > bar.High)))) {
            return true;
        }
        if (priced && ((hasOpen && !(bar.Open > 0.0F)) || (hasHigh && !(bar.High > 0.0F)) ||
                       (hasLow && !(bar.Low > 0.0F)) || (hasClose && !(bar.Close > 0.0F)))) {
            return true;
        }
        if (counted && ((hasVolume && bar.Volume < 0.0F) || (hasInterest && bar.OpenInterest < 0.0F))) {
            return true;
        }
        // A spike begins where the close jumps away from the bar before it.
        if (spiked && b > 0 && (b <= spikeEnd || FarApart(bar.Close, before.Close, factor))) {
            return true;
        }
        return false;
    };
    // One pass over the records with the bar before the one tested and the three after it (a spike
    // is a run of up to three bars between two that agree). The bars turn in a ring, so none is
    // copied.
    constexpr std::int32_t kRing = 8;
    std::array<BarValues, kRing> ring{};
    auto at = [&](std::int32_t k) -> BarValues& {
        return ring[static_cast<std::size_t>((k + kRing) % kRing)];
    };
    for (std::int32_t k = 0; k < std::min<std::int32_t>(bars, kSpikeRun); ++k) {
        decode(k, at(k));
    }
    for (std::int32_t b = 0; b < bars; ++b) {
        const BarValues& before = at(b - 1);
        const BarValues& bar = at(b);
        if (b + kSpikeRun < bars) {
            decode(b + kSpikeRun, at(b + kSpikeRun));
        } else {
            at(b + kSpikeRun) = BarValues{};
        }
        if (!mayHoldFinding(b, before, bar)) {
            continue;
        }
        if (dated && b > 0) {
            const int order = CompareKeys(bar, before);
            if (order < 0 && Wanted(HealthCheck::OutOfOrder)) {
                HealthFinding finding = barFinding(b, bar, HealthCheck::OutOfOrder);
                finding.Detail = "dated before the bar before it (" + keyText(before) + ")";
                finding.Repairable = true;
                Emit(std::move(finding));
            } else if (order == 0 && Wanted(HealthCheck::Duplicate)) {
                const std::uint8_t* record = m_data.data() + static_cast<std::size_t>(b) * length;
                const bool same = std::memcmp(record, record - length, length) == 0;
                HealthFinding finding = barFinding(b, bar, HealthCheck::Duplicate);
                const char* what = timed ? "date and time" : "date";
                finding.Detail =
                    same ? std::string("repeats the bar before it byte for byte")
                         : std::string("has the same ") + what + " as the bar before it, with other values";
                finding.Repairable = same;
                Emit(std::move(finding));
            }
        }
        if (ranged && bar.High < bar.Low) {
            HealthFinding finding = barFinding(b, bar, HealthCheck::HighBelowLow);
            finding.Detail = "high " + Price(bar.High) + " is below low " + Price(bar.Low);
            Emit(std::move(finding));
        }
        const bool rangeSound = ranged && bar.High >= bar.Low;
        auto outside = [&](float value) { return value < bar.Low || value > bar.High; };
        if (rangeSound && hasOpen && outside(bar.Open)) {
            HealthFinding finding = barFinding(b, bar, HealthCheck::OpenOutsideRange);
            finding.Detail = "open " + Price(bar.Open) + " is outside the range " + Price(bar.Low) + " to " +
                             Price(bar.High);
            Emit(std::move(finding));
        }
        if (rangeSound && hasClose && outside(bar.Close)) {
            HealthFinding finding = barFinding(b, bar, HealthCheck::CloseOutsideRange);
            finding.Detail = "close " + Price(bar.Close) + " is outside the range " + Price(bar.Low) +
                             " to " + Price(bar.High);
            Emit(std::move(finding));
        }
        if (Wanted(HealthCheck::NonPositivePrice)) {
            std::vector<std::string> prices;
            // Not above zero, and not a number either.
            auto test = [&](bool has, float value, const char* name) {
                if (has && !(value > 0.0F)) {
                    prices.push_back(std::string(name) + " " + Price(value));
                }
            };
            test(hasOpen, bar.Open, "open");
            test(hasHigh, bar.High, "high");
            test(hasLow, bar.Low, "low");
            test(hasClose, bar.Close, "close");
            if (!prices.empty()) {
                HealthFinding finding = barFinding(b, bar, HealthCheck::NonPositivePrice);
                finding.Detail = "price not above zero: " + Joined(prices, ", ");
                Emit(std::move(finding));
            }
        }
        if (Wanted(HealthCheck::NegativeVolume)) {
            std::vector<std::string> amounts;
            if (hasVolume && bar.Volume < 0.0F) {
                amounts.push_back("volume " + Amount(bar.Volume));
            }
            if (hasInterest && bar.OpenInterest < 0.0F) {
                amounts.push_back("open interest " + Amount(bar.OpenInterest));
            }
            if (!amounts.empty()) {
                HealthFinding finding = barFinding(b, bar, HealthCheck::NegativeVolume);
                finding.Detail = "below zero: " + Joined(amounts, ", ");
                Emit(std::move(finding));
            }
        }
        // The bar after a run stands on the run's far side: it starts none.
        if (spiked && b > spikeEnd + 1 && FarApart(bar.Close, before.Close, factor)) {
            // The shortest run of one to three bars from here whose closes all stand more than the
            // factor away from the two bars around it, which agree with each other.
            std::array<float, kSpikeRun> run{};
            for (std::int32_t length = 1; length <= kSpikeRun && b + length < bars; ++length) {
                run[static_cast<std::size_t>(length - 1)] = at(b + length - 1).Close;
                if (IsSpikeRun(run.data(), length, before.Close, at(b + length).Close, factor)) {
                    spikeStart = b;
                    spikeEnd = b + length - 1;
                    spikeBefore = before.Close;
                    spikeAfter = at(b + length).Close;
                    break;
                }
            }
        }
        if (spiked && b <= spikeEnd) {
            HealthFinding finding = barFinding(b, bar, HealthCheck::Spike);
            const std::int32_t length = spikeEnd - spikeStart + 1;
            finding.Detail = "close " + Price(bar.Close) + " is more than " + Format("%g", factor) +
                             " times away from " + Price(spikeBefore) + " before and " + Price(spikeAfter) +
                             " after";
            if (length > 1) {
                finding.Detail += " (" + std::to_string(b - spikeStart + 1) + " of " +
                                  std::to_string(length) + " bars in a row)";
            }
            Emit(std::move(finding));
        }
    }
    if (dated && bars > 0 && Wanted(HealthCheck::IndexDates)) {
        BarValues first;
        BarValues last;
        decode(0, first);
        decode(bars - 1, last);
        CheckIndexDates(i, first.Date, last.Date, [&](bool isFirst) {
            return isFirst ? barFinding(0, first, HealthCheck::IndexDates)
                           : barFinding(bars - 1, last, HealthCheck::IndexDates);
        });
    }
}

// The dates of every index that lists the security against its first and last bar; barFinding
// makes the finding of the first (true) or last bar, only once an index disagrees.
template <typename BarFinding>
void DirectoryChecker::CheckIndexDates(std::size_t i, float first, float last, const BarFinding& barFinding) {
    const qfile::SecurityEntry& security = m_index.Securities[i];
    auto report = [&](qfile::SecurityIndex which, bool isFirst, const std::string& indexDate) {
        const float date = isFirst ? first : last;
        // A bar whose date is no date is a fault of the bar; no index date would be right.
        if (!FindingFileDate(date)) {
            return;
        }
        const char* end = isFirst ? "first" : "last";
        HealthFinding finding = barFinding(isFirst);
        finding.Index = which;
        finding.Detail = std::string(qfile::IndexFileName(which)) + "'s " + end + " date " + indexDate +
                         ", the " + end + " bar's " + DateText(date);
        finding.Repairable = true;
        Emit(std::move(finding));
    };
    if (security.Index == qfile::SecurityIndex::Master) {
        if (security.Entry.FirstDate != first) {
            report(qfile::SecurityIndex::Master, true, DateText(security.Entry.FirstDate));
        }
        if (security.Entry.LastDate != last) {
            report(qfile::SecurityIndex::Master, false, DateText(security.Entry.LastDate));
        }
    }
    // The dates alone are read of the index records: a record is decoded whole only for a finding.
    if (const std::uint8_t* record = EmasterRecordBytes(security.EmasterRecord)) {
        const float held[2] = {std::bit_cast<float>(qfile::LoadU32Le(record + qfile::EmasterFirstDateOffset)),
                               std::bit_cast<float>(qfile::LoadU32Le(record + qfile::EmasterLastDateOffset))};
        if (held[0] != first) {
            report(qfile::SecurityIndex::Emaster, true, DateText(held[0]));
        }
        if (held[1] != last) {
            report(qfile::SecurityIndex::Emaster, false, DateText(held[1]));
        }
    }
    if (security.Index == qfile::SecurityIndex::Xmaster) {
        if (const std::uint8_t* record = XmasterRecordBytes(security.Record)) {
            const auto held0 =
                static_cast<std::int32_t>(qfile::LoadU32Le(record + qfile::XmasterFirstDateOffset));
            const auto held1 =
                static_cast<std::int32_t>(qfile::LoadU32Le(record + qfile::XmasterLastDateOffset));
            if (held0 != qfile::YyyymmddFromFileDate(first)) {
                report(qfile::SecurityIndex::Xmaster, true, XmasterDateText(held0));
            }
            if (held1 != qfile::YyyymmddFromFileDate(last)) {
                report(qfile::SecurityIndex::Xmaster, false, XmasterDateText(held1));
            }
        }
    }
}

}  // namespace editing::health
