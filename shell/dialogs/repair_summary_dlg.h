#pragma once

#include <QSize>
#include <QString>
#include <vector>

#include "editing/health/health_finding.h"
#include "editing/health/health_repair.h"
#include "shell/dialogs/centered_dialog.h"

class QLabel;
class QPlainTextEdit;

namespace shell {

// What a repair did, in words: Summary fits a few lines whatever the number of securities (how many
// were changed, per check how many findings were mended, where the backups are, how to undo); List
// names every security with what was done to it, or why not.
struct RepairReport {
    QString Summary;
    QString List;
    int Changed = 0;     // securities whose files were changed
    int Failed = 0;      // securities that could not be repaired
    int NotReached = 0;  // securities Cancel stopped the repair before
};

// repairs as planned for findings; the first `reached` of them were run (the rest were not, after
// Cancel). directory is the portfolio's.
RepairReport MakeRepairReport(const std::vector<editing::HealthFinding>& findings,
                              const std::vector<editing::SecurityRepair>& repairs, std::size_t reached,
                              const QString& directory);

// "Repair Results": the summary above, the full list in a scrollable text below it, and OK. The
// window never grows past the screen's room. It is modeless, so that the check's findings can be
// gone through beside it, and deletes itself when closed.
class CRepairSummaryDlg : public CCenteredDialog {
    Q_OBJECT
  public:
    CRepairSummaryDlg(const RepairReport& report, QWidget* parent = nullptr);

    QString SummaryText() const;
    QString ListText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_summary;
    QPlainTextEdit* m_list;
    QSize m_listHint;
};

}  // namespace shell
