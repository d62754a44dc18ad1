// Dialogs on a desktop of two screens (the offscreen platform given two): each centres itself on the
// screen it is on, whatever the screen and wherever its owner stands.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "shell/dialogs/about_dlg.h"
#include "shell/dialogs/about_series_dialog.h"
#include "shell/dialogs/centered_dialog.h"
#include "shell/screen_geometry.h"

namespace shell {
namespace {

QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) return screen;
    }
    return nullptr;
}

// Where a window of that frame stands when it is centred on screen.
QPoint CentredOn(const QScreen& screen, const QRect& frame) {
    return screen.geometry().topLeft() + CenterRectOnScreen(frame, screen.geometry().size()).topLeft();
}

class DialogScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        m_left = ScreenNamed("left");
        m_right = ScreenNamed("right");
        ASSERT_NE(m_left, nullptr);
        ASSERT_NE(m_right, nullptr);
        ASSERT_EQ(QGuiApplication::primaryScreen(), m_left);
    }

    QScreen* m_left = nullptr;
    QScreen* m_right = nullptr;
};

// An owner in a corner of the second screen: its dialog opens in the middle of that screen, not over
// the owner and not on the primary screen.
TEST_F(DialogScreensTest, ADialogCentresOnTheScreenOfItsOwnerNotOnTheOwner) {
    QWidget owner;
    owner.setScreen(m_right);
    owner.setGeometry(QRect(m_right->geometry().topLeft() + QPoint(40, 30), QSize(320, 240)));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ASSERT_EQ(owner.screen()->name(), QString("right"));

    CAboutDlg dialog(&owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.screen()->name(), QString("right"));
    EXPECT_EQ(dialog.frameGeometry().topLeft(), CentredOn(*m_right, dialog.frameGeometry()));
}

// A dialog of no owner put on either screen before it opens is centred there, each time it opens.
TEST_F(DialogScreensTest, ADialogOfNoOwnerCentresOnTheScreenItIsOn) {
    for (QScreen* screen : {m_right, m_left}) {
        SCOPED_TRACE(screen->name().toStdString());
        CCenteredDialog dialog;
        dialog.resize(300, 200);
        dialog.setScreen(screen);
        for (int opening = 0; opening < 2; ++opening) {
            dialog.move(screen->geometry().topLeft() + QPoint(5, 5));
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_EQ(dialog.screen()->name(), screen->name());
            EXPECT_EQ(dialog.frameGeometry().topLeft(), CentredOn(*screen, dialog.frameGeometry()));
            dialog.hide();
        }
    }
}

// A report longer than a screen: the dialog takes most of its owner's screen, not of the primary one,
// and scrolls the rest.
TEST_F(DialogScreensTest, ALongReportIsBoundedByTheScreenItOpensOn) {
    QString report;
    for (int line = 0; line < 400; ++line) report += QStringLiteral("Line %1 of a long report\n").arg(line);
    for (QScreen* screen : {m_right, m_left}) {
        SCOPED_TRACE(screen->name().toStdString());
        QWidget owner;
        owner.setScreen(screen);
        owner.setGeometry(QRect(screen->geometry().topLeft() + QPoint(40, 30), QSize(320, 240)));
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        CAboutSeriesDlg dialog(report, &owner);
        const auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1005"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->minimumHeight(), screen->availableSize().height() * 3 / 4);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.screen()->name(), screen->name());
        EXPECT_TRUE(screen->geometry().contains(dialog.frameGeometry())) << ::testing::PrintToString(dialog.frameGeometry());
    }
}

// The rectangle form: on the window's screen in the desktop's coordinates; the primary screen without
// a window.
TEST_F(DialogScreensTest, TheRectangleIsCentredOnTheWindowsScreen) {
    QWidget window;
    window.setScreen(m_right);
    QRect rect(0, 0, 201, 101);
    CenterRectOnScreen(rect, &window);
    EXPECT_EQ(rect, QRect(1024 + 539, 100 + 461, 201, 101));
    rect = QRect(7, 7, 201, 101);
    CenterRectOnScreen(rect, nullptr);
    EXPECT_EQ(rect, QRect(411, 333, 201, 101));
}

}  // namespace
}  // namespace shell

// Two screens side by side (the second offset downwards, so no coordinate of one screen is the
// other's), with a configuration folder of the test's own.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BARVANE_TWO_SCREENS_CONFIG);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
