#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/bench_portfolio.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"

// The rewrite of a 65,000-bar intraday data file (2 MB), against a plain copy of the same file flushed
// to disk: the rewrite reads it twice, writes the backup and the changed copy, and flushes both.
namespace {

constexpr int Bars = bench::LongSeriesBars;

// Every bar's prices and volume scaled: each record is converted and written. The factor alternates
// so the values stay where they are over the run.
void RewriteAllBarsOf65000(benchmark::State& state) {
    const std::string directory = bench::LongSeriesPortfolio().Text();
    float factor = 2.0F;
    for (auto _ : state) {
        const editing::EditRequest request = editing::MakeAdjustRequest(1, 65535, factor, factor);
        const editing::RewriteOutcome outcome =
            editing::RewriteSeriesDetailed(request, directory, bench::LongSeriesKey, Bars);
        if (outcome.Result != editing::RewriteResult::Done || outcome.RecordsInRange != Bars) {
            state.SkipWithError(("rewrite failed: " + outcome.Reason).c_str());
            return;
        }
        factor = 1.0F / factor;
    }
    state.SetItemsProcessed(state.iterations() * Bars);
}
BENCHMARK(RewriteAllBarsOf65000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A split dated in the middle: half the bars change, the rest is copied as read.
void RewriteHalfTheBarsOf65000(benchmark::State& state) {
    const std::string directory = bench::LongSeriesPortfolio().Text();
    const qfile::DayNumber middle =
        qfile::DayNumberFromFileDate(fixtures::MakeIntradayBars(Bars)[Bars / 2].Date);
    float newShares = 2.0F;
    for (auto _ : state) {
        const editing::EditRequest request = editing::MakeSplitRequest(middle, newShares, 3.0F - newShares);
        const editing::RewriteOutcome outcome =
            editing::RewriteSeriesDetailed(request, directory, bench::LongSeriesKey, Bars);
        if (outcome.Result != editing::RewriteResult::Done) {
            state.SkipWithError(("rewrite failed: " + outcome.Reason).c_str());
            return;
        }
        newShares = 3.0F - newShares;
    }
}
BENCHMARK(RewriteHalfTheBarsOf65000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same file copied with read and write and flushed with fsync, as cp + sync does.
void CopyAndFlush65000(benchmark::State& state) {
    const std::string directory = bench::LongSeriesPortfolio().Text();
    const std::string source = directory + "F1.DAT";
    const std::string target = directory + "COPY.DAT";
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        const int in = ::open(source.c_str(), O_RDONLY);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            state.SkipWithError("cannot open the files");
            return;
        }
        for (ssize_t got = 0; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
            if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
                state.SkipWithError("cannot write the copy");
            }
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
    }
    ::unlink(target.c_str());
}
BENCHMARK(CopyAndFlush65000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
