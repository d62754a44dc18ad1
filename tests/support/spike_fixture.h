#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

// A security with one wrong bar among quiet ones, for the chart's tests and benchmarks: daily bars
// whose prices stay between 10 and 11, and one bar whose high is 100. Whatever the zoom, the chart
// must show it. The closes move too little for any split candidate.
namespace fixtures {

inline constexpr float kSpikeHigh = 100.0F;
inline constexpr float kQuietHigh = 11.0F;
inline constexpr float kQuietLow = 10.0F;

inline std::vector<Bar> SpikeBars(int count, int spike, bool intraday = false) {
    std::vector<Bar> bars = intraday ? MakeIntradayBars(count, 2003, 1, 2, 300) : MakeDailyBars(count);
    for (int i = 0; i < count; ++i) {
        Bar& bar = bars[static_cast<std::size_t>(i)];
        const float base = 10.2F + 0.5F * static_cast<float>((i * 37) % 100) / 100.0F;
        bar.Open = base;
        bar.Close = base + 0.1F;
        bar.High = base + 0.3F;
        bar.Low = base - 0.2F;
        bar.Volume = static_cast<float>(1000 + (i * 53) % 900);
    }
    bars[static_cast<std::size_t>(spike)].High = kSpikeHigh;
    return bars;
}

// The portfolio of that security alone, symbol SPIKE (intraday: with a TIME field).
inline Portfolio SpikePortfolio(int count, int spike, bool intraday = false) {
    Security security;
    security.FileNumber = 1;
    security.IssueName = "SPIKE CORP";
    security.Symbol = "SPIKE";
    if (intraday) {
        security.DataFormat = 'I';
        security.Fields = StandardFields(7, true);
    }
    security.Bars = SpikeBars(count, spike, intraday);
    Portfolio portfolio;
    portfolio.Add(security);
    return portfolio;
}

}  // namespace fixtures
