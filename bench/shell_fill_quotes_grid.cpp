#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "shell/barvane_view.h"
#include "bench/bench_portfolio.h"
#include "shell/grid_adapter.h"
#include "shell/portfolio_discovery.h"
#include "shell/ui_seam_recorder.h"

// FillQuotesGrid of a security of 65,000 bars on the offscreen platform: the whole fill, and the time
// until the quotes grid first paints a screenful of rows (the repaint after the 30th row).
namespace {

// Notes when the watched grid first paints with more than a screenful of rows.
class FirstScreenWatch : public QObject {
  public:
    FirstScreenWatch(shell::CGridAdapter* grid, QElapsedTimer* clock) : m_grid(grid), m_clock(clock) {}
    qint64 AtNs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && AtNs < 0 &&
            m_grid->Rows() > shell::CBarvaneView::kFirstScreenRows)
            AtNs = m_clock->nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

  private:
    shell::CGridAdapter* m_grid;
    QElapsedTimer* m_clock;
};

void FillQuotesGrid65000(benchmark::State& state) {
    shell::UiSeamRecorder seams;
    shell::CBarvaneView view;
    view.OnInitialUpdate();
    view.resize(720, 900);
    view.show();
    QCoreApplication::processEvents();
    view.SetUpGrids();
    shell::SetMasterPath(view, bench::LongSeriesPortfolio().Path().string() + "/MASTER");
    view.MutableState().PortfolioListed = true;
    if (view.ReadSymbols() != 0) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    view.MutableState().CurrentSymbolRow = 1;

    QElapsedTimer clock;
    FirstScreenWatch watch(view.QuotesGrid(), &clock);
    view.QuotesGrid()->viewport()->installEventFilter(&watch);
    double firstScreenMs = 0;
    for (auto _ : state) {
        watch.AtNs = -1;
        clock.start();
        view.FillQuotesGrid();
        firstScreenMs += static_cast<double>(watch.AtNs) / 1e6;
        if (view.State().QuoteCount != bench::LongSeriesBars || watch.AtNs < 0) {
            state.SkipWithError("the fill did not show every bar");
            return;
        }
        state.PauseTiming();
        QCoreApplication::processEvents();  // what the event loop does once the fill returns
        state.ResumeTiming();
    }
    state.counters["first_screen_ms"] = firstScreenMs / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(FillQuotesGrid65000)->Unit(benchmark::kMillisecond);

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
