#pragma once

#include <QElapsedTimer>
#include <QString>
#include <string>

#include "shell/dialogs/centered_dialog.h"

class QLabel;
class QPushButton;

namespace shell {

// The progress window of a portfolio search: "Searching for Master Files", the directory being
// searched (control 1029), "Number of Master files found:" with the count (1030) and a Cancel button
// (IDCANCEL, 2). Cancel, Escape or closing the window only asks the search to stop; the search
// destroys the window when the walk is done. While it shows, the other windows take no input.
//
// The walk runs inside the handler that started it, so the window repaints itself and lets the
// event loop run (so that Cancel can be clicked) when told of progress, but at most once per
// kRepaintIntervalMs, so that this does not slow a walk over a large volume; a find lets the loop
// run at once.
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

    // The user asked the search to stop.
    bool CancelRequested() const { return m_cancelRequested; }
    void RequestCancel();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* m_directoryLabel;
    QLabel* m_countLabel;
    QPushButton* m_cancelButton;
    QString m_directory;
    QString m_countText = QStringLiteral("0");
    QElapsedTimer m_sinceRepaint;
    int m_repaints = 0;
    int m_lastCount = 0;
    bool m_cancelRequested = false;
};

}  // namespace shell
