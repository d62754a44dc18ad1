#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/portfolio_fixture.h"

// The desktop's largest case on the offscreen platform: the program started on a portfolio of 2,846
// securities (255 in MASTER and EMASTER, with the fixture writer's long names, the rest in XMASTER),
// timed from the window showing to the first screen painted: the symbols listed and the first
// security's bars in the quotes grid. The start itself (settings, main frame, view) is timed apart.
namespace {

constexpr int Securities = 2846;

const fixtures::TempDir& LargestPortfolio() {
    static const fixtures::TempDir directory;
    static const bool written = [] {
        fixtures::WritePortfolio(directory.Path(), fixtures::ModernPortfolio(255, Securities - 255, 20));
        return true;
    }();
    (void)written;
    return directory;
}

// Notes when the window first shows.
class ShowWatch : public QObject {
  public:
    explicit ShowWatch(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 ShownAt() const { return m_shownAt; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && m_shownAt < 0) m_shownAt = m_clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

  private:
    const QElapsedTimer& m_clock;
    qint64 m_shownAt = -1;
};

struct FirstScreen {
    double StartSeconds = 0;  // from the start to the window showing
    double ShownSeconds = 0;  // from the window showing to the first screen painted
    bool Reached = false;
};

FirstScreen StartOnce(const std::string& folder) {
    shell::UiSeamRecorder seams;
    FirstScreen result;
    QElapsedTimer clock;
    ShowWatch watch(clock);
    clock.start();
    shell::CBarvaneApp app;
    qApp->installEventFilter(&watch);
    if (!app.InitInstance({QString::fromStdString(folder)})) {
        qApp->removeEventFilter(&watch);
        return result;
    }
    shell::CBarvaneView* view = app.View();
    QElapsedTimer bound;
    bound.start();
    while (bound.elapsed() < 10000) {
        QCoreApplication::processEvents();
        if (view->State().PortfolioListed && view->State().SymbolCount == Securities &&
            view->State().QuoteCount > 0) {
            app.MainFrame()->repaint();  // the screen as it now stands, painted
            result.Reached = true;
            break;
        }
    }
    const qint64 done = clock.nsecsElapsed();
    qApp->removeEventFilter(&watch);
    result.StartSeconds = static_cast<double>(watch.ShownAt()) / 1e9;
    result.ShownSeconds = static_cast<double>(done - watch.ShownAt()) / 1e9;
    return result;
}

void Measure(benchmark::State& state, bool afterShow) {
    const std::string folder = LargestPortfolio().Path().string();
    for (auto _ : state) {
        const FirstScreen screen = StartOnce(folder);
        if (!screen.Reached) {
            state.SkipWithError("the first screen never showed the whole portfolio");
            return;
        }
        state.SetIterationTime(afterShow ? screen.ShownSeconds : screen.StartSeconds);
    }
}

// From the window showing to the first screen; the set-up starts from the form's first paint.
void FirstScreenAfterShow2846(benchmark::State& state) {
    Measure(state, true);
}
BENCHMARK(FirstScreenAfterShow2846)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A keystroke in the filter box of the symbols list over the whole portfolio, to the list painted
// again: typing "X27" one key at a time (2,846, then 2,591, 112 and 11 securities listed) and taking it
// back with Backspace, each key timed alone.
void FilterKeystroke2846(benchmark::State& state) {
    const std::string folder = LargestPortfolio().Path().string();
    shell::UiSeamRecorder seams;
    shell::CBarvaneApp app;
    if (!app.InitInstance({QString::fromStdString(folder)})) {
        state.SkipWithError("the program did not start");
        return;
    }
    shell::CBarvaneView* view = app.View();
    QElapsedTimer bound;
    bound.start();
    while (bound.elapsed() < 10000 && view->State().SymbolCount != Securities)
        QCoreApplication::processEvents();
    if (view->State().SymbolCount != Securities) {
        state.SkipWithError("the portfolio was not listed");
        return;
    }
    QLineEdit* filter = view->SymbolsFilter();
    filter->setFocus();
    const Qt::Key keys[] = {Qt::Key_X,         Qt::Key_2,         Qt::Key_7,
                            Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace};
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(filter, keys[next]);
        QCoreApplication::processEvents();
        view->SymbolsGrid()->repaint();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        next = (next + 1) % std::size(keys);
        // After "X27" the list is short, and whole again once it is taken back.
        const int rows = view->SymbolsGrid()->Rows() - 1;
        if ((next == 3 && (filter->text() != "x27" && filter->text() != "X27")) ||
            (next == 3 && rows >= Securities) || (next == 0 && rows != Securities)) {
            state.SkipWithError("the filter did not list what was typed");
            break;
        }
    }
}
BENCHMARK(FilterKeystroke2846)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// From the start (settings, main frame, view) to the window showing.
void StartToShow2846(benchmark::State& state) {
    Measure(state, false);
}
BENCHMARK(StartToShow2846)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
