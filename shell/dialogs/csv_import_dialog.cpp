/*
 * Reads a CSV file of bars, shows what is in it, plans the change and, on OK, has the editing
 * library write it. A path goes through `ReadCsv()` and `ReadCsvFile()` into `m_csv`; `ShowBars()`
 * then shows the file's own facts and `UpdatePreview()` plans the import or append, which sets
 * `m_ready` and with it the OK button. Changes to the other fields plan again from the same
 * `m_csv` without reading the file. `accept()` reads the file once more and writes only if the new
 * plan still passes.
 */
#include "shell/dialogs/csv_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>

#include "editing/import/bars_append.h"
#include "editing/import/security_import.h"
#include "shell/commands/edit_command.h"
#include "shell/display_options.h"
#include "shell/status_panes.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

// Takes the bytes as UTF-8, as `QString::fromStdString` does.
QString Words(const std::string& text) {
    return QString::fromStdString(text);
}

// The shortest text that reads back to the same float.
QString ValueText(float value) {
    char text[64];
    // `to_chars` writes no terminating zero, so the length comes from the end pointer: 12.5 gives
    // four characters. The shortest form of a float is far shorter than 64 characters, so the call
    // cannot run out of room.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

// A date of the file as View > Date Format shows dates; as the CSV has it when it is no date.
QString ShownFileDate(std::int32_t fileDate) {
    const qfile::DayNumber day = qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
    return day != qfile::NoDate ? FormatShownDate(day) : Words(editing::CsvDateText(fileDate));
}

// The date alone, or date and time with a space between them when the file has a time column; the
// caller says which by `timed`.
QString BarWhen(const editing::CsvBar& bar, bool timed) {
    QString text = ShownFileDate(bar.FileDate);
    if (timed) {
        text += u' ' + Words(editing::CsvTimeText(bar.FileTime));
    }
    return text;
}

// The file system's own encoding of the path, which need not be the UTF-8 that `Words()` assumes;
// for opening files, not for showing.
std::string PathText(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// The two kinds share one layout but not all controls: `m_symbol`, `m_name`, `m_periodicity` and
// `m_minutes` exist only for a new security, `m_replace` only for an append. The others stay null,
// so code that runs for both kinds must test the kind or the pointer first.
CCsvImportDlg::CCsvImportDlg(Kind kind, std::string directory, std::string key, QWidget* parent)
    : CCenteredDialog(parent), m_kind(kind), m_directory(std::move(directory)), m_key(std::move(key)) {
    const bool adding = kind == Kind::NewSecurity;
    setObjectName(QString::number(adding ? IDD_NEW_SECURITY_FROM_CSV : IDD_APPEND_FROM_CSV));
    setWindowTitle(adding ? tr("New Security from CSV") : tr("Append from CSV"));
    setModal(true);

    auto* form = new QFormLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QString::number(IDC_CSV_FILE));
    m_browse = new QPushButton(tr("&Browse..."), this);
    m_browse->setObjectName(QString::number(IDC_CSV_BROWSE));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    // A label of a row of several controls names its field itself, so that its letter leads there.
    auto* fileLabel = new QLabel(tr("CSV &file:"), this);
    fileLabel->setBuddy(m_file);
    form->addRow(fileLabel, fileRow);
    if (adding) {
        m_symbol = new QLineEdit(this);
        m_symbol->setObjectName(QString::number(IDC_CSV_SYMBOL));
        m_symbol->setMaxLength(static_cast<int>(editing::MaxSymbolLength));
        form->addRow(tr("&Symbol:"), m_symbol);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QString::number(IDC_CSV_NAME));
        m_name->setMaxLength(static_cast<int>(editing::MaxEmasterNameLength));
        form->addRow(tr("&Name:"), m_name);
        m_periodicity = new QComboBox(this);
        m_periodicity->setObjectName(QString::number(IDC_CSV_PERIODICITY));
        // The letter is stored as a QChar because `UpdatePreview()` looks the plan's letter up
        // with `findData()` as a QChar, and the request takes it back through `toChar()`.
        m_periodicity->addItem(tr("Daily"), QChar(u'D'));
        m_periodicity->addItem(tr("Weekly"), QChar(u'W'));
        m_periodicity->addItem(tr("Monthly"), QChar(u'M'));
        m_periodicity->addItem(tr("Intraday"), QChar(u'I'));
        m_minutes = new QSpinBox(this);
        m_minutes->setObjectName(QString::number(IDC_CSV_MINUTES));
        m_minutes->setRange(1, 1440);
        m_minutes->setSuffix(tr(" min"));
        auto* periodRow = new QHBoxLayout;
        periodRow->addWidget(m_periodicity);
        periodRow->addWidget(m_minutes);
        periodRow->addStretch();
        auto* periodLabel = new QLabel(tr("&Periodicity:"), this);
        periodLabel->setBuddy(m_periodicity);
        form->addRow(periodLabel, periodRow);
    } else {
        auto* security = new QLabel(DecodeName(m_key), this);
        security->setObjectName(QString::number(IDC_CSV_SECURITY));
        // A QLabel guesses the format by default; plain text keeps a name that happens to look
        // like markup from being rendered as such.
        security->setTextFormat(Qt::PlainText);
        form->addRow(tr("Security:"), security);
        m_replace = new QCheckBox(tr("&Replace bars of a date (and time) the security holds"), this);
        m_replace->setObjectName(QString::number(IDC_CSV_REPLACE));
        form->addRow(QString(), m_replace);
    }

    auto* preview = new QGroupBox(tr("Found in the file"), this);
    auto* facts = new QFormLayout;
    // Adds one row to the facts and returns its value label, empty until `ShowBars()` fills it.
    // The text can be selected with the mouse, for copying.
    const auto fact = [this, facts](int id, const QString& label) {
        auto* value = new QLabel(this);
        value->setObjectName(QString::number(id));
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addRow(label, value);
        return value;
    };
    m_disorder = new QLabel(this);
    m_disorder->setObjectName(QString::number(IDC_CSV_DISORDER));
    m_disorder->setTextFormat(Qt::PlainText);
    m_disorder->setWordWrap(true);
    m_asIs = new QCheckBox(tr("&Keep the rows as they are, in the order of the file"), this);
    m_asIs->setObjectName(QString::number(IDC_CSV_AS_IS));
    // Both stay hidden until `ShowBars()` meets a file whose rows are out of order.
    m_disorder->setVisible(false);
    m_asIs->setVisible(false);
    m_columns = fact(IDC_CSV_COLUMNS, tr("Columns:"));
    m_barCount = fact(IDC_CSV_BAR_COUNT, tr("Bars:"));
    m_firstBar = fact(IDC_CSV_FIRST_BAR, tr("First bar:"));
    m_lastBar = fact(IDC_CSV_LAST_BAR, tr("Last bar:"));
    m_rows = new QTableWidget(this);
    m_rows->setObjectName(QString::number(IDC_CSV_ROWS));
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->verticalHeader()->setVisible(false);
    m_rows->setMinimumHeight(160);
    m_result = new QLabel(this);
    m_result->setObjectName(QString::number(IDC_CSV_RESULT));
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_problems = new QPlainTextEdit(this);
    m_problems->setObjectName(QString::number(IDC_CSV_PROBLEMS));
    m_problems->setReadOnly(true);
    // Past this limit the control drops lines from the top, where the first problems stand. The
    // extra 10 leaves room for lines that come on top of a full list of CSV errors, such as the
    // code page message.
    m_problems->setMaximumBlockCount(editing::MaxCsvErrors + 10);
    m_problems->setPlaceholderText(tr("No problems"));
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addLayout(facts);
    previewLayout->addWidget(m_disorder);
    previewLayout->addWidget(m_asIs);
    previewLayout->addWidget(m_rows, 1);
    previewLayout->addWidget(m_result);
    previewLayout->addWidget(new QLabel(tr("Problems:"), this));
    previewLayout->addWidget(m_problems);

    m_ok = new QPushButton(adding ? tr("Import") : tr("Append"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(m_ok, &QPushButton::clicked, this, &CCsvImportDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCsvImportDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    resize(640, 560);

    connect(m_browse, &QPushButton::clicked, this, &CCsvImportDlg::Browse);
    // `editingFinished` comes on Enter or when the field loses focus, so a half-typed path is not
    // read at each keystroke.
    connect(m_file, &QLineEdit::editingFinished, this, &CCsvImportDlg::ReadCsv);
    if (adding) {
        connect(m_symbol, &QLineEdit::textChanged, this, &CCsvImportDlg::UpdatePreview);
        connect(m_name, &QLineEdit::textChanged, this, &CCsvImportDlg::UpdatePreview);
        connect(m_periodicity, &QComboBox::currentIndexChanged, this, [this] {
            // `UpdatePreview()` sets this list itself while `m_updating` is true; only a change
            // made outside it counts as the user's choice. Once set, the flag stays for the life
            // of the dialog, also when another file is named. The minutes below work the same way.
            m_periodicityChosen = m_periodicityChosen || !m_updating;
            UpdatePreview();
        });
        connect(m_minutes, &QSpinBox::valueChanged, this, [this] {
            m_minutesChosen = m_minutesChosen || !m_updating;
            UpdatePreview();
        });
    } else {
        connect(m_replace, &QCheckBox::toggled, this, &CCsvImportDlg::UpdatePreview);
    }
    connect(m_asIs, &QCheckBox::toggled, this, [this] {
        // Rows kept as they are never replace bars, so Replace is greyed out but keeps its tick
        // for when the choice is undone.
        if (m_replace) m_replace->setEnabled(!m_asIs->isChecked());
        // Not `ReadCsv()`: that takes up the path in the field and, if it differs, would clear the
        // tick just made.
        ReadCsvFile();
    });
    // With no file named yet this disables OK and asks for one.
    UpdatePreview();
}

// `setText()` does not emit `editingFinished`, so the reading has to be started here.
void CCsvImportDlg::SetCsvPath(const QString& path) {
    m_file->setText(path);
    ReadCsv();
}

void CCsvImportDlg::Browse() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open CSV File"), m_file->text(),
                                                      tr("CSV files (*.csv *.txt);;All files (*)"));
    // An empty path means the file dialog was cancelled; the file already named stays.
    if (!path.isEmpty()) {
        SetCsvPath(path);
    }
}

// Takes up the path in the field, without surrounding spaces. For the same path as before the "as
// they are" choice stands; for a different one it is cleared first, so the new file is read in
// order.
void CCsvImportDlg::ReadCsv() {
    const QString path = m_file->text().trimmed();
    if (path != m_csvPath) {
        // Another file: its rows in order unless it too is out of order and the user says otherwise.
        const QSignalBlocker quiet(m_asIs);
        m_asIs->setChecked(false);
        // The handler of `m_asIs` would have done this, but its signal is blocked: it would also
        // have read the old file, as `m_csvPath` is not yet changed.
        if (m_replace) m_replace->setEnabled(true);
    }
    m_csvPath = path;
    ReadCsvFile();
}

// Replaces `m_csv` as a whole from `m_csvPath`, not from the text in the field. An empty path
// gives an empty `CsvBars`, which clears the facts and the table of the file before.
void CCsvImportDlg::ReadCsvFile() {
    const editing::CsvReadOptions options{m_asIs->isChecked()};
    m_csv = m_csvPath.isEmpty() ? editing::CsvBars{}
                                : editing::ReadCsvBarsFile(PathText(m_csvPath), false, options);
    ShowBars();
    UpdatePreview();
}

// The facts of the file itself and its first rows.
void CCsvImportDlg::ShowBars() {
    const bool read = !m_csvPath.isEmpty();
    const bool timed = m_csv.Has(qfile::FieldTime);
    const editing::CsvDisorder& disorder = m_csv.Disorder;
    if (disorder.Any()) {
        const QString found = Words(editing::CsvDisorderText(disorder, timed));
        // Three cases: rows kept as they are, rows put in order where a date and time occurs twice
        // and is refused, and rows put in order without such repeats. The middle one tells the
        // user that keeping the rows is the way to write both.
        m_disorder->setText(
            m_csv.AsIs ? tr("The rows are out of date and time order: %1. They are written as they are; "
                            "Check Data then finds them, and can put the bars in order.")
                             .arg(found)
            : disorder.Repeated > 0
                ? tr("The rows are out of date and time order: %1. In order, a date and time given twice "
                     "is refused; kept as they are, every row is written in the order of the file.")
                      .arg(found)
                : tr("The rows are out of date and time order: %1. They are written in date and time "
                     "order, unless kept as they are.")
                      .arg(found));
    }
    m_disorder->setVisible(disorder.Any());
    // A ticked box stays in sight even if the file, read anew, is in order by now; otherwise the
    // user could not untick it.
    m_asIs->setVisible(disorder.Any() || m_asIs->isChecked());
    // The fields are listed only for a file read without errors, but the ignored columns are named
    // either way, as a hint when a heading was misspelt.
    QString columns = read && m_csv.Ok() ? Words(m_csv.FieldList()) : QString();
    if (!m_csv.Ignored.empty()) {
        QStringList ignored;
        for (const std::string& name : m_csv.Ignored) ignored << Words(name);
        columns += tr(" (not read: %1)").arg(ignored.join(QStringLiteral(", ")));
    }
    m_columns->setText(columns);
    const bool bars = !m_csv.Bars.empty();
    m_barCount->setText(bars ? GroupedNumber(static_cast<qint64>(m_csv.Bars.size())) : QString());
    m_firstBar->setText(bars ? BarWhen(m_csv.Bars.front(), timed) : QString());
    m_lastBar->setText(bars ? BarWhen(m_csv.Bars.back(), timed) : QString());

    std::vector<int> kinds;
    // Table columns follow the order of `FieldKind`, not that of the file, and kinds the file
    // lacks get no column. Without bars the list stays empty and the table has no columns.
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        if (bars && m_csv.Has(static_cast<qfile::FieldKind>(kind))) kinds.push_back(kind);
    }
    m_rows->clear();
    // `clear()` removes items and headings but keeps the table's size, so both counts are set
    // anew. The column count must come before the headings, which are applied only to columns that
    // exist.
    m_rows->setColumnCount(static_cast<int>(kinds.size()));
    QStringList headings;
    for (int kind : kinds) headings << Words(editing::CsvColumnNames[static_cast<std::size_t>(kind)]);
    m_rows->setHorizontalHeaderLabels(headings);
    // A file of 3 bars shows 3 rows, one of 250 shows `kPreviewRows`, that is 10.
    const int shown = bars ? std::min<int>(kPreviewRows, static_cast<int>(m_csv.Bars.size())) : 0;
    m_rows->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const editing::CsvBar& bar = m_csv.Bars[static_cast<std::size_t>(row)];
        for (int column = 0; column < static_cast<int>(kinds.size()); ++column) {
            const auto kind = static_cast<qfile::FieldKind>(kinds[static_cast<std::size_t>(column)]);
            // Date and time have their own written forms; the other kinds are shown as plain
            // numbers.
            const QString text = kind == qfile::FieldDate   ? ShownFileDate(bar.FileDate)
                                 : kind == qfile::FieldTime ? Words(editing::CsvTimeText(bar.FileTime))
                                                            : ValueText(bar.Value(kind));
            // The table owns the item and deletes it at the next `clear()`.
            m_rows->setItem(row, column, new QTableWidgetItem(text));
        }
    }
    m_rows->resizeColumnsToContents();
}

