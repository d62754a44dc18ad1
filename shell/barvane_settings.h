#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace shell {

// The program's settings file, BARVANE.INI. It keeps the standard entries (the recent-file list and
// the preview setting, read at start-up and written at exit) and the four sections in which the
// editing commands log their last inputs (written after each successful change, never read back).
class CBarvaneSettings {
  public:
    static constexpr int kRecentFileCount = 4;

    // The edit-log sections and the keys each one holds, in this order.
    enum class EditLog { Edit, Split, Adjust, Delete };
    static QString EditLogSection(EditLog log);
    static QStringList EditLogKeys(EditLog log);

    // The file defaults to the user's configuration folder (SettingsFilePath()).
    CBarvaneSettings();
    explicit CBarvaneSettings(QString filePath);

    const QString& FilePath() const { return m_filePath; }

    // Reads "Recent File List" File1..File4 and "Settings" PreviewPages.
    void LoadStandard();
    // Writes one key per non-empty recent-file entry (File<slot>), and PreviewPages when it is not 0.
    // Returns false when the file could not be written.
    bool SaveStandard() const;

    const std::array<QString, kRecentFileCount>& RecentFiles() const { return m_recentFiles; }
    void SetRecentFile(int slot, const QString& path);  // slot 0..3; others are ignored
    int PreviewPages() const { return m_previewPages; }
    void SetPreviewPages(int pages) { m_previewPages = pages; }

    // "Settings" DateFormat and CodePage: the View menu's choices (display_options.h), read at start-up
    // and written when the user changes one. A value the program does not know keeps the default.
    void LoadDisplayOptions() const;
    bool SaveDisplayOptions() const;

    // The main window's size, place and state as the user left them (QMainWindow's saveGeometry and
    // saveState); empty before the first exit.
    QByteArray WindowGeometry() const;
    QByteArray WindowState() const;
    bool SaveWindow(const QByteArray& geometry, const QByteArray& state) const;
    // The sizes of the splitters between the portfolios, symbols and quotes (CBarvaneView's
    // SplitterSizes); empty before the first exit.
    QByteArray SplitterSizes() const;
    bool SaveSplitterSizes(const QByteArray& sizes) const;

    // Replaces the section's previous values with these, one per key of EditLogKeys(log), in that
    // order. False when the number of values does not match or the file could not be written.
    bool WriteEditLog(EditLog log, const QStringList& values) const;

  private:
    QString m_filePath;
    std::array<QString, kRecentFileCount> m_recentFiles;
    int m_previewPages = 0;
};

}  // namespace shell
