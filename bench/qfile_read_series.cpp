/*
 * Times two ways into one long stored series: reading it from end to end in slices, and looking up
 * a single bar by date. Both go through the directory and key on each call.
 */
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_portfolio.h"
#include "qfile/data_file.h"

namespace {

// What every reader of the system does: learn the count, then read 400-bar slices.
void ReadSeries65000In400Slices(benchmark::State& state) {
    const std::string directory = bench::LongSeriesPortfolio().Text();
    for (auto _ : state) {
        qfile::QuoteSeries series;
        qfile::AllocateSeries(series, 400);
        // A request for 0 bars fills in TotalBars, which the loop below needs as its limit.
        if (qfile::ReadSeries(series, directory, bench::LongSeriesKey, 0, 0) != qfile::QfStatus::Success ||
            series.TotalBars != bench::LongSeriesBars) {
            state.SkipWithError("cannot read the benchmark portfolio");
            return;
        }
        float sum = 0;
        for (std::int32_t loaded = 0; loaded < series.TotalBars;) {
            // At most 400, so the cast to 16 bits loses nothing. 65,000 bars take 163 reads: 162
            // full slices, then 200 bars.
            const auto n = static_cast<std::int16_t>(std::min<std::int32_t>(400, series.TotalBars - loaded));
            qfile::ReadSeries(series, directory, bench::LongSeriesKey, loaded, n);
            sum += series.Close.At(series.Count - 1);
            loaded += series.Count;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(ReadSeries65000In400Slices)->Unit(benchmark::kMillisecond);

void FindBarByDateIn65000(benchmark::State& state) {
    const std::string directory = bench::LongSeriesPortfolio().Text();
    // Converted before the loop, so only the lookup is timed.
    const qfile::DayNumber day = qfile::MakeDayNumber(103, 3, 14);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qfile::FindBarByDate(directory, bench::LongSeriesKey, day, 17100));
    }
}
BENCHMARK(FindBarByDateIn65000)->Unit(benchmark::kMicrosecond);

}  // namespace
