/*
 * Shows the one date about to be deleted and ends in acceptance only after a second, explicit Yes.
 * The caller fills DateText before running the dialog; showEvent copies it into the label, and
 * accept puts the same text into the question. No data is deleted here: the caller acts on the
 * dialog's result.
 */
#include "shell/dialogs/delete_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

constexpr int kDateMaxChars = 100;

}  // namespace

CDeleteDlg::CDeleteDlg(QWidget* parent) : CCenteredDialog(parent) {
    setObjectName(QStringLiteral("108"));
    setWindowTitle(tr("Delete Data"));
    setModal(true);

    auto* group = new QGroupBox(tr("Selected Date to Delete:"), this);
    m_date = new QLabel(tr("Static"), group);
    m_date->setObjectName(QString::number(IDC_DELETE_DATE));
    m_date->setAlignment(Qt::AlignCenter);
    // Keeps QLabel from detecting markup in the date text and rendering it as rich text.
    m_date->setTextFormat(Qt::PlainText);
    (new QVBoxLayout(group))->addWidget(m_date);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CDeleteDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDeleteDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDeleteDlg::showEvent(QShowEvent* event) {
    CCenteredDialog::showEvent(event);
    // DateText is still empty while the constructor runs, so the label's placeholder is replaced
    // here, on every show.
    m_date->setText(DateText);
}

void CDeleteDlg::accept() {
    if (!CheckMaxChars(m_date, m_date->text(), kDateMaxChars)) return;
    const QString question = tr("You are about to delete the data for date\n%1\nAre you sure?").arg(DateText);
    // Any answer but Yes returns before the base accept, leaving the dialog open.
    if (shell::BarvaneMessageBox(question, shell::MB_YESNO) != shell::IDYES) return;
    CCenteredDialog::accept();
}

}  // namespace shell
