#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Widget tests drive the real widgets on the offscreen platform, with a configuration folder of
// their own so that nothing touches the user's settings.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
