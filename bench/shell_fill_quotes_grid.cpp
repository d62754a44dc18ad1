#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_portfolio.h"
#include "bench/bench_ratios.h"
#include "qfile/opened_security.h"
#include "shell/barvane_view.h"
#include "shell/grid_adapter.h"
#include "shell/portfolio_discovery.h"
#include "shell/quote_rows.h"
#include "shell/ui_seam_recorder.h"

// FillQuotesGrid of a security of 65,000 bars on the offscreen platform: the whole fill, the time
// until the quotes grid first paints a screenful of rows, the heap the filled grid takes over an empty
// one, and Down at the grid's bottom edge deep in the rows; beside them the reading of the same bars
// alone, as the fill reads them.
namespace {

// Heap in use, mapped blocks included.
double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// A view on the long series' portfolio, its grids set up, nothing filled yet.
struct LongSeriesView {
    shell::UiSeamRecorder seams;
    shell::CBarvaneView view;

    bool Open() {
        view.OnInitialUpdate();
        view.resize(720, 900);
        view.show();
        QCoreApplication::processEvents();
        view.SetUpGrids();
        shell::SetMasterPath(view, bench::LongSeriesPortfolio().Path().string() + "/MASTER");
        view.MutableState().PortfolioListed = true;
        if (view.ReadSymbols() != 0) return false;
        view.MutableState().CurrentSymbolRow = 1;
        return true;
    }
};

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
    LongSeriesView opened;
    shell::CBarvaneView& view = opened.view;
    if (!opened.Open()) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    // The view's heap: emptied as a fill empties it, then filled (the grid and the chart, which keeps a
    // copy of the bars of its own).
    view.ClearGrids(4);
    QCoreApplication::processEvents();
    const double emptyHeap = HeapBytes();
    view.FillQuotesGrid();
    QCoreApplication::processEvents();
    const double filledHeap = HeapBytes();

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
    state.counters["view_heap_MiB"] = (filledHeap - emptyHeap) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(FillQuotesGrid65000)->Unit(benchmark::kMillisecond);

// The quotes grid alone, as the view fills it: the heap its 65,000 rows take over the grid before its
// first fill (the bars as read, a reference per row, Qt's own per-row data), and the time of a fill.
void QuotesGridOf65000Bars(benchmark::State& state) {
    qfile::OpenedSecurity security;
    if (qfile::Failed(security.Open(bench::LongSeriesPortfolio().Text(), bench::LongSeriesKey))) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    std::vector<qfile::SeriesBar> bars(static_cast<size_t>(security.Bars()));
    bars.resize(static_cast<size_t>(security.ReadBars(0, security.Bars(), bars.data())));
    std::reverse(bars.begin(), bars.end());
    const browser::QuoteRowLayout layout{editing::DateLayout::MonthDayYear, true, false};
    shell::CGridAdapter grid;
    grid.SetCols(8);
    grid.resize(720, 600);
    grid.show();
    grid.AddItem(QStringLiteral(" \t \t \t \t \t \t \t "), 1);
    QCoreApplication::processEvents();
    // The heap over the grid as it is before its first fill: what the rows themselves take.
    double heap = 0;
    {
        const double empty = HeapBytes();
        grid.AddSourceRows(std::make_shared<shell::QuoteRows>(bars, layout), 1);
        grid.SetRows(static_cast<int>(bars.size()) + 1);
        grid.Refresh();
        QCoreApplication::processEvents();
        heap = HeapBytes() - empty;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = grid.Rows(); k >= 0; --k) grid.RemoveItem(k);
        grid.AddItem(QStringLiteral(" \t \t \t \t \t \t \t "), 1);
        QCoreApplication::processEvents();
        auto rows = std::make_shared<shell::QuoteRows>(bars, layout);
        state.ResumeTiming();
        grid.AddSourceRows(rows, 1);
        grid.SetRows(static_cast<int>(bars.size()) + 1);
        grid.Refresh();
        state.PauseTiming();
        rows.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["grid_heap_MiB"] = heap / (1024.0 * 1024.0);
    state.counters["bytes_per_row"] = heap / static_cast<double>(bars.size());
}
BENCHMARK(QuotesGridOf65000Bars)->Unit(benchmark::kMillisecond);

// What the fill reads: the security opened once, its bars in 400-bar slices, newest slice first.
void ReadQuoteBars65000(benchmark::State& state) {
    const std::string directory = bench::LongSeriesPortfolio().Text();
    std::vector<qfile::SeriesBar> slice(400);
    for (auto _ : state) {
        qfile::OpenedSecurity security;
        if (qfile::Failed(security.Open(directory, bench::LongSeriesKey))) {
            state.SkipWithError("cannot read the benchmark portfolio");
            return;
        }
        std::vector<qfile::SeriesBar> bars;
        bars.reserve(static_cast<size_t>(security.Bars()));
        for (std::int32_t loaded = 0; loaded < security.Bars();) {
            const std::int32_t n = std::min<std::int32_t>(400, security.Bars() - loaded);
            const std::int32_t got = security.ReadBars(security.Bars() - loaded - n, n, slice.data());
            bars.insert(bars.end(), slice.rbegin() + (400 - got), slice.rend());
            loaded += n;
        }
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetItemsProcessed(state.iterations() * bench::LongSeriesBars);
}
BENCHMARK(ReadQuoteBars65000)->Unit(benchmark::kMillisecond);

// Everything the window still has to paint, painted now: what the screen waits for after a move.
void PaintWhatIsStale() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Down on the filled quotes grid with the current cell on the last row shown, deep in the rows: the
// edge test, a one-row scroll, the move, the view's update of both grids, and every paint they leave
// for later, until the screen shows the new row.
void DownAtTheEdgeOfTheQuotesGrid65000(benchmark::State& state) {
    LongSeriesView opened;
    shell::CBarvaneView& view = opened.view;
    if (!opened.Open()) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    view.FillQuotesGrid();
    shell::CGridAdapter& grid = *view.QuotesGrid();
    grid.setFocus();
    QCoreApplication::processEvents();
    const int top = bench::LongSeriesBars / 2;
    int edge = top;
    grid.SetTopRow(top);
    while (edge < grid.Rows() - 1 && !grid.IsRowPastBottom(edge)) ++edge;
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetTopRow(top);
        grid.SetCurrentCell(edge, 0);
        PaintWhatIsStale();
        state.ResumeTiming();
        QTest::keyClick(&grid, Qt::Key_Down);
        PaintWhatIsStale();
    }
    if (grid.Row() != edge + 1 || grid.TopRow() != top + 1 || view.State().CurrentQuoteRow != edge + 1)
        state.SkipWithError("Down did not scroll at the edge");
}
BENCHMARK(DownAtTheEdgeOfTheQuotesGrid65000)->Unit(benchmark::kMicrosecond);

// The reference for a move: the filled quotes grid drawn whole, a screenful of cells and its
// headings, as a refresh that repaints everything would draw it after every move.
void RedrawTheWholeQuotesGrid65000(benchmark::State& state) {
    LongSeriesView opened;
    if (!opened.Open()) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    opened.view.FillQuotesGrid();
    shell::CGridAdapter& grid = *opened.view.QuotesGrid();
    QCoreApplication::processEvents();
    grid.SetTopRow(bench::LongSeriesBars / 2);
    PaintWhatIsStale();
    for (auto _ : state) {
        grid.horizontalHeader()->viewport()->repaint();
        grid.viewport()->repaint();
    }
}
BENCHMARK(RedrawTheWholeQuotesGrid65000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Down's time is also shown against drawing the whole grid once, measured in the same run.
    return bench::RunWithRatios(argc, argv,
                                {{"DownAtTheEdgeOfTheQuotesGrid65000", "RedrawTheWholeQuotesGrid65000", 0},
                                 {"FillQuotesGrid65000", "ReadQuoteBars65000", 0}});
}
