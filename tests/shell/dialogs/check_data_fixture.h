#pragma once

// The Check Data window over a portfolio on disk with known damage, shared by its tests.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "editing/series/undo_change.h"
#include "shell/command_ids.h"
#include "shell/commands/on_portfolio_check_data.h"
#include "shell/dialogs/check_data_dialog.h"
#include "shell/dialogs/repair_progress_dlg.h"
#include "shell/dialogs/repair_summary_dlg.h"
#include "shell/display_options.h"
#include "shell/screen_geometry.h"
#include "shell/ui_seam_recorder.h"
#include "shell/ui_seams.h"
#include "tests/shell/commands/fake_security_browser.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {

inline const std::int32_t kDay0 = fixtures::FileDate(1995, 1, 2);
inline std::int32_t Day(int index) {
    return fixtures::AddDays(kDay0, index);
}
inline qfile::DayNumber DayNumber(int index) {
    return qfile::DayNumberFromFileDate(static_cast<float>(Day(index)));
}
// The day as the window shows it, in View > Date Format's layout.
inline QString Shown(int index) {
    return shell::FormatShownDate(DayNumber(index));
}

// Each group's title and repair count, and each of its findings' texts.
inline QStringList TreeLines(const shell::CCheckDataDlg& dialog) {
    QStringList lines;
    const auto* tree = dialog.findChild<QTreeWidget*>("1042");
    for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree->topLevelItem(i);
        lines << group->text(0) + " | " + group->text(1);
        for (int k = 0; k < group->childCount(); ++k)
            lines << "  " + group->child(k)->text(0) + " | " + group->child(k)->text(1);
    }
    return lines;
}

// The window opened by the command over a portfolio on disk, with the seams recorded: ALPHA with a
// high below its low on bar 2 and bar 4 repeating bar 3; BETA with a negative volume on bar 3;
// GAMMA without fault; F9.DAT, which no index lists.
class CheckDataTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteDamaged(); }

    void WriteDamaged() {
        std::vector<fixtures::Bar> alpha = BarsWithCloses({10, 11, 12, 13, 14, 15});
        alpha[2].High = alpha[2].Low - 1;
        alpha[4] = alpha[3];
        std::vector<fixtures::Bar> beta = BarsWithCloses({20, 21, 22, 23, 24, 25});
        beta[3].Volume = -5;
        fixtures::Portfolio portfolio;
        portfolio.Add(MakeSecurity(1, "ALPHA", "ALPHA", alpha));
        portfolio.Add(MakeSecurity(2, "BETA", "BETA", beta));
        portfolio.Add(MakeSecurity(3, "GAMMA", "GAMMA", BarsWithCloses({30, 31, 32, 33, 34, 35})));
        fixtures::WritePortfolio(m_dir.Path(), portfolio);
        fixtures::WriteFileBytes(m_dir / "F9.DAT", fixtures::ReadFileBytes(m_dir / "F3.DAT"));
    }

    void Open() {
        m_browser = std::make_shared<FakeSecurityBrowser>(m_dir.Text());
        m_dialog = shell::OnPortfolioCheckData(m_browser, &m_owner);
        ASSERT_NE(m_dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
    }
    void TearDown() override {
        shell::SetBeepHook({});
        delete m_dialog.data();
    }

    void ClickCheck() {
        auto* check = m_dialog->findChild<QPushButton*>("1040");
        ASSERT_NE(check, nullptr);
        QTest::mouseClick(check, Qt::LeftButton);
    }
    QTreeWidget* Tree() const { return m_dialog->findChild<QTreeWidget*>("1042"); }
    QTreeWidgetItem* Finding(editing::HealthCheck check, int k = 0) const {
        QTreeWidgetItem* group = m_dialog->GroupItem(check);
        return group != nullptr && k < group->childCount() ? group->child(k) : nullptr;
    }
    // As the desktop delivers a double click: press, release, then a second press that comes as a
    // double click.
    void DoubleClick(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        Tree()->scrollToItem(item);
        const QPoint at = Tree()->visualItemRect(item).center();
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, at);
    }

    shell::UiSeamRecorder m_seams;
    fixtures::TempDir m_dir;
    QWidget m_owner;  // stands in for the main window
    std::shared_ptr<FakeSecurityBrowser> m_browser;
    QPointer<shell::CCheckDataDlg> m_dialog;
};

}  // namespace ui_test
