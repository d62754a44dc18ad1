/*
 * Starts the real application for each test and checks what its main window shows and does: menus,
 * toolbar, status panes, help, the About box, window placement and saved settings. The fixture
 * builds a recorder first, then the application, and borrows the frame and view from it. Several
 * tests write the view's state, let the event loop run and then read the frame's actions and
 * panes. The recorder collects message boxes and opened URLs and supplies the settings path and a
 * temporary folder. Tests of saved settings start further application objects that read back the
 * same file.
 */
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "shell/app_resources.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/dialogs/about_dlg.h"
#include "shell/display_options.h"
#include "shell/screen_geometry.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/widget_wait.h"

namespace shell {
namespace {

class MainFrameTest : public ::testing::Test {
  protected:
    // GoogleTest skips the test body when an ASSERT fails here, so the tests can use frame and
    // view without checking them for null. The frame must be on the screen before a test moves the
    // mouse or reads visibility, hence the wait and the extra turn of the event loop.
    void SetUp() override {
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        QCoreApplication::processEvents();
    }

    // Each popup's items as "text id state", separators as "-".
    std::vector<std::pair<QString, QStringList>> MenuTree() const {
        // Each action of the menu bar must carry a popup, since menu() is used unchecked. An item
        // with no command id, such as one that opens a submenu, has no data and reads as 0: "Chart
        // St&yle 0 on". Submenus are not entered.
        std::vector<std::pair<QString, QStringList>> tree;
        for (QAction* popup : frame->menuBar()->actions()) {
            QStringList items;
            for (QAction* item : popup->menu()->actions()) {
                if (item->isSeparator())
                    items << "-";
                else
                    items << QStringLiteral("%1 %2 %3")
                                 .arg(item->text())
                                 .arg(item->data().toInt())
                                 .arg(item->isEnabled() ? "on" : "off");
            }
            tree.emplace_back(popup->text(), items);
        }
        return tree;
    }

    // Gives null when the command has no slot on the toolbar, so it is meant for ids that are
    // there. The button is looked up through the shared QAction, not by position.
    QToolButton* Button(int id) const {
        return qobject_cast<QToolButton*>(frame->ToolBar()->widgetForAction(frame->CommandAction(id)));
    }

