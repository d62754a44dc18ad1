/*
 * Compares two neighbouring bars and reports each share ratio that fits the price jump between
 * them. TestSplitCandidate takes bars k and k + 1 from a series, MatchSplitRatios filters the
 * table, and each match becomes a candidate with a ready text line. Nothing is kept between calls.
 */
#include "editing/split_candidate.h"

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

bool RatioMatches(double r, const SplitRatio& ratio) {
    const double f = ratio.Factor();
    // Both ends are exclusive: a factor of 2 accepts r between 1.8 and 2.2. Bands can overlap, so
    // with factors 4/3 and 3/2 an r of 1.4 matches both.
    return 0.9 * f < r && r < 1.1 * f;
}

std::vector<SplitRatio> MatchSplitRatios(const BarPrices& older, const BarPrices& newer) {
    std::vector<SplitRatio> matches;
    if (older.Close == 0.0F || newer.Close == 0.0F) {
        return matches;
    }
    const double r = static_cast<double>(older.Close) / static_cast<double>(newer.Close);
    for (const SplitRatio& ratio : SplitRatios) {
        if (!RatioMatches(r, ratio)) {
            continue;
        }
        // Single precision throughout, as the gap test has always been computed.
        const float difference = std::fabs(older.Close - newer.Close);
        const float required = 0.8F * difference;
        // The sign drops out below. Closes 100 and 50 require 40; an older low of 99 and a newer
        // high of 51 leave 48, which passes.
        const float gap = newer.Close >= older.Close ? older.High - newer.Low : older.Low - newer.High;
        if (required < std::fabs(gap)) {
            matches.push_back(ratio);
        }
    }
    return matches;
}

std::string SplitCandidateLine(std::string_view symbol, const SplitRatio& ratio, qfile::DayNumber day) {
    return std::string(symbol) + " possible " + std::to_string(ratio.NewShares) + " for " +
           std::to_string(ratio.OldShares) + " split on " +
           qfile::FormatDateText(day, qfile::DateOrder::MM_DD_YY, '/');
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
        // Appends without clearing, so the caller empties found between pairs.
        found.push_back({series.Key, ratio, day, SplitCandidateLine(series.Key, ratio, day)});
        result = 1;
    }
    return result;
}

}  // namespace editing
