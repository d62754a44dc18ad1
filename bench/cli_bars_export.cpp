/*
 * Times the bars and export commands in process, next to a floor loop, a plain read and a library
 * read over the same data files. The portfolios are function-local statics in the bench headers:
 * the first benchmark to ask for one writes it to disk, and later ones share it.
 * CliBarsExport65000 and CliExportPortfolio compare the command's text with the floor's before
 * timing, and a difference skips them. main either copies the portfolios out or runs the
 * benchmarks and prints ratios, which find each benchmark by its function name.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_floor.h"
#include "bench/bench_portfolio.h"
#include "bench/bench_ratios.h"
#include "cli/command_table.h"
#include "qfile/file_names.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_tree.h"

// barvane-cli bars of one long security and export of a whole portfolio, each beside its floor (the
// fastest decode-and-format loop over the same data files, writing the same bytes) and the plain read
// of those files, and the library's read of the same bars beside both.
namespace {

// The CLI's output for the arguments, or the error text when it fails.
bool RunInto(const std::vector<std::string>& arguments, std::string& text) {
    std::string errors;
    int status = 0;
    {
        // The inner block ends both outputs before the strings are used: text may be replaced by
        // errors below, which must not happen while out still points at it.
        cli::Output out(&text);
        cli::Output err(&errors);
        status = cli::RunCli(arguments, out, err);
    }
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

// The long series is file number 1 with a TIME field, and the rows of bars start at the date, so
// the prefix stays empty. The file name is appended to Text() as it is, so that text has to end in
// a slash.
bench::FloorFile LongSeriesFile() {
    return {bench::LongSeriesPortfolio().Text() + "F1.DAT", true, {}};
}

// The program and its floor write the same bytes, or the figures compare nothing.
bool SameBytes(benchmark::State& state, const std::vector<std::string>& arguments,
               const std::vector<bench::FloorFile>& files, std::string_view header) {
    std::string program;
    if (!RunInto(arguments, program)) {
        // After a failure program holds the error text, which becomes the reason reported for the
        // skipped benchmark.
        state.SkipWithError(program.c_str());
        return false;
    }
    std::string floor;
    {
        // The sink holds back up to 64 KB and flushes the rest in its destructor. Without the
        // inner block the last rows would be missing from floor when it is compared.
        bench::FloorSink sink(&floor);
        sink.Text(header);
        for (const bench::FloorFile& file : files) {
            bench::FloorRows(file, sink);
        }
    }
    if (floor != program) {
        state.SkipWithError("the floor does not write what the program writes");
        return false;
    }
    return true;
}

void RunCliToNull(benchmark::State& state, const std::vector<std::string>& arguments) {
    // Opened once, outside the timed loop. The outputs are built anew in each iteration, so their
    // set-up and end count towards the time.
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
}

void RunFloorToNull(benchmark::State& state, const std::vector<bench::FloorFile>& files,
                    std::string_view header) {
    const int descriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        // One sink per iteration: its destructor writes the last partial buffer inside the timed
        // loop. FloorRows maps and unmaps each file itself, so that cost is measured too.
        bench::FloorSink sink(descriptor);
        sink.Text(header);
        for (const bench::FloorFile& file : files) {
            if (!bench::FloorRows(file, sink)) {
                state.SkipWithError("the floor cannot read a data file");
                break;
            }
        }
    }
    ::close(descriptor);
}

void RunPlainReadToNull(benchmark::State& state, const std::vector<bench::FloorFile>& files) {
    const int descriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Kept across files and iterations, so PlainRead's resize to 128 KB allocates only the first
    // time.
    std::vector<char> buffer;
    for (auto _ : state) {
        bench::FloorSink sink(descriptor);
        for (const bench::FloorFile& file : files) {
            if (!bench::PlainRead(file.DataPath, sink, buffer)) {
                state.SkipWithError("cannot read a data file");
                break;
            }
        }
    }
    ::close(descriptor);
}

// The library's read of the bars alone, nothing formatted: each security opened and its bars read in
// slices, as bars and export read them.
void RunReadBars(benchmark::State& state,
                 const std::vector<std::pair<std::string, qfile::SecurityEntry>>& listed) {
    // The size has to match the count passed to ReadBars below, which fills this buffer from its
    // start for every slice.
    std::vector<qfile::SeriesBar> bars(2048);
    for (auto _ : state) {
        // Lives for one iteration and spans the opening and reading of all listed securities.
        const qfile::DirectoryListingScope listings;
        float sum = 0;
        for (const auto& [directory, entry] : listed) {
            qfile::OpenedSecurity security;
            if (qfile::Failed(security.OpenListed(directory, entry))) {
                // SkipWithError does not leave the timed loop by itself, so the return does.
                state.SkipWithError("cannot open a security");
                return;
            }
            // loaded advances by what was delivered, not by what was asked for. With full slices,
            // 65,000 bars take 32 calls: 31 of 2,048 bars (63,488) and a last one of 1,512.
            for (std::int32_t loaded = 0; loaded < security.Bars();) {
                const std::int32_t got = security.ReadBars(loaded, 2048, bars.data());
                // A read that delivers nothing would leave loaded unchanged and the loop would
                // never end.
                if (got == 0) break;
                // One value from each slice goes into sum, which DoNotOptimize keeps alive, so the
                // reads have a result that is used.
                sum += bars[static_cast<std::size_t>(got - 1)].Close;
                loaded += got;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Every security of the tree under directory, as export lists them.
std::vector<std::pair<std::string, qfile::SecurityEntry>> ListedSecurities(const std::string& directory) {
    std::vector<std::pair<std::string, qfile::SecurityEntry>> listed;
    qfile::WalkPortfolioTree(directory,
                             [&](const qfile::PortfolioFolder& folder, const qfile::PortfolioIndex& index) {
                                 for (const qfile::SecurityEntry& security : index.Securities) {
                                     // Entries for subfolders are not securities to open. Those
                                     // kept are copied together with their folder, since file
                                     // numbers repeat between folders and an entry alone would not
                                     // say which one it belongs to.
                                     if (!security.IsSubdirectory()) {
                                         listed.emplace_back(folder.Directory, security);
                                     }
                                 }
                             });
    return listed;
}

// Has to match the command's first line byte for byte, because SameBytes compares the whole text.
constexpr std::string_view BarsHeader = "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";
// Three cells from FloorFile::Prefix, then date, time and six values: 11 columns. Daily rows keep
// the Time column empty, as in "1994-01-03,,".
constexpr std::string_view ExportHeader =
    "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";

// barvane-cli bars DIR LONG, writing its CSV to /dev/null through the same buffered output as the program.
void CliBarsExport65000(benchmark::State& state) {
    // Runs outside the timed loop, and also writes the portfolio if no earlier benchmark has.
    if (!SameBytes(state, BarsArguments(), {LongSeriesFile()}, BarsHeader)) return;
    RunCliToNull(state, BarsArguments());
    // Counts bars as items, so the rate shown is bars per second.
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(CliBarsExport65000)->Unit(benchmark::kMillisecond);

void FloorBars65000(benchmark::State& state) {
    // Does not check its own text; that comparison is made in CliBarsExport65000, so a filter that
    // leaves that one out also leaves out the check.
    RunFloorToNull(state, {LongSeriesFile()}, BarsHeader);
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(FloorBars65000)->Unit(benchmark::kMillisecond);

void PlainReadBars65000(benchmark::State& state) {
    RunPlainReadToNull(state, {LongSeriesFile()});
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(PlainReadBars65000)->Unit(benchmark::kMillisecond);

void ReadBars65000(benchmark::State& state) {
    // The tree is walked while the argument is built, before the timed loop, so the figure covers
    // opening and reading only.
    RunReadBars(state, ListedSecurities(bench::LongSeriesPortfolio().Text()));
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(ReadBars65000)->Unit(benchmark::kMillisecond);

// barvane-cli export DIR of 215 securities in four folders.
void CliExportPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    // The floor writes the files in the order of portfolio.Files, so that list has to follow the
    // order in which export walks the folders, or the texts differ.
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

void PlainReadExportPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    RunPlainReadToNull(state, portfolio.Files);
    state.SetItemsProcessed(state.iterations() * portfolio.Bars);
}
BENCHMARK(PlainReadExportPortfolio)->Unit(benchmark::kMillisecond);

void ReadBarsExportPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    RunReadBars(state, ListedSecurities(portfolio.Directory.Text()));
    state.SetItemsProcessed(state.iterations() * portfolio.Bars);
}
BENCHMARK(ReadBarsExportPortfolio)->Unit(benchmark::kMillisecond);

// The export as the loop of bars a script would run before there was export.
void CliBarsLoopOverPortfolio(benchmark::State& state) {
    const bench::ExportPortfolioFiles& portfolio = bench::ExportPortfolio();
    std::vector<std::vector<std::string>> runs;
    for (const bench::FloorFile& file : portfolio.Files) {
        // Keeps the final slash: ".../FUTURES/F1.DAT" gives ".../FUTURES/".
        const std::string folder = file.DataPath.substr(0, file.DataPath.rfind('/') + 1);
        // The prefix ends in a comma, which has to go before the last comma is searched for:
        // "FUTURES,1,D150," becomes "FUTURES,1,D150", and the part after its last comma is "D150".
        const std::string symbol = file.Prefix.substr(0, file.Prefix.size() - 1);
        runs.push_back({"bars", folder, symbol.substr(symbol.rfind(',') + 1)});
    }
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string errors;
    for (auto _ : state) {
        // One iteration is a pass over all securities, each with its own command run and outputs.
        // The arguments were built beforehand, so cutting the strings is not timed.
        for (const auto& arguments : runs) {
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

int main(int argc, char** argv) {
    // --write-portfolios=DIR: copies the portfolios measured into DIR (long/ and export/) for timing
    // the program as a whole process, then ends.
    constexpr std::string_view WriteOption = "--write-portfolios=";
    // Taken only when it is the sole argument. Next to others it reaches the benchmark library,
    // which reports it as unrecognized, and the program ends with status 1.
    if (argc == 2 && std::string_view(argv[1]).starts_with(WriteOption)) {
        const std::filesystem::path where(std::string_view(argv[1]).substr(WriteOption.size()));
        // DIR has to exist already, and must not hold files from an earlier copy: recursive alone
        // neither creates missing parents nor overwrites, and the error is thrown out of main. The
        // copies are needed because the temporary directories are removed when the program ends.
        std::filesystem::copy(bench::LongSeriesPortfolio().Path(), where / "long",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(bench::ExportPortfolio().Directory.Path(), where / "export",
                              std::filesystem::copy_options::recursive);
        return 0;
    }
    // In one process the plain read is a copy from the page cache, with nothing of a process's start or
    // its files' opening: its ratios are shown, and the targets against `cat` are those of
    // bench_cli_whole_process.
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"FloorBars65000", "PlainReadBars65000", 0},
                                    {"CliBarsExport65000", "FloorBars65000", 1.3},
                                    {"CliBarsExport65000", "PlainReadBars65000", 0},
                                    {"ReadBars65000", "FloorBars65000", 0},
                                    {"ReadBars65000", "PlainReadBars65000", 0},
                                    {"FloorExportPortfolio", "PlainReadExportPortfolio", 0},
                                    {"CliExportPortfolio", "FloorExportPortfolio", 1.3},
                                    {"CliExportPortfolio", "PlainReadExportPortfolio", 0},
                                    {"ReadBarsExportPortfolio", "FloorExportPortfolio", 0},
                                    {"ReadBarsExportPortfolio", "PlainReadExportPortfolio", 0},
                                    {"CliBarsLoopOverPortfolio", "FloorExportPortfolio", 0},
                                    {"CliBarsLoopOverPortfolio", "PlainReadExportPortfolio", 0},
                                });
}
