#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editing/text/date_layout.h"
#include "qfile/date_time.h"
#include "qfile/quote_series.h"

// The test of two consecutive bars for an unrecorded split: the close jumps by a small share ratio and
// the two bars' price ranges are separated by a gap of about that size.
namespace editing {

// p new shares for i old shares.
struct SplitRatio {
    int NewShares = 0;
    int OldShares = 0;

    double Factor() const { return static_cast<double>(NewShares) / static_cast<double>(OldShares); }
    bool operator==(const SplitRatio&) const = default;
};

// p and i from 1 to 4, p-major, without p = i and p * i = 8: the order in which ratios are tested.
extern const std::array<SplitRatio, 10> SplitRatios;

// R (old close over new close) matches when 0.9 F < R < 1.1 F, in double precision.
bool RatioMatches(double r, const SplitRatio& ratio);

struct BarPrices {
    float High = 0.0F;
    float Low = 0.0F;
    float Close = 0.0F;
};

// The ratios, in test order, that the pair (older, newer) matches across a wide enough gap; none when
// either close is 0.
std::vector<SplitRatio> MatchSplitRatios(const BarPrices& older, const BarPrices& newer);

// "%s possible %d for %d split on %s", the date as the layout shows it (MM/DD/YY, with four-digit
// years outside 1961 to 2060).
std::string SplitCandidateLine(std::string_view symbol, const SplitRatio& ratio, qfile::DayNumber day,
                               DateLayout layout = DateLayout::MonthDayYear);

struct SplitCandidate {
    std::string Symbol;
    SplitRatio Ratio;
    qfile::DayNumber Day = 0;  // of the newer bar
    std::string Line;
};

// Tests bars k and k + 1 of the series (named by its Key) and adds each candidate to found, in test
// order. 1 when at least one was added, else 0.
int TestSplitCandidate(const qfile::QuoteSeries& series, std::int32_t k, std::vector<SplitCandidate>& found);

}  // namespace editing
