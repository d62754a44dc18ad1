/*
 * Runs the health check on the portfolio, lists what it finds in a tree grouped by check, and
 * repairs the findings the user chooses. OnCheck feeds each finding through CheckDataFiller into
 * AddFinding, which keeps it in m_findings and stores its index on the row; FindingOf and
 * FindingsToRepair use that index to get back from rows to findings. m_checking is set during a
 * check and during the repair loop, and keeps a second run, a jump to a bar and the closing of the
 * window out meanwhile. OnRepair ends by calling OnCheck, so the list is rebuilt from the files as
 * they then are.
 */
#include "shell/dialogs/check_data_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "editing/health/health_check.h"
#include "editing/health/health_repair.h"
#include "qfile/date_time.h"
#include "qfile/file_names.h"
#include "shell/command_ids.h"
#include "shell/commands/security_browser.h"
#include "shell/dialogs/repair_progress_dlg.h"
#include "shell/display_options.h"
#include "shell/status_panes.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

constexpr int kFindingRole = Qt::UserRole;         // a finding's place in Findings(); -1 for a group
constexpr int kCheckRole = Qt::UserRole + 1;       // a group's check
constexpr int kRepairableRole = Qt::UserRole + 2;  // a group's count of repairable findings
constexpr int kRepairColumn = 1;
constexpr int kIndexWarningsGroup = -1;  // the kCheckRole of the index files' group

// Text from the portfolio's files (keys, symbols, and the findings' words around them) is in their code
// page; paths and reasons are the file system's UTF-8.
QString FromFile(const std::string& bytes) {
    return DecodeName(bytes);
}

QString FromSystem(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Id(int id) {
    return QString::number(id);
}

// The wait cursor for as long as a check runs; restored before any message box.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. m_set makes the
    // destructor do nothing after an early Restore(); a second pop could take away a cursor set
    // elsewhere.
    void Restore() {
        if (m_set) QGuiApplication::restoreOverrideCursor();
        m_set = false;
    }

  private:
    bool m_set = true;
};

// Free functions have no tr() of the dialog, so the context is named here. It must stay the same
// as in the QT_TRANSLATE_NOOP marks below, or the translations are not found.
QString Tr(const char* text) {
    return QCoreApplication::translate("shell::CCheckDataDlg", text);
}

// "1 finding", "2 findings": the count and the text for one or for more.
QString Plural(qint64 count, const char* one, const char* many) {
    return Tr(count == 1 ? one : many).arg(GroupedNumber(count));
}

