/*
 * Moves settings between memory and one INI file, opening a short-lived QSettings on the same path
 * and format for each load or save. Recent files and the preview page count pass through members:
 * LoadStandard fills them, setters change them and SaveStandard writes them back. Display options,
 * window and splitter bytes and edit logs have no member here, so their methods go straight
 * between the file and the caller or the program-wide display options. Saving methods return false
 * when the write fails.
 */
#include "shell/barvane_settings.h"

#include <QSettings>
#include <optional>

#include "shell/display_options.h"
#include "shell/ini_format.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

const QString kRecentSection = QStringLiteral("Recent File List");
const QString kSettingsSection = QStringLiteral("Settings");
// QSettings takes the part before the slash as the group, so this entry shares the Settings group
// with PreviewPages.
const QString kDateFormatKey = QStringLiteral("Settings/DateFormat");
const QString kCodePageKey = QStringLiteral("Settings/CodePage");
const QString kGeometryKey = QStringLiteral("Window/Geometry");
const QString kStateKey = QStringLiteral("Window/State");
const QString kSplittersKey = QStringLiteral("Window/Splitters");

}  // namespace

QString CBarvaneSettings::EditLogSection(EditLog log) {
    switch (log) {
        case EditLog::Edit:
            return QStringLiteral("Edit");
        case EditLog::Split:
            return QStringLiteral("Split");
        case EditLog::Adjust:
            return QStringLiteral("Adjust");
        case EditLog::Delete:
            return QStringLiteral("Delete");
    }
    return {};
}

// WriteEditLog pairs values with these keys by position, so adding, dropping or reordering a key
// means changing the lists its callers pass.
QStringList CBarvaneSettings::EditLogKeys(EditLog log) {
    switch (log) {
        case EditLog::Edit:
            return {"Date", "Open", "Hi", "Lo", "Close", "Vol", "OI"};
        case EditLog::Split:
            return {"Date", "New", "Old"};
        case EditLog::Adjust:
            return {"Date1", "Date2", "PriceMult", "VolMult"};
        case EditLog::Delete:
            return {"Date"};
    }
    return {};
}

CBarvaneSettings::CBarvaneSettings() : CBarvaneSettings(SettingsFilePath()) {}

CBarvaneSettings::CBarvaneSettings(QString filePath) : m_filePath(std::move(filePath)) {}

void CBarvaneSettings::LoadStandard() {
    QSettings file(m_filePath, PlainIniFormat());
    file.beginGroup(kRecentSection);
    // Slots count from 0 but keys from 1: slot 0 is File1, slot 3 is File4. A missing key reads as
    // an empty string, so no slot keeps an earlier path.
    for (int i = 0; i < kRecentFileCount; ++i)
        m_recentFiles[i] = file.value(QStringLiteral("File%1").arg(i + 1)).toString();
    file.endGroup();
    bool ok = false;
    const int pages = file.value(kSettingsSection + QStringLiteral("/PreviewPages")).toString().toInt(&ok);
    m_previewPages = ok ? pages : 0;
}

bool CBarvaneSettings::SaveStandard() const {
    QSettings file(m_filePath, PlainIniFormat());
    file.beginGroup(kRecentSection);
    for (int i = 0; i < kRecentFileCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i + 1);
        // Skipping an emptied slot instead of removing its key would leave the old path in the
        // file for the next load.
        if (m_recentFiles[i].isEmpty())
            file.remove(key);
        else
            file.setValue(key, m_recentFiles[i]);
    }
    file.endGroup();
    if (m_previewPages != 0)
        file.setValue(kSettingsSection + QStringLiteral("/PreviewPages"), QString::number(m_previewPages));
    // setValue and remove change only what QSettings holds in memory; sync writes it out, so the
    // status must be read afterwards.
    file.sync();
    return file.status() == QSettings::NoError;
}

void CBarvaneSettings::LoadDisplayOptions() const {
    QSettings file(m_filePath, PlainIniFormat());
    const std::optional<editing::DateLayout> layout =
        editing::DateLayoutFromName(file.value(kDateFormatKey).toString().toStdString());
    SetShownDateLayout(layout.value_or(editing::DateLayout::MonthDayYear));
    const QString codePage = file.value(kCodePageKey).toString();
    // The condition itself applies the stored encoding; only an empty or refused name falls
    // through to the first one offered.
    if (codePage.isEmpty() || !SetNamesEncoding(codePage)) SetNamesEncoding(OfferedEncodings().first());
}

bool CBarvaneSettings::SaveDisplayOptions() const {
    QSettings file(m_filePath, PlainIniFormat());
    file.setValue(kDateFormatKey, QString::fromLatin1(editing::DateLayoutName(ShownDateLayout())));
    file.setValue(kCodePageKey, NamesEncoding());
    file.sync();
    return file.status() == QSettings::NoError;
}

// The INI file holds text: the bytes go as hexadecimal digits.
QByteArray CBarvaneSettings::WindowGeometry() const {
    // A missing key gives an empty string and so an empty array, which callers can test for.
    return QByteArray::fromHex(
        QSettings(m_filePath, PlainIniFormat()).value(kGeometryKey).toString().toLatin1());
}

QByteArray CBarvaneSettings::WindowState() const {
    return QByteArray::fromHex(
        QSettings(m_filePath, PlainIniFormat()).value(kStateKey).toString().toLatin1());
}

bool CBarvaneSettings::SaveWindow(const QByteArray& geometry, const QByteArray& state) const {
    QSettings file(m_filePath, PlainIniFormat());
    // Two digits per byte: the bytes 01 and AB are stored as 01ab.
    file.setValue(kGeometryKey, QString::fromLatin1(geometry.toHex()));
    file.setValue(kStateKey, QString::fromLatin1(state.toHex()));
    file.sync();
    return file.status() == QSettings::NoError;
}

QByteArray CBarvaneSettings::SplitterSizes() const {
    return QByteArray::fromHex(
        QSettings(m_filePath, PlainIniFormat()).value(kSplittersKey).toString().toLatin1());
}

bool CBarvaneSettings::SaveSplitterSizes(const QByteArray& sizes) const {
    QSettings file(m_filePath, PlainIniFormat());
    file.setValue(kSplittersKey, QString::fromLatin1(sizes.toHex()));
    file.sync();
    return file.status() == QSettings::NoError;
}

void CBarvaneSettings::SetRecentFile(int slot, const QString& path) {
    if (slot >= 0 && slot < kRecentFileCount) m_recentFiles[slot] = path;
}

bool CBarvaneSettings::WriteEditLog(EditLog log, const QStringList& values) const {
    const QStringList keys = EditLogKeys(log);
    // Checked before the file is touched, so a wrong count keeps the previous log: two values for
    // Split, which has three keys, return false.
    if (values.size() != keys.size()) return false;
    QSettings file(m_filePath, PlainIniFormat());
    file.beginGroup(EditLogSection(log));
    file.remove(QString());  // the whole section: each log replaces the previous one
    for (qsizetype i = 0; i < keys.size(); ++i) file.setValue(keys[i], values[i]);
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace shell
