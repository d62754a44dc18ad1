#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_portfolio.h"
#include "editing/analysis/split_search.h"
#include "shell/dialogs/split_search_dialog.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/fake_security_browser.h"

// The split search as the user runs it: the real window on the offscreen platform, Search clicked,
// the list filled and the status line painted as the search goes, over 255 securities of 5,000 daily
// bars. The argument is the number of splits in each security: 1, or one every ten bars (a noisy
// portfolio that fills the list with 127,500 lines).
namespace {

constexpr int Securities = bench::SplitSearchSecurities;
constexpr int BarsEach = bench::SplitSearchBarsEach;

class Counter : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate&) override { ++Lines; }
    int Lines = 0;
};

void SplitSearchWindow255By5000(benchmark::State& state) {
    const int splits = static_cast<int>(state.range(0));
    const fixtures::TempDir& directory = bench::SplitSearchPortfolio(splits);
    shell::UiSeamRecorder seams;
    auto browser = std::make_shared<ui_test::FakeSecurityBrowser>(directory.Text());
    auto* dialog = new shell::CSplitSearchDlg(browser, nullptr);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog)) {
        state.SkipWithError("the window did not show");
        return;
    }
    // The window must list exactly what the search finds.
    Counter counter;
    editing::SearchPortfolioSplits(directory.Text(), counter);
    auto* search = dialog->findChild<QPushButton*>("1024");
    auto* list = dialog->findChild<QListWidget*>("1023");
    for (auto _ : state) {
        QTest::mouseClick(search, Qt::LeftButton);
        if (list->count() != counter.Lines || counter.Lines < Securities * (splits - 1) ||
            dialog->StatusText() != "Done search") {
            state.SkipWithError("the search did not run through");
            break;
        }
    }
    state.counters["lines"] = list->count();
    state.SetItemsProcessed(state.iterations() * Securities * BarsEach);
    delete dialog;
}
BENCHMARK(SplitSearchWindow255By5000)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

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
