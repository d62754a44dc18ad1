// Pictures of the chart pane as a user sees it on an X display: the main window on the demo
// portfolio with a daily security's chart, zoomed in, and an intraday one's, the pointer on a bar
// for the cross-hair. Each picture is what the display shows (the screen read back), not a drawing
// of the widgets, so it is taken on a real X server: scripts/chart_screenshots.sh runs it under Xvfb.
//   barvane_chart_screenshots DEMO_DIR OUT_DIR
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

#include "browser/volume_list.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/chart_pane.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/commands/on_view_chart.h"
#include "shell/commands/quote_commands.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seams.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets the display catch up: events, and a moment for the X server to draw.
void Settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

int Fail(const char* message) {
    std::fprintf(stderr, "barvane_chart_screenshots: %s\n", message);
    return 1;
}

// The main window's part of the screen.
bool SaveScreen(const QWidget& window, const QString& path) {
    const QRect area = window.frameGeometry();
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return !shot.isNull() && shot.save(path);
}

// Shows the security of a symbols row and waits for its chart.
bool ShowSecurity(shell::CBarvaneView& view, int row) {
    shell::CGridAdapter& symbols = *view.SymbolsGrid();
    symbols.SetCurrentCell(row, 0);
    return WaitFor([&] {
        return view.State().CurrentSymbolRow == row &&
               view.ChartPane()->Series().Count() == view.State().QuoteCount && view.State().QuoteCount > 0;
    });
}

// The pointer over a bar of the chart, halfway between its high and low.
void PointAt(shell::CChartPane& pane, std::int32_t bar) {
    const shell::ChartLayout& layout = pane.Layout();
    const browser::ChartBar& data = pane.Series().Bars[static_cast<std::size_t>(bar)];
    const QPoint at(
        static_cast<int>(layout.XOfBar(pane.Viewport(), bar)),
        static_cast<int>(layout.YOfPrice((browser::BarLow(data) + browser::BarHigh(data)) / 2.0)));
    QCursor::setPos(pane.mapToGlobal(at));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) return Fail("usage: barvane_chart_screenshots DEMO_DIR OUT_DIR");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return Fail("needs an X display (run it with scripts/chart_screenshots.sh)");
    const QString demo = QDir(arguments[1]).absolutePath();
    const QDir out(arguments[2]);
    if (!QDir(demo).exists()) return Fail("the demo portfolio does not exist");
    if (!out.exists() && !QDir().mkpath(out.path())) return Fail("cannot make the output folder");

    QTemporaryDir config;
    shell::SetSettingsFilePath(config.filePath("BARVANE.INI"));
    shell::SetMessageBoxHook([](const shell::MessageBoxCall& call) {
        std::fprintf(stderr, "barvane_chart_screenshots: message box: %s\n",
                     call.Text.toLocal8Bit().constData());
        return 1;
    });
    shell::SetBeepHook([](unsigned) {});
    const std::string volume = QFile::encodeName(demo).toStdString();
    browser::SetVolumeSource([volume] { return browser::VolumeList{{volume}, volume}; });

    shell::CBarvaneApp app(
        {shell::InstallQuoteCommands, shell::InstallReportAndSearchCommands, shell::InstallChartCommands});
    if (!app.InitInstance({demo})) return Fail("the main window could not be built");
    shell::CMainFrame* frame = app.MainFrame();
    shell::CBarvaneView* view = app.View();
    if (!WaitFor([&] { return view->State().QuoteCount > 0; }))
        return Fail("the demo portfolio did not open");
    frame->activateWindow();
    shell::CChartPane& pane = *view->ChartPane();

    // A daily stock, its last year, the pointer on a bar of its last quarter.
    if (!ShowSecurity(*view, 1)) return Fail("ACME did not show");
    const std::int32_t bars = pane.Series().Count();
    pane.ZoomAround(bars, 250.0 / bars);
    Settle();
    PointAt(pane, bars - 40);
    Settle();
    if (!SaveScreen(*frame, out.filePath("chart-daily.png"))) return Fail("cannot write chart-daily.png");

    // The intraday series, every bar, the pointer on one of its last days.
    if (!ShowSecurity(*view, 7)) return Fail("ACME 5M did not show");
    Settle();
    PointAt(pane, pane.Series().Count() - 100);
    Settle();
    if (!SaveScreen(*frame, out.filePath("chart-intraday.png")))
        return Fail("cannot write chart-intraday.png");

    frame->close();
    app.ExitInstance(0);
    std::printf("%s\n%s\n", qPrintable(out.filePath("chart-daily.png")),
                qPrintable(out.filePath("chart-intraday.png")));
    return 0;
}
