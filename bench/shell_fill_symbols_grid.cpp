#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/bench_portfolio.h"
#include "shell/barvane_view.h"
#include "shell/grid_adapter.h"
#include "shell/portfolio_discovery.h"
#include "shell/ui_seam_recorder.h"

// FillSymbolsGrid on the offscreen platform: a portfolio of 3,000 securities (MASTER, EMASTER and
// XMASTER), against the yardstick of a MASTER of 255 securities, in the same run.
namespace {

// A MASTER of 255 securities and nothing else.
const fixtures::TempDir& MasterPortfolio() {
    static const fixtures::TempDir directory;
    static const bool written = [] {
        fixtures::Portfolio p;
        for (int n = 1; n <= 255; ++n) {
            p.Add(fixtures::MakeSecurity(static_cast<std::uint16_t>(n), "S" + std::to_string(n),
                                         "SECURITY " + std::to_string(n), fixtures::MakeDailyBars(20)));
        }
        fixtures::WritePortfolio(directory.Path(), p);
        return true;
    }();
    (void)written;
    return directory;
}

void FillSymbols(benchmark::State& state, const fixtures::TempDir& portfolio, int securities) {
    shell::UiSeamRecorder seams;
    shell::CBarvaneView view;
    view.OnInitialUpdate();
    view.resize(720, 900);
    view.show();
    QCoreApplication::processEvents();
    view.SetUpGrids();
    shell::SetMasterPath(view, portfolio.Path().string() + "/MASTER");
    view.MutableState().PortfolioListed = true;
    for (auto _ : state) {
        view.FillSymbolsGrid();
        if (view.State().SymbolCount != securities || view.SymbolsGrid()->Rows() != securities + 1) {
            state.SkipWithError("the grid does not list every security");
            return;
        }
        state.PauseTiming();
        QCoreApplication::processEvents();  // what the event loop does once the fill returns
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * securities);
}

// The whole fill: the list read, the grid filled, the first security's bars shown.
void FillSymbolsGrid3000(benchmark::State& state) {
    FillSymbols(state, bench::ModernPortfolio(), bench::ModernSecurities);
}
BENCHMARK(FillSymbolsGrid3000)->Unit(benchmark::kMillisecond);

void FillSymbolsGrid255MasterOnly(benchmark::State& state) {
    FillSymbols(state, MasterPortfolio(), 255);
}
BENCHMARK(FillSymbolsGrid255MasterOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
