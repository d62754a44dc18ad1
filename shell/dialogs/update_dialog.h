#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/kept_states.h"
#include "editing/import/daily_file.h"
#include "editing/import/update_plan.h"
#include "shell/dialogs/centered_dialog.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;

namespace shell {

// "Update from CSV Files": the user picks daily files (or a folder of them) of many securities; the
// dialog shows the summary of what the update will do before anything is written (securities
// updated, bars added, replaced and already held, the new securities, conflicts, skipped and refused
// rows), with the choices to create new securities, to replace held bars and to leave out refused
// rows. Update writes it with a progress window whose Cancel stops it until the change is made.
class CUpdateDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    enum : int {
        IDD_UPDATE_FROM_CSV = 122,
        IDC_UPDATE_SOURCES = 1201,
        IDC_UPDATE_FILES = 1202,
        IDC_UPDATE_FOLDER = 1203,
        IDC_UPDATE_CREATE = 1204,
        IDC_UPDATE_REPLACE = 1205,
        IDC_UPDATE_SKIP_BAD = 1206,
        IDC_UPDATE_SUMMARY = 1207,
        IDC_UPDATE_RESULT = 1208,
    };
    // The lines of each list the summary shows.
    static constexpr std::size_t kListedLines = 50;

    explicit CUpdateDlg(std::string directory, QWidget* parent = nullptr);

    // The files and folders to read, as if picked.
    void SetSources(const QStringList& sources);
    // Whether the update may be made as the dialog stands (Update is enabled).
    bool Ready() const { return m_ready; }

    void accept() override;

    // After Update: what was written, and the first security of the top folder it wrote (0: none).
    const editing::UpdatePlan& Plan() const { return m_plan; }
    std::uint16_t FirstFileNumber() const;

  signals:
    // While the update is written: done of total files, the progress window on screen.
    void Progressed(QProgressDialog* progress, int done);

  private:
    void PickFiles();
    void PickFolder();
    void ReadAndPlan();
    void ShowPlan();
    editing::ChangeLabel ChangeLabel() const;

    std::string m_directory;
    QStringList m_sources;
    std::vector<editing::DailyFile> m_files;
    editing::UpdatePlan m_plan;
    bool m_ready = false;

    QPlainTextEdit* m_sourceList = nullptr;
    QCheckBox* m_create = nullptr;
    QCheckBox* m_replace = nullptr;
    QCheckBox* m_skipBad = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace shell
