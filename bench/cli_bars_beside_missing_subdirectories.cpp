/*
 * Each iteration times the same command on both portfolios back to back, so a slow spell of the
 * machine falls on both sums. ThePortfolios builds the two directories on first use, SecondsOfBars
 * times one run, and the benchmark turns the sums into its counters.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tests/support/portfolio_fixture.h"

// barvane-cli bars on a security found behind a MASTER that lists 300 sub-directories that do not
// exist, in a folder of 30,000 other files (each missing name would list the folder once), as a ratio
// to the same export from a plain portfolio, measured in the same run.
namespace {

constexpr int Files = 30000;
constexpr int MissingDirectories = 300;
constexpr int Bars = 2000;

struct Portfolios {
    fixtures::TempDir Crowded;
    fixtures::TempDir Plain;
};

// The first call comes before the timed loop, so writing the files is not measured. The lambda
// fills the static declared above it, hence their order.
const Portfolios& ThePortfolios() {
    static Portfolios portfolios;
    static const bool built = [] {
        fixtures::Portfolio inner;
        inner.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(Bars)));
        fixtures::Portfolio top;
        for (int i = 0; i < MissingDirectories; ++i) {
            top.AddSubDirectory("M" + std::to_string(i));
        }
        top.Entries.emplace_back(
            fixtures::SubDirectory{"REAL", "real", std::make_shared<fixtures::Portfolio>(inner)});
        fixtures::WritePortfolio(portfolios.Crowded.Path(), top);
        for (int i = 0; i < Files; ++i) {
            std::ofstream(portfolios.Crowded / ("note" + std::to_string(i) + ".txt")) << "x";
        }
        // The same inner portfolio goes into both directories, so the two runs export the same
        // 2,000 bars.
        fixtures::WritePortfolio(portfolios.Plain.Path(), inner);
        return true;
    }();
    (void)built;
    return portfolios;
}

// Returns -1 when the command fails, which no steady_clock difference can be; the text is then in
// errors.
double SecondsOfBars(const std::string& directory, std::FILE* sink, std::string& errors) {
    const std::vector<std::string> arguments = {"bars", directory, "ACME"};
    const auto start = std::chrono::steady_clock::now();
    cli::Output out(sink);
    cli::Output err(&errors);
    if (cli::RunCli(arguments, out, err) != cli::ExitOk) {
        return -1;
    }
    // Flushed before the clock is read, so that output still buffered counts too.
    out.Flush();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CliBarsBesideMissingSubdirectories(benchmark::State& state) {
    const Portfolios& portfolios = ThePortfolios();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string errors;
    double crowded = 0;
    double plain = 0;
    for (auto _ : state) {
        const double a = SecondsOfBars(portfolios.Crowded.Text(), sink, errors);
        const double b = SecondsOfBars(portfolios.Plain.Text(), sink, errors);
        if (a < 0 || b < 0) {
            state.SkipWithError(errors.c_str());
            break;
        }
        crowded += a;
        plain += b;
    }
    std::fclose(sink);
    state.counters["crowded_ms"] = 1000 * crowded / static_cast<double>(state.iterations());
    // Sums of 0.30 s and 0.20 s over 10 iterations give crowded_ms 30 and a ratio of 1.5. When the
    // first pair fails, plain is still 0 and the ratio is reported as 0.
    state.counters["ratio_to_plain"] = plain > 0 ? crowded / plain : 0;
}
BENCHMARK(CliBarsBesideMissingSubdirectories)->Unit(benchmark::kMillisecond);

}  // namespace
