#include "shell/dialogs/about_series_dialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace shell {
namespace {

// Room for the whole report without scrolling, but never more than most of the screen the dialog
// opens on: a long report scrolls instead.
QSize TextSizeFor(const QString& text, const QPlainTextEdit& view, const QScreen* screen) {
    const QFontMetrics metrics(view.font());
    const QStringList lines = text.split(u'\n');
    int width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    // Frame, margins and a scroll bar's width of slack each way: the view would show its scroll bars
    // as soon as a pixel is missing.
    const int slack = 2 * view.frameWidth() + 2 * static_cast<int>(view.document()->documentMargin()) +
                      view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view) +
                      metrics.averageCharWidth();
    QSize size(width + slack, static_cast<int>(lines.size()) * metrics.lineSpacing() + slack);
    if (screen != nullptr) {
        const QSize room = screen->availableSize() * 3 / 4;
        size = size.boundedTo(room);
    }
    return size;
}

}  // namespace

CAboutSeriesDlg::CAboutSeriesDlg(const QString& report, QWidget* parent)
    : shell::CCenteredDialog(parent), m_report(report), m_text(nullptr) {
    setObjectName(QStringLiteral("104"));
    setWindowTitle(tr("About Selected Quote Series"));
    setModal(true);

    auto* group = new QGroupBox(tr("About Your Data"), this);
    m_text = new QPlainTextEdit(group);
    m_text->setObjectName(QStringLiteral("1005"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The report is laid out in columns of characters.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(m_report);
    // The dialog opens on its owner's screen (it is not placed yet, so its own says nothing).
    m_text->setMinimumSize(TextSizeFor(
        m_report, *m_text, parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()));
    (new QVBoxLayout(group))->addWidget(m_text);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    ok->setFocus();
}

}  // namespace shell
