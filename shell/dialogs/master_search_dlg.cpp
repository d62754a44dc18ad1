#include "shell/dialogs/master_search_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace shell {
namespace {

// Width of the directory line, in pixels.
constexpr int kDirectoryWidth = 420;

}  // namespace

CMasterSearchDlg::CMasterSearchDlg(QWidget* parent) : CCenteredDialog(parent) {
    setObjectName(QStringLiteral("110"));
    setWindowTitle(tr("Searching for Master Files"));
    // A caption, but no system menu and no close button: Cancel is the one way to stop.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The search lets the event loop run for the Cancel button; nothing else may take input then.
    setWindowModality(Qt::ApplicationModal);

    m_directoryLabel = new QLabel(this);
    m_directoryLabel->setObjectName(QStringLiteral("1029"));
    m_directoryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Long paths must not resize the window: the label keeps its width and the path is cut in the
    // middle.
    m_directoryLabel->setFixedWidth(kDirectoryWidth);

    auto* caption = new QLabel(tr("Number of Master files found:"), this);
    m_countLabel = new QLabel(m_countText, this);
    m_countLabel->setObjectName(QStringLiteral("1030"));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countLabel->setMinimumWidth(m_countLabel->fontMetrics().horizontalAdvance(QStringLiteral("000000")));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(10);
    layout->addWidget(m_directoryLabel, 0, 0, 1, 3);
    layout->addWidget(caption, 1, 0);
    layout->addWidget(m_countLabel, 1, 1);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("2"));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &CMasterSearchDlg::RequestCancel);
    layout->addWidget(m_cancelButton, 2, 2, Qt::AlignRight);
    layout->setColumnStretch(2, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CMasterSearchDlg::Open() {
    UpdateData(false);
    show();
    // The walk does not return to the event loop; give the window system a moment to map the
    // window, so that the repaints during the walk reach the screen.
    const QDeadlineTimer deadline(200);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents,
                                        10);
    repaint();
    m_sinceRepaint.start();
}

void CMasterSearchDlg::UpdateData(bool repaintNow) {
    const QFontMetrics metrics = m_directoryLabel->fontMetrics();
    m_directoryLabel->setText(metrics.elidedText(m_directory, Qt::ElideMiddle, kDirectoryWidth));
    m_directoryLabel->setToolTip(m_directory);
    m_countLabel->setText(m_countText);
    if (repaintNow) {
        m_directoryLabel->repaint();
        m_countLabel->repaint();
        ++m_repaints;
    }
}

void CMasterSearchDlg::OnProgress(const std::string& directory, int count) {
    const bool found = count != m_lastCount;
    m_lastCount = count;
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < kRepaintIntervalMs) {
        if (found) QCoreApplication::processEvents();
        return;
    }
    m_directory = QFile::decodeName(QByteArray::fromStdString(directory));
    SetCount(count);
    UpdateData(true);
    QCoreApplication::processEvents();
    m_sinceRepaint.start();
}

void CMasterSearchDlg::RequestCancel() {
    if (m_cancelRequested) return;
    m_cancelRequested = true;
    m_cancelButton->setEnabled(false);
}

void CMasterSearchDlg::closeEvent(QCloseEvent* event) {
    // Only the search that opened the window closes it; closing it asks the search to stop.
    event->ignore();
    RequestCancel();
}

void CMasterSearchDlg::keyPressEvent(QKeyEvent* event) {
    // Escape stops the search like Cancel; the window stays until the search closes it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        RequestCancel();
        return;
    }
    CCenteredDialog::keyPressEvent(event);
}

}  // namespace shell