// Builds the line shown after a check: 2 securities, 1 bar, 3 findings and 1 repairable give
// "Checked 2 securities and 1 bar: 3 findings, 1 repairable". The repairable part is left out when
// its count is 0, and with no findings the line ends in "nothing found".
QString SummaryText(const editing::HealthCheckResult& result) {
    QString found = Tr("nothing found");
    if (result.Findings > 0) {
        found = Plural(result.Findings, QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 finding"),
                       QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 findings"));
        if (result.Repairable > 0) found += Tr(", %1 repairable").arg(GroupedNumber(result.Repairable));
    }
    return Tr("Checked %1 and %2: %3")
        .arg(Plural(result.Securities, QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 security"),
                    QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 securities")),
             Plural(result.Bars, QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 bar"),
                    QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 bars")),
             found);
}

}  // namespace

// Fills the window as the check goes. The check processes no events, so what changed is painted
// right away, but not more often than the interval allows.
class CheckDataFiller : public editing::HealthCheckObserver {
  public:
    CheckDataFiller(CCheckDataDlg& dialog, std::chrono::milliseconds interval)
        : m_dialog(dialog), m_interval(interval) {
        // The clock starts with the filler, so the first throttled repaint comes one interval into
        // the check, not at the first finding.
        m_sincePush.start();
    }

    void FindingFound(const editing::HealthFinding& finding) override {
        m_dialog.AddFinding(finding);
        Push(false);
    }

    void SecurityChecked(const std::string& name, std::int32_t done, std::int32_t total) override {
        m_dialog.TransferStatus(
            Tr("Checking %1 (%2 of %3)").arg(FromFile(name), GroupedNumber(done), GroupedNumber(total)));
        Push(false);
    }

    // Paints the list and the status line with repaint(), which draws at once, where update()
    // would wait for an event loop that is not running. With always set, the interval is ignored;
    // OnCheck uses that at the end, so that the last changes are not left unpainted.
    void Push(bool always) {
        if (!always && m_sincePush.elapsed() < m_interval.count()) return;
        m_dialog.m_results->viewport()->repaint();
        m_dialog.m_statusLabel->repaint();
        m_sincePush.restart();
    }

  private:
    CCheckDataDlg& m_dialog;
    std::chrono::milliseconds m_interval;
    QElapsedTimer m_sincePush;
};

QString CheckGroupTitle(editing::HealthCheck check, int findings) {
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(editing::HealthCheckName(check)),
                                         GroupedNumber(findings));
}

CCheckDataDlg::CCheckDataDlg(std::shared_ptr<SecurityBrowser> browser, QWidget* owner)
    : shell::CCenteredDialog(owner), m_browser(std::move(browser)) {
    setObjectName(QStringLiteral("111"));
    setWindowTitle(tr("Check Data"));
    setModal(false);
    // Qt deletes the window when it closes, so it must be created with new, and a plain pointer to
    // it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_check = new QPushButton(tr("Check"), this);
    m_check->setObjectName(Id(IDC_CHECK_DATA_CHECK));
    m_repair = new QPushButton(tr("Repair"), this);
    m_repair->setObjectName(Id(IDC_CHECK_DATA_REPAIR));
    // Nothing has been checked yet; from here on UpdateRepairButton decides.
    m_repair->setEnabled(false);
    m_repair->setToolTip(tr("Mend the selected findings that have one right answer, or all of them"));
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("IDCANCEL"));
    m_close->setDefault(true);
    connect(m_check, &QPushButton::clicked, this, &CCheckDataDlg::OnCheck);
    connect(m_repair, &QPushButton::clicked, this, &CCheckDataDlg::OnRepair);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* group = new QGroupBox(tr("Check Results"), this);
    m_statusLabel = new QLabel(group);
    m_statusLabel->setObjectName(Id(IDC_CHECK_DATA_STATUS));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    // Names from the portfolio's files appear here, and plain text keeps Qt from reading a name
    // with angle brackets as markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_results = new QTreeWidget(group);
    m_results->setObjectName(Id(IDC_CHECK_DATA_RESULTS));
    m_results->setColumnCount(2);
    m_results->setHeaderLabels({tr("Finding"), tr("Repair")});
    // AddFinding and ShowIndexWarnings place the rows themselves; sorting by the view would undo
    // the order of the groups.
    m_results->setSortingEnabled(false);
    // Lets the view lay out a long list without measuring each row; it needs rows that are all one
    // line high.
    m_results->setUniformRowHeights(true);
    m_results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_results->setExpandsOnDoubleClick(true);
    // Sends the list's key presses through eventFilter before the list handles them.
    m_results->installEventFilter(this);
    connect(m_results, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { OnResultActivated(item); });
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, &CCheckDataDlg::UpdateRepairButton);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_statusLabel);
    groupLayout->addWidget(m_results, 1);

    auto* notice = new QLabel(
        tr("Double-click a finding to show its bar; correct a bar by hand with Quotes > Edit."), this);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_check);
    buttons->addWidget(m_repair);
    buttons->addWidget(m_close);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(group, 1);
    layout->addWidget(notice);

    // Room for the start of a finding's line and a dozen lines, narrow enough to stand beside the
    // main window; longer lines scroll, and the window can be widened.
    const QFontMetrics metrics(m_results->font());
    m_results->setMinimumSize(metrics.horizontalAdvance(QStringLiteral(
                                  "MMMMMMMMMMMM 0000-00-00 00:00:00: close 0000.0000    repairable")),
                              metrics.lineSpacing() * 14);
    m_results->header()->setStretchLastSection(false);
    m_results->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_results->header()->setSectionResizeMode(kRepairColumn, QHeaderView::ResizeToContents);
    setTabOrder(m_check, m_repair);
    setTabOrder(m_repair, m_close);
    setTabOrder(m_close, m_results);

    // What the indexes warned of when the portfolio was opened is here before any check.
    if (m_browser) {
        const QStringList warnings = m_browser->IndexWarnings();
        ShowIndexWarnings(warnings);
        // With no warnings the status line stays empty until the first check.
        if (!warnings.isEmpty())
            TransferStatus(warnings.size() == 1
                               ? tr("The index files gave 1 warning; Check checks the data too")
                               : tr("The index files gave %1 warnings; Check checks the data too")
                                     .arg(GroupedNumber(warnings.size())));
    }
}

