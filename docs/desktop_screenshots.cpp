// Pictures of the desktop on a portfolio of 2,846 securities as a user sees it on an X display: the
// symbols list filtered, Append from CSV's problems in the chosen date format, a repair under way
// with its progress window, the check after it, the repair's summary, and the main window after it.
// Every third security's data file header counts three bars it does not hold, so Check Data finds
// 949 repairable findings. Each picture is the screen read back, so it is taken on a real X server:
// scripts/desktop_screenshots.sh runs it under Xvfb at 1280x800.
//   barvane_desktop_screenshots OUT_DIR
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

#include "browser/volume_list.h"
#include "qfile/date_time.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/commands/quote_commands.h"
#include "shell/commands/view_security_browser.h"
#include "shell/dialogs/check_data_dialog.h"
#include "shell/dialogs/csv_import_dialog.h"
#include "shell/dialogs/repair_progress_dlg.h"
#include "shell/dialogs/repair_summary_dlg.h"
#include "shell/main_frame.h"
#include "shell/ui_seams.h"
#include "tests/support/portfolio_fixture.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

int Fail(const char* message) {
    std::fprintf(stderr, "barvane_desktop_screenshots: %s\n", message);
    return 1;
}

bool SaveScreen(const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(0);
    return !shot.isNull() && shot.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) return Fail("usage: barvane_desktop_screenshots OUT_DIR");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return Fail("needs an X display (run it with scripts/desktop_screenshots.sh)");
    const QDir out(arguments[1]);
    if (!out.exists() && !QDir().mkpath(out.path())) return Fail("cannot make the output folder");

    fixtures::TempDir portfolio;
    fixtures::Portfolio files = fixtures::ModernPortfolio(255, 2846 - 255, 40);
    for (std::size_t i = 0; i < files.Extended.size(); i += 3) files.Extended[i].HeaderLastRecord = 44;
    fixtures::WritePortfolio(portfolio.Path(), files);

    QTemporaryDir config;
    shell::SetSettingsFilePath(config.filePath("BARVANE.INI"));
    shell::SetMessageBoxHook([](const shell::MessageBoxCall& call) {
        std::fprintf(stderr, "barvane_desktop_screenshots: message box: %s\n",
                     call.Text.toLocal8Bit().constData());
        return shell::IDYES;
    });
    shell::SetBeepHook([](unsigned) {});
    const std::string volume = portfolio.Path().string();
    browser::SetVolumeSource([volume] { return browser::VolumeList{{volume}, volume}; });

    shell::CBarvaneApp app({shell::InstallQuoteCommands, shell::InstallReportAndSearchCommands});
    if (!app.InitInstance({QString::fromStdString(volume)}))
        return Fail("the main window could not be built");
    shell::CMainFrame* frame = app.MainFrame();
    shell::CBarvaneView* view = app.View();
    if (!WaitFor([&] { return view->State().QuoteCount > 0 && view->State().SymbolCount == 2846; }))
        return Fail("the portfolio did not open");
    frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    frame->activateWindow();
    Settle();
    view->MainSplitter()->setSizes({340, 400});

    // The list filtered to the securities whose symbol or name holds "x27".
    view->SymbolsFilter()->setFocus();
    view->SymbolsFilter()->setText(QStringLiteral("x27"));
    Settle();
    if (!SaveScreen(out.filePath("symbols-filtered.png"))) return Fail("cannot write symbols-filtered.png");
    std::printf("filter: %s\n", qPrintable(view->SymbolsCount()->text()));
    view->SymbolsFilter()->clear();
    Settle();

    // Dates as DD/MM/YYYY; X271 (which the repair changes) shown, a bar well down its grid current.
    frame->DateFormatAction(editing::DateLayout::DayMonthFullYear)->trigger();
    shell::ViewSecurityBrowser browser(*view);
    const std::optional<std::string> shownKey = view->RowKey(271);
    if (!shownKey || !browser.SelectSecurity(*shownKey)) return Fail("row 271 cannot be shown");
    browser.SelectQuoteBar(15, 0);
    Settle();
    std::printf("panes: %s | %s\n", qPrintable(frame->Pane(shell::ID_INDICATOR_SYMBOLS)->text()),
                qPrintable(frame->Pane(shell::ID_INDICATOR_QUOTES)->text()));

    // Append from CSV with a bar the security holds and a date given twice: the problems name their
    // dates as the grids do.
    {
        const qfile::DayNumber held = view->QuoteRowDay(view->State().QuoteCount);
        const std::string iso = qfile::FormatDateText(held, qfile::DateOrder::CCYY_MM_DD, '-');
        const std::string csvPath = (portfolio.Path().parent_path() / "barvane-shot.csv").string();
        const std::string csv = "Date,Open,High,Low,Close,Volume,OpenInterest\n" + iso + ",9,9,9,9,9,9\n";
        fixtures::WriteFileBytes(csvPath, std::vector<std::uint8_t>(csv.begin(), csv.end()));
        shell::CCsvImportDlg append(shell::CCsvImportDlg::Kind::Append, volume + "/", *shownKey, frame);
        append.show();
        append.SetCsvPath(QString::fromStdString(csvPath));
        Settle();
        if (!SaveScreen(out.filePath("append-problems.png"))) return Fail("cannot write append-problems.png");
        std::printf(
            "append problems: %s\n",
            qPrintable(
                append.findChild<QPlainTextEdit*>(QString::number(shell::CCsvImportDlg::IDC_CSV_PROBLEMS))
                    ->toPlainText()));
        append.reject();
        std::remove(csvPath.c_str());
    }

    // Check Data, then Repair: the progress a third of the way, then the summary.
    frame->CommandAction(shell::ID_PORTFOLIO_CHECK_DATA)->trigger();
    auto* check = frame->findChild<shell::CCheckDataDlg*>(QString(), Qt::FindDirectChildrenOnly);
    if (check == nullptr) return Fail("Check Data did not open");
    Settle();
    check->findChild<QPushButton*>(QStringLiteral("1040"))->click();
    std::printf("check: %s\n", qPrintable(check->StatusText()));
    // The progress window the signal announces, pictured once it is past the part of its work.
    const auto shootAt = [&](void (shell::CCheckDataDlg::*signal)(shell::CRepairProgressDlg*), int part,
                             const char* file, const char* what, bool& shot) {
        QObject::connect(check, signal, [&, part, file, what](shell::CRepairProgressDlg* progress) {
            QObject::connect(progress, &shell::CRepairProgressDlg::SecurityDone, progress,
                             [&, part, file, what, progress](int done, int total) {
                                 if (shot || done < total / part) return;
                                 shot = true;
                                 Settle();
                                 SaveScreen(out.filePath(QString::fromLatin1(file)));
                                 std::printf("%s: %s\n", what, qPrintable(progress->Text()));
                             });
        });
    };
    bool shot = false;
    bool checkShot = false;
    shootAt(&shell::CCheckDataDlg::RepairProgressShown, 3, "repair-progress.png", "progress", shot);
    shootAt(&shell::CCheckDataDlg::CheckProgressShown, 2, "recheck-progress.png", "re-check", checkShot);
    check->findChild<QPushButton*>(QStringLiteral("1041"))->click();
    if (!shot) return Fail("the repair showed no progress");
    if (!checkShot) return Fail("the check after the repair showed no progress");
    auto* summary = check->findChild<shell::CRepairSummaryDlg*>();
    if (summary == nullptr) return Fail("the repair showed no summary");
    Settle();
    if (!SaveScreen(out.filePath("repair-summary.png"))) return Fail("cannot write repair-summary.png");
    std::printf("summary: %s\nsummary window: %dx%d at %d,%d\n", qPrintable(summary->SummaryText()),
                summary->frameGeometry().width(), summary->frameGeometry().height(),
                summary->frameGeometry().x(), summary->frameGeometry().y());

    // The main window after the repair, the summary put away: X271 and its bar where they were.
    summary->close();
    check->move(frame->frameGeometry().right() - check->frameGeometry().width(),
                frame->frameGeometry().top() + 60);
    Settle();
    if (!SaveScreen(out.filePath("after-repair.png"))) return Fail("cannot write after-repair.png");
    std::printf(
        "after the repair: %s | %s | %s\n", qPrintable(frame->Pane(shell::ID_INDICATOR_SYMBOLS)->text()),
        qPrintable(frame->Pane(shell::ID_INDICATOR_QUOTES)->text()), qPrintable(frame->Pane(0)->text()));

    frame->close();
    app.ExitInstance(0);
    return 0;
}
