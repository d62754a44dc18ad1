/*
 * Lets the user pick the period of the bars to be made from a security and turns that choice into
 * an `editing::ConvertRequest`. The constructor fills the list and ties the minutes field to it;
 * nothing is converted here, the caller reads `Request()` after the dialog is accepted.
 */
#include "shell/dialogs/convert_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace shell {

CConvertDlg::CConvertDlg(const QString& security, bool intraday, QWidget* parent) : CCenteredDialog(parent) {
    setObjectName(QStringLiteral("IDD_CONVERT"));
    setWindowTitle(tr("Convert Periodicity"));
    setModal(true);
    m_periods = new QComboBox(this);
    m_periods->setObjectName(QStringLiteral("IDC_CONVERT_PERIOD"));
    // The enum value travels as the item's data, so the order and the translated text of the items
    // can change without touching `Request()` or the handler below.
    m_periods->addItem(tr("Weekly"), static_cast<int>(editing::ConvertPeriod::Weekly));
    m_periods->addItem(tr("Monthly"), static_cast<int>(editing::ConvertPeriod::Monthly));
    m_periods->addItem(tr("Quarterly"), static_cast<int>(editing::ConvertPeriod::Quarterly));
    m_periods->addItem(tr("Yearly"), static_cast<int>(editing::ConvertPeriod::Yearly));
    if (intraday) {
        m_periods->addItem(tr("Daily"), static_cast<int>(editing::ConvertPeriod::Daily));
        m_periods->addItem(tr("Minutes"), static_cast<int>(editing::ConvertPeriod::Minutes));
    }
    m_minutes = new QSpinBox(this);
    m_minutes->setObjectName(QStringLiteral("IDC_CONVERT_MINUTES"));
    m_minutes->setRange(1, 1440);
    m_minutes->setValue(15);
    // Weekly became the current item when it was added, before the handler below was connected, so
    // the starting state has to be set by hand.
    m_minutes->setEnabled(false);
    connect(m_periods, &QComboBox::currentIndexChanged, this, [this] {
        m_minutes->setEnabled(m_periods->currentData().toInt() ==
                              static_cast<int>(editing::ConvertPeriod::Minutes));
    });
    auto* form = new QFormLayout;
    form->addRow(tr("New bars of %1:").arg(security), m_periods);
    form->addRow(tr("Minutes:"), m_minutes);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CConvertDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CConvertDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(tr("The new security goes beside this one; this one is not changed."), this));
    layout->addLayout(buttons);
}

// Minutes is filled in only for the Minutes period; for the others the request keeps its default
// there, whatever the disabled spin box shows.
editing::ConvertRequest CConvertDlg::Request() const {
    editing::ConvertRequest request;
    request.To = static_cast<editing::ConvertPeriod>(m_periods->currentData().toInt());
    if (request.To == editing::ConvertPeriod::Minutes) {
        // The spin box holds 1 to 1440, so the narrowing to 16 bits loses nothing.
        request.Minutes = static_cast<std::uint16_t>(m_minutes->value());
    }
    return request;
}

}  // namespace shell
