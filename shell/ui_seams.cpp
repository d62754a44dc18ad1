#include "shell/ui_seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "shell/command_ids.h"

namespace shell {
namespace {

struct Seams {
    MessageBoxHook MessageBox;
    BeepHook Beep;
    OpenUrlHook OpenUrl;
    QString SettingsPath;
    QString HelpPath;
    QPointer<QWidget> MainWindow;
};

Seams& TheSeams() {
    static Seams seams;
    return seams;
}

int ShowRealMessageBox(const MessageBoxCall& call, QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(call.Caption);
    box.setText(call.Text);
    if (!call.Detail.isEmpty()) box.setInformativeText(call.Detail);
    switch (call.Type & MB_ICON_MASK) {
        case MB_ICONSTOP:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    switch (call.Type & MB_BUTTON_MASK) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Ok:
            return IDOK;
        default:
            // Closed by its title bar: the answer that changes nothing.
            if ((call.Type & MB_BUTTON_MASK) == MB_YESNO) return IDNO;
            if ((call.Type & MB_BUTTON_MASK) == MB_OKCANCEL) return IDCANCEL;
            return IDOK;
    }
}

}  // namespace

int BarvaneMessageBox(const QString& text, unsigned type, QWidget* parent, const QString& detail) {
    MessageBoxCall call{text, QStringLiteral("Barvane"), type, detail};
    if (const auto& hook = TheSeams().MessageBox) return hook(call);
    return ShowRealMessageBox(call, parent ? parent : MainWindow());
}

void MessageBeep(unsigned type) {
    if (const auto& hook = TheSeams().Beep) {
        hook(type);
        return;
    }
    QApplication::beep();
}

bool OpenUrl(const QUrl& url, std::function<void()> failed) {
    if (const auto& hook = TheSeams().OpenUrl) return hook(url);
    // Qt starts xdg-open and does not wait for it, so a machine without a browser shows nothing.
    // Run it here and listen for its exit: a failure comes back within a moment; a browser that
    // stays open keeps it running, and then all is well.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed) failed();
                         process->deleteLater();
                     });
    process->start();
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    // A browser started in the foreground must outlive the program: it is not ended at exit.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [process] { process->setParent(nullptr); });
    return true;
}

QString SettingsFilePath() {
    if (!TheSeams().SettingsPath.isEmpty()) return TheSeams().SettingsPath;
    // $XDG_CONFIG_HOME, by default ~/.config
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("barvane/BARVANE.INI"));
}

QString HelpPagePath() {
    if (!TheSeams().HelpPath.isEmpty()) return TheSeams().HelpPath;
    // The page is installed in <prefix>/share/barvane beside <prefix>/bin; the build tree keeps the
    // same arrangement, so the program finds its page both installed and where it was built.
    const QDir bin(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        bin.filePath(QStringLiteral("../share/barvane/barvane.html")),
        bin.filePath(QStringLiteral("../../share/barvane/barvane.html")),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile()) return info.canonicalFilePath();
    }
    return {};
}

void SetMessageBoxHook(MessageBoxHook hook) {
    TheSeams().MessageBox = std::move(hook);
}
void SetBeepHook(BeepHook hook) {
    TheSeams().Beep = std::move(hook);
}
void SetOpenUrlHook(OpenUrlHook hook) {
    TheSeams().OpenUrl = std::move(hook);
}
void SetSettingsFilePath(const QString& path) {
    TheSeams().SettingsPath = path;
}
void SetHelpPagePath(const QString& path) {
    TheSeams().HelpPath = path;
}

void SetMainWindow(QWidget* window) {
    TheSeams().MainWindow = window;
}
QWidget* MainWindow() {
    return TheSeams().MainWindow.data();
}

}  // namespace shell
