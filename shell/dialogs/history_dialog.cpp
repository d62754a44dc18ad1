/*
 * Builds the whole window in its constructor: each kept state becomes one row of text, with a line
 * of explanation above the list and a Close button below. The rows keep the caller's order, and a
 * row's position is its number of steps back, so the states must come newest first. The texts are
 * made once, and nothing here refreshes them while the window is open.
 */
#include "shell/dialogs/history_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "qfile/date_time.h"
#include "shell/display_options.h"
#include "shell/status_panes.h"

namespace shell {

CHistoryDlg::CHistoryDlg(const QString& security, const std::vector<editing::KeptState>& states,
                         int recordLength, QWidget* parent)
    : CCenteredDialog(parent) {
    setObjectName(QStringLiteral("IDD_HISTORY"));
    setWindowTitle(tr("History of %1").arg(security));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("IDC_HISTORY_LIST"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr("Steps"), tr("When"), tr("Change"), tr("Bars")});
    // The sizes below are divided by this length: at least 1 avoids a division by zero, and keeps
    // a negative length from becoming a huge unsigned one.
    const auto length = static_cast<std::uint64_t>(std::max(1, recordLength));
    for (std::size_t i = 0; i < states.size(); ++i) {
        const editing::KeptState& state = states[i];
        QString when;
        // A state without a time leaves the cell blank.
        if (state.When) {
            // The day as View > Date Format shows dates, the time to the second.
            const QDateTime at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*state.When));
            // The conversion from seconds gives local time, so the day and the clock time belong
            // together.
            const QDate day = at.date();
            when = FormatShownDate(qfile::MakeDayNumber(day.year(), day.month(), day.day())) + u' ' +
                   at.time().toString(QStringLiteral("HH:mm:ss"));
        }
        const QString change =
            state.Text.empty() ? QString::fromStdString(state.Verb) : QString::fromStdString(state.Text);
        // One record is not counted as a bar: 280 bytes at a length of 28 are 10 records, shown as
        // 9 bars. With no whole record the cell shows 0, since taking one from an unsigned zero
        // would wrap.
        const std::uint64_t records = state.Size / length;
        m_list->addTopLevelItem(
            new QTreeWidgetItem({QString::number(i + 1), when, change,
                                 GroupedNumber(static_cast<qint64>(records > 0 ? records - 1 : 0))}));
    }
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("IDOK"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &CHistoryDlg::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(states.empty() ? tr("No change of %1 is kept.").arg(security)
                                                : tr("Quotes > Undo goes back one change at a time."),
                                 this));
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(640, 320);
}

}  // namespace shell
