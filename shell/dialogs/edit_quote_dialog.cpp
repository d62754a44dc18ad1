/*
 * Edits one bar of the quotes grid at a time, using the view's current quote row as the only
 * record of position. Each stepping button moves that row and then calls ShowQuote, which reloads
 * the fields and enables the buttons that still lead somewhere. Two copies of the texts are kept:
 * one as shown, one as read back by accept, and the difference between them tells the caller which
 * fields changed. Nothing is written to the grid or a file here.
 */
#include "shell/dialogs/edit_quote_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/commands/edit_command.h"
#include "shell/commands/quotes_context.h"
#include "shell/dialogs/number_edit.h"
#include "shell/display_options.h"
#include "shell/grid_control.h"

namespace shell {
namespace {

constexpr int kDateMaxChars = kMaxDateChars;
constexpr int kNumberMaxChars = 10;

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

CEditQuoteDlg::CEditQuoteDlg(QuotesContext& view, QWidget* parent) : CCenteredDialog(parent), m_view(view) {
    setObjectName(QStringLiteral("105"));
    setWindowTitle(tr("Edit Selected Quote"));
    setModal(true);

    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_date = new QLabel(tr("date value"), group);
    m_date->setObjectName(QString::number(IDC_DATE));
    form->addRow(tr("Date:"), m_date);
    m_time = new QLabel(group);
    m_time->setObjectName(QString::number(IDC_TIME));
    m_timeLabel = new QLabel(tr("Time:"), group);
    form->addRow(m_timeLabel, m_time);
    // The labels are only marked for translation in this table; tr() in the loop below looks them
    // up at run time. Column is the index into m_texts, m_shown and m_fields, so the three arrays
    // stay in step.
    const struct {
        int Column;
        int Id;
        const char* Label;
    } rows[] = {
        {1, IDC_OPEN, QT_TR_NOOP("Open:")},     {2, IDC_HIGH, QT_TR_NOOP("High:")},
        {3, IDC_LOW, QT_TR_NOOP("Low:")},       {4, IDC_CLOSE, QT_TR_NOOP("Close:")},
        {5, IDC_VOLUME, QT_TR_NOOP("Volume:")}, {6, IDC_OPEN_INTEREST, QT_TR_NOOP("Open Interest:")},
    };
    for (const auto& row : rows) {
        auto* field = new CNumberEdit(group);
        field->setObjectName(QString::number(row.Id));
        // Slot 0 stays null because the date is a label, not a field; loops over m_fields must
        // start at 1.
        m_fields[static_cast<std::size_t>(row.Column)] = field;
        form->addRow(tr(row.Label), field);
    }

    m_previous = MakeButton(tr("Previous"), QString::number(IDC_PREVIOUS), this);
    m_next = MakeButton(tr("Next"), QString::number(IDC_NEXT), this);
    m_first = MakeButton(tr("First"), QString::number(IDC_FIRST), this);
    m_last = MakeButton(tr("Last"), QString::number(IDC_LAST), this);
    // Disabled until ShowQuote knows the current row and the number of bars.
    for (QPushButton* button : {m_previous, m_next, m_first, m_last}) button->setEnabled(false);
    connect(m_first, &QPushButton::clicked, this, &CEditQuoteDlg::OnFirst);
    connect(m_last, &QPushButton::clicked, this, &CEditQuoteDlg::OnLast);
    connect(m_next, &QPushButton::clicked, this, &CEditQuoteDlg::OnNext);
    connect(m_previous, &QPushButton::clicked, this, &CEditQuoteDlg::OnPrevious);
    auto* stepping = new QGridLayout;
    stepping->addWidget(m_previous, 0, 0);
    stepping->addWidget(m_next, 0, 1);
    stepping->addWidget(m_first, 1, 0);
    stepping->addWidget(m_last, 1, 1);

    auto* ok = MakeButton(tr("OK"), QStringLiteral("IDOK"), this);
    ok->setDefault(true);
    auto* cancel = MakeButton(tr("Cancel"), QStringLiteral("IDCANCEL"), this);
    connect(ok, &QPushButton::clicked, this, &CEditQuoteDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CEditQuoteDlg::reject);
    auto* closing = new QHBoxLayout;
    closing->addWidget(ok);
    closing->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(stepping);
    layout->addLayout(closing);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The number fields come first, then OK and Cancel, then the stepping buttons, so tabbing past
    // the last number reaches OK.
    QWidget* order[] = {m_fields[1], m_fields[2], m_fields[3], m_fields[4], m_fields[5], m_fields[6],
                        ok,          cancel,      m_previous,  m_next,      m_first,     m_last};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void CEditQuoteDlg::showEvent(QShowEvent* event) {
    CCenteredDialog::showEvent(event);
    // A dialog can be shown again after being hidden; loading only once keeps such a show from
    // overwriting what the user typed.
    if (m_initialised) return;
    m_initialised = true;
    ShowQuote();
    // The first field in tab order, its text selected for typing over.
    m_fields[1]->setFocus(Qt::TabFocusReason);
}

void CEditQuoteDlg::ShowQuote() {
    // Reloads everything from the grid, so text typed for the previous bar and not confirmed with
    // OK is replaced when the user steps.
    const int row = m_view.CurrentQuoteRow();
    const int count = m_view.QuoteCount();
    const shell::CGridControl& grid = m_view.QuotesGrid();
    const bool withTime = m_view.HasTimeColumn();
    m_timeText = withTime ? grid.CellText(row, 1) : QString();
    // The dialog's column numbers ignore the time column, so QuotesGridColumn translates each one
    // into the grid's own numbering.
    for (int column = 0; column < kColumns; ++column)
        m_texts[static_cast<std::size_t>(column)] = grid.CellText(row, m_view.QuotesGridColumn(column));
    // Both copies start equal, so Changed() is false for every column until accept reads the
    // fields back.
    m_shown = m_texts;
    m_date->setText(m_texts[0]);
    m_time->setText(m_timeText);
    m_time->setVisible(withTime);
    m_timeLabel->setVisible(withTime);
    for (int column = 1; column < kColumns; ++column)
        m_fields[static_cast<std::size_t>(column)]->setText(m_texts[static_cast<std::size_t>(column)]);

    // Row 1 is the newest bar, row N the oldest. With no bars at all there is nowhere to step.
    const bool hasLater = row != 1 && count >= 1;
    // With 5 bars, row 1 enables only Previous and First, row 5 only Next and Last, and row 3 all
    // four. With a single bar all four are disabled.
    const bool hasEarlier = row != count && count >= 1;
    m_next->setEnabled(hasLater);
    m_last->setEnabled(hasLater);
    m_previous->setEnabled(hasEarlier);
    m_first->setEnabled(hasEarlier);
}

void CEditQuoteDlg::OnFirst() {
    // The oldest bar is in the highest row, so First goes to the row equal to the count. The view
    // keeps the new row even if the dialog is then cancelled.
    m_view.SetCurrentQuoteRow(m_view.QuoteCount());
    ShowQuote();
}

void CEditQuoteDlg::OnLast() {
    m_view.SetCurrentQuoteRow(1);
    ShowQuote();
}

void CEditQuoteDlg::OnNext() {
    const int row = m_view.CurrentQuoteRow();
    // Next means later in time, which is one row up the grid; on row 1 the row stays put and is
    // only reloaded.
    if (row != 1) m_view.SetCurrentQuoteRow(row - 1);
    ShowQuote();
}

void CEditQuoteDlg::OnPrevious() {
    const int row = m_view.CurrentQuoteRow();
    if (row < m_view.QuoteCount()) m_view.SetCurrentQuoteRow(row + 1);
    ShowQuote();
}

void CEditQuoteDlg::accept() {
    // Each text read from its control, then tested, in this order.
    m_texts[0] = m_date->text();
    if (!CheckMaxChars(m_date, m_texts[0], kDateMaxChars)) return;
    // Close is tested first, then high, low, open interest, open and volume, so with several bad
    // fields the earliest in this order is the one that stops OK. The dialog then stays open with
    // m_texts partly updated; m_shown is untouched, so a later OK still compares against the
    // original texts.
    for (const int column : {4, 2, 3, 6, 1, 5}) {
        CNumberEdit* field = m_fields[static_cast<std::size_t>(column)];
        m_texts[static_cast<std::size_t>(column)] = field->text();
        if (!CheckMaxChars(field, field->text(), kNumberMaxChars)) return;
    }
    CCenteredDialog::accept();
}

}  // namespace shell
