// Portfolio > Update from CSV Files: the summary shown before anything is written, the choices, the
// progress with Cancel, and the program's grids after, reached through the menu's action.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "editing/engine/appended_states.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/on_csv_import.h"
#include "shell/commands/quote_commands.h"
#include "shell/dialogs/update_dialog.h"
#include "shell/display_options.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

using Dlg = shell::CUpdateDlg;

// Clicks the box as a user would, which toggles it: a second call clears the tick. The click lands
// 4 pixels from the left edge at half height, on the indicator, because the centre of a wide check
// box can lie beyond its text, where a click does nothing.
void Check(const QWidget& dialog, int id) {
    auto* box = dialog.findChild<QCheckBox*>(QString::number(id));
    ASSERT_NE(box, nullptr) << id;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// ACME (F1) and ZED (F2), three daily bars each from 2024-01-02.
fixtures::Portfolio TwoSecurities() {
    fixtures::Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(3, 2024, 1, 2)));
    portfolio.Add(fixtures::MakeSecurity(2, "ZED", "ZED INC", fixtures::MakeDailyBars(3, 2024, 1, 2)));
    return portfolio;
}

// A bar for ACME, one for ZED on a day it holds with other values, and a symbol the portfolio lacks.
const char* const DayFile =
    "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
    "ACME,D,20240105,000000,10,12,9,11,1000\n"
    "ZED,D,20240103,000000,1,2,0.5,1.5,100\n"
    "NEWCO,D,20240105,000000,1,2,0.5,1.5,100\n";

// Tests of the dialog alone, without the program's window, on the two-security portfolio written
// afresh for each test.
class UpdateDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { fixtures::WritePortfolio(Dir(), TwoSecurities()); }
    std::filesystem::path Dir() const { return dir.Path() / "P"; }
    // The folder with a trailing slash, the form in which the dialog is given it.
    std::string Portfolio() const { return Dir().string() + "/"; }
    // Writes the text as day.csv beside the portfolio folder, not in it, so that snapshots of
    // Dir() do not contain it. A second call in the same test overwrites the first file.
    QString Day(const std::string& text) const {
        WriteText(dir / "day.csv", text);
        return QString::fromStdString((dir / "day.csv").string());
    }

    shell::UiSeamRecorder seams;
    fixtures::TempDir dir;
};

TEST_F(UpdateDialogTest, TheSummaryIsShownBeforeAnythingIsWritten) {
    // Taken before the dialog exists and compared at the end. The dialog is never accepted here,
    // so any difference would come from merely building the summary.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    Dlg dialog(Portfolio());
    EXPECT_EQ(dialog.objectName(), "122");
    EXPECT_EQ(dialog.windowTitle(), "Update from CSV Files");
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_UPDATE_RESULT), "Pick the daily files to read.");

    const QString day = Day(DayFile);
    dialog.SetSources({day});
    EXPECT_TRUE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_UPDATE_SUMMARY),
              "Rows read: 3 from 1 file\n"
              "Securities updated: 1, new: 0\n"
              "Bars added: 1, replaced: 0, already held: 0\n"
              "Conflicts: 1 row\n  " +
                  day +
                  ", line 3: ZED holds a bar dated 01/03/24 with other values (tick Replace to put this one "
                  "in its place)\n"
                  "Skipped: 1 row\n"
                  "  NEWCO: not listed; its 1 row is skipped (tick Create to make it a new security)");

    // The choices change the summary at once.
    Check(dialog, Dlg::IDC_UPDATE_CREATE);
    Check(dialog, Dlg::IDC_UPDATE_REPLACE);
    // With both boxes ticked all three rows count: ACME and NEWCO add a bar each and ZED's is
    // replaced. Two updated securities and one new one make the three that are written. F1 and F2
    // are taken, so NEWCO gets F3.DAT.
    EXPECT_EQ(Text(dialog, Dlg::IDC_UPDATE_SUMMARY),
              "Rows read: 3 from 1 file\n"
              "Securities updated: 2, new: 1\n"
              "Bars added: 2, replaced: 1, already held: 0\n"
              "New securities: 1\n"
              "  NEWCO (F3.DAT)");
    EXPECT_EQ(Text(dialog, Dlg::IDC_UPDATE_RESULT),
              "Update writes 3 securities; each keeps its data as it was for Undo.");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);
}

