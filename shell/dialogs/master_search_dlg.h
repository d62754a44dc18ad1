#pragma once

#include <QElapsedTimer>
#include <QString>
#include <string>

#include "shell/dialogs/centered_dialog.h"

class QLabel;

namespace shell {

// The modeless progress window of a portfolio search: "Searching for Master Files", the directory
// being searched (control 1029) and "Number of Master files found:" with the count (1030). It has no
// buttons and cannot be closed by the user; the search destroys it when the walk is done.
//
// The walk does not let the event loop run, so the window repaints itself when told of progress,
// but at most once per kRepaintIntervalMs, so that painting does not slow a walk over a large volume.
class CMasterSearchDlg : public CCenteredDialog {
    Q_OBJECT
  public:
    static constexpr int kRepaintIntervalMs = 30;

    explicit CMasterSearchDlg(QWidget* parent = nullptr);

    // Shows the window and lets the window system put it on the screen before the walk starts.
    void Open();

    // The texts the controls show after the next transfer.
    QString Directory() const { return m_directory; }
    QString CountText() const { return m_countText; }
    void SetDirectory(const QString& directory) { m_directory = directory; }
    void SetCount(int count) { m_countText = QString::number(count); }

    // Copies the texts into the controls; with repaint, paints them at once.
    void UpdateData(bool repaint);
    // The walk's progress: takes the texts and repaints them unless that was done less than the
    // interval ago. The directory is the file system's bytes; it is decoded only when painted.
    void OnProgress(const std::string& directory, int count);

    // How many times the texts have been painted during this search.
    int Repaints() const { return m_repaints; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* m_directoryLabel;
    QLabel* m_countLabel;
    QString m_directory;
    QString m_countText = QStringLiteral("0");
    QElapsedTimer m_sinceRepaint;
    int m_repaints = 0;
};

}  // namespace shell
