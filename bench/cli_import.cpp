#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_portfolio.h"
#include "cli/command_table.h"
#include "editing/import/csv_bars.h"
#include "editing/import/new_portfolio.h"

// barvane-cli import of a 65,000-bar CSV (what bars writes of the long intraday series) into a new
// portfolio, against bars of the same security in the same run: the reference.
namespace {

// The long series as bars writes it, once per run.
const std::string& LongSeriesCsv() {
    static const std::string text = [] {
        std::string out;
        std::string errors;
        cli::Output output(&out);
        cli::Output err(&errors);
        const std::vector<std::string> arguments = {"bars", bench::LongSeriesPortfolio().Text(),
                                                    bench::LongSeriesKey};
        if (cli::RunCli(arguments, output, err) != cli::ExitOk) {
            std::fprintf(stderr, "bars failed: %s\n", errors.c_str());
        }
        output.Flush();
        return out;
    }();
    return text;
}

const std::string& LongSeriesCsvFile() {
    static const fixtures::TempDir directory;
    static const std::string path = [] {
        const std::string file = (directory / "long.csv").string();
        const std::string& text = LongSeriesCsv();
        fixtures::WriteFileBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
        return file;
    }();
    return path;
}

// The reference: barvane-cli bars DIR LONG to /dev/null.
void CliBarsOf65000(benchmark::State& state) {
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
BENCHMARK(CliBarsOf65000)->Unit(benchmark::kMillisecond);

// barvane-cli import of that CSV into a new empty portfolio: read, check, sort, write the data file
// and the indexes through the locked, journalled change.
void CliImport65000(benchmark::State& state) {
    const std::string csv = LongSeriesCsvFile();
    const fixtures::TempDir root;
    int run = 0;
    std::string output;
    std::string errors;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string directory = (root / ("p" + std::to_string(run++))).string();
        if (!editing::CreatePortfolio(directory).Ok()) {
            state.SkipWithError("cannot make the portfolio");
            break;
        }
        const std::vector<std::string> arguments = {"import", directory,      csv, "--symbol", "LONG",
                                                    "--name", "LONG INTRADAY"};
        state.ResumeTiming();
        output.clear();
        cli::Output out(&output);
        cli::Output err(&errors);
        if (cli::RunCli(arguments, out, err) != cli::ExitOk) {
            state.SkipWithError(errors.c_str());
            break;
        }
        state.PauseTiming();
        std::filesystem::remove_all(directory);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(CliImport65000)->Unit(benchmark::kMillisecond);

// The CSV reader alone on the same text: no file is read or written.
void ParseCsv65000(benchmark::State& state) {
    const std::string& text = LongSeriesCsv();
    for (auto _ : state) {
        const editing::CsvBars bars = editing::ParseCsvBars(text, "long.csv");
        if (bars.Bars.size() != static_cast<std::size_t>(bench::LongSeriesBars)) {
            state.SkipWithError("the CSV did not read whole");
            break;
        }
        benchmark::DoNotOptimize(bars.Bars.data());
    }
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(ParseCsv65000)->Unit(benchmark::kMillisecond);

}  // namespace
