/*
 * Writes one portfolio on first use, then searches it for splits in each timed iteration, counting
 * the reported candidates through an observer.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "editing/split_search.h"
#include "tests/support/portfolio_fixture.h"

// The split search over a full portfolio: 255 securities of 5,000 daily bars, each with one 2-for-1
// split in the middle, read in 400-bar chunks.
namespace {

constexpr int Securities = 255;
constexpr int BarsEach = 5000;

// Both statics are initialised once, in order: the directory exists before the lambda fills it.
// The benchmark calls this ahead of its loop, so the writing is not timed.
const fixtures::TempDir& Portfolio() {
    static const fixtures::TempDir directory;
    static const bool written = [] {
        std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(BarsEach);
        // Bars 2500 to 4999 get half the price, which leaves a single step between bars 2499 and
        // 2500. Volume stays as it was.
        for (std::size_t i = BarsEach / 2; i < bars.size(); ++i) {
            fixtures::Bar& bar = bars[i];
            for (float* price : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) {
                *price /= 2;
            }
        }
        fixtures::Portfolio p;
        for (int n = 1; n <= Securities; ++n) {
            fixtures::Security s;
            // 255 is the largest number that fits the uint8_t; more securities would wrap to 0.
            s.FileNumber = static_cast<std::uint8_t>(n);
            s.IssueName = "SECURITY " + std::to_string(n);
            s.Symbol = "S" + std::to_string(n);
            s.Bars = bars;
            p.Add(s);
        }
        fixtures::WritePortfolio(directory.Path(), p);
        return true;
    }();
    (void)written;
    return directory;
}

class Counter : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate&) override { ++Lines; }
    int Lines = 0;
};

void SplitSearch255By5000(benchmark::State& state) {
    const std::string directory = Portfolio().Text();
    for (auto _ : state) {
        Counter counter;
        const editing::SplitSearchResult result = editing::SearchPortfolioSplits(directory, counter);
        // A fresh counter each iteration keeps earlier candidates from hiding a search that found
        // too few; extra candidates are accepted.
        if (result.End != editing::SplitSearchEnd::Done || counter.Lines < Securities) {
            state.SkipWithError("the search did not run through");
            return;
        }
        benchmark::DoNotOptimize(counter.Lines);
    }
    state.SetItemsProcessed(state.iterations() * Securities * BarsEach);
}
BENCHMARK(SplitSearch255By5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
