/*
 * Lets the user pick one portfolio from a given list, with OK or by double-clicking a line. The
 * constructor keeps the names and adds a line for each in the same order; Chosen turns the current
 * row back into the name at that index.
 */
#include "shell/dialogs/target_portfolio_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

CTargetPortfolioDlg::CTargetPortfolioDlg(const QString& title, const QString& prompt,
                                         std::vector<std::string> portfolios, QWidget* parent)
    : CCenteredDialog(parent), m_portfolios(std::move(portfolios)) {
    setObjectName(QStringLiteral("IDD_TARGET_PORTFOLIO"));
    setWindowTitle(title);
    setModal(true);
    auto* label = new QLabel(prompt, this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("IDC_TARGET_PORTFOLIOS"));
    for (const std::string& portfolio : m_portfolios) {
        m_list->addItem(QString::fromStdString(portfolio));
    }
    if (!m_portfolios.empty()) {
        m_list->setCurrentRow(0);
    }
    label->setBuddy(m_list);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    // With no portfolios there is nothing to choose, so OK stays off.
    ok->setEnabled(!m_portfolios.empty());
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CTargetPortfolioDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTargetPortfolioDlg::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CTargetPortfolioDlg::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(480, 300);
}

// The row is the index into m_portfolios, so the list must keep the vector's order; sorting it
// would return the wrong name. With no current line the row is -1 and the result is empty. Cancel
// does not clear the choice, so check the dialog's result before using it.
std::string CTargetPortfolioDlg::Chosen() const {
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_portfolios.size())
               ? m_portfolios[static_cast<std::size_t>(row)]
               : std::string();
}

}  // namespace shell
