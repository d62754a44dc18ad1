#pragma once

#include <QMainWindow>
#include <map>

#include "editing/text/date_layout.h"
#include "shell/command_map.h"

class QAction;
class QMenu;
class QLabel;
class QToolBar;

namespace shell {

class CBarvaneDoc;
class CBarvaneView;

// The main window: menu, toolbar, status bar with the message pane and panes 1 and 3, and the view
// as its central widget. Menu items and toolbar buttons share one action per command id; a command
// goes to the view, then the document, then the frame, then the application's commands. Command
// enabling and the status panes are refreshed whenever the view's state changes and each time a
// menu opens.
class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // Builds the menu, the toolbar and the status bar; false when a toolbar image is missing, and
    // then the program does not come up.
    bool OnCreate();

    // The document, the view (which becomes the central widget) and the application's commands.
    void SetDocument(CBarvaneDoc* doc) { m_doc = doc; }
    void SetView(CBarvaneView* view);
    void SetAppCommands(const CommandMap* commands) { m_appCommands = commands; }
    CBarvaneView* ActiveView() const { return m_view; }

    // Places and sizes the window for the screen it opens on, within the room the desktop leaves.
    void PlaceOnScreen();
    // Puts the window back as QMainWindow's saveGeometry and saveState kept it, within a screen's
    // room; false (and nothing changed) when there is nothing to restore or it does not apply.
    bool RestorePlacement(const QByteArray& savedGeometry, const QByteArray& savedState);
    // Moves the window (and shrinks it, when it is larger) into the room of the screen it is on.
    void KeepOnScreen();

    void RouteCommand(int id);
    void UpdateCommandUI();
    void UpdateStatusPanes();

    QAction* CommandAction(int id) const;
    // View > Date Format's item for a layout, View > Code Page's for a code page; null for none.
    QAction* DateFormatAction(editing::DateLayout layout) const;
    QAction* CodePageAction(const QString& name) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    // The message pane (0) and panes 1 and 3.
    QLabel* Pane(int id) const;

  private:
    QAction* MakeCommandAction(int id, const QString& text);
    bool CreateMenu();
    void CreateDisplayMenus(QMenu* viewMenu);
    // After View > Date Format or Code Page: kept in the settings file, shown by the grids.
    void DisplayOptionsChosen();
    bool CreateToolBar();
    bool CreateStatusBar();

    CBarvaneDoc* m_doc = nullptr;
    CBarvaneView* m_view = nullptr;
    const CommandMap* m_appCommands = nullptr;
    CommandMap m_commands;
    std::map<int, QAction*> m_actions;
    std::map<editing::DateLayout, QAction*> m_dateFormatActions;
    std::map<QString, QAction*> m_codePageActions;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_symbolsPane = nullptr;
    QLabel* m_quotesPane = nullptr;
};

}  // namespace shell
