/*
 * Lets the user enter a date range and two multipliers, with the public text members as the
 * exchange with the caller. The caller fills them before the dialog is shown, showEvent copies
 * them into the fields once, and accept() copies the fields back before it checks them. The checks
 * run in two stages: a text that is too long stops at its field, while wrong values are gathered
 * and reported together. The dialog closes with OK only when both stages pass.
 */
#include "shell/dialogs/adjust_dialog.h"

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

constexpr int kDateMaxChars = kMaxDateChars;
constexpr int kMultiplierMaxChars = 5;

// A labelled field: the label over its field.
void AddLabelled(QGridLayout* layout, int column, const QString& label, QWidget* field) {
    // The label takes the field's parent, so the field must be created inside its group box before
    // this call.
    layout->addWidget(new QLabel(label, field->parentWidget()), 0, column);
    layout->addWidget(field, 1, column);
}

}  // namespace

CAdjustDlg::CAdjustDlg(qfile::DayNumber firstDay, qfile::DayNumber lastDay, QWidget* parent)
    : CCenteredDialog(parent), m_firstDay(firstDay), m_lastDay(lastDay) {
    setObjectName(QStringLiteral("107"));
    setWindowTitle(tr("Adjust Data"));
    setModal(true);

    auto* dates = new QGroupBox(tr("Dates"), this);
    auto* dateLayout = new QGridLayout(dates);
    m_from = new CDateEdit(dates);
    m_from->setObjectName(QString::number(IDC_FROM_DATE));
    m_to = new CDateEdit(dates);
    m_to->setObjectName(QString::number(IDC_TO_DATE));
    AddLabelled(dateLayout, 0, tr("From:"), m_from);
    AddLabelled(dateLayout, 1, tr("To:"), m_to);

    auto* multipliers = new QGroupBox(tr("Multipliers"), this);
    auto* multiplierLayout = new QGridLayout(multipliers);
    m_price = new CNumberEdit(multipliers);
    m_price->setObjectName(QString::number(IDC_PRICE_MULT));
    m_volume = new CNumberEdit(multipliers);
    m_volume->setObjectName(QString::number(IDC_VOLUME_MULT));
    AddLabelled(multiplierLayout, 0, tr("Price"), m_price);
    AddLabelled(multiplierLayout, 1, tr("Volume"), m_volume);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CAdjustDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAdjustDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* groups = new QHBoxLayout;
    groups->addWidget(dates);
    groups->addWidget(multipliers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_price);
    setTabOrder(m_price, m_volume);
    setTabOrder(m_volume, ok);
    setTabOrder(ok, cancel);
}

void CAdjustDlg::showEvent(QShowEvent* event) {
    CCenteredDialog::showEvent(event);
    // A second show, after a hide for example, must not overwrite what the user has typed with the
    // caller's texts.
    if (m_initialised) return;
    m_initialised = true;
    m_price->setText(PriceMultText);
    m_volume->setText(VolumeMultText);
    m_from->SetDateText(FromDateText);
    m_to->SetDateText(ToDateText);
    m_from->setFocus(Qt::TabFocusReason);
}

void CAdjustDlg::accept() {
    // The members are overwritten before the checks, so after a refused OK they hold the refused
    // text, even if the user then cancels; use them only after an accepted OK. A text that is too
    // long returns at once and leaves the later members as they were.
    FromDateText = m_from->DateText();
    if (!CheckMaxChars(m_from, FromDateText, kDateMaxChars)) return;
    ToDateText = m_to->DateText();
    if (!CheckMaxChars(m_to, ToDateText, kDateMaxChars)) return;
    PriceMultText = m_price->text();
    if (!CheckMaxChars(m_price, PriceMultText, kMultiplierMaxChars)) return;
    VolumeMultText = m_volume->text();
    if (!CheckMaxChars(m_volume, VolumeMultText, kMultiplierMaxChars)) return;

    // Every condition, then one message.
    const QString range =
        tr("a date of the bars shown, %1 to %2").arg(FormatShownDate(m_firstDay), FormatShownDate(m_lastDay));
    QStringList refused;
    if (!IsShownDateText(FromDateText, m_firstDay, m_lastDay)) refused << tr("From (%1)").arg(range);
    if (!IsShownDateText(ToDateText, m_firstDay, m_lastDay)) refused << tr("To (%1)").arg(range);
    // Written as a negation so that a NaN, which compares false with everything, would be refused
    // along with 0 and negative values.
    if (!(FactorValue(PriceMultText) > 0)) refused << tr("Price (a number above 0)");
    if (!(FactorValue(VolumeMultText) > 0)) refused << tr("Volume (a number above 0)");
    if (!refused.isEmpty()) {
        ShowInvalidData(refused);
        return;
    }
    CCenteredDialog::accept();
}

}  // namespace shell
