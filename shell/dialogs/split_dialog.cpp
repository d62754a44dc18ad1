/*
 * Asks for a split's date and its new and old share counts, and lets OK through only when all
 * three texts hold up. The public text members carry the data both ways: the caller fills them
 * before the dialog is shown, showEvent copies them into the fields, and accept copies the fields
 * back before it checks them. The checks come in two stages, the lengths one at a time and then
 * the values together.
 */
#include "shell/dialogs/split_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/commands/edit_command.h"
#include "shell/dialogs/date_edit.h"
#include "shell/dialogs/number_edit.h"
#include "shell/display_options.h"

namespace shell {
namespace {

constexpr int kSharesMaxChars = 5;
constexpr int kDateMaxChars = kMaxDateChars;

}  // namespace

CSplitDlg::CSplitDlg(qfile::DayNumber firstDay, qfile::DayNumber lastDay, QWidget* parent)
    : CCenteredDialog(parent), m_firstDay(firstDay), m_lastDay(lastDay) {
    setObjectName(QStringLiteral("106"));
    setWindowTitle(tr("Split Data"));
    setModal(true);

    auto* dateGroup = new QGroupBox(tr("Split Date"), this);
    m_date = new CDateEdit(dateGroup);
    m_date->setObjectName(QString::number(IDC_SPLIT_DATE));
    (new QVBoxLayout(dateGroup))->addWidget(m_date);

    auto* ratios = new QGroupBox(tr("Ratios"), this);
    auto* ratioLayout = new QGridLayout(ratios);
    m_newShares = new CNumberEdit(ratios);
    m_newShares->setObjectName(QString::number(IDC_NEW_SHARES));
    m_oldShares = new CNumberEdit(ratios);
    m_oldShares->setObjectName(QString::number(IDC_OLD_SHARES));
    ratioLayout->addWidget(new QLabel(tr("New Shares"), ratios), 0, 0);
    ratioLayout->addWidget(m_newShares, 0, 1);
    ratioLayout->addWidget(new QLabel(tr("Old Shares"), ratios), 1, 0);
    ratioLayout->addWidget(m_oldShares, 1, 1);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CSplitDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSplitDlg::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* fields = new QHBoxLayout;
    fields->addWidget(dateGroup);
    fields->addWidget(ratios);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_date, m_newShares);
    setTabOrder(m_newShares, m_oldShares);
    setTabOrder(m_oldShares, ok);
    setTabOrder(ok, cancel);
}

void CSplitDlg::showEvent(QShowEvent* event) {
    CCenteredDialog::showEvent(event);
    // A dialog can be shown again after it was hidden; filling the fields a second time would
    // overwrite what the user has typed.
    if (m_initialised) return;
    m_initialised = true;
    m_newShares->setText(NewSharesText);
    m_oldShares->setText(OldSharesText);
    m_date->SetDateText(SplitDateText);
    m_date->setFocus(Qt::TabFocusReason);
}

// The members are overwritten before the checks, so after a refused OK followed by Cancel they
// hold the refused texts. Read them only when the dialog ended with OK.
void CSplitDlg::accept() {
    NewSharesText = m_newShares->text();
    if (!CheckMaxChars(m_newShares, NewSharesText, kSharesMaxChars)) return;
    OldSharesText = m_oldShares->text();
    if (!CheckMaxChars(m_oldShares, OldSharesText, kSharesMaxChars)) return;
    SplitDateText = m_date->DateText();
    if (!CheckMaxChars(m_date, SplitDateText, kDateMaxChars)) return;

    // Every condition, then one message.
    QStringList refused;
    if (!IsShownDateText(SplitDateText, m_firstDay, m_lastDay))
        refused << tr("Split Date (a date of the bars shown, %1 to %2)")
                       .arg(FormatShownDate(m_firstDay), FormatShownDate(m_lastDay));
    // The negated form refuses 0 and negative values, and would also refuse a NaN, which a test
    // for <= 0 would let through.
    if (!(FactorValue(NewSharesText) > 0)) refused << tr("New Shares (a number above 0)");
    if (!(FactorValue(OldSharesText) > 0)) refused << tr("Old Shares (a number above 0)");
    if (!refused.isEmpty()) {
        ShowInvalidData(refused);
        return;
    }
    // The only way to end the dialog as accepted; each return above leaves it open.
    CCenteredDialog::accept();
}

}  // namespace shell
