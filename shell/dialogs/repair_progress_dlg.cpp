/*
 * Shows how far a repair or a check has come while that work keeps the GUI thread busy. The worker
 * calls Open once, then reports each security; the reports go through ShowProgress, which limits
 * how often the window is painted and events are run. Cancel, Escape and closing all end in
 * RequestCancel, which only sets a flag. The worker has to read that flag between securities and
 * take the window down itself.
 */
#include "shell/dialogs/repair_progress_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "shell/status_panes.h"

namespace shell {
namespace {

// Both the label's fixed width and the width its text is cut to, in pixels, so a long name neither
// widens the window nor runs out of the label.
constexpr int kLabelWidth = 420;

}  // namespace

CRepairProgressDlg::CRepairProgressDlg(int total, QWidget* parent, Work work)
    : CCenteredDialog(parent), m_work(work), m_total(total) {
    setObjectName(QStringLiteral("RepairProgress"));
    setWindowTitle(work == Work::Repair ? tr("Repairing Data") : tr("Checking Data"));
    // Cancel is the one way to stop; the window goes when the repair is done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The repair lets the event loop run for the Cancel button; nothing else may take input then.
    setWindowModality(Qt::ApplicationModal);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("RepairProgressText"));
    // A name that looks like markup is shown as it is written.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFixedWidth(kLabelWidth);
    m_bar = new QProgressBar(this);
    // At least 1, because a range of 0 to 0 turns the bar into a busy indicator.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(0);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("IDCANCEL"));
    // Keeps Enter from pressing Cancel as the dialog's default button.
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setToolTip(work == Work::Repair
                                   ? tr("Stop before the next security; what was repaired stays repaired")
                                   : tr("Stop the check; the list stays as it was before it"));
    connect(m_cancelButton, &QPushButton::clicked, this, &CRepairProgressDlg::RequestCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_label->setText(work == Work::Repair ? tr("Repairing %1 securities").arg(GroupedNumber(total))
                                          : tr("Checking %1 securities").arg(GroupedNumber(total)));
}

void CRepairProgressDlg::Open() {
    show();
    // The repair does not return to the event loop; give the window system a moment to map the
    // window, so that what is painted during the repair reaches the screen.
    const QDeadlineTimer deadline(200);
    // User input is held back here, so a click is not handled before the work has begun.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents,
                                        10);
    repaint();
    // Reports within one interval of this moment are not painted at once. Without Open the timer
    // is invalid, and the first report paints immediately.
    m_sinceRepaint.start();
}

QString CRepairProgressDlg::Text() const {
    return m_label->text();
}

// Called before the work on a security, so the text counts one further than the bar: done = 2 of
// 2,846 reads "3 of 2,846" with the bar at 2.
void CRepairProgressDlg::Step(const QString& name, int done) {
    m_done = done;
    ShowProgress(tr("Repairing %1 (%2 of %3)").arg(name, GroupedNumber(done + 1), GroupedNumber(m_total)),
                 done);
}

// Called after the check of a security, so text and bar both show done. The total may differ from
// the constructor's, and the bar's range then follows it. The signal is raised for each call, even
// when painting is skipped or a cancel is pending.
void CRepairProgressDlg::SecurityChecked(const QString& name, int done, int total) {
    m_done = done;
    if (total != m_total) {
        m_total = total;
        m_bar->setRange(0, std::max(total, 1));
    }
    ShowProgress(tr("Checking %1 (%2 of %3)").arg(name, GroupedNumber(done), GroupedNumber(total)), done);
    emit SecurityDone(done, total);
}

void CRepairProgressDlg::ShowProgress(const QString& text, int value) {
    // Keeps the "Stopping" text from being overwritten by a late report.
    if (m_cancelRequested) return;
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideMiddle, kLabelWidth));
    m_bar->setValue(value);
    // The text and value are already set, so a skipped report still shows with the next paint.
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < m_repaintInterval.count()) return;
    repaint();
    // A click on Cancel is handled in here, so CancelRequested can change during a call to Step or
    // SecurityChecked.
    QCoreApplication::processEvents();
    m_sinceRepaint.start();
}

// Moves the bar past the security that Step announced. It runs no events itself, and it works
// after a cancel too, since the security at hand is still finished.
void CRepairProgressDlg::SecurityRepaired(int done) {
    m_done = done;
    m_bar->setValue(done);
    emit SecurityDone(done, m_total);
}

// Later requests return at once. Nothing is interrupted here: the work goes on until its caller
// reads the flag.
void CRepairProgressDlg::RequestCancel() {
    if (m_cancelRequested) return;
    m_cancelRequested = true;
    m_cancelButton->setEnabled(false);
    m_label->setText(m_work == Work::Repair ? tr("Stopping after this security...")
                                            : tr("Stopping the check..."));
}

void CRepairProgressDlg::closeEvent(QCloseEvent* event) {
    // Only the repair that opened the window closes it; closing it asks the repair to stop.
    event->ignore();
    // As the event is ignored, close() from code does not close the window either; its owner has
    // to hide or destroy it.
    RequestCancel();
}

void CRepairProgressDlg::keyPressEvent(QKeyEvent* event) {
    // Passed on, Escape would reject the dialog and hide it while the work still runs.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        RequestCancel();
        return;
    }
    CCenteredDialog::keyPressEvent(event);
}

}  // namespace shell