// The file's symbols and names (UTF-8) meet the portfolio's in View > Code Page's code page.
TEST_F(UpdateDialogTest, TheFilesSymbolsAreReadInTheCodePage) {
    fixtures::Portfolio portfolio;
    // The portfolio holds the symbol as single bytes in windows-1251, while the CSV text below
    // holds the same symbol in UTF-8.
    portfolio.Add(fixtures::MakeSecurity(1, "\xD1\xC1\xC5\xD0", "\xD1\xC1\xC5\xD0",
                                         fixtures::MakeDailyBars(3, 2024, 1, 2)));
    const std::filesystem::path cyrillic = dir.Path() / "C";
    fixtures::WritePortfolio(cyrillic, portfolio);
    // The code page is a setting outside the dialog that would carry over into later tests. The
    // texts are therefore copied out and the setting put back before the expectations are checked.
    const QString saved = shell::NamesEncoding();
    ASSERT_TRUE(shell::SetNamesEncoding("windows-1251"));
    Dlg dialog(cyrillic.string() + "/");
    dialog.SetSources({Day("СБЕР,20240105,10,12,9,11,1000\n")});
    const QString summary = Text(dialog, Dlg::IDC_UPDATE_SUMMARY);
    const QString result = Text(dialog, Dlg::IDC_UPDATE_RESULT);
    shell::SetNamesEncoding(saved);
    EXPECT_EQ(result, "Update writes 1 security; it keeps its data as it was for Undo.");
    // One updated and none new shows that the symbol was matched; a symbol that did not match
    // would be counted as not listed.
    EXPECT_TRUE(summary.contains("Securities updated: 1, new: 0\nBars added: 1,")) << summary.toStdString();
}

// Counts of a thousand and more are grouped, as everywhere in the desktop.
TEST_F(UpdateDialogTest, TheSummarysCountsAreGrouped) {
    std::string text;
    // Only the dates of these bars are used, written out with the full year; the prices are the
    // same in every row. They start in 2025, after ACME's last bar of 4 January 2024, so all 1,200
    // are added and none is already held.
    for (const fixtures::Bar& bar : fixtures::MakeDailyBars(1200, 2025, 1, 2)) {
        text += "ACME," + std::to_string(fixtures::FullDate(bar.Date)) + ",10,12,9,11,1000\n";
    }
    Dlg dialog(Portfolio());
    dialog.SetSources({Day(text)});
    const QString summary = Text(dialog, Dlg::IDC_UPDATE_SUMMARY);
    EXPECT_TRUE(
        summary.startsWith("Rows read: 1,200 from 1 file\n"
                           "Securities updated: 1, new: 0\n"
                           "Bars added: 1,200, replaced: 0, already held: 0"))
        << summary.toStdString();
}

TEST_F(UpdateDialogTest, RefusedRowsStopTheUpdateUnlessLeftOut) {
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    Dlg dialog(Portfolio());
    const QString day = Day("ACME,20240105,10,12,9,11,1000\nZED,20240105,20,2x2,19,21,2000\n");
    dialog.SetSources({day});
    // One refused row blocks the whole update, although the ACME row could be read.
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_TRUE(
        Text(dialog, Dlg::IDC_UPDATE_SUMMARY)
            .contains("Refused: 1 row\n  " + day + ", line 2, column 4 (HIGH): \"2x2\" is not a number"));
    EXPECT_EQ(Text(dialog, Dlg::IDC_UPDATE_RESULT),
              "Nothing can be written while rows are refused: mend them, or leave them out.");
    // Called directly because the OK button is disabled: accept() itself has to refuse as well,
    // with one beep and nothing written.
    dialog.accept();
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 1);
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);

    // Leaving out the refused row leaves only ACME's bar to write.
    Check(dialog, Dlg::IDC_UPDATE_SKIP_BAD);
    ASSERT_TRUE(Ok(dialog)->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The number of the first security written, here 1 for ACME in F1.DAT.
    EXPECT_EQ(dialog.FirstFileNumber(), 1);
    EXPECT_NE(fixtures::ReadFileBytes(Dir() / "F1.DAT"), before.at("F1.DAT"));
    // Added where it lies: its state before is recorded for Undo, not copied.
    const std::vector<editing::AppendedState> states = editing::ListAppendedStates(Dir().string(), "F1.DAT");
    ASSERT_EQ(states.size(), 1U);
    std::vector<std::uint8_t> kept;
    // Rebuilds the file as it was before the append from the recorded state; the result has to
    // match the old F1.DAT byte for byte.
    ASSERT_TRUE(editing::ReadAppendedState(Dir().string(), "F1.DAT", states.front(), kept).Ok());
    EXPECT_EQ(kept, before.at("F1.DAT"));
    // ZED's only row was the refused one, so its file stays untouched.
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F2.DAT"), before.at("F2.DAT"));
}

