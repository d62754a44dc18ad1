/*
 * Builds the About box in its constructor: two group boxes stacked on the left, and the version,
 * icon and OK button on the right. The legal notice is joined once from three translated pieces
 * and kept, so the label and the accessor give the same text.
 */
#include "shell/dialogs/about_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/app_icon.h"
#include "shell/app_resources.h"
#include "shell/command_ids.h"

namespace shell {

QString CAboutDlg::LegalProtectionText() {
    return tr("This program is protected by copyright law and international treaties.\n\n");
}

QString CAboutDlg::MetaStockNotice() {
    return tr("MetaStock is a registered\ntrademark of its owner, named\nhere only for its file format.\n\n");
}

QString CAboutDlg::CompuTracNotice() {
    // Comes last in the notice, so unlike the other two pieces it ends without line breaks.
    return tr("  CompuTrac is a registered\ntrademark of its owner, named\nhere only for its file format.");
}

// The three pieces are static functions, so they can be called here before the body runs.
CAboutDlg::CAboutDlg(QWidget* parent)
    : CCenteredDialog(parent), m_legalNotice(LegalProtectionText() + MetaStockNotice() + CompuTracNotice()) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(tr("About Barvane"));
    setModal(true);

    auto* what = new QGroupBox(tr("What Barvane Does"), this);
    auto* whatText = new QLabel(tr("Edit data in MetaStock or CompuTrac format"), what);
    whatText->setAlignment(Qt::AlignCenter);
    whatText->setWordWrap(true);
    (new QVBoxLayout(what))->addWidget(whatText);

    auto* legal = new QGroupBox(tr("Legal Stuff"), this);
    auto* notice = new QLabel(m_legalNotice, legal);
    notice->setObjectName(QString::number(IDC_ABOUT_NOTICE));
    // Keeps the label from guessing the format: the line breaks hold and nothing is read as
    // markup.
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    (new QVBoxLayout(legal))->addWidget(notice);

    // The groups are as wide as the description line, so that the notice wraps in a narrow column
    // as in a classic About box instead of stretching the box across the screen.
    const int columnWidth = whatText->fontMetrics().horizontalAdvance(whatText->text()) + 40;
    // Both groups get the same fixed width: a description 300 pixels wide gives 340 for each.
    what->setFixedWidth(columnWidth);
    legal->setFixedWidth(columnWidth);

    auto* left = new QVBoxLayout;
    left->addWidget(what);
    // The legal group takes the spare height of the left column.
    left->addWidget(legal, 1);

    auto* version = new QLabel(ApplicationVersionText(), this);
    version->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
    icon->setPixmap(AppIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    // Enter presses OK, which closes the box as accepted.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(version);
    // This stretch and the one after the icon share the spare height equally, which centres the
    // icon between version and button.
    right->addStretch(1);
    right->addWidget(icon);
    right->addStretch(1);
    right->addWidget(ok, 0, Qt::AlignHCenter);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(8);
    layout->addLayout(right);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace shell
