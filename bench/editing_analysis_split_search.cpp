#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_portfolio.h"
#include "bench/bench_ratios.h"
#include "editing/analysis/split_search.h"

// The split search over a full portfolio: 255 securities of 5,000 daily bars, each with one 2-for-1
// split in the middle, read in 400-bar chunks; with and without F<n>.DOP files, and over 51 securities
// (a fifth of the bars) to see that the time grows with the bars alone.
namespace {

constexpr int BarsEach = bench::SplitSearchBarsEach;

class Counter : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate&) override { ++Lines; }
    int Lines = 0;
};

void Search(benchmark::State& state, bool withDop, int securities) {
    const std::string directory = bench::SplitSearchPortfolio(1, withDop, securities).Text();
    for (auto _ : state) {
        Counter counter;
        const editing::SplitSearchResult result = editing::SearchPortfolioSplits(directory, counter);
        if (result.End != editing::SplitSearchEnd::Done || counter.Lines < securities) {
            state.SkipWithError("the search did not run through");
            return;
        }
        benchmark::DoNotOptimize(counter.Lines);
    }
    state.SetItemsProcessed(state.iterations() * securities * BarsEach);
}

void SplitSearch255By5000(benchmark::State& state) {
    Search(state, true, bench::SplitSearchSecurities);
}
BENCHMARK(SplitSearch255By5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void SplitSearch255By5000WithoutDop(benchmark::State& state) {
    Search(state, false, bench::SplitSearchSecurities);
}
BENCHMARK(SplitSearch255By5000WithoutDop)->Unit(benchmark::kMillisecond)->UseRealTime();

void SplitSearch51By5000(benchmark::State& state) {
    Search(state, true, 51);
}
BENCHMARK(SplitSearch51By5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void SplitSearch51By5000WithoutDop(benchmark::State& state) {
    Search(state, false, 51);
}
BENCHMARK(SplitSearch51By5000WithoutDop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"SplitSearch255By5000WithoutDop", "SplitSearch255By5000", 1.1},
                                    {"SplitSearch255By5000", "SplitSearch255By5000WithoutDop", 1.1},
                                    {"SplitSearch255By5000", "SplitSearch51By5000", 5.5},
                                    {"SplitSearch255By5000WithoutDop", "SplitSearch51By5000WithoutDop", 5.5},
                                });
}
