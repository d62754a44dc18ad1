#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_portfolio.h"
#include "cli/command_table.h"

namespace {

// barvane-cli bars DIR LONG, writing its CSV to /dev/null through the same buffered output as the program.
void CliBarsExport65000(benchmark::State& state) {
    const std::vector<std::string> arguments = {"bars", bench::LongSeriesPortfolio().Text(),
                                                bench::LongSeriesKey};
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string errors;
    for (auto _ : state) {
        cli::Output out(sink);
        cli::Output err(&errors);
        if (cli::RunCli(arguments, out, err) != cli::ExitOk) {
            state.SkipWithError(errors.c_str());
            break;
        }
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(CliBarsExport65000)->Unit(benchmark::kMillisecond);

}  // namespace
