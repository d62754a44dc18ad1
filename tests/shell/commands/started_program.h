#pragma once

// The program as a user starts it, for the commands' widget tests that drive the whole window.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <utility>
#include <vector>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/widget_wait.h"

namespace shell_command_test {

// The program started on a temporary folder used as its only volume, with the commands installed:
// Start writes the portfolio P there, shows the window and waits for the quotes of P's first security;
// the commands are then reached through the menu's actions, on the row the user clicked.
class StartedProgram : public ::testing::Test {
  protected:
    explicit StartedProgram(std::vector<shell::ViewCommandInstaller> commands) : m_app(std::move(commands)) {}

    void Start(const fixtures::Portfolio& portfolio) {
        fixtures::WritePortfolio(m_drive / "P", portfolio);
        const QString drive = QString::fromStdString(m_drive.Path().string());
        m_seams.SetVolumes({drive}, drive);
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.MainFrame();
        m_view = m_app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        ASSERT_EVENTUALLY(m_view->State().QuotesLoaded);
        QCoreApplication::processEvents();
        m_seams.Clear();
    }
    std::filesystem::path Dir() const { return m_drive.Path() / "P"; }
    shell::CGridAdapter& Quotes() const { return *m_view->QuotesGrid(); }
    shell::CGridAdapter& Symbols() const { return *m_view->SymbolsGrid(); }
    bool Enabled(int id) {
        m_frame->UpdateCommandUI();
        return m_frame->CommandAction(id)->isEnabled();
    }
    void Trigger(int id) { m_frame->CommandAction(id)->trigger(); }
    // A click on a data row of a grid, as the user does it.
    void ClickCell(shell::CGridControl& grid, int row, int col) {
        grid.scrollTo(grid.model()->index(row - 1, col));
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, col));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();
    }

    shell::UiSeamRecorder m_seams;
    fixtures::TempDir m_drive;
    shell::CBarvaneApp m_app;
    shell::CMainFrame* m_frame = nullptr;
    shell::CBarvaneView* m_view = nullptr;
};

}  // namespace shell_command_test