TEST_F(UpdateDialogTest, CancelWhileWritingLeavesEverythingAsItWas) {
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    Dlg dialog(Portfolio());
    dialog.SetSources({Day(DayFile)});
    int shown = 0;
    // The handler runs inside the write, while the progress dialog is showing, and cancels at the
    // first report. A count of exactly one shows that no further step was reported after the
    // cancel.
    QObject::connect(&dialog, &Dlg::Progressed, [&shown](QProgressDialog* progress, int) {
        ++shown;
        ASSERT_TRUE(progress->isVisible());
        progress->cancel();
    });
    ASSERT_TRUE(Ok(dialog)->isEnabled());
    // The write runs within this click, so the outcome can be checked as soon as it returns.
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Text(dialog, Dlg::IDC_UPDATE_RESULT), "The update was stopped; nothing was written.");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);
}

// The program with the quote commands and the CSV commands, on a folder that is its only volume.
class UpdateCommandTest : public ::testing::Test {
  protected:
    // The volumes are set before InitInstance so that the program starts on the temporary folder.
    // The quotes can arrive after InitInstance returns, hence the wait. Clearing the recorder last
    // leaves only messages from the test's own commands. A failed ASSERT returns from Start alone,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Start() {
        fixtures::WritePortfolio(drive.Path() / "P", TwoSecurities());
        const QString volume = QString::fromStdString(drive.Path().string());
        seams.SetVolumes({volume}, volume);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_EVENTUALLY(view->State().QuotesLoaded);
        QCoreApplication::processEvents();
        seams.Clear();
    }
    // Actions keep the state of their last refresh, so pending events are handled and the command
    // states updated before isEnabled is read.
    bool Enabled(int id) {
        QCoreApplication::processEvents();
        frame->UpdateCommandUI();
        return frame->CommandAction(id)->isEnabled();
    }

    // The order matters: members are destroyed in reverse, so the program goes before its folder
    // and the recorder. The frame and view pointers come from the program and are valid only after
    // Start.
    shell::UiSeamRecorder seams;
    fixtures::TempDir drive;
    shell::CBarvaneApp app{{shell::InstallQuoteCommands, shell::InstallCsvCommands}};
    shell::CMainFrame* frame = nullptr;
    shell::CBarvaneView* view = nullptr;
};

TEST_F(UpdateCommandTest, NewSecuritiesAreListedAndTheUpdatedBarsShown) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(view->State().SymbolCount, 2);
    ASSERT_EQ(view->State().QuoteCount, 3);
    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_UPDATE_FROM_CSV));
    WriteText(drive / "day.csv", DayFile);
    const QString day = QString::fromStdString((drive / "day.csv").string());
    {
        // Queued before the trigger, which does not return until the dialog has closed. The braces
        // end its life before the checks below.
        WhenModalOpens<Dlg> open([&](Dlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            dialog->SetSources({day});
            // Only Create is ticked, so NEWCO is added while ZED's conflicting bar stays as it is.
            Check(*dialog, Dlg::IDC_UPDATE_CREATE);
            QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
        });
        frame->CommandAction(shell::ID_PORTFOLIO_UPDATE_FROM_CSV)->trigger();
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(view->State().SymbolCount, 3);
    EXPECT_EQ(view->SymbolsGrid()->CellText(3, 0), "NEWCO");
    // ACME, the first security written, is shown with its new bar first (newest first).
    EXPECT_EQ(view->State().CurrentSymbolRow, 1);
    EXPECT_EQ(view->State().QuoteCount, 4);
    // Column 4 is the close: 11 in ACME's row of the day file.
    EXPECT_EQ(view->QuotesGrid()->CellText(1, 4), "11.0000");

    // Undo names the update and takes ACME's bar back, its state before recorded rather than copied.
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    // The menu text gives the file's name without its folder.
    EXPECT_EQ(frame->CommandAction(shell::ID_QUOTES_UNDO)->text(), "&Undo Update from day.csv");
    frame->CommandAction(shell::ID_QUOTES_UNDO)->trigger();
    EXPECT_TRUE(seams.MessageTexts().filter("Failed").isEmpty())
        << seams.MessageTexts().join("|").toStdString();
    // The grid may be refilled after the trigger returns, so the count is waited for: four bars
    // back to three.
    ASSERT_EVENTUALLY_EQ(view->State().QuoteCount, 3);
    // The same portfolio written again to another folder gives the expected bytes, as no copy of
    // F1.DAT was taken before the update.
    fixtures::TempDir fresh;
    fixtures::WritePortfolio(fresh.Path(), TwoSecurities());
    EXPECT_EQ(fixtures::ReadFileBytes(drive / "P" / "F1.DAT"), fixtures::ReadFileBytes(fresh / "F1.DAT"));
}

}  // namespace
}  // namespace ui_test
