/*
 * Turns the outcome of a repair run into two texts and shows them in a window that does not block
 * the program. MakeRepairReport does the counting and wording without any widget: it sorts the
 * repairs into changed, failed and not reached, and matches them with the findings to count per
 * check. CRepairSummaryDlg copies the finished texts into a label and a scrolling list, and fits
 * its size to the screen each time it is shown.
 */
#include "shell/dialogs/repair_summary_dlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "shell/display_options.h"
#include "shell/status_panes.h"

namespace shell {
namespace {

// Free functions have no tr(). The context must stay the class's full name, also in the
// QT_TRANSLATE_NOOP marks below, or the translations are not found.
QString Tr(const char* text) {
    return QCoreApplication::translate("shell::CRepairSummaryDlg", text);
}

// Only exactly 1 takes the singular: 0 gives "0 securities".
QString Count(qint64 count, const char* one, const char* many) {
    return Tr(count == 1 ? one : many).arg(GroupedNumber(count));
}

// The marks let the translation tools find texts that reach translate() only through a variable.
QString Securities(qint64 count) {
    return Count(count, QT_TRANSLATE_NOOP("shell::CRepairSummaryDlg", "%1 security"),
                 QT_TRANSLATE_NOOP("shell::CRepairSummaryDlg", "%1 securities"));
}

// Reasons and warnings are read as UTF-8, whereas keys and change texts go through DecodeName.
QString FromSystem(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// All three must agree; a file number or key alone does not identify a security across
// directories.
bool SameSecurity(const editing::HealthFinding& finding, const editing::SecurityRepair& repair) {
    return finding.Directory == repair.Directory && finding.FileNumber == repair.FileNumber &&
           finding.Key == repair.Key;
}

}  // namespace

// The first reached entries of repairs were attempted, the rest were not: with 5 repairs and
// reached = 3, entries 3 and 4 are listed as not reached. A security with nothing to change enters
// none of the three counts, so they need not add up to the number of repairs.
RepairReport MakeRepairReport(const std::vector<editing::HealthFinding>& findings,
                              const std::vector<editing::SecurityRepair>& repairs, std::size_t reached,
                              const QString& directory) {
    RepairReport report;
    // A count beyond the list is cut to its size, so it means that all were attempted.
    reached = std::min(reached, repairs.size());
    QStringList changes;
    QStringList failures;
    QStringList notReached;
    // Indexed by the check's enum value, and counting findings, not securities.
    std::array<int, editing::HealthCheckCount> mended{};
    std::array<int, editing::HealthCheckCount> asked{};
    for (std::size_t i = 0; i < repairs.size(); ++i) {
        const editing::SecurityRepair& repair = repairs[i];
        const QString key = DecodeName(repair.Key);
        // The outcome of a repair that was not reached is never looked at.
        const bool done = i < reached && repair.Outcome.Result == editing::RewriteResult::Done;
        for (const editing::HealthFinding& finding : findings) {
            if (!finding.Repairable || !repair.Checks.Has(finding.Check) || !SameSecurity(finding, repair))
                continue;
            // Counted whatever came of the repair, so failed and unreached securities show as the
            // gap in "3 of 5 repaired". Two findings of one check on the same security count
            // twice.
            ++asked[static_cast<std::size_t>(finding.Check)];
            if (done) ++mended[static_cast<std::size_t>(finding.Check)];
        }
        if (i >= reached) {
            notReached << key;
            ++report.NotReached;
        } else if (done) {
            ++report.Changed;
            for (const std::string& change : repair.Outcome.Changes)
                changes << key + ": " + DecodeName(change);
            // A repair can succeed and still carry a warning; it follows that security's changes.
            if (!repair.Outcome.Warning.empty()) changes << key + ": " + FromSystem(repair.Outcome.Warning);
        } else if (repair.Outcome.Result != editing::RewriteResult::NothingToChange) {
            ++report.Failed;
            // Both values go into one arg() call, so a "%2" inside a key is not taken for a
            // placeholder.
            failures << Tr("%1: not repaired: %2").arg(key, FromSystem(repair.Outcome.Reason));
        }
    }

    QStringList summary;
    // With 5 repairs, 3 reached, 2 changed and 1 failed, this reads "Repaired 2 of 5 securities"
    // and "before the other 2"; the failure gets its own line below.
    if (report.NotReached > 0) {
        summary << Tr("Repaired %1 of %2: Cancel stopped the repair before the other %3.")
                       .arg(GroupedNumber(report.Changed), Securities(static_cast<qint64>(repairs.size())))
                       .arg(GroupedNumber(report.NotReached));
    } else {
        summary << Tr("Repaired %1.").arg(Securities(report.Changed));
    }
    if (report.Failed > 0)
        summary
            << Tr("%1 could not be repaired; their files are as they were.").arg(Securities(report.Failed));
    for (const editing::HealthCheck check : editing::AllHealthChecks) {
        const auto at = static_cast<std::size_t>(check);
        // A check without a matching finding would only read "0 of 0".
        if (asked[at] == 0) continue;
        summary << Tr("%1: %2 of %3 repaired")
                       .arg(QString::fromLatin1(editing::HealthCheckName(check)))
                       .arg(GroupedNumber(mended[at]), GroupedNumber(asked[at]));
    }
    // Backups and undo concern changed securities only, so both lines are left out when there are
    // none.
    if (report.Changed > 0) {
        summary << Tr("The data of each changed security as it was is kept beside its data file as F<n>.BAK "
                      "(an index replaced as MASTER.BAK, EMASTER.BAK or XMASTER.BAK) in %1.")
                       .arg(directory);
        summary << Tr("To undo the repair of a security, show it and choose Quotes > Undo Last Change.");
    }
    report.Summary = summary.join(u'\n');

    // Changes come first, then failures, then the unreached keys, indented under their heading. If
    // all are empty the list text is empty, and the dialog hides its list.
    QStringList list = changes + failures;
    if (!notReached.isEmpty()) {
        list << Tr("Not repaired, stopped before them:");
        for (const QString& key : notReached) list << QStringLiteral("  ") + key;
    }
    report.List = list.join(u'\n');
    return report;
}

CRepairSummaryDlg::CRepairSummaryDlg(const RepairReport& report, QWidget* parent) : CCenteredDialog(parent) {
    setObjectName(QStringLiteral("RepairSummary"));
    setWindowTitle(tr("Repair Results"));
    // The dialog deletes itself when closed, OK included, so it must be created with new, and a
    // plain pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    m_summary = new QLabel(report.Summary, this);
    m_summary->setObjectName(QStringLiteral("RepairSummaryText"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("RepairSummaryList"));
    m_list->setReadOnly(true);
    // Without wrapping each line of the report is one row, so the block count below gives the
    // height needed.
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_list->setPlainText(report.List);
    const QFontMetrics metrics(m_list->font());
    m_list->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('M')) * 40, metrics.lineSpacing() * 4);
    // Room for a dozen lines of a long change; more scroll.
    const int lines = std::clamp(m_list->document()->blockCount(), 4, 14);
    // The preferred size, used in showEvent: 3 lines get the height of 4, and 40 lines the height
    // of 14. The frame counts twice, for top and bottom.
    m_listHint = QSize(metrics.horizontalAdvance(QLatin1Char('M')) * 60,
                       metrics.lineSpacing() * lines + 2 * m_list->frameWidth() + 8);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    m_list->setVisible(!report.List.isEmpty());
}

QString CRepairSummaryDlg::SummaryText() const {
    return m_summary->text();
}

QString CRepairSummaryDlg::ListText() const {
    return m_list->toPlainText();
}

void CRepairSummaryDlg::showEvent(QShowEvent* event) {
    // Never larger than the room the screen leaves: the list scrolls instead.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // Nine tenths of the available area: 1920 x 1080 leaves 1728 x 972. As the maximum size it
        // also limits later resizing by the user.
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        setMaximumSize(room);
        // What the list wants beyond its own size hint is added to the dialog's hint. A negative
        // difference counts as zero, so a short list never shrinks the dialog below its hint, and
        // a hidden list adds nothing.
        const QSize extra = !m_list->isHidden() ? m_listHint - m_list->sizeHint() : QSize(0, 0);
        resize((sizeHint() + extra.expandedTo(QSize(0, 0))).boundedTo(room));
    }
    // Comes last, so the base class handles the show with the size already settled.
    CCenteredDialog::showEvent(event);
}

}  // namespace shell
