#include "shell/dialogs/master_search_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>

namespace shell {
namespace {

// Width of the directory line, in pixels.
constexpr int kDirectoryWidth = 420;

}  // namespace

CMasterSearchDlg::CMasterSearchDlg(QWidget* parent) : CCenteredDialog(parent) {
    setObjectName(QStringLiteral("110"));
    setWindowTitle(QStringLiteral("Searching for Master Files"));
    // A caption, but no system menu and no close button: the search cannot be cancelled.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);

    m_directoryLabel = new QLabel(this);
    m_directoryLabel->setObjectName(QStringLiteral("1029"));
    m_directoryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Long paths must not resize the window: the label keeps its width and the path is cut in the
    // middle.
    m_directoryLabel->setFixedWidth(kDirectoryWidth);

    auto* caption = new QLabel(QStringLiteral("Number of Master files found:"), this);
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
    m_directoryLabel->setText(
        metrics.elidedText(m_directory, Qt::ElideMiddle, kDirectoryWidth));
    m_directoryLabel->setToolTip(m_directory);
    m_countLabel->setText(m_countText);
    if (repaintNow) {
        m_directoryLabel->repaint();
        m_countLabel->repaint();
        ++m_repaints;
    }
}

void CMasterSearchDlg::OnProgress(const std::string& directory, int count) {
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < kRepaintIntervalMs) return;
    m_directory = QFile::decodeName(QByteArray::fromStdString(directory));
    SetCount(count);
    UpdateData(true);
    m_sinceRepaint.start();
}

void CMasterSearchDlg::closeEvent(QCloseEvent* event) {
    // Only the search that opened the window closes it.
    event->ignore();
}

void CMasterSearchDlg::keyPressEvent(QKeyEvent* event) {
    // Escape would close a dialog; this one has nothing to cancel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CCenteredDialog::keyPressEvent(event);
}

}  // namespace shell
