#pragma once

#include <string>

#include "tests/support/portfolio_fixture.h"

// The portfolio the benchmarks read: one intraday security of 65,000 bars (DATE TIME OPEN HIGH LOW
// CLOSE VOL OI), written once per run into a temporary directory.
namespace bench {

inline constexpr int LongSeriesBars = 65000;
inline constexpr const char* LongSeriesKey = "LONG";

inline const fixtures::TempDir& LongSeriesPortfolio() {
    static const fixtures::TempDir directory;  // removed again when the run ends
    static const bool written = [] {
        fixtures::Security s;
        s.FileNumber = 1;
        s.IssueName = "LONG INTRADAY";
        s.Symbol = LongSeriesKey;
        s.DataFormat = 'I';
        s.Fields = fixtures::StandardFields(7, true);
        s.Bars = fixtures::MakeIntradayBars(LongSeriesBars);
        fixtures::Portfolio p;
        p.Add(s);
        fixtures::WritePortfolio(directory.Path(), p);
        return true;
    }();
    (void)written;
    return directory;
}

}  // namespace bench
