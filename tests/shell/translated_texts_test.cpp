// Every text the main window shows goes through the translation.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/marking_translator.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/widget_wait.h"

namespace shell {
namespace {

using fixtures::IsMarked;

// Each test calls Start first; until then frame and view are null.
class TranslatedTextsTest : public ::testing::Test {
  protected:
    // The program on a volume without portfolios: its window, the view's set-up and the message
    // that nothing was found.
    void Start() {
        std::filesystem::create_directories(drive.Path() / "empty");
        const QString volume = QString::fromStdString(drive.Path().string());
        // The temporary folder is both the one volume offered and the second argument, so the
        // search stays inside a folder that holds just an empty directory.
        seams.SetVolumes({volume}, volume);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // The search ends some time after the window appears, so its closing message is awaited
        // before a test reads texts that depend on it.
        ASSERT_EVENTUALLY_EQ(seams.MessageTexts().size(), 1) << "the search of the volume did not end";
        ASSERT_FALSE(view->State().Busy);
    }

    // Declared before app so that the marking is installed before the program object is built and
    // removed after it is destroyed.
    fixtures::MarkingTranslator translator;
    UiSeamRecorder seams;
    fixtures::TempDir drive;
    CBarvaneApp app;
    // Both pointers are borrowed from app and are not deleted here.
    CMainFrame* frame = nullptr;
    CBarvaneView* view = nullptr;
};

TEST_F(TranslatedTextsTest, MenusToolbarAndStatusPanes) {
    Start();
    int items = 0;
    for (QAction* popup : frame->menuBar()->actions()) {
        EXPECT_TRUE(IsMarked(popup->text())) << popup->text().toStdString();
        QList<QAction*> entries = popup->menu()->actions();
        // The loop goes by index and reads the size again on each pass because entries grows
        // inside it; iterators would not survive the appends.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QAction* item = entries[i];
            if (item->isSeparator()) continue;
            ++items;
            EXPECT_TRUE(IsMarked(item->text())) << item->text().toStdString();
            EXPECT_TRUE(IsMarked(item->statusTip())) << item->statusTip().toStdString();
            EXPECT_TRUE(IsMarked(item->toolTip())) << item->toolTip().toStdString();
            // A submenu's commands as well (not the layouts and code pages, which are names).
            if (item->menu() != nullptr) {
                for (QAction* command : item->menu()->actions()) {
                    // Non-zero data marks a command. Appending it to entries sends it through the
                    // same three checks later in this loop.
                    if (command->data().toInt() != 0) entries << command;
                }
            }
        }
    }
    // Guards against a pass with nothing checked, as an empty menu bar would skip the loops above.
    EXPECT_GT(items, 10);
    EXPECT_EQ(frame->ToolBar()->windowTitle().toStdString(), "[Toolbar]");
    // The panes are refreshed explicitly so that the texts read next do not depend on when the
    // program would do it itself.
    frame->UpdateStatusPanes();
    EXPECT_EQ(frame->Pane(0)->text().toStdString(), "[For Help, press F1]");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text().toStdString(), "[No Symbols Read]");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text().toStdString(), "[No Quotes Read]");
}

TEST_F(TranslatedTextsTest, TheViewsGroupsHeadingsAndMessages) {
    Start();
    const QList<QGroupBox*> groups = view->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 3);
    for (const QGroupBox* group : groups)
        EXPECT_TRUE(IsMarked(group->title())) << group->title().toStdString();
    for (const CGridControl* grid :
         {static_cast<CGridControl*>(view->SymbolsGrid()), static_cast<CGridControl*>(view->QuotesGrid())}) {
        ASSERT_GE(grid->Cols(), 2);
        // Row 0 holds the column headings, the part of the grid that is translated text.
        for (int col = 0; col < grid->Cols(); ++col)
            EXPECT_TRUE(IsMarked(grid->CellText(0, col))) << grid->CellText(0, col).toStdString();
    }
    EXPECT_EQ(view->QuotesGrid()->CellText(0, 6).toStdString(), "[Open Interest]");
    // value(0) gives an empty string when there is no message, so a missing one fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(seams.MessageTexts().value(0).toStdString(),
              "[No master files found on drive " + drive.Path().string() + "]");
}

}  // namespace
}  // namespace shell
