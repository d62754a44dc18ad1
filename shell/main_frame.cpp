/*
 * Builds the window's menu, toolbar and status bar from resource tables and turns each triggered
 * action into a command id that RouteCommand offers to its handlers in turn. The build order
 * matters: CreateMenu fills m_actions, and CreateToolBar only looks actions up there. Because menu
 * and toolbar share an action, a state set by UpdateCommandUI shows in both. The view's
 * StateChanged signal refreshes the actions and the status panes. Placement runs twice, at once
 * and again from the event loop, when the frame's margins can be measured.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "shell/app_resources.h"
#include "shell/barvane_doc.h"
#include "shell/barvane_settings.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/on_app_exit.h"
#include "shell/commands/on_view_bar.h"
#include "shell/display_options.h"
#include "shell/screen_geometry.h"
#include "shell/status_panes.h"

namespace shell {

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    // The caption shows only the program's name, never a document title.
    setWindowTitle(ApplicationName());
    setObjectName(QStringLiteral("CMainFrame"));
    // Toolbars here are fixed; Qt's own toggle menu would duplicate View > Toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_commands.Set(ID_APP_EXIT, [this] { OnAppExit(this); });
    m_commands.Set(ID_VIEW_TOOLBAR, [this] {
        // m_toolBar is still null when this handler is registered; it is read through this when
        // the command runs, after CreateToolBar has set it.
        OnViewBar(m_toolBar);
        UpdateCommandUI();
    });
    m_commands.Set(ID_VIEW_STATUS_BAR, [this] {
        OnViewBar(statusBar());
        UpdateCommandUI();
    });
}

// The chain stops at the first step that fails, so a failed toolbar leaves the status bar without
// its panes.
bool CMainFrame::OnCreate() {
    return CreateMenu() && CreateToolBar() && CreateStatusBar();
}

// A second call with the same id returns the first action and ignores the new text. The frame is
// the action's parent and deletes it; m_actions only points to it.
QAction* CMainFrame::MakeCommandAction(int id, const QString& text) {
    auto it = m_actions.find(id);
    if (it != m_actions.end()) return it->second;
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setData(id);
    action->setStatusTip(CommandPrompt(id));
    action->setToolTip(CommandName(id));
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    m_actions.emplace(id, action);
    return action;
}

// The resource is a flat list in which each row names its popup, and a new menu starts whenever
// that name differs from the row before. Rows of one popup must therefore stand together: the
// sequence A, A, B, A would give three menus, the last a second A.
bool CMainFrame::CreateMenu() {
    QMenu* popup = nullptr;
    QString popupText;
    QMenu* submenu = nullptr;
    for (const MenuItemResource& item : MainMenuResource()) {
        const QString text = ResourceText(item.Popup);
        if (!popup || text != popupText) {
            popup = menuBar()->addMenu(text);
            popupText = text;
            // Without this, a row in the new popup with the same submenu title would land in the
            // previous popup's submenu.
            submenu = nullptr;
            // Each opening shows the commands' states as they are now.
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            // A closed menu gives the message pane back its idle text, however it was closed.
            connect(popup, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage);
        }
        // The separator goes into the popup even when the item belongs to a submenu. It is added
        // before the submenu is made, so it stands above a submenu that this row opens.
        if (item.SeparatorBefore) popup->addSeparator();
        QMenu* into = popup;
        if (item.Submenu) {
            const QString submenuText = ResourceText(item.Submenu);
            if (!submenu || submenu->title() != submenuText) {
                submenu = popup->addMenu(submenuText);
                // A submenu's own entry has no command id and does not pass through
                // MakeCommandAction, so its prompt and tip are set here.
                submenu->menuAction()->setStatusTip(SubmenuPrompt(item.Submenu));
                submenu->menuAction()->setToolTip(submenuText);
                connect(submenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                connect(submenu, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage);
            }
            into = submenu;
        } else {
            // An item directly in the popup ends the run, so a later row with the same submenu
            // title starts a new submenu.
            submenu = nullptr;
        }
        QAction* action = MakeCommandAction(item.Id, ResourceText(item.Text));
        // Only the starting state: UpdateCommandUI replaces it once the view has an answer for
        // this id. For an id listed twice, the later row's flag counts.
        action->setEnabled(!item.Grayed);
        into->addAction(action);
    }
    // The menu that gets the display submenus is recognised by the status bar command in it, so
    // its title and position may change freely.
    for (QAction* popupAction : menuBar()->actions()) {
        QMenu* menu = popupAction->menu();
        if (menu && menu->actions().contains(CommandAction(ID_VIEW_STATUS_BAR))) CreateDisplayMenus(menu);
    }
    if (QAction* help = CommandAction(ID_HELP_INDEX)) help->setShortcut(QKeySequence(Qt::Key_F1));
    // Ctrl+Z undoes the last change of the security shown; a focused text field takes it first.
    if (QAction* undo = CommandAction(ID_QUOTES_UNDO)) undo->setShortcut(QKeySequence::Undo);
    // Both bars start visible, so both items start checked; UpdateCommandUI follows the bars from
    // then on.
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        if (QAction* toggle = CommandAction(id)) {
            toggle->setCheckable(true);
            toggle->setChecked(true);
        }
    }

    // Ctrl+N and Ctrl+O reach the document's new/open step, which loads nothing. Ctrl+S has no
    // command: the document holds nothing, and saving it could only write an empty file over one the
    // user names. Undo, cut, copy, paste and the pane keys are left to the focused control.
    const struct {
        int Id;
        QKeySequence Key;
    } accelerators[] = {
        {ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
    };
    for (const auto& accelerator : accelerators) {
        // If a menu row already made this action, it just gains the key; otherwise a new one
        // without text is made. Adding it to the window lets the shortcut work even when no menu
        // holds the action.
        QAction* action = MakeCommandAction(accelerator.Id, QString());
        action->setShortcut(accelerator.Key);
        addAction(action);
    }
    return true;
}

// These items carry no command id and bypass RouteCommand: each sets its option directly and then
// calls DisplayOptionsChosen. They are kept in maps of their own, keyed by layout and by encoding
// name.
void CMainFrame::CreateDisplayMenus(QMenu* viewMenu) {
    viewMenu->addSeparator();
    QMenu* dates = viewMenu->addMenu(tr("&Date Format"));
    dates->menuAction()->setStatusTip(tr("Choose how dates are shown and typed"));
    // An action group is exclusive by default, so checking one layout unchecks the one before.
    auto* dateGroup = new QActionGroup(this);
    for (const editing::DateLayout layout : editing::DateLayouts) {
        QAction* action = dates->addAction(QString::fromLatin1(editing::DateLayoutName(layout)));
        action->setCheckable(true);
        action->setActionGroup(dateGroup);
        action->setStatusTip(tr("Show and type dates as %1").arg(action->text()));
        // The signal is triggered, not toggled: UpdateCommandUI's setChecked calls emit only
        // toggled, so a refresh does not save the settings again or loop back into
        // DisplayOptionsChosen.
        connect(action, &QAction::triggered, this, [this, layout] {
            SetShownDateLayout(layout);
            DisplayOptionsChosen();
        });
        m_dateFormatActions.emplace(layout, action);
    }
    QMenu* codePages = viewMenu->addMenu(tr("Code &Page"));
    codePages->menuAction()->setStatusTip(tr("Choose the code page of the names and symbols in the files"));
    auto* codePageGroup = new QActionGroup(this);
    for (const QString& name : OfferedEncodings()) {
        // The menu shows the label, while the plain name is what SetNamesEncoding receives and
        // what keys the map.
        QAction* action = codePages->addAction(EncodingLabel(name));
        action->setCheckable(true);
        action->setActionGroup(codePageGroup);
        action->setStatusTip(tr("Read the names and symbols in the files as %1").arg(name));
        connect(action, &QAction::triggered, this, [this, name] {
            SetNamesEncoding(name);
            DisplayOptionsChosen();
        });
        m_codePageActions.emplace(name, action);
    }
    for (QMenu* menu : {dates, codePages}) {
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        connect(menu, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage);
    }
}

// The caller must have set the new option first, since nothing is passed in here. Saving comes
// before the view's refresh, and the check marks are brought up to date last.
void CMainFrame::DisplayOptionsChosen() {
    CBarvaneSettings().SaveDisplayOptions();
    if (m_view) m_view->ShowDisplayOptionsChanged();
    UpdateCommandUI();
}

QAction* CMainFrame::DateFormatAction(editing::DateLayout layout) const {
    const auto it = m_dateFormatActions.find(layout);
    return it == m_dateFormatActions.end() ? nullptr : it->second;
}

// The name must match in letter case too, unlike the comparison in UpdateCommandUI.
QAction* CMainFrame::CodePageAction(const QString& name) const {
    const auto it = m_codePageActions.find(name);
    return it == m_codePageActions.end() ? nullptr : it->second;
}

// Fails on a missing image and also on a slot whose id has no action yet, which is why the menu
// has to be built first.
bool CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar(tr("Toolbar"));
    m_toolBar->setObjectName(QString::number(ID_VIEW_TOOLBAR));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarSlotResource& slot : ToolbarResource()) {
        if (slot.Id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        const QString image = QString::fromUtf8(slot.Image);
        // QIcon reports no error for a file that does not exist, so the check has to come before
        // it.
        if (!QFile::exists(image)) return false;
        QAction* action = CommandAction(slot.Id);
        if (!action) return false;
        action->setIcon(QIcon(image));
        m_toolBar->addAction(action);
    }
    return true;
}

bool CMainFrame::CreateStatusBar() {
    // CreateMenu already made this bar, since QMainWindow creates it at the first statusBar()
    // call; the menus' clearMessage connections therefore reach this same object.
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    m_messagePane = new QLabel(IdleMessageText(), bar);
    m_messagePane->setObjectName(QStringLiteral("ID_SEPARATOR"));
    m_messagePane->setContentsMargins(4, 0, 4, 0);  // where the status bar draws its prompts
    // The stretch of 1 gives this pane the spare width. As a normal widget it is hidden while the
    // bar shows a temporary prompt, whereas the permanent panes made below stay in view.
    bar->addWidget(m_messagePane, 1);

    const auto makePane = [bar](const char* name, const QString& sizingText) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString::fromLatin1(name));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setContentsMargins(4, 0, 4, 0);
        // The width of the sizing text plus 12 pixels: a text 130 pixels wide gives a pane of at
        // least 142.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(sizingText) + 12);
        bar->addPermanentWidget(pane);
        return pane;
    };
    m_symbolsPane = makePane("ID_INDICATOR_SYMBOLS", SymbolsPaneSizingText());
    m_quotesPane = makePane("ID_INDICATOR_QUOTES", QuotesPaneSizingText());
    UpdateStatusPanes();
    return true;
}

// QMainWindow takes ownership of the view as its central widget. The refresh at the end picks up
// state the view reached before the signal was connected.
void CMainFrame::SetView(CBarvaneView* view) {
    m_view = view;
    setCentralWidget(view);
    connect(view, &CBarvaneView::StateChanged, this, [this] {
        UpdateCommandUI();
        UpdateStatusPanes();
    });
    UpdateCommandUI();
    UpdateStatusPanes();
}

// MainFrameRect counts from the screen's corner, so the origin is added. On a 1920x1080 screen
// whose corner is at x = 1920, the window gets 720x1025 at (2520, 27), before the limit to the
// available room.
void CMainFrame::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : PrimaryScreenSize();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QRect room = screen ? screen->availableGeometry() : QRect(origin, screenSize);
    // The default place and size, but never past the room panels and docks leave.
    const QRect rect = KeepRectWithin(MainFrameRect(screenSize).translated(origin), room);
    // The rectangle is the whole window, frame included; Qt sizes the inside, so the frame's
    // margins are taken off once the window system has told them.
    resize(rect.size());
    move(rect.topLeft());
    // Runs when control returns to the event loop. With a frame adding 16x39, a 720x1025 rectangle
    // leaves 704x986 for the inside.
    QTimer::singleShot(0, this, [this, rect] {
        const QSize frameExtra = frameGeometry().size() - size();
        if (!frameExtra.isEmpty()) resize(rect.size() - frameExtra);
        move(rect.topLeft());
    });
}

// restoreState finds toolbars by their object names, so OnCreate must have run before. Its result
// is not checked: once the geometry is accepted, the restore counts as done.
bool CMainFrame::RestorePlacement(const QByteArray& savedGeometry, const QByteArray& savedState) {
    if (savedGeometry.isEmpty() || !restoreGeometry(savedGeometry)) return false;
    if (!savedState.isEmpty()) restoreState(savedState);
    KeepOnScreen();
    // Once shown the window may have grown to its least size, and the frame is known.
    QTimer::singleShot(0, this, &CMainFrame::KeepOnScreen);
    return true;
}

void CMainFrame::KeepOnScreen() {
    if (isMaximized() || isFullScreen()) return;
    // On a screen that is there now, and within its room.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = frameGeometry();
    const QRect kept = KeepRectWithin(frame, screen->availableGeometry());
    if (kept == frame) return;
    // The limit is worked out for the whole frame, but resize sets the inside, so only the
    // difference is taken off. If a 639-pixel-high frame with a 600-pixel inside must fit 500, 139
    // is cut and the inside becomes 461.
    resize(size() - (frame.size() - kept.size()));
    move(kept.topLeft());
}

// The first handler to return true ends the search, so an id known to several runs only in the
// earliest. The last result is dropped: an id that nobody handles does nothing.
void CMainFrame::RouteCommand(int id) {
    if (m_view && m_view->OnCmdMsg(id)) return;
    if (m_doc && m_doc->Commands().Dispatch(id)) return;
    if (m_commands.Dispatch(id)) return;
    if (m_appCommands) m_appCommands->Dispatch(id);
}

void CMainFrame::UpdateCommandUI() {
    for (const auto& [id, action] : m_actions) {
        if (m_view) {
            // An empty optional means the view has no say about this id, and the action keeps the
            // state it had.
            if (const std::optional<bool> enabled = m_view->CommandEnabled(id)) action->setEnabled(*enabled);
            if (const std::optional<QString> text = m_view->Commands().Text(id);
                text && action->text() != *text)
                action->setText(*text);
            if (const std::optional<bool> checked = m_view->Commands().Checked(id)) {
                action->setCheckable(true);
                action->setChecked(*checked);
            }
        }
    }
    // isHidden is asked instead of isVisible, which is also false for a bar that merely waits for
    // its window to be shown.
    if (QAction* toggle = CommandAction(ID_VIEW_TOOLBAR); toggle && m_toolBar)
        toggle->setChecked(!m_toolBar->isHidden());
    if (QAction* toggle = CommandAction(ID_VIEW_STATUS_BAR)) toggle->setChecked(!statusBar()->isHidden());
    if (QAction* layout = DateFormatAction(ShownDateLayout())) layout->setChecked(true);
    // When the encoding in use is not among the offered ones, no item stays checked.
    for (const auto& [name, action] : m_codePageActions)
        action->setChecked(name.compare(NamesEncoding(), Qt::CaseInsensitive) == 0);
}

void CMainFrame::UpdateStatusPanes() {
    // Calls made before CreateStatusBar has its panes do nothing; it calls again itself once they
    // exist.
    if (!m_symbolsPane || !m_quotesPane) return;
    int symbolCount = 0, symbolRow = 1, quoteCount = 0, quoteRow = 1;
    if (m_view) {
        symbolCount = m_view->State().SymbolCount;
        symbolRow = m_view->State().CurrentSymbolRow;
        quoteCount = m_view->State().QuoteCount;
        quoteRow = m_view->State().CurrentQuoteRow;
    }
    const QString symbols = SymbolsPaneText(symbolCount, symbolRow);
    const QString quotes = QuotesPaneText(quoteCount, quoteRow);
    const QString message = m_view ? MessagePaneText(m_view->State()) : IdleMessageText();
    if (m_messagePane && m_messagePane->text() != message) m_messagePane->setText(message);
    // Repaint only what changed.
    if (m_symbolsPane->text() != symbols) m_symbolsPane->setText(symbols);
    if (m_quotesPane->text() != quotes) m_quotesPane->setText(quotes);
}

QAction* CMainFrame::CommandAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QLabel* CMainFrame::Pane(int id) const {
    switch (id) {
        case 0:
            return m_messagePane;
        case ID_INDICATOR_SYMBOLS:
            return m_symbolsPane;
        case ID_INDICATOR_QUOTES:
            return m_quotesPane;
        default:
            return nullptr;
    }
}

}  // namespace shell
