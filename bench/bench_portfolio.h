#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_floor.h"
#include "tests/support/portfolio_fixture.h"

// The portfolios the benchmarks read, each written once per run into a temporary directory.
//
// The long series: one intraday security of 65,000 bars (DATE TIME OPEN HIGH LOW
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

// The split search's portfolio: SplitSearchSecurities securities of SplitSearchBarsEach daily bars,
// each with the given number of 2-for-1 splits spread evenly (the prices halved from the first split
// on, back at the second, and so on).
inline constexpr int SplitSearchSecurities = 255;
inline constexpr int SplitSearchBarsEach = 5000;

inline std::vector<fixtures::Bar> DailyBarsWithSplits(int count, int splits) {
    std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(count);
    const int every = count / (splits + 1);
    bool halved = false;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % every == 0 && i / every <= splits) halved = !halved;
        if (!halved) continue;
        fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
        for (float* price : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) *price /= 2;
    }
    return bars;
}

// With withDop false no security has its F<n>.DOP (the standard layout of its entry applies); with
// securities below SplitSearchSecurities, that many.
inline const fixtures::TempDir& SplitSearchPortfolio(int splits, bool withDop = true,
                                                     int securities = SplitSearchSecurities) {
    static std::map<std::tuple<int, bool, int>, std::unique_ptr<fixtures::TempDir>> directories;
    auto& directory = directories[{splits, withDop, securities}];
    if (!directory) {
        directory = std::make_unique<fixtures::TempDir>();
        const std::vector<fixtures::Bar> bars = DailyBarsWithSplits(SplitSearchBarsEach, splits);
        fixtures::Portfolio p;
        for (int n = 1; n <= securities; ++n) {
            fixtures::Security s = fixtures::MakeSecurity(
                static_cast<std::uint8_t>(n), "S" + std::to_string(n), "SECURITY " + std::to_string(n), bars);
            s.WriteDop = withDop;
            p.Add(std::move(s));
        }
        fixtures::WritePortfolio(directory->Path(), p);
    }
    return *directory;
}

// The whole-portfolio export's portfolio: ExportSecurities securities in a tree (the top, FUTURES
// with METALS below it, and FUNDS), file numbers repeating from folder to folder, 360,000 bars in
// all: every fifth security intraday with a TIME field, every third without F<n>.DOP.
inline constexpr int ExportSecurities = 215;

struct ExportPortfolioFiles {
    fixtures::TempDir Directory;
    std::int64_t Bars = 0;
    // What the floor reads: each security's data file, layout and export prefix, in export order.
    std::vector<FloorFile> Files;
};

inline const ExportPortfolioFiles& ExportPortfolio() {
    static const std::unique_ptr<ExportPortfolioFiles> files = [] {
        auto made = std::make_unique<ExportPortfolioFiles>();
        // Securities per folder, in walk order.
        const std::vector<std::pair<std::string, int>> folders = {
            {".", 150}, {"FUTURES", 20}, {"FUTURES/METALS", 20}, {"FUNDS", 25}};
        std::vector<fixtures::Portfolio> portfolios(folders.size());
        int index = 0;
        for (std::size_t f = 0; f < folders.size(); ++f) {
            for (int n = 1; n <= folders[f].second; ++n, ++index) {
                const bool intraday = index % 5 == 4;
                const int bars = 600 + (index * 1237) % 2150;
                fixtures::Security s;
                s.FileNumber = static_cast<std::uint16_t>(n);
                s.Symbol = (intraday ? "I" : "D") + std::to_string(index);
                s.IssueName = "SECURITY " + std::to_string(index);
                s.DataFormat = intraday ? 'I' : 'D';
                s.Fields = fixtures::StandardFields(7, intraday);
                s.WriteDop = index % 3 != 0;
                s.Bars = intraday ? fixtures::MakeIntradayBars(bars, 2004, 1, 5)
                                  : fixtures::MakeDailyBars(bars, 1994, 1, 3);
                portfolios[f].Add(s);
                made->Bars += bars;
                const std::string folder = folders[f].first == "." ? "" : folders[f].first + "/";
                made->Files.push_back({made->Directory.Text() + folder + "F" + std::to_string(n) + ".DAT",
                                       intraday,
                                       folders[f].first + "," + std::to_string(n) + "," + s.Symbol + ","});
            }
        }
        auto metals = std::make_shared<fixtures::Portfolio>(portfolios[2]);
        auto futures = std::make_shared<fixtures::Portfolio>(portfolios[1]);
        futures->AddSubDirectory("METALS", metals);
        auto funds = std::make_shared<fixtures::Portfolio>(portfolios[3]);
        fixtures::Portfolio top = portfolios[0];
        top.AddSubDirectory("FUTURES", futures).AddSubDirectory("FUNDS", funds);
        fixtures::WritePortfolio(made->Directory.Path(), top);
        return made;
    }();
    return *files;
}

// A modern portfolio of ModernSecurities: 255 in MASTER and EMASTER, the rest in XMASTER (F256.MWD
// and up), ModernBarsEach daily bars each; the last one, X<ModernSecurities>, holds ModernLastBars.
inline constexpr int ModernSecurities = 3000;
inline constexpr int ModernBarsEach = 20;
inline constexpr int ModernLastBars = 5000;

inline const fixtures::TempDir& ModernPortfolio() {
    static const fixtures::TempDir directory;
    static const bool written = [] {
        fixtures::Portfolio p = fixtures::ModernPortfolio(255, ModernSecurities - 255, ModernBarsEach);
        p.Extended.back().Bars = fixtures::MakeDailyBars(ModernLastBars, 1990, 1, 2);
        fixtures::WritePortfolio(directory.Path(), p);
        return true;
    }();
    (void)written;
    return directory;
}

}  // namespace bench
