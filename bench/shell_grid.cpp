#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "shell/grid_adapter.h"

namespace {

const QString kBarRow = QStringLiteral("03/15/95\t12.5000\t12.7500\t12.2500\t12.5000\t15300\tN/A\t");
const QString kBlankRow = QStringLiteral(" \t \t \t \t \t \t ");

// A quotes grid on screen, emptied as the browser empties it before a fill.
void ClearLikeTheBrowser(shell::CGridAdapter& grid) {
    for (int k = grid.Rows(); k >= 0; --k) grid.RemoveItem(k);
    grid.AddItem(kBlankRow, 1);
}

// Filling the quotes grid as the browser does: each bar inserted at loaded + 1, ahead of the blank
// row, a refresh after the 30th, then "Rows" drops the blank row.
void FillQuotesGrid(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    shell::CGridAdapter grid;
    grid.SetCols(7);
    grid.resize(600, 400);
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        ClearLikeTheBrowser(grid);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int loaded = 0; loaded < bars; ++loaded) {
            grid.AddItem(kBarRow, loaded + 1);
            if (loaded + 1 == 30) grid.Refresh();
        }
        grid.SetRows(bars + 1);
        grid.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(FillQuotesGrid)->Arg(1000)->Arg(8000)->Arg(65000)->Unit(benchmark::kMillisecond);

// The same fill over a row source, as the browser fills its quotes grid now: the rows in one go, a cell's
// text made when it is shown.
class SameRowSource : public shell::GridRowSource {
  public:
    explicit SameRowSource(int count) : m_count(count) {}
    int Count() const override { return m_count; }
    QString CellText(int, int col) const override { return kBarRow.section(u'\t', col, col); }

  private:
    int m_count;
};

void FillQuotesGridFromSource(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    shell::CGridAdapter grid;
    grid.SetCols(7);
    grid.resize(600, 400);
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        ClearLikeTheBrowser(grid);
        QCoreApplication::processEvents();
        auto source = std::make_shared<SameRowSource>(bars);
        state.ResumeTiming();
        grid.AddSourceRows(source, 1);
        grid.Refresh();
        grid.SetRows(bars + 1);
        grid.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(FillQuotesGridFromSource)->Arg(1000)->Arg(65000)->Unit(benchmark::kMillisecond);

// Emptying a full grid from its last row up, as the browser does before each fill.
void ClearQuotesGrid(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    shell::CGridAdapter grid;
    grid.SetCols(7);
    grid.resize(600, 400);
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        ClearLikeTheBrowser(grid);
        for (int loaded = 0; loaded < bars; ++loaded) grid.AddItem(kBarRow, loaded + 1);
        grid.SetRows(bars + 1);
        grid.Refresh();
        state.ResumeTiming();
        ClearLikeTheBrowser(grid);
        grid.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(ClearQuotesGrid)->Arg(8000)->Arg(65000)->Unit(benchmark::kMillisecond);

// Down at the bottom edge deep in a long grid: the edge test, a one-row scroll and the move.
void DownKeyDeepInALongGrid(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    shell::CGridAdapter grid;
    grid.SetCols(7);
    grid.resize(600, 400);
    for (int loaded = 0; loaded < bars; ++loaded) grid.AddItem(kBarRow, loaded + 1);
    grid.show();
    grid.setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetTopRow(bars / 2);
        grid.SetRow(bars / 2);
        state.ResumeTiming();
        QTest::keyClick(&grid, Qt::Key_Down);
    }
}
BENCHMARK(DownKeyDeepInALongGrid)->Arg(65000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The widgets need an application, on the offscreen platform. It lives in main: one held in a
// function-local static is destroyed among the exit handlers, after Qt's own static data, and
// crashed the program once the results were out.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
