/*
 * Lets the user pick daily files, previews what an update from them would write, and writes it. A
 * change of sources or of a check box goes through ReadAndPlan, which fills m_files, builds m_plan
 * from them and hands over to ShowPlan; that shows the summary and sets m_ready, which enables
 * Update. accept plans afresh, then gives the same m_plan and m_files to ApplyUpdate, so the two
 * must stay a matching pair. A stopped or failed update leaves the dialog open with a new plan; a
 * successful one closes it and keeps m_plan for the caller.
 */
#include "shell/dialogs/update_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/engine/kept_states.h"
#include "editing/import/update_apply.h"
#include "editing/import/update_summary.h"
#include "shell/commands/edit_command.h"
#include "shell/display_options.h"
#include "shell/status_panes.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

std::string PathText(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Takes the text as UTF-8, so names still in the portfolio's code page must pass through
// DecodeName first.
QString Words(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CUpdateDlg::CUpdateDlg(std::string directory, QWidget* parent)
    : CCenteredDialog(parent), m_directory(std::move(directory)) {
    setObjectName(QString::number(IDD_UPDATE_FROM_CSV));
    setWindowTitle(tr("Update from CSV Files"));
    setModal(true);

    m_sourceList = new QPlainTextEdit(this);
    m_sourceList->setObjectName(QString::number(IDC_UPDATE_SOURCES));
    m_sourceList->setReadOnly(true);
    m_sourceList->setPlaceholderText(tr("Pick the daily files, or a folder of them"));
    m_sourceList->setMaximumHeight(80);
    auto* files = new QPushButton(tr("&Files..."), this);
    files->setObjectName(QString::number(IDC_UPDATE_FILES));
    auto* folder = new QPushButton(tr("F&older..."), this);
    folder->setObjectName(QString::number(IDC_UPDATE_FOLDER));
    auto* pick = new QVBoxLayout;
    pick->addWidget(files);
    pick->addWidget(folder);
    pick->addStretch();
    auto* sources = new QHBoxLayout;
    sources->addWidget(m_sourceList, 1);
    sources->addLayout(pick);

    m_create = new QCheckBox(tr("&Create new securities for symbols the portfolio does not list"), this);
    m_create->setObjectName(QString::number(IDC_UPDATE_CREATE));
    m_replace = new QCheckBox(tr("&Replace held bars whose values differ"), this);
    m_replace->setObjectName(QString::number(IDC_UPDATE_REPLACE));
    m_skipBad = new QCheckBox(tr("&Leave out refused rows and write the rest"), this);
    m_skipBad->setObjectName(QString::number(IDC_UPDATE_SKIP_BAD));

    m_summary = new QPlainTextEdit(this);
    m_summary->setObjectName(QString::number(IDC_UPDATE_SUMMARY));
    m_summary->setReadOnly(true);
    m_summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_result = new QLabel(this);
    m_result->setObjectName(QString::number(IDC_UPDATE_RESULT));
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);

    m_ok = new QPushButton(tr("Update"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Daily files:"), this));
    layout->addLayout(sources);
    layout->addWidget(m_create);
    layout->addWidget(m_replace);
    layout->addWidget(m_skipBad);
    layout->addWidget(new QLabel(tr("What the update will do:"), this));
    layout->addWidget(m_summary, 1);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    resize(680, 560);

    connect(files, &QPushButton::clicked, this, &CUpdateDlg::PickFiles);
    connect(folder, &QPushButton::clicked, this, &CUpdateDlg::PickFolder);
    connect(m_ok, &QPushButton::clicked, this, &CUpdateDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CUpdateDlg::reject);
    for (QCheckBox* box : {m_create, m_replace, m_skipBad}) {
        connect(box, &QCheckBox::toggled, this, &CUpdateDlg::ReadAndPlan);
    }
    // Comes last because it reads the check boxes and writes to the summary, the result line and
    // the button. With no sources yet it leaves Update disabled.
    ReadAndPlan();
}

// Replaces the earlier choice instead of adding to it, then plans at once, so the summary matches
// the sources listed.
void CUpdateDlg::SetSources(const QStringList& sources) {
    m_sources = sources;
    m_sourceList->setPlainText(sources.join(u'\n'));
    ReadAndPlan();
}

void CUpdateDlg::PickFiles() {
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Open Daily Files"), QString(), tr("Daily files (*.csv *.txt *.prn);;All files (*)"));
    // A cancelled picker gives an empty list, and the sources chosen before stay.
    if (!paths.isEmpty()) SetSources(paths);
}

void CUpdateDlg::PickFolder() {
    const QString path = QFileDialog::getExistingDirectory(this, tr("Open a Folder of Daily Files"));
    if (!path.isEmpty()) SetSources({path});
}

// The files as they are now, and what the update would do with them and the choices as they stand.
void CUpdateDlg::ReadAndPlan() {
    m_files.clear();
    std::vector<std::string> sources;
    for (const QString& source : m_sources) sources.push_back(PathText(source));
    std::vector<std::string> problems;
    const std::vector<std::string> paths = editing::ListDailySources(sources, problems);
    // The number given to each file is its position in m_files. That holds because the list was
    // cleared above and the problems are appended after this loop.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        m_files.push_back(editing::ReadDailyFile(paths[i], static_cast<std::int32_t>(i)));
    }
    // The names read from the rows are taken as UTF-8 and turned into bytes of the chosen code
    // page, the form portfolio files hold, before the plan is made with them.
    editing::EncodeRowNames(m_files, [](std::string_view text) {
        return EncodeName(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    // A source that could not be listed becomes an entry with an error and no rows, so the plan
    // gets it along with the files that were read. Added after EncodeRowNames, its text is not put
    // through the code page.
    for (const std::string& problem : problems) {
        editing::DailyFile missing;
        missing.FileName = problem;
        missing.FileError = problem;
        m_files.push_back(std::move(missing));
    }
    // The label has to outlive the PlanUpdate call; as a named local it stays in force until the
    // function returns.
    const editing::ScopedChangeLabel label(ChangeLabel());
    editing::UpdateRequest request;
    request.Create = m_create->isChecked();
    request.Replace = m_replace->isChecked();
    request.SkipBad = m_skipBad->isChecked();
    m_plan = editing::PlanUpdate(m_directory, m_files, request);
    ShowPlan();
}

void CUpdateDlg::ShowPlan() {
    // Cleared first, so that of the ways through this method just the one with something to write
    // leaves Update enabled.
    m_ready = false;
    if (m_sources.isEmpty()) {
        m_summary->clear();
        m_result->setText(tr("Pick the daily files to read."));
        m_ok->setEnabled(false);
        return;
    }
    // Names in the plan are code page bytes; this gives them back as UTF-8, which Words expects
    // below.
    const editing::ShownText shown = [](std::string_view text) { return DecodeName(text).toStdString(); };
    QStringList lines;
    lines << (m_files.size() == 1
                  ? tr("Rows read: %1 from 1 file").arg(GroupedNumber(m_plan.Rows))
                  : tr("Rows read: %1 from %2 files")
                        .arg(GroupedNumber(m_plan.Rows), GroupedNumber(static_cast<qint64>(m_files.size()))));
    // The library's words name the command line's options; here the options are the check boxes.
    const editing::CountText counted = [](std::int64_t count) { return GroupedNumber(count).toStdString(); };
    // The replacements match the library's phrases letter for letter. If its wording changes, they
    // quietly stop matching and the command line's options show up in the dialog.
    for (const std::string& line : editing::UpdateSummaryLines(m_plan, kListedLines, shown, {}, counted)) {
        lines << Words(line)
                     .replace(QStringLiteral("(--replace puts this one in its place)"),
                              tr("(tick Replace to put this one in its place)"))
                     .replace(QStringLiteral("(--create makes it a new one)"),
                              tr("(tick Create to make it a new one)"))
                     .replace(QStringLiteral("(--create makes it a new security)"),
                              tr("(tick Create to make it a new security)"));
    }
    m_summary->setPlainText(lines.join(u'\n'));
    // Tested before WritesAnything, because refused rows hold back the whole update even when
    // other rows could be written.
    if (m_plan.Blocked()) {
        m_result->setText(tr("Nothing can be written while rows are refused: mend them, or leave them out."));
    } else if (!m_plan.WritesAnything()) {
        m_result->setText(tr("Nothing to write: the portfolio holds these bars already."));
    } else {
        m_ready = true;
        m_result->setText(m_plan.Securities.size() == 1
                              ? tr("Update writes 1 security; it keeps its data as it was for Undo.")
                              : tr("Update writes %1 securities; each keeps its data as it was for Undo.")
                                    .arg(GroupedNumber(static_cast<qint64>(m_plan.Securities.size()))));
    }
    m_ok->setEnabled(m_ready);
}

// Named so for Undo and Quotes > History, as every change of the desktop is.
editing::ChangeLabel CUpdateDlg::ChangeLabel() const {
    const QString first = m_sources.isEmpty() ? QString() : QFileInfo(m_sources.front()).fileName();
    // The %n is filled in by tr and the name by arg below: for three sources, the first being
    // mon.csv, the text is "Update from mon.csv and 2 more".
    const QString text = m_sources.size() > 1
                             ? tr("Update from %1 and %n more", "", static_cast<int>(m_sources.size() - 1))
                             : tr("Update from %1");
    return {"update", text.arg(first).toStdString()};
}

// Looks for the first planned security in the top folder, whose Folder is "."; securities in
// subfolders are passed over. The answer describes a finished update only after accept has
// succeeded, since until then the plan is a preview.
std::uint16_t CUpdateDlg::FirstFileNumber() const {
    for (const editing::UpdatedSecurity& security : m_plan.Securities) {
        if (security.Folder == ".") return security.FileNumber;
    }
    return 0;
}

void CUpdateDlg::accept() {
    // The files as they are now, not as they were when the preview read them.
    ReadAndPlan();
    // Rereading can turn a ready plan into a blocked or empty one, for instance when a file was
    // changed meanwhile. ShowPlan has then already put the reason in the result line.
    if (!m_ready) {
        shell::MessageBeep(shell::MB_DEFAULT_BEEP);
        return;
    }
    // The progress range is the sum of the writes over the folders: two folders with 3 and 2
    // writes give a range of 0 to 5.
    std::size_t files = 0;
    for (const editing::FolderUpdate& folder : m_plan.Folders) files += folder.Writes.size();
    QProgressDialog progress(tr("Writing the update..."), tr("Cancel"), 0, static_cast<int>(files), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const editing::ScopedChangeLabel label(ChangeLabel());
    // Must hold the same choices m_plan was made with. The boxes cannot be toggled in between, as
    // the progress window is modal to this dialog while events are processed.
    editing::UpdateRequest request;
    request.Create = m_create->isChecked();
    request.Replace = m_replace->isChecked();
    request.SkipBad = m_skipBad->isChecked();
    const editing::UpdateOutcome outcome =
        editing::ApplyUpdate(m_plan, {&m_files, request}, editing::SystemFileLayer(),
                             [&](std::size_t done, std::size_t, bool cancellable) {
                                 progress.setValue(static_cast<int>(done));
                                 // Past the point where the change is made there is nothing left to cancel.
                                 if (!cancellable) progress.setCancelButtonText(QString());
                                 // Lets a click on Cancel arrive before wasCanceled is asked
                                 // below; returning false is how the stop is passed to
                                 // ApplyUpdate.
                                 QCoreApplication::processEvents();
                                 emit Progressed(&progress, static_cast<int>(done));
                                 return !progress.wasCanceled();
                             });
    // Takes the progress window off the screen before a message or the dialog itself is shown
    // again.
    progress.reset();
    if (outcome.Cancelled) {
        m_result->setText(tr("The update was stopped; nothing was written."));
        ReadAndPlan();
        // ReadAndPlan has just overwritten the result line with the new plan's text, so the
        // message is set after it.
        m_result->setText(tr("The update was stopped; nothing was written."));
        return;
    }
    if (!outcome.Ok()) {
        ShowCommandFailure(tr("Update from CSV Files Failed"), Words(outcome.Reason));
        // Plans again from what is on disk now, so the user can try once more from an up-to-date
        // summary.
        ReadAndPlan();
        return;
    }
    // A warning does not undo the update: the dialog still closes as accepted after the message.
    if (!outcome.Warning.empty()) {
        shell::BarvaneMessageBox(tr("The change is made, with a warning"),
                                 shell::MB_OK | shell::MB_ICONEXCLAMATION, this, Words(outcome.Warning));
    }
    CCenteredDialog::accept();
}

}  // namespace shell
