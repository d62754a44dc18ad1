/*
 * Decides whether the price jump between two neighbouring bars looks like a share split, and words
 * the finding. TestSplitCandidate takes the pair from a series; MatchSplitRatios compares the
 * quotient of the closes with the ratios and then demands a price gap between the bars. Each ratio
 * that passes becomes one candidate. Bounds computed once from the ratio table turn away far-off
 * pairs before the loop.
 */
#include "editing/analysis/split_candidate.h"

#include <algorithm>
#include <cmath>

namespace editing {

const std::array<SplitRatio, 10> SplitRatios = {{
    {1, 2},
    {1, 3},
    {1, 4},
    {2, 1},
    {2, 3},
    {3, 1},
    {3, 2},
    {3, 4},
    {4, 1},
    {4, 3},
}};

// Windows can overlap, so one quotient may match two ratios: 1.4 fits both 4 for 3 (1.2 to 1.47)
// and 3 for 2 (1.35 to 1.65).
bool RatioMatches(double r, const SplitRatio& ratio) {
    const double f = ratio.Factor();
    return 0.9 * f < r && r < 1.1 * f;
}

namespace {

// R outside the union of all ratio windows matches none; most pairs of bars are far from any.
struct Windows {
    double Lowest = 0.0;
    double Highest = 0.0;
    double GapLow = 0.0;  // the windows leave out GapLow..GapHigh around R = 1
    double GapHigh = 0.0;
};

// With the present table the outer bounds are 0.225 (from 1 for 4) and 4.4 (from 4 for 1), and the
// gap runs from 0.825 (from 3 for 4) to 1.2 (from 4 for 3).
Windows RatioWindows() {
    Windows windows{1.0, 1.0, 0.0, 1e300};
    for (const SplitRatio& ratio : SplitRatios) {
        const double f = ratio.Factor();
        windows.Lowest = std::min(windows.Lowest, 0.9 * f);
        windows.Highest = std::max(windows.Highest, 1.1 * f);
        if (f < 1.0) {
            windows.GapLow = std::max(windows.GapLow, 1.1 * f);
        } else {
            windows.GapHigh = std::min(windows.GapHigh, 0.9 * f);
        }
    }
    return windows;
}

}  // namespace

std::vector<SplitRatio> MatchSplitRatios(const BarPrices& older, const BarPrices& newer) {
    static const Windows windows = RatioWindows();
    std::vector<SplitRatio> matches;
    if (older.Close == 0.0F || newer.Close == 0.0F) {
        return matches;
    }
    const double r = static_cast<double>(older.Close) / static_cast<double>(newer.Close);
    // The negated form also turns away a quotient that is not a number, for which both comparisons
    // are false.
    if (!(r > windows.Lowest && r < windows.Highest) || (r >= windows.GapLow && r <= windows.GapHigh)) {
        return matches;
    }
    for (const SplitRatio& ratio : SplitRatios) {
        if (!RatioMatches(r, ratio)) {
            continue;
        }
        // Single precision throughout, as the gap test has always been computed.
        const float difference = std::fabs(older.Close - newer.Close);
        // Closes of 100 and 50 ask for a gap of more than 40; an older low of 98 and a newer high
        // of 51 leave 47, so 2 for 1 is accepted.
        const float required = 0.8F * difference;
        const float gap = newer.Close >= older.Close ? older.High - newer.Low : older.Low - newer.High;
        if (required < std::fabs(gap)) {
            matches.push_back(ratio);
        }
    }
    return matches;
}

std::string SplitCandidateLine(std::string_view symbol, const SplitRatio& ratio, qfile::DayNumber day,
                               DateLayout layout) {
    return std::string(symbol) + " possible " + std::to_string(ratio.NewShares) + " for " +
           std::to_string(ratio.OldShares) + " split on " + FormatLayoutDate(day, layout);
}

int TestSplitCandidate(const qfile::QuoteSeries& series, std::int32_t k, std::vector<SplitCandidate>& found) {
    if (k < 0 || k + 1 >= series.Count) {
        return 0;
    }
    const BarPrices older{series.High.At(k), series.Low.At(k), series.Close.At(k)};
    const BarPrices newer{series.High.At(k + 1), series.Low.At(k + 1), series.Close.At(k + 1)};
    const qfile::DayNumber day = series.Date.At(k + 1);
    int result = 0;
    for (const SplitRatio& ratio : MatchSplitRatios(older, newer)) {
        found.push_back({series.Key, ratio, day, SplitCandidateLine(series.Key, ratio, day)});
        result = 1;
    }
    return result;
}

}  // namespace editing
