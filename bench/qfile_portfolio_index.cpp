#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_portfolio.h"
#include "qfile/data_file.h"
#include "qfile/portfolio_index.h"

// A portfolio of 3,000 securities (255 in MASTER and EMASTER, 2,745 in XMASTER): listing it, and
// opening its last security, each against a yardstick measured in the same run. Listing is set
// against reading the three index files' bytes and nothing more; opening the last security (by its
// symbol, found after all of MASTER and XMASTER, and by @N) against opening the first one of MASTER.
namespace {

const std::string kLastSymbol = "X" + std::to_string(bench::ModernSecurities);
const std::string kLastNumber = "@" + std::to_string(bench::ModernSecurities);

void ListPortfolioOf3000(benchmark::State& state) {
    const std::string directory = bench::ModernPortfolio().Text();
    for (auto _ : state) {
        qfile::PortfolioIndex index;
        if (qfile::ReadPortfolioIndex(directory, index) != qfile::QfStatus::Success ||
            index.Securities.size() != static_cast<std::size_t>(bench::ModernSecurities)) {
            state.SkipWithError("the portfolio does not list 3,000 securities");
            return;
        }
        benchmark::DoNotOptimize(index.Securities.data());
    }
    state.SetItemsProcessed(state.iterations() * bench::ModernSecurities);
}
BENCHMARK(ListPortfolioOf3000)->Unit(benchmark::kMicrosecond);

// The yardstick of the listing: the bytes of MASTER, EMASTER and XMASTER read into memory.
void ReadIndexBytesOf3000(benchmark::State& state) {
    const std::string directory = bench::ModernPortfolio().Text();
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const char* name : {"MASTER", "EMASTER", "XMASTER"}) {
            std::FILE* file = std::fopen((directory + name).c_str(), "rb");
            if (file == nullptr) {
                state.SkipWithError("an index file is missing");
                return;
            }
            total += std::fread(buffer.data(), 1, buffer.size(), file);
            std::fclose(file);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(ReadIndexBytesOf3000)->Unit(benchmark::kMicrosecond);

// What the browser does to show a security: its count, then every bar in 400-bar slices.
void OpenAndRead(benchmark::State& state, const std::string& key, std::int32_t bars) {
    const std::string directory = bench::ModernPortfolio().Text();
    for (auto _ : state) {
        qfile::QuoteSeries series;
        qfile::AllocateSeries(series, 400);
        if (qfile::ReadSeries(series, directory, key, 0, 0) != qfile::QfStatus::Success ||
            series.TotalBars != bars) {
            state.SkipWithError(("cannot open " + key).c_str());
            return;
        }
        float sum = 0;
        for (std::int32_t loaded = 0; loaded < series.TotalBars;) {
            const auto n = static_cast<std::int16_t>(std::min<std::int32_t>(400, series.TotalBars - loaded));
            qfile::ReadSeries(series, directory, key, loaded, n);
            sum += series.Close.At(series.Count - 1);
            loaded += series.Count;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void OpenLastSecurityBySymbol(benchmark::State& state) {
    OpenAndRead(state, kLastSymbol, bench::ModernLastBars);
}
BENCHMARK(OpenLastSecurityBySymbol)->Unit(benchmark::kMicrosecond);

void OpenLastSecurityByNumber(benchmark::State& state) {
    OpenAndRead(state, kLastNumber, bench::ModernLastBars);
}
BENCHMARK(OpenLastSecurityByNumber)->Unit(benchmark::kMicrosecond);

// The yardstick of the opening: the first security of MASTER, found at its first record, given as
// many bars as the last one.
void OpenFirstSecurity(benchmark::State& state) {
    static const bool widened = [] {
        fixtures::Security first = fixtures::MakeSecurity(
            1, "S1", "SECURITY 1", fixtures::MakeDailyBars(bench::ModernLastBars, 1990, 1, 2));
        fixtures::Portfolio alone;
        alone.Add(first);
        fixtures::TempDir scratch;
        fixtures::WritePortfolio(scratch.Path(), alone);
        std::filesystem::copy_file(scratch / "F1.DAT", bench::ModernPortfolio() / "F1.DAT",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)widened;
    OpenAndRead(state, "S1", bench::ModernLastBars);
}
BENCHMARK(OpenFirstSecurity)->Unit(benchmark::kMicrosecond);

}  // namespace