QTreeWidgetItem* CCheckDataDlg::IndexWarningsItem() const {
    for (int i = 0; i < m_results->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_results->topLevelItem(i);
        if (group->data(0, kCheckRole).toInt() == kIndexWarningsGroup) return group;
    }
    return nullptr;
}

void CCheckDataDlg::ShowIndexWarnings(const QStringList& warnings) {
    // Deleting a tree item also takes it out of the tree, and deleting null does nothing. So a
    // call replaces the old group instead of adding a second one, and a call with an empty list
    // just removes it.
    delete IndexWarningsItem();
    if (warnings.isEmpty()) return;
    auto* group = new QTreeWidgetItem;
    group->setData(0, kFindingRole, -1);
    // The value -1 tells this group from those of the checks, so no check may have it as its enum
    // value. It also sorts below a check numbered 0 or higher, which keeps this group on top when
    // AddFinding looks for a place.
    group->setData(0, kCheckRole, kIndexWarningsGroup);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    group->setText(0, tr("index files (%1)").arg(GroupedNumber(warnings.size())));
    for (const QString& warning : warnings) {
        auto* item = new QTreeWidgetItem(group);
        item->setText(0, warning);
        item->setToolTip(0, warning);
        // Marks the row as holding no finding, so it can be neither shown as a bar nor repaired.
        // Without it the role would read as 0, the first finding.
        item->setData(0, kFindingRole, -1);
    }
    m_results->insertTopLevelItem(0, group);
    // Expanding has an effect only once the item is in the tree, so this follows the insertion.
    group->setExpanded(true);
}

void CCheckDataDlg::done(int result) {
    // Nothing closes the window under a running check.
    if (m_checking) return;
    shell::CCenteredDialog::done(result);
}

void CCheckDataDlg::TransferStatus(const QString& text) {
    m_status = text;
    m_statusLabel->setText(m_status);
}

// Returns null until the check has its first finding; AddFinding then creates the group.
QTreeWidgetItem* CCheckDataDlg::GroupItem(editing::HealthCheck check) const {
    for (int i = 0; i < m_results->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_results->topLevelItem(i);
        if (group->data(0, kCheckRole).toInt() == static_cast<int>(check)) return group;
    }
    return nullptr;
}

void CCheckDataDlg::AddFinding(const editing::HealthFinding& finding) {
    // Taken before the push, so it is the place the new finding gets. Rows refer to findings by
    // this index, so m_findings may only grow while the rows exist.
    const int index = static_cast<int>(m_findings.size());
    m_findings.push_back(finding);
    QTreeWidgetItem* group = GroupItem(finding.Check);
    if (group == nullptr) {
        // Groups stand in the checks' own order, whatever order their first findings came in.
        int at = 0;
        // With groups for checks 1 and 4 in the tree, a first finding of check 3 passes 1, stops
        // at 4 and is inserted between them.
        while (at < m_results->topLevelItemCount() &&
               m_results->topLevelItem(at)->data(0, kCheckRole).toInt() < static_cast<int>(finding.Check))
            ++at;
        group = new QTreeWidgetItem;
        group->setData(0, kFindingRole, -1);
        group->setData(0, kCheckRole, static_cast<int>(finding.Check));
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        m_results->insertTopLevelItem(at, group);
        group->setExpanded(true);
    }
    auto* item = new QTreeWidgetItem(group);
    item->setText(0, FromFile(editing::FindingLineInGroup(finding)));
    item->setData(0, kFindingRole, index);
    if (finding.Repairable) item->setText(kRepairColumn, tr("repairable"));

    // A new group has no count stored yet, which reads as 0. If it holds 2 and this finding is
    // repairable, 3 is stored and shown.
    const int repairable = group->data(0, kRepairableRole).toInt() + (finding.Repairable ? 1 : 0);
    group->setData(0, kRepairableRole, repairable);
    // The new row is already a child of the group, so childCount() includes it.
    group->setText(0, CheckGroupTitle(finding.Check, group->childCount()));
    group->setText(kRepairColumn,
                   repairable > 0 ? tr("%1 repairable").arg(GroupedNumber(repairable)) : QString());
}

