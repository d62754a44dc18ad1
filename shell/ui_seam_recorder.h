#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <deque>

#include "browser/volume_list.h"
#include "shell/ui_seams.h"

namespace shell {

// For tests: while alive, stands in for the desktop. Message boxes are recorded and answered at once
// (with queued answers, else IDOK or IDYES), beeps are counted by type, opened pages are recorded,
// the settings file lives in a temporary folder, and the machine's volumes are hidden: there are none
// until the test gives some (SetVolumes), so that no test walks a real disk; the date layout and code
// page are the defaults. Restores the real behaviour when destroyed.
class UiSeamRecorder {
  public:
    UiSeamRecorder();
    ~UiSeamRecorder();
    UiSeamRecorder(const UiSeamRecorder&) = delete;
    UiSeamRecorder& operator=(const UiSeamRecorder&) = delete;

    // The answers the next message boxes give, in order.
    void QueueAnswer(int button) { m_answers.push_back(button); }
    // The volumes the program sees, and the one it starts on.
    void SetVolumes(const QStringList& volumes, const QString& current);
    // Whether opening a page in the browser succeeds.
    void SetOpenUrlResult(bool ok) { m_openUrlResult = ok; }

    const QList<MessageBoxCall>& MessageBoxes() const { return m_boxes; }
    QStringList MessageTexts() const;
    const QList<unsigned>& Beeps() const { return m_beeps; }
    int BeepCount(unsigned type) const { return static_cast<int>(m_beeps.count(type)); }
    const QList<QUrl>& OpenedUrls() const { return m_urls; }
    void Clear();

    // A fresh settings file path inside the recorder's temporary folder.
    QString SettingsPath() const { return m_settingsPath; }
    QString TempPath() const { return m_dir.path(); }

  private:
    // Dates as MM/DD/YY, names in Windows-1252: the program's defaults, before and after each test.
    static void ResetDisplayOptions();

    QTemporaryDir m_dir;
    QString m_settingsPath;
    std::deque<int> m_answers;
    bool m_openUrlResult = true;
    QList<MessageBoxCall> m_boxes;
    QList<unsigned> m_beeps;
    QList<QUrl> m_urls;
    browser::VolumeList m_volumes;
};

}  // namespace shell
