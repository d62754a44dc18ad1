#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_ratios.h"
#include "editing/health/health_check.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"
#include "tests/support/portfolio_fixture.h"

// The health check of a portfolio of 3,000 securities and about a million bars (255 in MASTER and
// EMASTER, 2,745 in XMASTER with their data in F<n>.MWD, 334 daily bars each), against two reads of
// the same bars: the program's own reader (each security opened once from the list, its layout
// found, all its bars read) and a floor (the indexes read once, then every data file read whole and
// every field of every bar decoded from MBF, nothing else). The check reads the same files once and
// tests every bar.
namespace {

constexpr int MasterSecurities = 255;
constexpr int ExtendedSecurities = 2745;
constexpr int BarsEach = 334;
constexpr std::int64_t Bars = static_cast<std::int64_t>(MasterSecurities + ExtendedSecurities) * BarsEach;

const fixtures::TempDir& ThePortfolio() {
    static const std::unique_ptr<fixtures::TempDir> directory = [] {
        auto made = std::make_unique<fixtures::TempDir>();
        fixtures::WritePortfolio(made->Path(),
                                 fixtures::ModernPortfolio(MasterSecurities, ExtendedSecurities, BarsEach));
        return made;
    }();
    return *directory;
}

void HealthCheck3000(benchmark::State& state) {
    const std::string directory = ThePortfolio().Text();
    editing::HealthCheckObserver quiet;
    for (auto _ : state) {
        const editing::HealthCheckResult result =
            editing::CheckPortfolioHealth(directory, editing::HealthCheckOptions{}, quiet);
        if (qfile::Failed(result.Status) || result.Bars != Bars || result.Findings != 0) {
            state.SkipWithError("the check did not read every bar of the clean portfolio");
            return;
        }
        benchmark::DoNotOptimize(result.Bars);
    }
    state.SetItemsProcessed(state.iterations() * Bars);
}
BENCHMARK(HealthCheck3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainRead3000(benchmark::State& state) {
    const std::string directory = ThePortfolio().Text();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        qfile::PortfolioIndex index;
        if (qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
            state.SkipWithError("the portfolio cannot be read");
            return;
        }
        std::int64_t bars = 0;
        std::uint32_t sum = 0;
        for (const qfile::SecurityEntry& security : index.Securities) {
            if (security.IsSubdirectory()) {
                continue;
            }
            const qfile::OpenResult data = qfile::OpenNoCase(
                directory, qfile::SecurityFileName(security.FileNumber(), security.DataExtension()));
            bytes.resize(static_cast<std::size_t>(data.File.Size()));
            if (!data.File.IsOpen() || !data.File.ReadWholeAt(0, bytes.data(), bytes.size())) {
                state.SkipWithError("a data file cannot be read");
                return;
            }
            const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
            const std::size_t records =
                std::min<std::size_t>(qfile::LoadU16Le(bytes.data() + 2), bytes.size() / length);
            for (std::size_t r = 1; r < records; ++r, ++bars) {
                const std::uint8_t* record = bytes.data() + r * length;
                for (std::size_t offset = 0; offset < length; offset += 4) {
                    sum += qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(record + offset));
                }
            }
        }
        if (bars != Bars) {
            state.SkipWithError("the read missed bars");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Bars);
}
BENCHMARK(PlainRead3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own reader over the same bars: each security opened once from the list (its layout,
// F<n>.DOP where it has one, its data file) and all its bars read.
void ReaderRead3000(benchmark::State& state) {
    const std::string directory = ThePortfolio().Text();
    std::vector<qfile::SeriesBar> bars;
    for (auto _ : state) {
        const qfile::DirectoryListingScope listings;
        qfile::PortfolioIndex index;
        if (qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
            state.SkipWithError("the portfolio cannot be read");
            return;
        }
        std::int64_t read = 0;
        for (const qfile::SecurityEntry& security : index.Securities) {
            if (security.IsSubdirectory()) {
                continue;
            }
            qfile::OpenedSecurity opened;
            if (qfile::Failed(opened.OpenListed(directory, security))) {
                state.SkipWithError("a security cannot be opened");
                return;
            }
            bars.resize(static_cast<std::size_t>(opened.Bars()));
            read += opened.ReadBars(0, opened.Bars(), bars.data());
        }
        if (read != Bars) {
            state.SkipWithError("the read missed bars");
            return;
        }
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetItemsProcessed(state.iterations() * Bars);
}
BENCHMARK(ReaderRead3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv, {{"HealthCheck3000", "ReaderRead3000", 1.2}, {"HealthCheck3000", "PlainRead3000", 0}});
}