// What the change would do with the file and the fields as they stand, and whether it may be made.
void CCsvImportDlg::UpdatePreview() {
    // Setting the periodicity and minutes below emits their change signals, which lead back here;
    // the flag ends that second call at once.
    if (m_updating) return;
    m_updating = true;
    std::vector<std::string> problems;
    QString result;
    // OK stays off unless one of the branches below finds a plan that can be carried out.
    m_ready = false;
    if (m_csvPath.isEmpty()) {
        result = tr("Name the CSV file to read.");
    } else if (m_kind == Kind::NewSecurity) {
        // No value means the text has a character the code page cannot write. The request below
        // takes the lossy form instead, so that the plan can still be made and its other problems
        // shown together with this one.
        const std::optional<std::string> symbol = EncodeName(m_symbol->text());
        const std::optional<std::string> name = EncodeName(m_name->text());
        editing::NewSecurity request{EncodeNameLossy(m_symbol->text()), EncodeNameLossy(m_name->text())};
        // Only what the user chose goes into the request; otherwise it keeps its defaults and the
        // plan settles the value, which is then shown in the controls.
        if (m_periodicityChosen) {
            request.Periodicity = m_periodicity->currentData().toChar().toLatin1();
        }
        if (m_minutesChosen) {
            request.Minutes = static_cast<std::uint16_t>(m_minutes->value());
        }
        const editing::ImportPlan plan = editing::PlanImport(m_directory, request, m_csv);
        problems = plan.Errors;
        if (!symbol || !name) {
            // Put first, before the plan's own errors. If both symbol and name fail, the symbol is
            // named; the name's turn comes once the symbol is mended.
            problems.insert(problems.begin(),
                            tr("The %1 holds a character the code page %2 cannot write (View > Code Page).")
                                .arg(!symbol ? tr("symbol") : tr("name"), NamesEncoding())
                                .toStdString());
        }
        // What the plan chose, until the user chooses otherwise.
        const int index = m_periodicity->findData(QChar(QLatin1Char(plan.Periodicity)));
        // The index is -1 for a letter the list does not have; the list then stays as it was.
        if (!m_periodicityChosen && index >= 0) m_periodicity->setCurrentIndex(index);
        if (!m_minutesChosen && plan.Minutes > 0) m_minutes->setValue(plan.Minutes);
        // Comes after the list has been set, so that it follows the periodicity now shown, whether
        // the plan or the user chose it.
        m_minutes->setEnabled(m_periodicity->currentData().toChar() == u'I');
        // A plan that passes is not enough: it was made with the lossy names, which must not be
        // written in place of what the user typed.
        if (plan.Ok() && symbol && name) {
            m_ready = true;
            QStringList indexes;
            for (const std::string& name : plan.IndexesWritten) indexes << Words(name);
            result = tr("A new security, %1, listed in %2 (key %3).")
                         .arg(Words(plan.DataName), indexes.join(QStringLiteral(", ")), Words(plan.Key()));
        }
    } else {
        // Replace counts only when the rows go in order, even if its box is still ticked.
        // `accept()` passes the same options and must keep doing so, or it would write something
        // other than what was shown.
        const editing::AppendPlan plan = editing::PlanAppend(
            m_directory, m_key, m_csv, {m_replace->isChecked() && !m_csv.AsIs, m_csv.AsIs});
        problems = plan.Errors;
        // `m_ready` stays false here, so OK is disabled though there is no problem to list.
        if (plan.Ok() && plan.ChangesNothing()) {
            result = tr("Nothing to change: the security holds these bars already.");
        } else if (plan.Ok()) {
            m_ready = true;
            result = tr("Appends %1, inserts %2 and replaces %3 bars of %4: then %5 bars, %6 to %7.")
                         .arg(GroupedNumber(plan.Appended), GroupedNumber(plan.Inserted),
                              GroupedNumber(plan.Replaced), Words(plan.Security.DataName),
                              GroupedNumber(plan.BarsAfter), ShownFileDate(plan.FirstDate),
                              ShownFileDate(plan.LastDate));
        }
    }
    QStringList lines;
    // The library's words name the command line's option; here the option is the check box.
    for (const std::string& problem : problems)
        lines << Words(problem).replace(QStringLiteral("(--replace puts this one in its place)"),
                                        tr("(tick Replace to put this one in its place)"));
    // One problem to a line; with none the text is empty and the placeholder "No problems" shows.
    m_problems->setPlainText(lines.join(u'\n'));
    m_result->setText(result);
    m_ok->setEnabled(m_ready);
    m_updating = false;
}

