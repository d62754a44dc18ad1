#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "editing/health/health_finding.h"
#include "shell/dialogs/centered_dialog.h"
#include "shell/dialogs/repair_summary_dlg.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class CRepairProgressDlg;
class SecurityBrowser;

// Controls of the "Check Data" window (template 111).
inline constexpr int IDC_CHECK_DATA_CHECK = 1040;    // push button "Check"
inline constexpr int IDC_CHECK_DATA_REPAIR = 1041;   // push button "Repair"
inline constexpr int IDC_CHECK_DATA_RESULTS = 1042;  // the findings, grouped by check
inline constexpr int IDC_CHECK_DATA_STATUS = 1043;   // the status line above them

// "Check Data": a modeless window beside the main window. Check runs every health check over the
// portfolio on display and fills the list as it goes: one group per check, in the checks' order, its
// count in its title, each finding under it. The status line names the security being checked, and
// at the end what was checked and found. Double-clicking a finding (or Enter on it) shows that
// security and bar in the grids; the window stays open. Repair mends the findings that have one right
// answer (those selected, or all of them when none is selected), after asking, one change per security
// with its backup, says what it changed and checks again; the repair and that check each show a
// progress window with Cancel, and a check stopped so leaves the list as it was. Close (or Escape)
// ends it; it deletes itself.
class CCheckDataDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    // The list and status line are pushed to the screen at most this often while a check runs, and
    // always at its end; a repair's progress lets events run at most this often.
    static constexpr std::chrono::milliseconds kDefaultRepaintInterval{40};

    CCheckDataDlg(std::shared_ptr<SecurityBrowser> browser, QWidget* owner);

    const QString& StatusText() const { return m_status; }
    void SetRepaintInterval(std::chrono::milliseconds interval) { m_repaintInterval = interval; }
    // The findings of the last check, in the order found.
    const std::vector<editing::HealthFinding>& Findings() const { return m_findings; }
    // The group of a check, nullptr while it has no finding.
    QTreeWidgetItem* GroupItem(editing::HealthCheck check) const;
    // The group of the index files' warnings, nullptr while there are none.
    QTreeWidgetItem* IndexWarningsItem() const;

    // The Check button.
    void OnCheck();
    // Shows the security and bar of a finding in the browser.
    void OnResultActivated(QTreeWidgetItem* item);
    // The Repair button.
    void OnRepair();
    // The repairable findings Repair would mend: those selected (a group stands for its findings), or
    // all when nothing is selected.
    std::vector<editing::HealthFinding> FindingsToRepair() const;
    // What the last repair did, as its summary window shows it.
    const RepairReport& LastRepair() const { return m_lastRepair; }

  public slots:
    void done(int result) override;

  signals:
    // A repair has put up its progress window; it goes when the repair ends.
    void RepairProgressShown(shell::CRepairProgressDlg* progress);
    // The check after a repair has put up its progress window; it goes when the check ends.
    void CheckProgressShown(shell::CRepairProgressDlg* progress);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Beside the main window where the screen leaves room, so that the grids it jumps to stay in
    // sight; centred otherwise.
    void showEvent(QShowEvent* event) override;

  private:
    friend class CheckDataFiller;

    // Checks the portfolio, filling the list; false when the progress window's Cancel stopped it.
    bool RunCheck(CRepairProgressDlg* progress);
    // The check after a repair, with its progress window; stopped, it leaves the list as it was.
    void CheckAfterRepair();
    void TransferStatus(const QString& text);
    void AddFinding(const editing::HealthFinding& finding);
    const editing::HealthFinding* FindingOf(const QTreeWidgetItem* item) const;
    void UpdateRepairButton();
    // The index files' warnings, in a group of their own before the checks' groups; none, no group.
    void ShowIndexWarnings(const QStringList& warnings);

    std::shared_ptr<SecurityBrowser> m_browser;
    std::chrono::milliseconds m_repaintInterval = kDefaultRepaintInterval;
    QString m_status;
    std::string m_checkedDirectory;
    int m_checkedSecurities = 0;  // by the last check that ran to its end
    std::vector<editing::HealthFinding> m_findings;
    RepairReport m_lastRepair;
    bool m_checking = false;
    QPushButton* m_check;
    QPushButton* m_repair;
    QPushButton* m_close;
    QTreeWidget* m_results;
    QLabel* m_statusLabel;
};

// The title of a check's group: its name and how many findings it holds ("out-of-order (3)").
QString CheckGroupTitle(editing::HealthCheck check, int findings);

}  // namespace shell
