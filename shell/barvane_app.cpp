/*
 * Starts, runs and ends the program. RunBarvane first answers the command lines that need no
 * window, then makes the QApplication and a CBarvaneApp, whose InitInstance builds settings,
 * document, frame and view in that order. After the event loop ends, ExitInstance saves the
 * window's layout while the frame still exists.
 */
#include "shell/barvane_app.h"

#include <QApplication>
#include <QDir>
#include <cstring>
#include <string>

#include "shell/app_icon.h"
#include "shell/app_resources.h"
#include "shell/barvane_doc.h"
#include "shell/barvane_view.h"
#include "shell/chart_export.h"
#include "shell/command_ids.h"
#include "shell/command_line.h"
#include "shell/commands/on_app_about.h"
#include "shell/commands/on_file_new.h"
#include "shell/commands/on_help_index.h"
#include "shell/main_frame.h"
#include "shell/ui_seams.h"

namespace shell {

// The handlers capture this and read m_doc and View() only when they run, so they can be
// registered before InitInstance has created either. New and Open run the same function.
CBarvaneApp::CBarvaneApp(std::vector<ViewCommandInstaller> viewCommands)
    : m_viewCommands(std::move(viewCommands)) {
    InitBarvaneResources();
    m_commands.Set(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_commands.Set(ID_HELP_INDEX, [this] { OnHelpIndex(); });
    m_commands.Set(ID_FILE_NEW, [this] { OnFileNew(m_doc.get(), View()); });
    m_commands.Set(ID_FILE_OPEN, [this] { OnFileNew(m_doc.get(), View()); });
}

// Clears the global main window pointer before the frame dies. The members then go in reverse
// order of declaration, so the frame is destroyed before the document and command map it was given
// pointers to.
CBarvaneApp::~CBarvaneApp() {
    if (MainWindow() == m_frame.get()) SetMainWindow(nullptr);
}

// Null before InitInstance and after it fails, so callers have to check.
CBarvaneView* CBarvaneApp::View() const {
    return m_frame ? m_frame->ActiveView() : nullptr;
}

bool CBarvaneApp::InitInstance(const QStringList& arguments) {
    m_settings = CBarvaneSettings(SettingsFilePath());
    m_settings.LoadStandard();
    m_settings.LoadDisplayOptions();

    m_doc = std::make_unique<CBarvaneDoc>();
    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->OnCreate()) {
        // Without a frame, View() returns null again and ExitInstance skips the window state.
        m_frame.reset();
        return false;
    }
    m_frame->setWindowIcon(AppIcon());
    m_frame->SetDocument(m_doc.get());
    m_frame->SetAppCommands(&m_commands);
    auto* view = new CBarvaneView;
    // Set before OnFileNew runs below, so the start folder is already in the view's state by then.
    view->MutableState().StartFolder = ParseCommandLine(arguments, QDir::homePath()).Folder;
    // An empty installer would throw std::bad_function_call here.
    for (const ViewCommandInstaller& install : m_viewCommands) install(*view);
    m_frame->SetView(view);
    view->RestoreSplitterSizes(m_settings.SplitterSizes());
    SetMainWindow(m_frame.get());

    OnFileNew(m_doc.get(), view);
    // The first start takes the default size and place; later ones how the user left it.
    if (!m_frame->RestorePlacement(m_settings.WindowGeometry(), m_settings.WindowState()))
        m_frame->PlaceOnScreen();
    m_frame->show();
    return true;
}

int CBarvaneApp::ExitInstance(int exitCode) {
    if (m_frame) m_settings.SaveWindow(m_frame->saveGeometry(), m_frame->saveState());
    if (CBarvaneView* view = View()) m_settings.SaveSplitterSizes(view->SplitterSizes());
    m_settings.SaveStandard();
    return exitCode;
}

void CBarvaneApp::OnAppAbout() {
    // The shell:: prefix is needed: the bare name would find this member function, which takes no
    // argument.
    shell::OnAppAbout(m_frame.get());
}

void CBarvaneApp::OnHelpIndex() {
    shell::OnHelpIndex(m_frame.get());
}

// The chart option counts only as the first argument; everything after it goes to RunChartCommand,
// possibly an empty list.
int RunBarvane(int argc, char** argv, std::vector<ViewCommandInstaller> viewCommands) {
    // A chart drawn into a file needs no window; its arguments are read before Qt sees them.
    if (argc >= 2 && std::strcmp(argv[1], kChartOption) == 0)
        return RunChartCommand(argv[0], std::vector<std::string>(argv + 2, argv + argc));

    // --help and --version need no display, so they are answered before Qt looks for one.
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const CommandLine early = ParseCommandLine(given, QString());
    // Other results are ignored for now, because the list still holds Qt's own options; the second
    // parse decides on them.
    if (early.What == CommandLine::Action::Help || early.What == CommandLine::Action::Version)
        return AnswerCommandLine(early);

    QApplication qapp(argc, argv);
    // Qt has taken its own options (-platform, -style) out of the arguments by now.
    const QStringList arguments = QApplication::arguments().mid(1);
    // A status of 0 or more ends the program with that code; a negative one means carry on to the
    // window.
    if (const int status = AnswerCommandLine(ParseCommandLine(arguments, QDir::homePath())); status >= 0)
        return status;
    QApplication::setApplicationName(ApplicationName());
    QApplication::setApplicationVersion(QStringLiteral(BARVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("barvane"));
    InitBarvaneResources();
    QApplication::setWindowIcon(AppIcon());

    // Declared after qapp and so destroyed before it, as Qt requires of widgets.
    CBarvaneApp app(std::move(viewCommands));
    if (!app.InitInstance(arguments)) {
        BarvaneMessageBox(QCoreApplication::translate("shell::CBarvaneApp",
                                                      "Barvane could not build its main window: its toolbar "
                                                      "images are missing from the program."),
                          MB_OK | MB_ICONSTOP);
        // ExitInstance is skipped, so a failed start writes no settings from here.
        return 1;
    }
    const int exitCode = QApplication::exec();
    return app.ExitInstance(exitCode);
}

}  // namespace shell