// Returns null for a group, an index warning or no item. The pointer goes into m_findings and is
// good only until that vector next grows or is cleared, so don't keep it across a check.
const editing::HealthFinding* CCheckDataDlg::FindingOf(const QTreeWidgetItem* item) const {
    if (item == nullptr) return nullptr;
    const int index = item->data(0, kFindingRole).toInt();
    if (index < 0 || index >= static_cast<int>(m_findings.size())) return nullptr;
    return &m_findings[static_cast<std::size_t>(index)];
}

void CCheckDataDlg::OnCheck() {
    if (m_checking || !m_browser) return;
    // The rows go before the findings they point to. Clearing the list can change the selection
    // and so call FindingsToRepair, which would index an emptied vector if the order were
    // reversed.
    m_results->clear();
    m_findings.clear();
    // Remembered because the main window may open another portfolio later; OnResultActivated
    // compares the two before it selects anything.
    m_checkedDirectory = m_browser->PortfolioDirectory();
    if (m_checkedDirectory.empty()) return;

    // Set before the button is updated, which disables Repair for the length of the check.
    m_checking = true;
    UpdateRepairButton();
    WaitCursor wait;
    CheckDataFiller filler(*this, m_repaintInterval);
    const editing::HealthCheckResult result =
        editing::CheckPortfolioHealth(m_checkedDirectory, editing::HealthCheckOptions{}, filler);
    m_checking = false;
    UpdateRepairButton();

    // Findings reported before the failure stay in the list; only the status line and the message
    // tell that the check did not finish.
    if (qfile::Failed(result.Status)) {
        TransferStatus(tr("Check failed"));
        filler.Push(true);
        wait.Restore();
        shell::BarvaneMessageBox(tr("The portfolio cannot be checked: %1").arg(FromSystem(result.Reason)),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
        return;
    }
    QStringList warnings;
    for (const std::string& warning : result.IndexWarnings) warnings << FromSystem(warning);
    ShowIndexWarnings(warnings);
    TransferStatus(SummaryText(result));
    filler.Push(true);
    wait.Restore();
    shell::MessageBeep(shell::MB_ICONASTERISK);
}

// Shows a finding's security and then its bar. It goes from the general to the particular: is
// there a security at all, is it in the portfolio on display, and is the bar still in its place.
// The first step that fails gives its own message and ends the call.
void CCheckDataDlg::OnResultActivated(QTreeWidgetItem* item) {
    const editing::HealthFinding* finding = FindingOf(item);
    if (finding == nullptr || m_checking || !m_browser) return;
    const QString key = FromFile(finding->Key);
    const bool isSecurity =
        finding->FileNumber != 0 && finding->Check != editing::HealthCheck::OrphanDataFile;
    if (!isSecurity) {
        shell::BarvaneMessageBox(
            tr("%1 is a file of the portfolio, not a security: there are no bars to show.").arg(key),
            shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
        return;
    }
    // Another portfolio may use the same key, so the directories are compared before the key is
    // looked up. SelectSecurity gets the key in the file's own bytes; the decoded one is just for
    // messages.
    if (m_browser->PortfolioDirectory() != m_checkedDirectory || !m_browser->SelectSecurity(finding->Key)) {
        shell::BarvaneMessageBox(tr("%1 is not listed in the portfolio on display.").arg(key),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
        return;
    }
    // A negative Bar means the finding names no single bar, so selecting the security is enough.
    // Otherwise the day goes along with the position, because edits since the check may have moved
    // the bars.
    if (finding->Bar < 0 || m_browser->SelectQuoteBar(finding->Bar, finding->Day)) return;
    const QString date = FormatShownDate(finding->Day);
    shell::BarvaneMessageBox(tr("%1 has no bar dated %2 at that place any more; check again.").arg(key, date),
                             shell::MB_OK | shell::MB_ICONEXCLAMATION, this);
}

// Turns the selection into copies of the repairable findings, in the order they were found. A
// selected group stands for all its rows, and no selection stands for the whole list. Copies are
// needed because OnRepair still uses them when OnCheck clears m_findings.
std::vector<editing::HealthFinding> CCheckDataDlg::FindingsToRepair() const {
    std::vector<int> chosen;
    const QList<QTreeWidgetItem*> selected = m_results->selectedItems();
    for (const QTreeWidgetItem* item : selected) {
        if (FindingOf(item) != nullptr) {
            chosen.push_back(item->data(0, kFindingRole).toInt());
            continue;
        }
        // An index warning has no children and its group's rows carry -1, so selecting those alone
        // gives an empty result, not the whole list.
        for (int k = 0; k < item->childCount(); ++k) {
            const int index = item->child(k)->data(0, kFindingRole).toInt();
            if (index >= 0) chosen.push_back(index);
        }
    }
    if (selected.isEmpty()) {
        for (int i = 0; i < static_cast<int>(m_findings.size()); ++i) chosen.push_back(i);
    }
    // A group and one of its rows can both be selected: a group of findings 3 and 4 together with
    // row 3 may give 3, 4, 3, which becomes 3, 4.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<editing::HealthFinding> findings;
    for (int index : chosen) {
        const editing::HealthFinding& finding = m_findings[static_cast<std::size_t>(index)];
        if (finding.Repairable) findings.push_back(finding);
    }
    return findings;
}

void CCheckDataDlg::UpdateRepairButton() {
    m_repair->setEnabled(!m_checking && m_browser && !FindingsToRepair().empty());
}

void CCheckDataDlg::OnRepair() {
    if (m_checking || !m_browser) return;
    const std::vector<editing::HealthFinding> findings = FindingsToRepair();
    if (findings.empty()) return;
    std::vector<std::string> keys;
    // Counts the securities for the question: findings with keys A, B, A make "3 findings of 2
    // securities". The search is linear in the keys gathered so far.
    for (const editing::HealthFinding& finding : findings) {
        if (std::find(keys.begin(), keys.end(), finding.Key) == keys.end()) keys.push_back(finding.Key);
    }
    const QString question = tr("You are about to repair %1 of %2.\nThe data of each as it was is kept in "
                                "its backup: Quotes > Undo "
                                "Last Change puts it back.\nAre you sure?")
                                 .arg(Plural(static_cast<qint64>(findings.size()),
                                             QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 finding"),
                                             QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 findings")),
                                      Plural(static_cast<qint64>(keys.size()),
                                             QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 security"),
                                             QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 securities")));
    if (shell::BarvaneMessageBox(question, shell::MB_YESNO | shell::MB_ICONQUESTION, this) != shell::IDYES)
        return;

    std::vector<editing::SecurityRepair> repairs =
        editing::PlanRepairs(findings, editing::RepairableChecks());
    // Read before the repairs, and empty when nothing is selected in the main window; then there
    // is nothing to select again afterwards.
    const std::optional<std::string> shown = m_browser->SelectedKey();
    const std::string directory = qfile::WithTrailingSlash(m_checkedDirectory);
    bool shownRepaired = false;
    // Declared outside the loop because the report needs it: it counts the repairs that were
    // carried out, not those planned.
    std::size_t reached = 0;
    {
        // A security at a time, the window painting and Cancel listened to between them; nothing else
        // closes this window meanwhile.
        m_checking = true;
        UpdateRepairButton();
        CRepairProgressDlg progress(static_cast<int>(repairs.size()), this);
        progress.SetRepaintInterval(m_repaintInterval);
        progress.Open();
        emit RepairProgressShown(&progress);
        // If Cancel is seen before the third of five repairs, reached stays at 2 and the last
        // three are left untouched. A repair that has begun is always finished.
        for (; reached < repairs.size() && !progress.CancelRequested(); ++reached) {
            editing::SecurityRepair& repair = repairs[reached];
            progress.Step(FromFile(repair.Key), static_cast<int>(reached));
            // Step may be where the click on Cancel is noticed, so it is asked again before any
            // file is written.
            if (progress.CancelRequested()) break;
            repair.Outcome = editing::RepairSecurity(repair.Directory, repair.Key, repair.Checks);
            shownRepaired = shownRepaired || (repair.Outcome.Result == editing::RewriteResult::Done &&
                                              shown && *shown == repair.Key && repair.Directory == directory);
            progress.SecurityRepaired(static_cast<int>(reached) + 1);
        }
        // Must be cleared before OnCheck below, which returns at once while it is set.
        m_checking = false;
    }
    // Made before the new check, from the findings as they stood when the user agreed to the
    // repair.
    const RepairReport report = MakeRepairReport(findings, repairs, reached, FromSystem(directory));
    m_lastRepair = report;
    // The grids show the repaired bars of the security on display.
    if (shownRepaired) m_browser->SelectSecurity(*shown);
    OnCheck();
    if (report.Changed > 0)
        m_browser->TellDone(
            tr("Repaired %1: Check Data lists what was done; Quotes > Undo Last Change puts a "
               "security back.")
                .arg(Plural(report.Changed, QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 security"),
                            QT_TRANSLATE_NOOP("shell::CCheckDataDlg", "%1 securities"))));
    // show() returns at once, so the summary must outlive this function; this window is its parent
    // and deletes it at the latest with itself.
    auto* summary = new CRepairSummaryDlg(report, this);
    summary->show();
    if (report.Failed > 0) shell::MessageBeep(shell::MB_ICONEXCLAMATION);
}

// The base class centres the window first; that place stays if the owner is missing or hidden, or
// if neither side of it has room. Otherwise the window goes to the owner's right, or failing that
// to its left, so that the bars a finding leads to stay in view.
void CCheckDataDlg::showEvent(QShowEvent* event) {
    shell::CCenteredDialog::showEvent(event);
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
    if (owner == nullptr || !owner->isVisible() || screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QRect main = owner->frameGeometry();
    const QSize size = frameGeometry().size();
    constexpr int kGap = 4;
    // Level with the owner's top, but moved up if the bottom would leave the screen: with rows 0
    // to 1039 and a height of 500, a top of 700 becomes 540. The inner max keeps the upper bound
    // from falling below the lower one for a window taller than the screen, which std::clamp does
    // not allow.
    const int top =
        std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    // QRect::right() is the last column inside, hence the + 1. With the owner ending at column
    // 1200, a width of 600 and a screen ending at 1919, 1804 is within 1920, so the window goes to
    // 1205 and columns 1201 to 1204 stay free.
    if (main.right() + kGap + size.width() <= room.right() + 1) {
        move(main.right() + 1 + kGap, top);
    } else if (main.left() - kGap - size.width() >= room.left()) {
        move(main.left() - kGap - size.width(), top);
    }
}

bool CCheckDataDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a finding shows it; it must not reach the dialog, where it would press Close.
    if (watched == m_results && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_results->currentItem() != nullptr) {
            // A row without a finding, such as a group's, is opened or closed instead. Either way
            // the key is used up here; with no current row it goes on as usual.
            if (FindingOf(m_results->currentItem()) != nullptr)
                OnResultActivated(m_results->currentItem());
            else
                m_results->currentItem()->setExpanded(!m_results->currentItem()->isExpanded());
            return true;
        }
    }
    return shell::CCenteredDialog::eventFilter(watched, event);
}

}  // namespace shell
