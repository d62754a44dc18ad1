/*
 * Checks how CBarvaneSettings reads and writes its INI file on disk. Each test creates a
 * UiSeamRecorder before its first settings object, since with a recorder alive the default path is
 * the recorder's SettingsPath and not the user's own file. Input is written as raw text and
 * loaded, or values are set and saved, and the result is compared as file text. The standard
 * entries and the edit logs share one file, so writing one must leave the other alone.
 */
#include "shell/barvane_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shell/ui_seam_recorder.h"

namespace shell {
namespace {

// Gives an empty string for a file that cannot be opened as well as for an empty one, so tests
// that mean "no file" ask QFileInfo::exists.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Makes the parent folder first, because QFile does not create folders. The ASSERT returns from
// this helper alone; the calling test runs on after a failure.
void WriteText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

TEST(BarvaneSettingsTest, TheFileLivesInTheUsersConfigurationFolderUnlessATestMovesIt) {
    EXPECT_TRUE(SettingsFilePath().endsWith("/barvane/BARVANE.INI")) << SettingsFilePath().toStdString();
    UiSeamRecorder seams;
    EXPECT_EQ(SettingsFilePath(), seams.SettingsPath());
    EXPECT_EQ(CBarvaneSettings().FilePath(), seams.SettingsPath());
}

TEST(BarvaneSettingsTest, ReadsTheStandardEntriesOfAWindowsStyleFile) {
    UiSeamRecorder seams;
    // Covers CR LF line ends, spaces around the equals sign, a comma inside a value and a gap in
    // the numbering. FileN goes to index N - 1, so File3 lands at index 2 and index 1 stays empty.
    WriteText(seams.SettingsPath(),
              "[Recent File List]\r\nFile1=/data/a\r\nFile3 = /data/c, with comma\r\n\r\n"
              "; a comment\r\n[Settings]\r\nPreviewPages=2\r\n");
    CBarvaneSettings settings;
    settings.LoadStandard();
    EXPECT_EQ(settings.RecentFiles()[0], "/data/a");
    EXPECT_EQ(settings.RecentFiles()[1], "");
    EXPECT_EQ(settings.RecentFiles()[2], "/data/c, with comma");
    EXPECT_EQ(settings.RecentFiles()[3], "");
    EXPECT_EQ(settings.PreviewPages(), 2);
}

TEST(BarvaneSettingsTest, WritesOnlyNonEmptyRecentEntriesAndANonZeroPreviewSetting) {
    UiSeamRecorder seams;
    CBarvaneSettings settings;
    settings.SetRecentFile(0, "/data/one");
    settings.SetRecentFile(2, "/data/three");
    // Index 9 lies outside the list: the entry is dropped, and the save still succeeds.
    settings.SetRecentFile(9, "/ignored");
    ASSERT_TRUE(settings.SaveStandard());
    EXPECT_EQ(ReadText(seams.SettingsPath()), "[Recent File List]\nFile1=/data/one\nFile3=/data/three\n");

    // Emptying a slot removes its line from the file already saved, so File3 must not survive from
    // the first save.
    settings.SetRecentFile(2, "");
    settings.SetPreviewPages(1);
    ASSERT_TRUE(settings.SaveStandard());
    EXPECT_EQ(ReadText(seams.SettingsPath()),
              "[Recent File List]\nFile1=/data/one\n\n[Settings]\nPreviewPages=1\n");
}

TEST(BarvaneSettingsTest, NothingToWriteLeavesNoFile) {
    UiSeamRecorder seams;
    CBarvaneSettings settings;
    settings.LoadStandard();
    ASSERT_TRUE(settings.SaveStandard());
    EXPECT_FALSE(QFileInfo::exists(seams.SettingsPath()));
}

TEST(BarvaneSettingsTest, EachEditLogReplacesTheLastOfItsKindAndKeepsTheOthers) {
    UiSeamRecorder seams;
    WriteText(seams.SettingsPath(),
              "[Recent File List]\nFile1=/data/a\n\n[Split]\nDate=01/02/95\nNew=2\nOld=1\n");
    CBarvaneSettings settings;
    // Values are matched to the section's keys by position: here Date, New, Old.
    ASSERT_TRUE(settings.WriteEditLog(CBarvaneSettings::EditLog::Split, {"03/04/96", "3", "2"}));
    ASSERT_TRUE(settings.WriteEditLog(CBarvaneSettings::EditLog::Delete, {"05/06/97"}));
    ASSERT_TRUE(
        settings.WriteEditLog(CBarvaneSettings::EditLog::Adjust, {"01/01/90", "12/31/90", "1.5", "2"}));
    ASSERT_TRUE(settings.WriteEditLog(CBarvaneSettings::EditLog::Edit,
                                      {"07/08/98", "1.0000", "2.0000", "0.5000", "1.5000", "1000", "0"}));
    const QString text = ReadText(seams.SettingsPath());
    EXPECT_TRUE(text.contains("[Split]\nDate=03/04/96\nNew=3\nOld=2\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Delete]\nDate=05/06/97\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Recent File List]\nFile1=/data/a\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Date1=01/01/90\nDate2=12/31/90\nPriceMult=1.5\nVolMult=2\n"))
        << text.toStdString();
    for (const char* key :
         {"Date=07/08/98", "Open=1.0000", "Hi=2.0000", "Lo=0.5000", "Close=1.5000", "Vol=1000", "OI=0"})
        EXPECT_TRUE(text.contains(key)) << key;
    // The standard entries are untouched by the logs.
    CBarvaneSettings reread;
    reread.LoadStandard();
    EXPECT_EQ(reread.RecentFiles()[0], "/data/a");
}

TEST(BarvaneSettingsTest, EditLogRefusesAWrongNumberOfValues) {
    UiSeamRecorder seams;
    CBarvaneSettings settings;
    // Split takes three values; with two the call fails before it creates a file.
    EXPECT_FALSE(settings.WriteEditLog(CBarvaneSettings::EditLog::Split, {"03/04/96", "3"}));
    EXPECT_FALSE(QFileInfo::exists(seams.SettingsPath()));
}

TEST(BarvaneSettingsTest, ALineBreakInAValueCannotStartAnEntry) {
    UiSeamRecorder seams;
    CBarvaneSettings settings;
    // Each line break becomes a space on writing, so the text stays one value of File1 and no
    // Settings section appears.
    settings.SetRecentFile(0, "/data/a\n[Settings]\nPreviewPages=9");
    ASSERT_TRUE(settings.SaveStandard());
    EXPECT_EQ(ReadText(seams.SettingsPath()),
              "[Recent File List]\nFile1=/data/a [Settings] PreviewPages=9\n");
}

TEST(BarvaneSettingsTest, AnUnwritableFileIsReported) {
    UiSeamRecorder seams;
    QTemporaryDir dir;
    const QString blocker = dir.filePath("not-a-folder");
    WriteText(blocker, "x");
    // A plain file stands where the path needs a folder, so neither kind of write can create its
    // file, whatever rights the user has.
    CBarvaneSettings settings(blocker + "/BARVANE.INI");
    settings.SetRecentFile(0, "/data/a");
    EXPECT_FALSE(settings.SaveStandard());
    EXPECT_FALSE(settings.WriteEditLog(CBarvaneSettings::EditLog::Delete, {"01/01/95"}));
}

}  // namespace
}  // namespace shell
