#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "shell/barvane_settings.h"
#include "shell/command_map.h"

namespace shell {

class CBarvaneDoc;
class CBarvaneView;
class CMainFrame;

// Registers the commands a part of the program handles in the view once it is built (the editing,
// report and search commands live in libraries of their own, which the program links).
using ViewCommandInstaller = std::function<void(CBarvaneView& view)>;

// The application: its start-up builds the settings, the document, the main frame and the view and
// shows the window; its exit writes the standard settings. A QApplication must exist first
// (RunBarvane makes one; tests bring their own).
class CBarvaneApp {
  public:
    explicit CBarvaneApp(std::vector<ViewCommandInstaller> viewCommands = {});
    ~CBarvaneApp();
    CBarvaneApp(const CBarvaneApp&) = delete;
    CBarvaneApp& operator=(const CBarvaneApp&) = delete;

    // Start-up. arguments are the command line after the program's name: a folder given there is
    // kept for the browser to open. False when the main window could not be built.
    bool InitInstance(const QStringList& arguments = {});
    // Exit: writes the standard settings; returns the exit code to end with.
    int ExitInstance(int exitCode = 0);

    void OnAppAbout();
    void OnHelpIndex();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CBarvaneDoc* Document() const { return m_doc.get(); }
    CBarvaneView* View() const;
    CBarvaneSettings& Settings() { return m_settings; }
    // The commands the application handles (About, Help Index, New, Open).
    CommandMap& Commands() { return m_commands; }

  private:
    CBarvaneSettings m_settings;
    CommandMap m_commands;
    std::vector<ViewCommandInstaller> m_viewCommands;
    std::unique_ptr<CBarvaneDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

// The program: makes the QApplication, starts the application, runs until the main window closes.
int RunBarvane(int argc, char** argv, std::vector<ViewCommandInstaller> viewCommands = {});

}  // namespace shell
