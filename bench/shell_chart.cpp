#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_portfolio.h"
#include "browser/chart_series.h"
#include "qfile/data_file.h"
#include "qfile/quote_series.h"
#include "shell/chart_pane.h"

// The chart of a 65,000-bar security (intraday, one bar a minute) on the offscreen platform, in a
// pane of the size it has under the quotes grid: its first frame once the bars are read, a frame of
// panning and of zooming at several zooms, and the memory it keeps. The reference is reading the
// bars as the quotes fill reads them, measured in the same run; the report ends with the figures
// as ratios to it and to the targets (first frame 30 ms, pan or zoom frame 16 ms, memory at most the
// bars' own size).
namespace {

constexpr int kPaneWidth = 700;
constexpr int kPaneHeight = 260;
const std::string& Directory() {
    static const std::string directory = bench::LongSeriesPortfolio().Text();
    return directory;
}

// The slices the quotes fill reads: 400 bars each, newest slice first; and the bars the grid keeps of
// them, newest first, which the chart draws from.
struct Slices {
    qfile::FieldLayout Layout;
    std::vector<qfile::QuoteSeries> Parts;
    std::shared_ptr<const std::vector<qfile::SeriesBar>> GridBars;
};

bool ReadLikeTheFill(Slices& slices) {
    qfile::QuoteSeries probe;
    if (qfile::Failed(qfile::AllocateSeries(probe, 1)) ||
        qfile::Failed(qfile::ReadSeries(probe, Directory(), bench::LongSeriesKey, 0, 0)))
        return false;
    slices.Layout = qfile::DecodeSourceInfo(probe)->Layout;
    const std::int32_t total = probe.TotalBars;
    slices.Parts.clear();
    for (std::int32_t loaded = 0; loaded < total;) {
        const std::int32_t n = std::min<std::int32_t>(400, total - loaded);
        qfile::QuoteSeries part;
        if (qfile::Failed(qfile::AllocateSeries(part, 400)) ||
            qfile::Failed(qfile::ReadSeries(part, Directory(), bench::LongSeriesKey, total - loaded - n,
                                            static_cast<std::int16_t>(n))))
            return false;
        slices.Parts.push_back(std::move(part));
        loaded += n;
    }
    auto bars = std::make_shared<std::vector<qfile::SeriesBar>>();
    bars->reserve(static_cast<std::size_t>(total));
    for (const qfile::QuoteSeries& part : slices.Parts) {
        for (std::int32_t i = part.Count - 1; i >= 0; --i)
            bars->push_back({part.Date.At(i), part.Time.At(i), part.Open.At(i), part.High.At(i),
                             part.Low.At(i), part.Close.At(i), part.Volume.At(i), part.OpenInterest.At(i)});
    }
    slices.GridBars = std::move(bars);
    return true;
}

// The chart's series as the view makes it: over the grid's bars, no bar copied.
browser::ChartSeries ChartLikeTheView(const Slices& slices) {
    return browser::ChartSeriesOver(slices.GridBars, slices.Layout);
}

// The reference: the reads of the quotes fill, before the chart sees a bar.
void ReadBars65000(benchmark::State& state) {
    Slices slices;
    for (auto _ : state) {
        if (!ReadLikeTheFill(slices)) {
            state.SkipWithError("cannot read the benchmark portfolio");
            return;
        }
        benchmark::DoNotOptimize(slices.Parts.data());
    }
}
BENCHMARK(ReadBars65000)->Unit(benchmark::kMillisecond);

// From the bars read to the first frame on the screen: the series over the grid's bars handed to the
// pane, one paint. The memory figure is what the chart keeps beside the grid's bars.
void ChartFirstFrame65000(benchmark::State& state) {
    Slices slices;
    if (!ReadLikeTheFill(slices)) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    shell::CChartPane pane;
    pane.resize(kPaneWidth, kPaneHeight);
    pane.show();
    QCoreApplication::processEvents();
    std::size_t chartBytes = 0;
    bool other = false;
    for (auto _ : state) {
        // Another security each time, so the pane takes the whole series afresh.
        other = !other;
        pane.SetSeries(ChartLikeTheView(slices), Directory(), other ? "A" : "B", "LONG");
        pane.repaint();
        chartBytes = pane.Series().MemoryBytes() +
                     pane.Layout().Columns.Columns.capacity() * sizeof(browser::ChartColumn);
    }
    if (pane.Series().Count() != bench::LongSeriesBars) state.SkipWithError("the chart lost bars");
    const double barsBytes = static_cast<double>(bench::LongSeriesBars) * qfile::InterleavedBarSize;
    state.counters["chart_bytes"] = static_cast<double>(chartBytes);
    state.counters["memory_ratio"] = static_cast<double>(chartBytes) / barsBytes;
}
BENCHMARK(ChartFirstFrame65000)->Unit(benchmark::kMillisecond);

// A frame while panning, with range(0) bars in view in a pane range(1) pixels wide: the stretch
// moves by a tenth, and back.
void ChartPanFrame(benchmark::State& state) {
    Slices slices;
    if (!ReadLikeTheFill(slices)) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    shell::CChartPane pane;
    pane.resize(static_cast<int>(state.range(1)), kPaneHeight);
    pane.show();
    pane.SetSeries(ChartLikeTheView(slices), Directory(), "LONG", "LONG");
    const double inView = static_cast<double>(state.range(0));
    pane.ZoomAround(bench::LongSeriesBars / 2.0, inView / bench::LongSeriesBars);
    pane.repaint();
    QCoreApplication::processEvents();
    double step = std::max(1.0, inView / 10.0);
    for (auto _ : state) {
        pane.Pan(step);
        pane.repaint();
        step = -step;
    }
}
// Bars in view, and the pane's width: as under the quotes grid, and across a wide screen.
BENCHMARK(ChartPanFrame)
    ->Args({60000, kPaneWidth})
    ->Args({6500, kPaneWidth})
    ->Args({650, kPaneWidth})
    ->Args({65, kPaneWidth})
    ->Args({60000, 1900})
    ->Args({650, 1900})
    ->Unit(benchmark::kMillisecond);

// A frame while zooming with the wheel around the middle, from range(0) bars in view in a pane
// range(1) pixels wide, in and out.
void ChartZoomFrame(benchmark::State& state) {
    Slices slices;
    if (!ReadLikeTheFill(slices)) {
        state.SkipWithError("cannot read the benchmark portfolio");
        return;
    }
    shell::CChartPane pane;
    pane.resize(static_cast<int>(state.range(1)), kPaneHeight);
    pane.show();
    pane.SetSeries(ChartLikeTheView(slices), Directory(), "LONG", "LONG");
    const double inView = static_cast<double>(state.range(0));
    pane.ZoomAround(bench::LongSeriesBars / 2.0, inView / bench::LongSeriesBars);
    pane.repaint();
    QCoreApplication::processEvents();
    double factor = 1.0 / shell::CChartPane::kZoomStep;
    for (auto _ : state) {
        pane.ZoomAround(bench::LongSeriesBars / 2.0, factor);
        pane.repaint();
        factor = 1.0 / factor;
    }
}
BENCHMARK(ChartZoomFrame)
    ->Args({65000, kPaneWidth})
    ->Args({6500, kPaneWidth})
    ->Args({650, kPaneWidth})
    ->Args({65, kPaneWidth})
    ->Args({65000, 1900})
    ->Unit(benchmark::kMillisecond);

// The console report, then each frame as a ratio to the reference and to its target.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double ms =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            m_ms[run.benchmark_name()] = ms;
            if (const auto memory = run.counters.find("memory_ratio"); memory != run.counters.end())
                m_memoryRatio = memory->second;
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        const auto reference = m_ms.find("ReadBars65000");
        if (reference == m_ms.end() || reference->second <= 0) return;
        std::printf("\nFigures of this run, against reading the bars (%.2f ms):\n", reference->second);
        for (const auto& [name, ms] : m_ms) {
            if (name == reference->first) continue;
            const double target = name.rfind("ChartFirstFrame", 0) == 0 ? 30.0 : 16.0;
            std::printf("  %-28s %8.2f ms  %6.3f x the read  %5.1f %% of its %2.0f ms target: %s\n",
                        name.c_str(), ms, ms / reference->second, 100.0 * ms / target, target,
                        ms <= target ? "met" : "NOT MET");
        }
        if (m_memoryRatio >= 0)
            std::printf("  chart memory                 %6.3f x the bars' own size (target at most 1): %s\n",
                        m_memoryRatio, m_memoryRatio <= 1.0 ? "met" : "NOT MET");
        std::fflush(stdout);
    }

  private:
    std::map<std::string, double> m_ms;
    double m_memoryRatio = -1;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
