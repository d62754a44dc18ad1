/*
 * Two of the CLI benchmarks first run the program and the floor into strings and go on to the
 * timed loop only when the bytes agree. The timed loops write to /dev/null, so formatting and
 * buffering are measured without a disk. The test portfolios are built on first use, before a loop
 * starts, and main pairs the benchmarks by name for the ratios.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_floor.h"
#include "bench/bench_portfolio.h"
#include "bench/bench_ratios.h"
#include "cli/command_table.h"

// barvane-cli bars of one long security and export of a whole portfolio, each beside its floor: the
// plain decode-and-format loop over the same data files, writing the same bytes.
namespace {

// The CLI's output for the arguments, or the error text when it fails.
bool RunInto(const std::vector<std::string>& arguments, std::string& text) {
    std::string errors;
    int status = 0;
    {
        // The block ends the life of both outputs before the strings are read.
        cli::Output out(&text);
        cli::Output err(&errors);
        status = cli::RunCli(arguments, out, err);
    }
    // Partial output is dropped, so the caller finds either the whole CSV or the error text in the
    // one string.
    if (status != cli::ExitOk) {
        text = errors;
    }
    return status == cli::ExitOk;
}

std::vector<std::string> BarsArguments() {
    return {"bars", bench::LongSeriesPortfolio().Text(), bench::LongSeriesKey};
}

std::vector<std::string> ExportArguments() {
    return {"export", bench::ExportPortfolio().Directory.Text()};
}

bench::FloorFile LongSeriesFile() {
    // F1 follows from the fixture's FileNumber 1, and true from its TIME field; the prefix is
    // empty because rows of bars start with the date.
    return {bench::LongSeriesPortfolio().Text() + "F1.DAT", true, {}};
}

// The program and its floor write the same bytes, or the figures compare nothing.
bool SameBytes(benchmark::State& state, const std::vector<std::string>& arguments,
               const std::vector<bench::FloorFile>& files, std::string_view header) {
    std::string program;
    if (!RunInto(arguments, program)) {
        state.SkipWithError(program.c_str());
        return false;
    }
    std::string floor;
    {
        // FloorCsv hands over its last rows, those below the 64 KB mark, in its destructor; floor
        // is complete only after this block closes.
        bench::FloorCsv csv(&floor);
        csv.Text(header);
        for (const bench::FloorFile& file : files) {
            // The result needs no check here: rows left out by an unreadable file show as a
            // difference below.
            csv.Rows(file);
        }
    }
    if (floor != program) {
        state.SkipWithError("the floor does not write what the program writes");
        return false;
    }
    return true;
}

void RunCliToNull(benchmark::State& state, const std::vector<std::string>& arguments) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string errors;
    for (auto _ : state) {
        // Made anew in every iteration, so setting up and tearing down the outputs is part of the
        // measured time, as it is for FloorCsv in the floor's loop.
        cli::Output out(sink);
        cli::Output err(&errors);
        if (cli::RunCli(arguments, out, err) != cli::ExitOk) {
            state.SkipWithError(errors.c_str());
            break;
        }
    }
    std::fclose(sink);
}

void RunFloorToNull(benchmark::State& state, const std::vector<bench::FloorFile>& files,
                    std::string_view header) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        bench::FloorCsv csv(sink);
        csv.Text(header);
        for (const bench::FloorFile& file : files) {
            if (!csv.Rows(file)) {
                state.SkipWithError("the floor cannot read a data file");
                break;
            }
        }
    }
    std::fclose(sink);
}

constexpr std::string_view BarsHeader = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";
// Three prefix cells, then the columns of BarsHeader. Daily securities keep the Time column too:
// without a TIME field the floor writes two commas after the date, which leaves that cell empty.
constexpr std::string_view ExportHeader =
    "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";

// barvane-cli bars DIR LONG, writing its CSV to /dev/null through the same buffered output as the program.
void CliBarsExport65000(benchmark::State& state) {
    // The comparison runs outside the timed loop; on a mismatch the benchmark is already marked as
    // failed and nothing is timed.
    if (!SameBytes(state, BarsArguments(), {LongSeriesFile()}, BarsHeader)) return;
    RunCliToNull(state, BarsArguments());
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(CliBarsExport65000)->Unit(benchmark::kMillisecond);

void FloorBars65000(benchmark::State& state) {
    RunFloorToNull(state, {LongSeriesFile()}, BarsHeader);
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(FloorBars65000)->Unit(benchmark::kMillisecond);

// barvane-cli export DIR of 215 securities in four folders.
void CliExportPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    // The comparison also depends on the order of Files, which has to be the order in which export
    // walks the folders.
    if (!SameBytes(state, ExportArguments(), portfolio.Files, ExportHeader)) return;
    RunCliToNull(state, ExportArguments());
    state.counters["securities"] = static_cast<double>(portfolio.Files.size());
    state.counters["bars"] = static_cast<double>(portfolio.Bars);
    state.SetItemsProcessed(state.iterations() * portfolio.Bars);
}
BENCHMARK(CliExportPortfolio)->Unit(benchmark::kMillisecond);

void FloorExportPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    RunFloorToNull(state, portfolio.Files, ExportHeader);
    state.SetItemsProcessed(state.iterations() * portfolio.Bars);
}
BENCHMARK(FloorExportPortfolio)->Unit(benchmark::kMillisecond);

// The export as the loop of bars a script would run before there was export.
void CliBarsLoopOverPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    std::vector<std::vector<std::string>> runs;
    // The commands are put together before the loop, so cutting the strings is not timed.
    for (const bench::FloorFile& file : portfolio.Files) {
        const std::string folder = file.DataPath.substr(0, file.DataPath.rfind('/') + 1);
        // The prefix ends in a comma, which goes first: "FUTURES,3,D152," becomes
        // "FUTURES,3,D152", and the text after its last comma is the symbol D152. The folder above
        // keeps its closing slash.
        const std::string symbol = file.Prefix.substr(0, file.Prefix.size() - 1);
        runs.push_back({"bars", folder, symbol.substr(symbol.rfind(',') + 1)});
    }
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string errors;
    for (auto _ : state) {
        for (const auto& arguments : runs) {
            // Each of the 215 commands gets its own outputs, as separate runs would.
            cli::Output out(sink);
            cli::Output err(&errors);
            if (cli::RunCli(arguments, out, err) != cli::ExitOk) {
                state.SkipWithError(errors.c_str());
                break;
            }
        }
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * portfolio.Bars);
}
BENCHMARK(CliBarsLoopOverPortfolio)->Unit(benchmark::kMillisecond);

}  // namespace

// The names must match the benchmark functions, since the reporter looks them up as text; one that
// was renamed or filtered out is shown as not measured. With a limit of 1.15, 115 ms against a
// floor of 100 ms still meets the target. A limit of 0 prints the ratio alone: the loop of bars
// writes a header per security and no prefix cells, so its bytes differ from the floor's. A missed
// target does not change the exit status.
int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"CliBarsExport65000", "FloorBars65000", 1.15},
                                    {"CliExportPortfolio", "FloorExportPortfolio", 1.2},
                                    {"CliBarsLoopOverPortfolio", "FloorExportPortfolio", 0},
                                });
}
