/*
 * Times a search for price splits driven through its dialog, the same window being clicked again
 * on each pass. The portfolio it reads is written once per split count and then shared by later
 * runs. Before timing starts, a direct search of that directory counts the candidates, and after
 * each click the dialog's list has to hold that same number. The check follows the click at once,
 * so the search has to be over when the click returns.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "editing/split_search.h"
#include "editing/split_search_dialog.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/ui/fake_security_browser.h"
#include "ui_seam_recorder.h"

// The split search as the user runs it: the real window on the offscreen platform, Search clicked,
// the list filled and the status line painted as the search goes, over 255 securities of 5,000 daily
// bars. The argument is the number of splits in each security: 1, or one every ten bars (a noisy
// portfolio that fills the list with 127,500 lines).
namespace {

constexpr int Securities = 255;
constexpr int BarsEach = 5000;

// QApplication refers to argc and argv for as long as it lives, hence the statics. It picks its
// platform while being constructed, so the variable is set first; a value already in the
// environment is kept.
QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_editing_ui_split_search";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

std::vector<fixtures::Bar> BarsWithSplits(int splits) {
    std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(BarsEach);
    // Each split toggles between halved and full prices, so many splits do not drive prices
    // towards zero. One split gives 5000 / 2 = 2500, and bars 2500 to 4999 are halved. 500 splits
    // give 5000 / 501 = 9: toggles fall on bars 9, 18 and so on to 4500, and bar 4509 is refused
    // because 4509 / 9 = 501.
    const int every = BarsEach / (splits + 1);
    bool halved = false;
    for (int i = 0; i < BarsEach; ++i) {
        if (i > 0 && i % every == 0 && i / every <= splits) halved = !halved;
        if (!halved) continue;
        fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
        for (float* price : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) *price /= 2;
    }
    return bars;
}

const fixtures::TempDir& Portfolio(int splits) {
    static std::map<int, std::unique_ptr<fixtures::TempDir>> directories;
    auto& directory = directories[splits];
    if (!directory) {
        directory = std::make_unique<fixtures::TempDir>();
        const std::vector<fixtures::Bar> bars = BarsWithSplits(splits);
        fixtures::Portfolio p;
        for (int n = 1; n <= Securities; ++n) {
            fixtures::Security s;
            // The file number is stored in 8 bits, so 255 is the highest this loop can reach
            // without wrapping to 0.
            s.FileNumber = static_cast<std::uint8_t>(n);
            s.IssueName = "SECURITY " + std::to_string(n);
            s.Symbol = "S" + std::to_string(n);
            s.Bars = bars;
            p.Add(s);
        }
        fixtures::WritePortfolio(directory->Path(), p);
    }
    return *directory;
}

class Counter : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate&) override { ++Lines; }
    int Lines = 0;
};

void SplitSearchWindow255By5000(benchmark::State& state) {
    App();
    const int splits = static_cast<int>(state.range(0));
    const fixtures::TempDir& directory = Portfolio(splits);
    shell::UiSeamRecorder seams;
    auto browser = std::make_shared<ui_test::FakeSecurityBrowser>(directory.Text());
    auto* dialog = new editing::CSplitSearchDlg(browser, nullptr);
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
        // The floor guards against both searches missing splits alike: for 500 splits it is 255 *
        // 499 = 127,245 lines. For one split it is 0, which leaves the comparison with the
        // counter.
        if (list->count() != counter.Lines || counter.Lines < Securities * (splits - 1) ||
            dialog->StatusText() != "Done search") {
            // Leaves the loop instead of returning, so that the dialog is still deleted below.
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
