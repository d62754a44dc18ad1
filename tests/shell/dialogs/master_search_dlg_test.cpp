/*
 * Exercises the progress window of a directory search by playing the search's part: the tests open
 * it, feed it directories and counts through OnProgress, and read back its labels, repaint count
 * and cancel flag. The window never ends itself; a cancel only sets a flag for the search to read.
 * OnProgress limits how often it paints, so several tests first sleep past the interval to make
 * sure the next report is painted.
 */
#include "shell/dialogs/master_search_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace shell {
namespace {

TEST(MasterSearchDlg, ShowsTheDirectoryTheCountAndCancel) {
    CMasterSearchDlg dialog;
    dialog.SetDirectory("/data");
    dialog.SetCount(0);
    dialog.Open();
    EXPECT_TRUE(dialog.isVisible());
    // The other windows take no input while the search lets the event loop run.
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "Searching for Master Files");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Cancel");
    EXPECT_EQ(buttons[0]->objectName(), "2");
    auto* directory = dialog.findChild<QLabel*>("1029");
    auto* count = dialog.findChild<QLabel*>("1030");
    ASSERT_NE(directory, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(directory->text(), "/data");
    EXPECT_EQ(count->text(), "0");
    EXPECT_TRUE(count->alignment() & Qt::AlignRight);
    // The caption is looked up by its text among all labels, so its object name does not matter.
    bool labelled = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labelled |= label->text() == "Number of Master files found:";
    EXPECT_TRUE(labelled);
    EXPECT_FALSE(dialog.CancelRequested());
}

TEST(MasterSearchDlg, CancelEscapeAndCloseAskTheSearchToStopAndLeaveTheWindowToIt) {
    enum class Way { Click, Escape, Close };
    for (const Way way : {Way::Click, Way::Escape, Way::Close}) {
        // A new window for each way, since the cancel flag stays set once raised.
        CMasterSearchDlg dialog;
        dialog.Open();
        auto* cancel = dialog.findChild<QPushButton*>("2");
        ASSERT_NE(cancel, nullptr);
        switch (way) {
            case Way::Click:
                QTest::mouseClick(cancel, Qt::LeftButton);
                break;
            case Way::Escape:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
            case Way::Close: {
                // Sent directly so that the event can be examined afterwards: left unaccepted, it
                // means that the window refused to close.
                QCloseEvent close;
                QCoreApplication::sendEvent(&dialog, &close);
                EXPECT_FALSE(close.isAccepted());
                break;
            }
        }
        EXPECT_TRUE(dialog.CancelRequested()) << static_cast<int>(way);
        EXPECT_TRUE(dialog.isVisible()) << "only the search closes the window";
        EXPECT_FALSE(cancel->isEnabled()) << "asked once";
    }
}

TEST(MasterSearchDlg, AFindLetsTheEventLoopRunAtOnce) {
    CMasterSearchDlg dialog;
    dialog.Open();
    // The extra milliseconds put the next report clearly past the interval.
    QThread::msleep(CMasterSearchDlg::kRepaintIntervalMs + 5);
    dialog.OnProgress("/volume/a", 0);  // painted, and the interval starts again
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    // Within the interval a plain directory leaves the loop alone; a find runs it.
    dialog.OnProgress("/volume/b", 0);
    // Read after the report for b, so only the call for c can raise the count. A zero timer fires
    // whenever the event loop runs, so one more tick proves that it ran.
    const int before = ticks;
    dialog.OnProgress("/volume/c", 1);
    EXPECT_GT(ticks, before);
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
    // One paint for each full interval and one for the part begun. With an interval of 100 and 250
    // ms elapsed, for example, that would allow 2 + 1 = 3 paints for the 20000 reports.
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
    // Measured before the long path arrives, so that any growth shows.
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
    // The label shows the shortened form, but the dialog keeps the full path.
    EXPECT_EQ(dialog.Directory(), QString::fromStdString(path));
}

}  // namespace
}  // namespace shell
