#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "editing/import/csv_bars.h"
#include "shell/dialogs/centered_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace shell {

// "New Security from CSV" and "Append from CSV": the user names a CSV file (and, for a new security,
// its symbol, name and periodicity); the dialog shows what it found before anything is written: the
// columns, the number of bars, the first and last bar, the first rows, what the change will do, and
// every problem that refuses it, by file, line and column. Rows out of date and time order are said
// in words, with the choice to write them as they are, in their order. OK makes the change; when it
// fails, the reason is shown and the dialog stays open.
class CCsvImportDlg : public shell::CCenteredDialog {
    Q_OBJECT
  public:
    enum class Kind { NewSecurity, Append };
    enum : int {
        IDD_NEW_SECURITY_FROM_CSV = 120,
        IDD_APPEND_FROM_CSV = 121,
        IDC_CSV_FILE = 1101,
        IDC_CSV_BROWSE = 1102,
        IDC_CSV_SYMBOL = 1103,
        IDC_CSV_NAME = 1104,
        IDC_CSV_PERIODICITY = 1105,
        IDC_CSV_MINUTES = 1106,
        IDC_CSV_REPLACE = 1107,
        IDC_CSV_COLUMNS = 1108,
        IDC_CSV_BAR_COUNT = 1109,
        IDC_CSV_FIRST_BAR = 1110,
        IDC_CSV_LAST_BAR = 1111,
        IDC_CSV_ROWS = 1112,
        IDC_CSV_RESULT = 1113,
        IDC_CSV_PROBLEMS = 1114,
        IDC_CSV_SECURITY = 1115,
        IDC_CSV_AS_IS = 1116,
        IDC_CSV_DISORDER = 1117,
    };
    // The first rows the preview shows.
    static constexpr int kPreviewRows = 10;

    // directory: the portfolio; key: the security bars are appended to (Append only).
    CCsvImportDlg(Kind kind, std::string directory, std::string key = {}, QWidget* parent = nullptr);

    // The CSV file, as if typed into its field and confirmed.
    void SetCsvPath(const QString& path);
    // Whether the change may be made as the dialog stands (OK is enabled).
    bool Ready() const { return m_ready; }

    void accept() override;

    // After OK: the file number of the security written, and what was done in words.
    std::uint16_t FileNumber() const { return m_fileNumber; }
    const QString& Done() const { return m_done; }

  private:
    void Browse();
    void ReadCsv();
    // The CSV file read anew, as it is or in order as the choice stands.
    void ReadCsvFile();
    void UpdatePreview();
    void ShowBars();
    QString FailureText() const;

    Kind m_kind;
    std::string m_directory;
    std::string m_key;
    editing::CsvBars m_csv;
    QString m_csvPath;  // the file m_csv was read from
    bool m_ready = false;
    bool m_periodicityChosen = false;
    bool m_minutesChosen = false;
    bool m_updating = false;
    std::uint16_t m_fileNumber = 0;
    QString m_done;

    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_periodicity = nullptr;
    QSpinBox* m_minutes = nullptr;
    QCheckBox* m_replace = nullptr;
    QLabel* m_disorder = nullptr;
    QCheckBox* m_asIs = nullptr;
    QLabel* m_columns = nullptr;
    QLabel* m_barCount = nullptr;
    QLabel* m_firstBar = nullptr;
    QLabel* m_lastBar = nullptr;
    QTableWidget* m_rows = nullptr;
    QLabel* m_result = nullptr;
    QPlainTextEdit* m_problems = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace shell
