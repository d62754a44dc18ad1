#include "shell/dialogs/master_search_dlg.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

namespace shell {
namespace {

TEST(MasterSearchDlg, ShowsTheDirectoryAndTheCountWithoutButtons) {
    CMasterSearchDlg dialog;
    dialog.SetDirectory("/data");
    dialog.SetCount(0);
    dialog.Open();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), "Searching for Master Files");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(dialog.findChildren<QPushButton*>().isEmpty());
    auto* directory = dialog.findChild<QLabel*>("1029");
    auto* count = dialog.findChild<QLabel*>("1030");
    ASSERT_NE(directory, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(directory->text(), "/data");
    EXPECT_EQ(count->text(), "0");
    EXPECT_TRUE(count->alignment() & Qt::AlignRight);
    bool labelled = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labelled |= label->text() == "Number of Master files found:";
    EXPECT_TRUE(labelled);

    // The user cannot close it; only the search does, by destroying it.
    QCloseEvent close;
    QCoreApplication::sendEvent(&dialog, &close);
    EXPECT_FALSE(close.isAccepted());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(MasterSearchDlg, RepaintsAtMostOncePerInterval) {
    CMasterSearchDlg dialog;
    dialog.Open();
    QElapsedTimer clock;
    clock.start();
    const int before = dialog.Repaints();
    for (int i = 0; i < 20000; ++i) dialog.OnProgress("/volume/dir" + std::to_string(i), i / 100);
    const qint64 elapsed = clock.elapsed();
    const int repaints = dialog.Repaints() - before;
    EXPECT_LE(repaints, elapsed / CMasterSearchDlg::kRepaintIntervalMs + 1);

    // Once the interval has passed, the next report is painted, with its texts.
    QThread::msleep(CMasterSearchDlg::kRepaintIntervalMs + 5);
    dialog.OnProgress("/volume/last", 7);
    EXPECT_EQ(dialog.Repaints() - before, repaints + 1);
    EXPECT_EQ(dialog.findChild<QLabel*>("1029")->text(), "/volume/last");
    EXPECT_EQ(dialog.findChild<QLabel*>("1030")->text(), "7");
}

TEST(MasterSearchDlg, ALongDirectoryIsShortenedInTheMiddleNotTheWindowWidened) {
    CMasterSearchDlg dialog;
    dialog.Open();
    const int width = dialog.width();
    const std::string path = "/volume/" + std::string(300, 'a') + "/end";
    QThread::msleep(CMasterSearchDlg::kRepaintIntervalMs + 5);
    dialog.OnProgress(path, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.width(), width);
    const QString shown = dialog.findChild<QLabel*>("1029")->text();
    EXPECT_TRUE(shown.startsWith("/volume/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/end")) << shown.toStdString();
    EXPECT_LT(shown.size(), static_cast<qsizetype>(path.size()));
    EXPECT_EQ(dialog.Directory(), QString::fromStdString(path));
}

}  // namespace
}  // namespace shell