QString CCsvImportDlg::FailureText() const {
    return m_kind == Kind::NewSecurity ? tr("New Security from CSV Failed") : tr("Append from CSV Failed");
}

void CCsvImportDlg::accept() {
    // The file as it is now, not as it was when the preview read it.
    if (m_file->text().trimmed() != m_csvPath || m_csvPath.isEmpty()) {
        ReadCsv();
    } else {
        ReadCsvFile();
    }
    // The new reading can turn a plan that passed into one that does not; nothing is written then,
    // and the preview already shows why.
    if (!m_ready) {
        shell::MessageBeep(shell::MB_DEFAULT_BEEP);
        return;
    }
    std::string reason;
    std::string warning;
    if (m_kind == Kind::NewSecurity) {
        // Encoded strictly this time. `m_ready` is true only if both texts could be encoded, so
        // the empty fallback is not reached.
        editing::NewSecurity request{EncodeName(m_symbol->text()).value_or(std::string()),
                                     EncodeName(m_name->text()).value_or(std::string())};
        // As in the preview, a value the plan chose is not passed on as the user's, though the
        // control shows it; the import settles it again.
        if (m_periodicityChosen) request.Periodicity = m_periodicity->currentData().toChar().toLatin1();
        if (m_minutesChosen) request.Minutes = static_cast<std::uint16_t>(m_minutes->value());
        const editing::ImportOutcome outcome = editing::ImportSecurity(m_directory, request, m_csv);
        if (!outcome.Ok()) {
            // When the outcome gives no reason of its own, the first error of its plan is shown
            // instead.
            reason = outcome.Reason.empty() && !outcome.Plan.Errors.empty() ? outcome.Plan.Errors.front()
                                                                            : outcome.Reason;
        } else {
            // Kept for the caller, which reads them through `FileNumber()` and `Done()` after the
            // dialog closes; a failure leaves both untouched.
            m_fileNumber = outcome.Plan.FileNumber;
            m_done = tr("%1 bars imported into %2")
                         .arg(GroupedNumber(outcome.Plan.Bars), Words(outcome.Plan.DataName));
            warning = outcome.Warning;
        }
    } else {
        const editing::AppendOutcome outcome = editing::AppendBars(
            m_directory, m_key, m_csv, {m_replace->isChecked() && !m_csv.AsIs, m_csv.AsIs});
        if (!outcome.Ok()) {
            reason = outcome.Reason.empty() && !outcome.Plan.Errors.empty() ? outcome.Plan.Errors.front()
                                                                            : outcome.Reason;
        } else {
            m_fileNumber = outcome.Plan.Security.Listed.FileNumber();
            m_done = tr("%1 bars appended, %2 inserted and %3 replaced in %4")
                         .arg(GroupedNumber(outcome.Plan.Appended), GroupedNumber(outcome.Plan.Inserted),
                              GroupedNumber(outcome.Plan.Replaced), Words(outcome.Plan.Security.DataName));
            warning = outcome.Warning;
        }
    }
    if (!reason.empty()) {
        ShowCommandFailure(FailureText(), Words(reason));
        // Plans again from the bars already read, since the portfolio may no longer be as it was
        // at the last plan. The dialog stays open for another try.
        UpdatePreview();
        return;
    }
    // A warning comes with a change that has been made, so it is shown and the dialog still closes
    // as accepted.
    if (!warning.empty()) {
        shell::BarvaneMessageBox(tr("The change is made, with a warning"),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this, Words(warning));
    }
    // The base class closes the dialog; calling this class's own `accept()` here would start the
    // whole change over.
    CCenteredDialog::accept();
}

}  // namespace shell
