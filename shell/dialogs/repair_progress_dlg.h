#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>

#include "shell/dialogs/centered_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace shell {

// The progress window of a repair: "Repairing Data", the security being repaired and how far the
// repair has come ("Repairing ALPHA (3 of 2,846)"), a bar, and Cancel (IDCANCEL). Cancel, Escape or
// closing the window only asks the repair to stop before the next security; what was repaired stays.
// While it shows, the other windows take no input. The check that follows a repair has the same
// window, "Checking Data" ("Checking ALPHA (3 of 2,846)"); Cancel stops it after the security at hand.
//
// The work runs inside the handler that started it, a security at a time; between securities it
// calls Step (or SecurityChecked), which paints the window and lets the event loop run (so that
// Cancel can be clicked and the other windows paint), at most once per repaint interval.
class CRepairProgressDlg : public CCenteredDialog {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDefaultRepaintInterval{30};

    enum class Work { Repair, Check };

    explicit CRepairProgressDlg(int total, QWidget* parent = nullptr, Work work = Work::Repair);

    void SetRepaintInterval(std::chrono::milliseconds interval) { m_repaintInterval = interval; }
    // Shows the window and lets the window system put it on the screen before the repair starts.
    void Open();
    // The repair is about to repair security name, after done others.
    void Step(const QString& name, int done);
    // A security's repair has ended, the done-th of the total.
    void SecurityRepaired(int done);
    // The check has checked security name, done of total.
    void SecurityChecked(const QString& name, int done, int total);

    QString Text() const;
    int Done() const { return m_done; }
    int Total() const { return m_total; }

    bool CancelRequested() const { return m_cancelRequested; }
    void RequestCancel();

  signals:
    // Raised by SecurityRepaired and SecurityChecked, before the next security is begun.
    void SecurityDone(int done, int total);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowProgress(const QString& text, int value);

    Work m_work;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancelButton;
    QElapsedTimer m_sinceRepaint;
    std::chrono::milliseconds m_repaintInterval = kDefaultRepaintInterval;
    int m_total;
    int m_done = 0;
    bool m_cancelRequested = false;
};

}  // namespace shell
