#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "browser/quote_row_text.h"
#include "editing/engine/change_journal.h"
#include "editing/engine/content_digest.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "qfile/date_time.h"
#include "qfile/master_directory.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/dialogs/master_search_dlg.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/portfolio_discovery.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/widget_wait.h"

// The program started on a temporary folder used as its only volume, with the portfolios the browser
// tests write into it.
namespace shell::browser_test {

namespace fs = std::filesystem;

// A security of the given number of daily bars, named first here as the grid lists it.
inline fixtures::Security MakeSecurity(std::uint8_t fileNumber, std::string name, std::string symbol,
                                       int bars) {
    return fixtures::MakeSecurity(fileNumber, std::move(symbol), std::move(name),
                                  fixtures::MakeDailyBars(bars));
}

// One portfolio of the given securities, written into directory.
inline void WriteSecurities(const fs::path& directory, std::vector<fixtures::Security> securities) {
    fixtures::Portfolio portfolio;
    for (fixtures::Security& security : securities) portfolio.Add(std::move(security));
    fixtures::WritePortfolio(directory, portfolio);
}

inline void WritePortfolioAt(const fs::path& directory) {
    WriteSecurities(directory, {MakeSecurity(1, "ACME", "ACM", 3)});
}

inline QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The program started on a temporary folder used as its only volume, the way a user starts it: the
// window shows, its first paint starts the set-up, the set-up searches the volume.
class BrowserTest : public ::testing::Test {
  protected:
    void Start(const QStringList& arguments = {}) {
        if (!m_volumesSet) seams.SetVolumes({Drive()}, Drive());
        ASSERT_TRUE(app.InitInstance(arguments));
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_EVENTUALLY(view->State().DriveLetter != "?") << "the set-up never ran";
        QCoreApplication::processEvents();
    }
    void SetVolumes(const QStringList& volumes, const QString& current) {
        seams.SetVolumes(volumes, current);
        m_volumesSet = true;
    }

    QString Drive() const { return QString::fromStdString(drive.Path().string()); }
    QString At(const std::string& relative) const { return Text((drive.Path() / relative).string()); }
    CGridAdapter& Symbols() const { return *view->SymbolsGrid(); }
    CGridAdapter& Quotes() const { return *view->QuotesGrid(); }
    QStringList PortfolioEntries() const {
        QStringList entries;
        for (int i = 0; i < view->PortfolioList()->count(); ++i)
            entries << view->PortfolioList()->item(i)->text();
        return entries;
    }
    QStringList RowCells(const CGridControl& grid, int row) const {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col) cells << grid.CellText(row, col);
        return cells;
    }
    bool Enabled(int id) {
        frame->UpdateCommandUI();
        return frame->CommandAction(id)->isEnabled();
    }
    // A click on a data row of a grid, as the user does it.
    void ClickCell(CGridControl& grid, int row, int col) {
        grid.scrollTo(grid.model()->index(row - 1, col));
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, col));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    UiSeamRecorder seams;
    fixtures::TempDir drive;
    CBarvaneApp app;
    CMainFrame* frame = nullptr;
    CBarvaneView* view = nullptr;
    bool m_volumesSet = false;
};

}  // namespace shell::browser_test
