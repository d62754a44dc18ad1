// Makes the README's pictures of the program: the main window on the demo portfolio, and the split
// search beside it after a search, with its first result shown in the main window. The program runs
// on Qt's offscreen platform, so no display is needed and every run draws the same pictures.
//   barvane_screenshots DEMO_DIR OUT_DIR
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "browser/volume_list.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/commands/quote_commands.h"
#include "shell/dialogs/split_search_dialog.h"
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

int Fail(const char* message) {
    std::fprintf(stderr, "barvane_screenshots: %s\n", message);
    return 1;
}

// The windows as they lie on the screen, on a plain background, each with a thin edge where a
// window manager would draw its frame.
QImage Screen(const QList<QWidget*>& windows) {
    QRect area;
    for (const QWidget* window : windows) area |= window->frameGeometry();
    area.adjust(-12, -12, 12, 12);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(QColor(0x5b, 0x6b, 0x7a));
    QPainter painter(&image);
    for (QWidget* window : windows) {
        const QPoint at = window->geometry().topLeft() - area.topLeft();
        painter.drawPixmap(at, window->grab());
        painter.setPen(QColor(0x2e, 0x34, 0x3b));
        painter.drawRect(QRect(at, window->size()).adjusted(-1, -1, 0, 0));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) return Fail("usage: barvane_screenshots DEMO_DIR OUT_DIR");
    const QString demo = QDir(arguments[1]).absolutePath();
    const QDir out(arguments[2]);
    if (!QDir(demo).exists()) return Fail("the demo portfolio does not exist");
    if (!out.exists() && !QDir().mkpath(out.path())) return Fail("cannot make the output folder");

    // The pictures must not depend on this machine: no settings of the user's, the demo as the only
    // volume, and nothing that waits for a person.
    QTemporaryDir config;
    shell::SetSettingsFilePath(config.filePath("BARVANE.INI"));
    shell::SetMessageBoxHook([](const shell::MessageBoxCall& call) {
        std::fprintf(stderr, "barvane_screenshots: message box: %s\n", call.Text.toLocal8Bit().constData());
        return 1;
    });
    shell::SetBeepHook([](unsigned) {});
    const std::string volume = QFile::encodeName(demo).toStdString();
    browser::SetVolumeSource([volume] { return browser::VolumeList{{volume}, volume}; });

    shell::CBarvaneApp app({shell::InstallQuoteCommands, shell::InstallReportAndSearchCommands});
    if (!app.InitInstance({demo})) return Fail("the main window could not be built");
    shell::CMainFrame* frame = app.MainFrame();
    if (!WaitFor([&] { return app.View()->State().QuoteCount > 0; }))
        return Fail("the demo portfolio did not open");
    QCoreApplication::processEvents();
    if (!Screen({frame}).save(out.filePath("main-window.png"))) return Fail("cannot write main-window.png");

    frame->CommandAction(shell::ID_PORTFOLIO_SPLIT_SEARCH)->trigger();
    auto* search = frame->findChild<shell::CSplitSearchDlg*>();
    if (!search) return Fail("the split search did not open");
    search->findChild<QPushButton*>("1024")->click();
    auto* results = search->findChild<QListWidget*>("1023");
    if (!results || results->count() == 0) return Fail("the split search found nothing in the demo");
    results->setCurrentRow(0);
    search->OnResultActivated(results->item(0));
    // The search window stands beside the main window's grids, as a user would move it.
    search->move(frame->geometry().right() - search->frameGeometry().width() + 130,
                 frame->geometry().top() + 150);
    QCoreApplication::processEvents();
    if (!Screen({frame, search}).save(out.filePath("split-search.png")))
        return Fail("cannot write split-search.png");

    search->close();
    frame->close();
    app.ExitInstance(0);
    std::printf("%s\n%s\n", qPrintable(out.filePath("main-window.png")), qPrintable(out.filePath("split-search.png")));
    return 0;
}