    // Only the temporary message is seen here. The idle text lives in the label Pane(0), so an
    // empty result goes together with "For Help, press F1" being on show.
    QString Message() const { return frame->statusBar()->currentMessage(); }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
    // the recorder is in place before the application exists and outlasts it.
    UiSeamRecorder seams;
    CBarvaneApp app;
    // Borrowed from app and not deleted here, like view below.
    CMainFrame* frame = nullptr;
    CBarvaneView* view = nullptr;
};

TEST_F(MainFrameTest, MenuTreeAndInitialStates) {
    // No portfolio is listed at the start, so the portfolio and quote commands are all off. The
    // text after a tab, as in "&Edit...\tEnter", is part of the item's own text and has to match
    // too.
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"&Barvane", {"E&xit 57665 on"}},
        {"&View",
         {"&Toolbar 59392 on", "&Status Bar 59393 on", "-", "&Chart 32800 on", "Chart St&yle 0 on", "-",
          "&Date Format 0 on", "Code &Page 0 on"}},
        {"&Portfolio",
         {"&New Security from CSV... 32778 off", "&Update from CSV Files... 32781 off",
          "Cop&y Security To... 32782 off", "&Move Security To... 32783 off", "&Remove Security... 32784 off",
          "&Split Search... 32776 off", "&Check Data... 32780 off"}},
        {"&Quotes",
         {"&Edit...\tEnter 32771 off", "&Split... 32772 off", "&Adjust... 32773 off",
          "&Delete...\tDel 32775 off", "Append from &CSV... 32779 off", "Con&vert Periodicity... 32785 off",
          "&Undo Last Change 32777 off", "&History... 32786 off", "-", "A&bout... 32774 off"}},
        {"&Help", {"&Index\tF1 57666 on", "-", "&About Barvane... 57664 on"}},
    };
    EXPECT_EQ(MenuTree(), expected);
    EXPECT_EQ(frame->CommandAction(ID_HELP_INDEX)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(frame->CommandAction(ID_QUOTES_UNDO)->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_TRUE(frame->CommandAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(frame->CommandAction(ID_VIEW_STATUS_BAR)->isChecked());
    EXPECT_EQ(frame->windowTitle(), "Barvane");
}

// Alt and a letter picks one item of an open menu: no two items of a menu (or of the menu bar) share
// their letter.
TEST_F(MainFrameTest, NoTwoItemsOfAMenuShareAnAccelerator) {
    // Yields the letter after the first ampersand in upper case, so that "E&xit" gives X and would
    // clash with "&X...". Text without an ampersand, or with one at its very end, gives a null
    // QChar, which the loop below passes over.
    const auto letter = [](const QString& text) {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
    };
    std::vector<std::pair<QString, QList<QAction*>>> menus{{"the menu bar", frame->menuBar()->actions()}};
    // The list grows while it is walked: each submenu found is appended and checked in its turn.
    // That is why the loop goes by index, as emplace_back may move the elements and would
    // invalidate iterators.
    for (std::size_t i = 0; i < menus.size(); ++i) {
        // A copy, not a reference, because appending to menus inside the inner loop may reallocate
        // the vector.
        const QList<QAction*> actions = menus[i].second;
        std::map<QChar, QString> taken;
        for (QAction* action : actions) {
            if (action->isSeparator()) continue;
            if (action->menu() != nullptr) menus.emplace_back(action->text(), action->menu()->actions());
            const QChar key = letter(action->text());
            if (key.isNull()) continue;
            // emplace leaves an existing entry alone, so on a clash fresh is false and at points
            // to the item that took the letter first. The failure message can then name both
            // items.
            const auto [at, fresh] = taken.emplace(key, action->text());
            EXPECT_TRUE(fresh) << menus[i].first.toStdString() << ": " << action->text().toStdString()
                               << " and " << at->second.toStdString();
        }
    }
    // The menu bar and its five popups make 6 lists. Anything above that shows that at least one
    // submenu was reached as well.
    EXPECT_GT(menus.size(), 6U);
}

TEST_F(MainFrameTest, ToolbarSlotsCommandsImagesAndTooltips) {
    const QList<QAction*> slotActions = frame->ToolBar()->actions();
    QList<int> ids;
    // Separators are written as 0 and keep their place in the list. Counting from 0, Exit is slot
    // 0, the separators are slots 1 and 4, and Edit is slot 5, the index used further down.
    for (QAction* action : slotActions) ids << (action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(ids, (QList<int>{ID_APP_EXIT, 0, ID_PORTFOLIO_SPLIT_SEARCH, ID_PORTFOLIO_CHECK_DATA, 0,
                               ID_QUOTES_EDIT, ID_QUOTES_SPLIT, ID_QUOTES_ADJUST, ID_QUOTES_DELETE,
                               ID_QUOTES_UNDO, ID_QUOTES_ABOUT, 0, ID_APP_ABOUT}));
    const struct {
        int Id;
        const char* Tip;
    } tips[] = {{ID_APP_EXIT, "Exit"},
                {ID_PORTFOLIO_SPLIT_SEARCH, "Split Search"},
                {ID_PORTFOLIO_CHECK_DATA, "Check Data"},
                {ID_QUOTES_EDIT, "Edit"},
                {ID_QUOTES_SPLIT, "Split"},
                {ID_QUOTES_ADJUST, "Adjust"},
                {ID_QUOTES_DELETE, "Delete"},
                {ID_QUOTES_UNDO, "Undo Last Change"},
                {ID_QUOTES_ABOUT, "About Quote Series"},
                {ID_APP_ABOUT, "About Barvane"}};
    for (const auto& tip : tips) {
        QToolButton* button = Button(tip.Id);
        ASSERT_NE(button, nullptr) << tip.Id;
        EXPECT_EQ(button->toolTip(), tip.Tip);
        // Drawn from the SVG at the size asked for, and twice as large for a high-density screen.
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << tip.Id;
        // QIcon may return a smaller pixmap than requested when its source is a small bitmap, so
        // the exact size shows that the picture really scales up.
        EXPECT_EQ(button->icon().pixmap(QSize(48, 48)).size(), QSize(48, 48)) << tip.Id;
    }
    // The same commands as the menu: one action each.
    EXPECT_EQ(slotActions.at(5), frame->CommandAction(ID_QUOTES_EDIT));
    EXPECT_FALSE(Button(ID_QUOTES_EDIT)->isEnabled());
}

TEST_F(MainFrameTest, IdleTextAndTheMessagePaneShowingEachMenuPrompt) {
    EXPECT_EQ(frame->Pane(0)->text(), "For Help, press F1");
    EXPECT_TRUE(frame->Pane(0)->isVisible());
    EXPECT_EQ(Message(), "");
    view->MutableState().PortfolioListed = true;  // so that every item can be highlighted
    QCoreApplication::processEvents();

    const struct {
        int Id;
        const char* Prompt;
    } prompts[] = {
        {ID_QUOTES_EDIT, "Edit the selected day's data"},
        {ID_QUOTES_SPLIT, "Enter a split"},
        {ID_QUOTES_ADJUST, "Scale the volume or price"},
        {ID_QUOTES_ABOUT, "Facts about the selected quote series"},
        {ID_QUOTES_DELETE, "Delete a single quote"},
        {ID_PORTFOLIO_SPLIT_SEARCH, "Search this portfolio for possible splits"},
        {ID_PORTFOLIO_CHECK_DATA, "Check this portfolio's data for damaged bars and disagreeing files"},
        {ID_APP_EXIT, "Quit the application"},
        {ID_HELP_INDEX, "List Help topics"},
        {ID_APP_ABOUT, "Display program information, version number and copyright"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar"},
    };
    // Each round finds the popup that holds the command, opens it, points at the item and closes
    // the popup again, so every prompt starts from an empty message.
    for (const auto& prompt : prompts) {
        QAction* action = frame->CommandAction(prompt.Id);
        QMenu* menu = nullptr;
        for (QAction* popup : frame->menuBar()->actions()) {
            // Looks at the direct items of each popup only, so a command that sits in a submenu
            // would leave menu null and stop the test at the ASSERT below.
            if (popup->menu()->actions().contains(action)) menu = popup->menu();
        }
        ASSERT_NE(menu, nullptr) << prompt.Id;
        // Over the empty form, so that no toolbar button lies under the mouse once the menu closes.
        menu->popup(frame->centralWidget()->mapToGlobal(QPoint(100, 100)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        // The highlight follows the mouse event with some delay, so it is waited for. The prompt
        // is read only once the item is the active one.
        ASSERT_EVENTUALLY_EQ(menu->activeAction(), action) << prompt.Prompt;
        EXPECT_EQ(Message(), prompt.Prompt) << prompt.Id;
        // QStatusBar hides its ordinary widgets while a temporary message is shown and brings them
        // back when it is cleared, which is why Pane(0) disappears here and returns after the menu
        // closes.
        EXPECT_FALSE(frame->Pane(0)->isVisible());
        menu->hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(Message(), "") << prompt.Id;
        EXPECT_TRUE(frame->Pane(0)->isVisible());
    }
}

TEST_F(MainFrameTest, ToolbarButtonsShowTheirPromptsWhileTheMouseIsOverThem) {
    QTest::mouseMove(Button(ID_APP_ABOUT));
    EXPECT_EVENTUALLY_EQ(Message(), "Display program information, version number and copyright");
    QTest::mouseMove(Button(ID_APP_EXIT));
    EXPECT_EVENTUALLY_EQ(Message(), "Quit the application");
    QTest::mouseMove(Button(ID_QUOTES_DELETE));  // grayed buttons explain themselves too
    EXPECT_EVENTUALLY_EQ(Message(), "Delete a single quote");
    QTest::mouseMove(Button(ID_QUOTES_UNDO));
    EXPECT_EVENTUALLY_EQ(Message(), "Restore the data as it was before the last change");
    // Leaving the toolbar for the form has to clear the last prompt, otherwise the idle text would
    // stay hidden.
    QTest::mouseMove(frame->centralWidget(), QPoint(200, 200));
    EXPECT_EVENTUALLY_EQ(Message(), QString());
}

TEST_F(MainFrameTest, StatusPanesFollowTheViewsCounters) {
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "No Symbols Read");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "No Quotes Read");
    // Symbols show their row as it is, but quotes are numbered from the other end, as count - row
    // + 1. With 250 quotes, row 1 reads 250 - 1 + 1 = 250 and row 250 reads 250 - 250 + 1 = 1.
    view->MutableState().SymbolCount = 40;
    view->MutableState().CurrentSymbolRow = 3;
    view->MutableState().QuoteCount = 250;
    view->MutableState().CurrentQuoteRow = 1;
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 3 of 40");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 250 of 250");
    view->MutableState().CurrentQuoteRow = 250;
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 1 of 250");
    // The current row is still 250 here, so a count of zero has to win over the row number.
    view->MutableState().QuoteCount = 0;
    // NotifyStateChanged brings the panes up to date at once, so no turn of the event loop is
    // needed before the check, unlike after the plain writes above.
    view->NotifyStateChanged();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "No Quotes Read");
    // The panes fit their widest texts.
    const QLabel* pane = frame->Pane(ID_INDICATOR_SYMBOLS);
    EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance("Symbols: xxxxxxxxxxxxxxxx"));
}

TEST_F(MainFrameTest, QuoteCommandsFollowThePortfolioListAndTheSplitSearchWindow) {
    const QList<int> quoteCommands = {ID_QUOTES_EDIT, ID_QUOTES_SPLIT, ID_QUOTES_ADJUST, ID_QUOTES_ABOUT,
                                      ID_QUOTES_DELETE};
    const auto enabled = [this](int id) { return frame->CommandAction(id)->isEnabled(); };
    view->MutableState().PortfolioListed = true;
    QCoreApplication::processEvents();
    for (int id : quoteCommands) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    EXPECT_TRUE(enabled(ID_PORTFOLIO_CHECK_DATA));
    EXPECT_TRUE(Button(ID_QUOTES_EDIT)->isEnabled());

    // An open split search window grays its own command and nothing else; data check and quote
    // commands depend on the portfolio list alone.
    view->MutableState().SplitSearchOpen = true;
    QCoreApplication::processEvents();
    EXPECT_FALSE(enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    EXPECT_TRUE(enabled(ID_PORTFOLIO_CHECK_DATA));
    for (int id : quoteCommands) EXPECT_TRUE(enabled(id)) << id;

    // Both flags are cleared together, so Split Search stays off now because no portfolio is
    // listed, not because its window is open.
    view->MutableState().SplitSearchOpen = false;
    view->MutableState().PortfolioListed = false;
    QCoreApplication::processEvents();
    for (int id : quoteCommands) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    EXPECT_FALSE(enabled(ID_PORTFOLIO_CHECK_DATA));
}

TEST_F(MainFrameTest, MenuAndToolbarReachTheViewsCommandHandlers) {
    // The handlers set below keep a reference to this local list, so they must not run once the
    // test body has returned.
    QList<int> ran;
    for (int id : {ID_QUOTES_EDIT, ID_PORTFOLIO_SPLIT_SEARCH})
        view->Commands().Set(id, [&ran, id] { ran << id; });
    // The handler is already set at this point, so an empty list proves that the grayed button
    // held the click back, not that nothing was there to run.
    QTest::mouseClick(Button(ID_QUOTES_EDIT), Qt::LeftButton);  // grayed: nothing
    EXPECT_TRUE(ran.isEmpty());
    view->MutableState().PortfolioListed = true;
    QCoreApplication::processEvents();
    QTest::mouseClick(Button(ID_QUOTES_EDIT), Qt::LeftButton);
    frame->CommandAction(ID_PORTFOLIO_SPLIT_SEARCH)->trigger();
    EXPECT_EQ(ran, (QList<int>{ID_QUOTES_EDIT, ID_PORTFOLIO_SPLIT_SEARCH}));
}

TEST_F(MainFrameTest, ViewTogglesHideAndShowTheBars) {
    frame->CommandAction(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_TRUE(frame->ToolBar()->isHidden());
    EXPECT_FALSE(frame->CommandAction(ID_VIEW_TOOLBAR)->isChecked());
    frame->CommandAction(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_FALSE(frame->ToolBar()->isHidden());
    EXPECT_TRUE(frame->CommandAction(ID_VIEW_TOOLBAR)->isChecked());

    frame->CommandAction(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_FALSE(frame->CommandAction(ID_VIEW_STATUS_BAR)->isChecked());
    frame->CommandAction(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_FALSE(frame->statusBar()->isHidden());
}

TEST_F(MainFrameTest, ExitClosesTheProgram) {
    QTest::mouseClick(Button(ID_APP_EXIT), Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, HelpIndexAndF1OpenTheUserGuideInTheBrowser) {
    // In the build tree the page lies where an installed one would, beside bin.
    const QString page = HelpPagePath();
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.endsWith("/share/barvane/barvane.html")) << page.toStdString();
    QTest::keyClick(frame, Qt::Key_F1);
    frame->CommandAction(ID_HELP_INDEX)->trigger();
    // Two entries, one for the F1 key and one for the menu item; both routes must lead to the same
    // local file.
    EXPECT_EQ(seams.OpenedUrls(), (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
}

TEST_F(MainFrameTest, HelpSaysSoWhenNoBrowserOpensThePage) {
    // Makes the recorder answer the request to open a page with failure, as if no browser had
    // taken it.
    seams.SetOpenUrlResult(false);
    frame->CommandAction(ID_HELP_INDEX)->trigger();
    ASSERT_EQ(seams.MessageBoxes().size(), 1);
    EXPECT_TRUE(
        seams.MessageTexts().first().startsWith("The help page could not be opened in a web browser."));
    EXPECT_TRUE(seams.MessageTexts().first().contains(HelpPagePath()));
}

// The desktop's own opener, as on a machine without a browser: xdg-open starts, finds no program to
// show the page and exits with a failure a moment later. A stand-in xdg-open on PATH plays it.
// The desktop's openers the program still listens to.
int OpenersRunning() {
    // Searches all descendants of the application object. A process that has ended still counts
    // for as long as its QProcess object exists, so 0 means that the openers have also been
    // released.
    int running = 0;
    for (const QProcess* process : QCoreApplication::instance()->findChildren<QProcess*>())
        running += process->program().endsWith(QStringLiteral("/xdg-open")) ? 1 : 0;
    return running;
}

TEST_F(MainFrameTest, HelpSaysSoWhenTheDesktopsOpenerFindsNoBrowser) {
    const QString bin = seams.TempPath() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString called = seams.TempPath() + "/called";
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ":" + savedPath);
    SetOpenUrlHook({});  // the program's own opening, not the recorder's
    for (const int exitCode : {3, 0}) {
        SCOPED_TRACE(exitCode);
        // Without this the second round would find the first round's file and stop waiting before
        // its own opener had run.
        QFile::remove(called);
        QFile script(bin + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(
            QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(called).arg(exitCode).toUtf8());
        // The script must be closed before it is run: closing flushes the buffered text, and Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Drops the message box of the failing round, so the round with exit code 0 starts from an
        // empty list.
        seams.Clear();
        QTest::keyClick(frame, Qt::Key_F1);
        ASSERT_EVENTUALLY(QFile::exists(called));
        if (exitCode != 0) {
            ASSERT_EVENTUALLY_EQ(seams.MessageBoxes().size(), 1);
            EXPECT_TRUE(seams.MessageTexts().first().startsWith(
                "The help page could not be opened in a web browser."));
            EXPECT_TRUE(seams.MessageTexts().first().contains(HelpPagePath()));
        } else {
            // The opener's exit is heard (its process is let go once it has ended); no message follows.
            ASSERT_EVENTUALLY(OpenersRunning() == 0);
            // Worth checking only after the opener has gone. While it is still running, an empty
            // list would prove nothing, because a message could yet follow.
            EXPECT_TRUE(seams.MessageBoxes().isEmpty());
        }
        // Read only now because the shell creates the file before echo fills it, so its mere
        // existence does not mean that the address is complete. By this point the opener has
        // exited. trimmed() takes off the newline that echo adds.
        QFile file(called);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(),
                  QUrl::fromLocalFile(HelpPagePath()).toString());
    }
    qputenv("PATH", savedPath);
}

TEST_F(MainFrameTest, HelpSaysSoWhenThePageIsMissing) {
    SetHelpPagePath(seams.TempPath() + "/no-such-page.html");
    frame->CommandAction(ID_HELP_INDEX)->trigger();
    // The override is replaced straight after the trigger, ahead of the ASSERT below, which could
    // otherwise return with the missing path still set.
    SetHelpPagePath({});
    EXPECT_TRUE(seams.OpenedUrls().isEmpty());
    ASSERT_EQ(seams.MessageBoxes().size(), 1);
    EXPECT_TRUE(seams.MessageTexts().first().startsWith("The help page could not be found."));
}

TEST_F(MainFrameTest, AboutBoxFromTheHelpMenuAndTheToolbar) {
    QStringList captions;
    QObject scope;  // drops a queued close that never ran, so it cannot fire into a later test
    // Must be called before the About command is triggered. The command does not return while the
    // modal box is open, so the box has to be closed by a timer that fires inside its own event
    // loop.
    const auto closeWhenOpen = [&captions, &scope] {
        QTimer::singleShot(0, &scope, [&captions] {
            QWidget* box = QApplication::activeModalWidget();
            // Inside the lambda a failed ASSERT leaves only the lambda, not the test; it keeps the
            // null pointer from being used on the next lines.
            ASSERT_NE(box, nullptr);
            captions << box->windowTitle();
            static_cast<QDialog*>(box)->accept();
        });
    };
    closeWhenOpen();
    frame->CommandAction(ID_APP_ABOUT)->trigger();
    closeWhenOpen();
    QTest::mouseClick(Button(ID_APP_ABOUT), Qt::LeftButton);
    // One caption for each route. A box that failed to open, or opened without being closed by the
    // timer, would not add its entry.
    EXPECT_EQ(captions, (QStringList{"About Barvane", "About Barvane"}));
}

TEST_F(MainFrameTest, NewAndOpenKeysChangeNothingTheUserSees) {
    view->MutableState().SymbolCount = 12;
    QCoreApplication::processEvents();
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), "Barvane");
    EXPECT_EQ(view->State().SymbolCount, 12);
    // The same view object must still be there, so the keys have not replaced it with a fresh one.
    EXPECT_EQ(app.View(), view);
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainFrameTest, WindowIsPlacedAndSizedForTheScreen) {
    QCoreApplication::processEvents();
    // The expected rectangle covers the window with its title bar and borders, so it is compared
    // with frameGeometry() and not with geometry().
    const QRect expected = MainFrameRect(PrimaryScreenSize());
    EXPECT_EQ(frame->frameGeometry().size(), expected.size());
    EXPECT_EQ(frame->frameGeometry().topLeft(), expected.topLeft());
}

TEST_F(MainFrameTest, ExitWritesTheStandardSettings) {
    // The index counts from 0 while the file's keys count from 1, so entry 1 is stored as File2.
    // Entry 0 is empty and gets no File1 line, as the expected text below shows.
    app.Settings().SetRecentFile(1, "/data/portfolio");
    frame->close();
    EXPECT_EQ(app.ExitInstance(0), 0);
    QFile file(seams.SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("[Recent File List]\nFile2=/data/portfolio\n\n[Window]\nGeometry="))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nState=")) << text.toStdString();
}

TEST_F(MainFrameTest, LaterStartsRestoreTheSizeAndPlaceTheUserLeft) {
    QCoreApplication::processEvents();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect chosen(room.left() + 40, room.top() + 30, 600, 420);
    frame->setGeometry(chosen);
    QCoreApplication::processEvents();
    // Read back instead of reusing chosen, since the window manager may adjust the requested place
    // or size. What counts is that the next start gives the same result.
    const QRect placed = frame->geometry();
    // Closing the window and then leaving the application comes before the second start, which
    // must find the geometry in the settings file.
    frame->close();
    app.ExitInstance(0);

    CBarvaneApp second;
    ASSERT_TRUE(second.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.MainFrame()));
    QCoreApplication::processEvents();
    EXPECT_EQ(second.MainFrame()->geometry(), placed);
    second.MainFrame()->close();

    // A place no screen shows any more: the window comes back on the screen, within its room.
    CMainFrame away;
    // This frame is never shown; it only serves to produce saved bytes for a place 3000 pixels to
    // the right of the usable area and 2000 below it.
    away.setGeometry(room.right() + 3000, room.bottom() + 2000, 500, 400);
    ASSERT_TRUE(second.Settings().SaveWindow(away.saveGeometry(), away.saveState()));
    CBarvaneApp third;
    ASSERT_TRUE(third.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(third.MainFrame()));
    QCoreApplication::processEvents();
    const QRect back = third.MainFrame()->frameGeometry();
    // The whole outer frame has to fit, not just a corner, so that the title bar can still be
    // reached.
    EXPECT_TRUE(room.contains(back)) << back.x() << "," << back.y() << " " << back.width() << "x"
                                     << back.height();
}

TEST_F(MainFrameTest, DateFormatAndCodePageAreChosenInTheViewMenuAndKept) {
    EXPECT_TRUE(frame->DateFormatAction(editing::DateLayout::MonthDayYear)->isChecked());
    EXPECT_TRUE(frame->CodePageAction("windows-1252")->isChecked());
    QStringList dateTexts;
    for (const editing::DateLayout layout : editing::DateLayouts)
        dateTexts << frame->DateFormatAction(layout)->text();
    EXPECT_EQ(dateTexts, (QStringList{"MM/DD/YY", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD"}));
    EXPECT_EQ(frame->CodePageAction("windows-1251")->text(), "Cyrillic (Windows-1251)");
    EXPECT_EQ(frame->CodePageAction("ISO-8859-5")->text(), "Cyrillic (ISO 8859-5)");

    frame->DateFormatAction(editing::DateLayout::YearMonthDay)->trigger();
    frame->CodePageAction("windows-1251")->trigger();
    // One click has three effects: the value used by the program changes, the check mark moves
    // from the old choice to the new one, and the settings file is written at once, without
    // waiting for the program to exit.
    EXPECT_EQ(ShownDateLayout(), editing::DateLayout::YearMonthDay);
    EXPECT_EQ(NamesEncoding(), "windows-1251");
    EXPECT_TRUE(frame->DateFormatAction(editing::DateLayout::YearMonthDay)->isChecked());
    EXPECT_FALSE(frame->DateFormatAction(editing::DateLayout::MonthDayYear)->isChecked());
    QFile file(seams.SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "[Settings]\nCodePage=windows-1251\nDateFormat=YYYY-MM-DD\n");

    // The next start reads them back; a value it does not know leaves the default.
    SetShownDateLayout(editing::DateLayout::MonthDayYear);
    // Both values are shared by all application objects in the process. They are put back to the
    // defaults first, so that the choices seen after the second start can only have come from the
    // file.
    SetNamesEncoding("windows-1252");
    CBarvaneApp second;
    ASSERT_TRUE(second.InitInstance());
    EXPECT_EQ(ShownDateLayout(), editing::DateLayout::YearMonthDay);
    EXPECT_EQ(NamesEncoding(), "windows-1251");
    EXPECT_TRUE(second.MainFrame()->CodePageAction("windows-1251")->isChecked());
    {
        // The inner block destroys the QFile, which flushes and closes it, before the third start
        // reads the settings.
        QFile bad(seams.SettingsPath());
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("[Settings]\nCodePage=no-such-code-page\nDateFormat=YY.MM.DD\n");
    }
    CBarvaneApp third;
    ASSERT_TRUE(third.InitInstance());
    // Just before this start the shared values were YearMonthDay and windows-1251, from the second
    // start. Unknown entries therefore lead back to the defaults and do not keep whatever was set
    // before.
    EXPECT_EQ(ShownDateLayout(), editing::DateLayout::MonthDayYear);
    EXPECT_EQ(NamesEncoding(), "windows-1252");
}

TEST_F(MainFrameTest, StartUpReadsTheSettingsAndKeepsAFolderFromTheCommandLine) {
    CBarvaneApp second;
    // Set in memory only and never saved. Loading has to replace the whole list, so entry 0 comes
    // out empty below, while entry 3, which the first application saved, appears.
    second.Settings().SetRecentFile(0, "ignored: start-up reads the file");
    QFile file(seams.SettingsPath());
    app.Settings().SetRecentFile(3, "/data/four");
    app.Settings().SetPreviewPages(2);
    ASSERT_TRUE(app.Settings().SaveStandard());
    // The argument list stands for the command line; its folder must end up in the view's state
    // and not be lost when the settings are loaded.
    ASSERT_TRUE(second.InitInstance({"/media/quotes"}));
    EXPECT_EQ(second.Settings().RecentFiles()[3], "/data/four");
    EXPECT_EQ(second.Settings().RecentFiles()[0], "");
    EXPECT_EQ(second.Settings().PreviewPages(), 2);
    EXPECT_EQ(second.View()->State().StartFolder, "/media/quotes");
}

}  // namespace
}  // namespace shell
