#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_portfolio.h"
#include "editing/split_search.h"

// The split search over a full portfolio: 255 securities of 5,000 daily bars, each with one 2-for-1
// split in the middle, read in 400-bar chunks.
namespace {

constexpr int Securities = bench::SplitSearchSecurities;
constexpr int BarsEach = bench::SplitSearchBarsEach;

class Counter : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate&) override { ++Lines; }
    int Lines = 0;
};

void SplitSearch255By5000(benchmark::State& state) {
    const std::string directory = bench::SplitSearchPortfolio(1).Text();
    for (auto _ : state) {
        Counter counter;
        const editing::SplitSearchResult result = editing::SearchPortfolioSplits(directory, counter);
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
