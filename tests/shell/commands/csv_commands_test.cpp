// Portfolio > New Security from CSV and Quotes > Append from CSV: the dialog's preview before anything
// is written, and the program's grids after, reached through the menu's actions.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/on_csv_import.h"
#include "shell/commands/quote_commands.h"
#include "shell/dialogs/csv_import_dialog.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/fake_security_browser.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

using Dlg = shell::CCsvImportDlg;

// Fills a field found by its numeric id, which serves as its object name. The assertion leaves
// only this helper: on a missing field the test is marked as failed but the caller runs on.
void Type(const QWidget& dialog, int id, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(edit, nullptr) << id;
    // Both ways of entering text below replace the selection, so the old text is gone whichever
    // one is taken.
    edit->selectAll();
    // The test library types ASCII keys only; other text arrives as a paste would.
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else {
        edit->insert(text);
    }
}

// The rows of the preview table, each as its cells joined by "|", after the headings.
QStringList TableRows(const QWidget& dialog) {
    const auto* table = dialog.findChild<QTableWidget*>(QString::number(Dlg::IDC_CSV_ROWS));
    QStringList rows;
    // A missing table gives an empty list, which differs from a table without rows: that one still
    // gives its headings.
    if (table == nullptr) return rows;
    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c) headings << table->horizontalHeaderItem(c)->text();
    rows << headings.join(u'|');
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
        rows << cells.join(u'|');
    }
    return rows;
}

// The newest row comes first and the other three follow in rising order, so tests using this text
// also show that bars are sorted by date. The closes run from 1.5 on 01-02 to 4.5 on 01-05, which
// lets a single close identify its day.
const char* const DailyCsv =
    "Date,Open,High,Low,Close,Volume\n"
    "2024-01-05,4,5,3,4.5,400\n"
    "2024-01-02,1,2,0.5,1.5,100\n"
    "2024-01-03,2,3,1.5,2.5,200\n"
    "2024-01-04,3,4,2.5,3.5,300\n";

// One security, ACME in F1.DAT, with daily bars for 2023-12-29 to 2023-12-31. The dates in the CSV
// texts are chosen around these three: 2023-12-30 collides with a held bar, and days in 2024 come
// after the last one.
fixtures::Portfolio OneSecurity() {
    fixtures::Portfolio portfolio;
    // With EMASTER written as well, a new security has to be listed in two index files, and the
    // long name has a place to be kept.
    portfolio.Emaster.Write = true;
    fixtures::Security acme =
        fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(3, 2023, 12, 29));
    acme.Fields = fixtures::StandardFields(6);
    portfolio.Add(acme);
    return portfolio;
}

class CsvDialogTest : public ::testing::Test {
  protected:
    // The portfolio sits in a subfolder and the CSV file beside it, so writing in.csv does not
    // disturb the before and after comparison of the portfolio's files.
    void SetUp() override { fixtures::WritePortfolio(dir.Path() / "P", OneSecurity()); }
    std::string Portfolio() const { return (dir.Path() / "P").string() + "/"; }
    // Each call overwrites the same in.csv and returns the same path. A path kept from an earlier
    // call therefore names the newest text.
    QString Csv(const std::string& text) const {
        WriteText(dir / "in.csv", text);
        return QString::fromStdString((dir / "in.csv").string());
    }

    shell::UiSeamRecorder seams;
    fixtures::TempDir dir;
};

TEST_F(CsvDialogTest, ThePreviewShowsTheFileBeforeAnythingIsWritten) {
    // Compared again at the end, after all the typing and previewing, to show that the preview
    // leaves the portfolio's files as they were.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path() / "P");
    Dlg dialog(Dlg::Kind::NewSecurity, Portfolio());
    EXPECT_EQ(dialog.objectName(), "120");
    EXPECT_EQ(dialog.windowTitle(), "New Security from CSV");
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_RESULT), "Name the CSV file to read.");

    // Setting the path reads the file at once: the columns, the count and the rows are filled in
    // without OK being touched.
    dialog.SetCsvPath(Csv(DailyCsv));
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_COLUMNS), "Date, Open, High, Low, Close, Volume");
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_BAR_COUNT), "4");
    // Dates as View > Date Format shows them.
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_FIRST_BAR), "01/02/24");
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_LAST_BAR), "01/05/24");
    // Each label's letter leads to its field, none shows an "&".
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().contains(u'&')) continue;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
    // The file gives 01-05 first, yet the table shows it last: the preview already has the order
    // in which the bars would be written.
    EXPECT_EQ(TableRows(dialog), (QStringList{"Date|Open|High|Low|Close|Volume", "01/02/24|1|2|0.5|1.5|100",
                                              "01/03/24|2|3|1.5|2.5|200", "01/04/24|3|4|2.5|3.5|300",
                                              "01/05/24|4|5|3|4.5|400"}));
    // Without a symbol and a name it may not be made yet.
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS), "the symbol is empty\nthe name is empty");

    Type(dialog, Dlg::IDC_CSV_SYMBOL, "NEW");
    Type(dialog, Dlg::IDC_CSV_NAME, "A NEW SECURITY");
    EXPECT_TRUE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS), "");
    // ACME holds number 1, so the new security gets 2, which shows both in the file name and in
    // the key.
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_RESULT),
              "A new security, F2.DAT, listed in MASTER, EMASTER (key @2).");
    // Typed in small letters on purpose: the symbol clashes with ACME whatever its case.
    Type(dialog, Dlg::IDC_CSV_SYMBOL, "acme");
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS), "the symbol acme is listed already (F1.DAT, ACME CORP)");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path() / "P"), before);
}

TEST_F(CsvDialogTest, RefusedRowsAreListedAndOkOnlyBeeps) {
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path() / "P");
    Dlg dialog(Dlg::Kind::NewSecurity, Portfolio());
    const QString path = Csv("Date;High;Low;Close\n2024-01-02;2;1;x\n2024-02-30;2;1;1\n");
    dialog.SetCsvPath(path);
    Type(dialog, Dlg::IDC_CSV_SYMBOL, "NEW");
    Type(dialog, Dlg::IDC_CSV_NAME, "NEW");
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    // Both faults are expected together: reading goes on after the first bad row, so a user can
    // mend the file in one pass.
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS),
              path + ", line 2, column 4 (Close): \"x\" is not a number\n" + path +
                  ", line 3, column 1 (Date): \"2024-02-30\" is not a day of the calendar");
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_BAR_COUNT), "");
    // Called directly, because the disabled button would take no click. OK has to check the state
    // for itself: it beeps and leaves the dialog unfinished.
    dialog.accept();
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 1);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path() / "P"), before);

    // The file mended meanwhile: OK reads it again and makes the change.
    WriteText(dir / "in.csv", "Date;High;Low;Close\n2024-01-02;2;1;1.5\n");
    // SetCsvPath is not called again; the same path now holds a good row, and accepting reads it
    // afresh instead of relying on the earlier preview.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FileNumber(), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "P" / "F2.DAT"));
}

TEST_F(CsvDialogTest, TheAppendPreviewSaysWhatItWillDo) {
    Dlg dialog(Dlg::Kind::Append, Portfolio(), "ACME");
    EXPECT_EQ(dialog.objectName(), "121");
    EXPECT_EQ(dialog.windowTitle(), "Append from CSV");
    // The security's bars: 2023-12-29, 2023-12-30, 2023-12-31.
    dialog.SetCsvPath(
        Csv("Date,Open,High,Low,Close,Volume\n2023-12-30,9,9,9,9,9\n2024-01-02,1,2,0.5,1.5,100\n"));
    // One of the two rows has a date the security already holds, and that alone blocks the whole
    // append until Replace is ticked.
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS).toStdString(),
              (dir / "in.csv").string() +
                  ", line 2: the security holds a bar dated 12/30/23 already (tick Replace to put this one "
                  "in its place)");
    auto* replace = dialog.findChild<QCheckBox*>(QString::number(Dlg::IDC_CSV_REPLACE));
    ASSERT_NE(replace, nullptr);
    replace->setChecked(true);
    EXPECT_TRUE(Ok(dialog)->isEnabled());
    // Three bars are held. 2023-12-30 takes the place of one and leaves the count alone, and
    // 2024-01-02 comes after the last, so the result is 4 bars.
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_RESULT),
              "Appends 1, inserts 0 and replaces 1 bars of F1.DAT: then 4 bars, 12/29/23 to 01/02/24.");
}

// Rows out of order are said in words, with the choice to keep them as they are: then every row is
// written in the order of the file, a date given twice as well.
TEST_F(CsvDialogTest, RowsOutOfOrderAreSaidAndMayBeKeptAsTheyAre) {
    Dlg dialog(Dlg::Kind::NewSecurity, Portfolio());
    auto* asIs = dialog.findChild<QCheckBox*>(QString::number(Dlg::IDC_CSV_AS_IS));
    auto* disorder = dialog.findChild<QLabel*>(QString::number(Dlg::IDC_CSV_DISORDER));
    ASSERT_NE(asIs, nullptr);
    ASSERT_NE(disorder, nullptr);
    // A file in order is tried first, to show that the warning and its choice stay out of sight
    // until they are needed.
    dialog.SetCsvPath(
        Csv("Date,Open,High,Low,Close,Volume\n2024-01-01,1,2,0.5,1.5,100\n2024-01-02,2,3,1.5,2.5,200\n"));
    // isHidden tells whether the label itself was hidden. The dialog is not shown in this test, so
    // isVisible would be false in either case and prove nothing.
    EXPECT_TRUE(disorder->isHidden());
    EXPECT_TRUE(asIs->isHidden());

    const QString path =
        Csv("Date,Open,High,Low,Close,Volume\n2024-01-03,3,4,2.5,3.5,300\n2024-01-02,2,3,1.5,2.5,200\n"
            "2024-01-03,4,5,3.5,4.5,400\n");
    dialog.SetCsvPath(path);
    Type(dialog, Dlg::IDC_CSV_SYMBOL, "NEW");
    Type(dialog, Dlg::IDC_CSV_NAME, "NEW");
    EXPECT_FALSE(disorder->isHidden());
    EXPECT_FALSE(asIs->isHidden());
    EXPECT_FALSE(asIs->isChecked());
    EXPECT_EQ(disorder->text(),
              "The rows are out of date and time order: 1 row repeats a date (first on line 4), 1 row goes "
              "back in time (first on line 3). In order, a date and time given twice is refused; kept as "
              "they are, every row is written in the order of the file.");
    // Only the repeated date is a problem here. The step back is not listed, since sorting the
    // rows settles it.
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS),
              path + ", line 4, column 1 (Date): the date 01/03/24 is there already, on line 2");
    EXPECT_FALSE(Ok(dialog)->isEnabled());

    // Ticking the box checks the same file again under the looser rule: the problem goes and OK
    // opens, while the label keeps its counts and changes only its advice.
    asIs->setChecked(true);
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS), "");
    EXPECT_TRUE(Ok(dialog)->isEnabled());
    EXPECT_EQ(disorder->text(),
              "The rows are out of date and time order: 1 row repeats a date (first on line 4), 1 row goes "
              "back in time (first on line 3). They are written as they are; Check Data then finds them, "
              "and can put the bars in order.");
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_BAR_COUNT), "3");
    // The first bar is now the first row of the file, not the earliest date, which would be
    // 01/02/24.
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_FIRST_BAR), "01/03/24");
    EXPECT_EQ(TableRows(dialog), (QStringList{"Date|Open|High|Low|Close|Volume", "01/03/24|3|4|2.5|3.5|300",
                                              "01/02/24|2|3|1.5|2.5|200", "01/03/24|4|5|3.5|4.5|400"}));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const fixtures::DecodedDataFile data =
        fixtures::DecodeDataFile(fixtures::ReadFileBytes(dir.Path() / "P" / "F2.DAT"), 24, 6);
    ASSERT_EQ(data.Records.size(), 3U);
    // The date is stored as a number, (year - 1900) * 10000 + month * 100 + day: for 2024-01-03
    // that is 1240000 + 103 = 1240103.
    EXPECT_EQ(data.Records[0][0], 1240103.0F);
    EXPECT_EQ(data.Records[1][0], 1240102.0F);
    EXPECT_EQ(data.Records[2][0], 1240103.0F);
    // Records 0 and 2 have the same date, so the close tells them apart: 4.5 belongs to the second
    // row of that day, 3.5 to the first.
    EXPECT_EQ(data.Records[2][4], 4.5F);
}

TEST_F(CsvDialogTest, NamesAreWrittenInTheCodePageShown) {
    Dlg dialog(Dlg::Kind::NewSecurity, Portfolio());
    dialog.SetCsvPath(Csv(DailyCsv));
    Type(dialog, Dlg::IDC_CSV_SYMBOL, "NESN");
    // The first letter is Cyrillic and has no place in windows-1252, while the accented E at the
    // end has one. The name is refused as a whole and no substitute character is put in.
    Type(dialog, Dlg::IDC_CSV_NAME, QString::fromUtf8("\u0416 NESTL\u00c9"));
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    EXPECT_EQ(Text(dialog, Dlg::IDC_CSV_PROBLEMS),
              "The name holds a character the code page windows-1252 cannot write (View > Code Page).");
    Type(dialog, Dlg::IDC_CSV_NAME, QString::fromUtf8("NESTL\u00c9"));
    ASSERT_TRUE(Ok(dialog)->isEnabled());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const fixtures::DecodedMaster master =
        fixtures::DecodeMaster(fixtures::ReadFileBytes(dir.Path() / "P" / "MASTER"));
    // Entry 0 is ACME, so the new security is entry 1. The accented letter is the single byte C9,
    // and the six characters are filled up with ten spaces to a width of 16.
    EXPECT_EQ(master.Entries.at(1).IssueName, "NESTL\xC9          ");
}

// The program with the quote commands and the CSV commands, on a folder that is its only volume.
class CsvCommandsTest : public ::testing::Test {
  protected:
    // The portfolio has to be on disk and the volume set before InitInstance, which starts the
    // program on them. The assertions leave only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start(const fixtures::Portfolio& portfolio, bool withBars = true) {
        fixtures::WritePortfolio(drive.Path() / "P", portfolio);
        const QString volume = QString::fromStdString(drive.Path().string());
        seams.SetVolumes({volume}, volume);
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // A portfolio without securities has no quotes to load, and waiting for them would run
        // into the timeout. Such a start waits for the listing instead.
        if (withBars) {
            ASSERT_EVENTUALLY(view->State().QuotesLoaded);
        } else {
            ASSERT_EVENTUALLY(view->State().PortfolioListed);
        }
        QCoreApplication::processEvents();
        // Drops whatever was recorded while starting, so that a later check for no messages speaks
        // of the command alone.
        seams.Clear();
    }
    // An action's state may lag behind the view, so pending events are handled and the command
    // states brought up to date before it is read.
    bool Enabled(int id) {
        QCoreApplication::processEvents();
        frame->UpdateCommandUI();
        return frame->CommandAction(id)->isEnabled();
    }
    void Run(int id) { frame->CommandAction(id)->trigger(); }
    std::filesystem::path Dir() const { return drive.Path() / "P"; }
    QString Csv(const std::string& text) const {
        WriteText(drive / "in.csv", text);
        return QString::fromStdString((drive / "in.csv").string());
    }

    // The declaration order counts: members are destroyed in reverse, so the program goes first,
    // while its folder and the recorder still exist.
    shell::UiSeamRecorder seams;
    fixtures::TempDir drive;
    shell::CBarvaneApp app{{shell::InstallQuoteCommands, shell::InstallCsvCommands}};
    // Both pointers come from the program in Start and are null until then.
    shell::CMainFrame* frame = nullptr;
    shell::CBarvaneView* view = nullptr;
};

TEST_F(CsvCommandsTest, ANewSecurityIsListedSelectedAndShown) {
    ASSERT_NO_FATAL_FAILURE(Start(OneSecurity()));
    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_NEW_FROM_CSV));
    const QString path = Csv(DailyCsv);
    {
        // Armed before the command runs, as the dialog opens inside it. An assertion in the
        // callback leaves only the callback, so the test checks Ran() afterwards.
        WhenModalOpens<Dlg> open([&](Dlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            dialog->SetCsvPath(path);
            Type(*dialog, Dlg::IDC_CSV_SYMBOL, "NEW");
            // Longer than the 16 characters a MASTER entry holds, so only EMASTER can show the
            // name in full; the check near the end reads it there.
            Type(*dialog, Dlg::IDC_CSV_NAME, "A SECURITY WITH A NAME OF MORE THAN SIXTEEN");
            QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
        });
        Run(shell::ID_PORTFOLIO_NEW_FROM_CSV);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    ASSERT_EQ(view->State().SymbolCount, 2);
    // Rows count from 1: ACME is row 1, and the new security is both listed and selected as row 2.
    EXPECT_EQ(view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(view->SymbolsGrid()->CellText(2, 0), "NEW");
    EXPECT_EQ(view->State().QuoteCount, 4);
    // Newest first.
    EXPECT_EQ(view->QuotesGrid()->CellText(1, 4), "4.5000");
    // Row 4 is the oldest day, 01-02 with a close of 1.5, so the two cells together show the order
    // of the grid.
    EXPECT_EQ(view->QuotesGrid()->CellText(4, 4), "1.5000");
    const fixtures::DecodedEmaster emaster =
        fixtures::DecodeEmaster(fixtures::ReadFileBytes(Dir() / "EMASTER"));
    ASSERT_EQ(emaster.Records.size(), 2U);
    EXPECT_EQ(emaster.Records[1].LongName, "A SECURITY WITH A NAME OF MORE THAN SIXTEEN");
    EXPECT_FALSE(std::filesystem::exists(Dir() / "F2.DOP"));
}

TEST_F(CsvCommandsTest, AppendedBarsShowAndUndoTakesThemBack) {
    ASSERT_NO_FATAL_FAILURE(Start(OneSecurity()));
    ASSERT_EQ(view->State().QuoteCount, 3);
    ASSERT_TRUE(Enabled(shell::ID_QUOTES_APPEND_FROM_CSV));
    // The exact bytes serve twice: the backup has to equal them after the append, and the data
    // file has to equal them again after the undo.
    const std::vector<std::uint8_t> original = fixtures::ReadFileBytes(Dir() / "F1.DAT");
    const QString path = Csv(DailyCsv);
    {
        WhenModalOpens<Dlg> open([&](Dlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            dialog->SetCsvPath(path);
            // All four dates come after the last held bar, 12/29/23 to 12/31/23 being there
            // already, so nothing is inserted or replaced and 3 + 4 gives 7.
            EXPECT_EQ(
                Text(*dialog, Dlg::IDC_CSV_RESULT),
                "Appends 4, inserts 0 and replaces 0 bars of F1.DAT: then 7 bars, 12/29/23 to 01/05/24.");
            QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
        });
        Run(shell::ID_QUOTES_APPEND_FROM_CSV);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(view->State().CurrentSymbolRow, 1);
    EXPECT_EQ(view->State().QuoteCount, 7);
    EXPECT_EQ(view->QuotesGrid()->CellText(1, 4), "4.5000");
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F1.BAK"), original);

    ASSERT_TRUE(Enabled(shell::ID_QUOTES_UNDO));
    // The undo asks first. The answer has to be queued before the command is run, because the
    // question is put while it runs.
    seams.QueueAnswer(shell::IDYES);
    Run(shell::ID_QUOTES_UNDO);
    EXPECT_EQ(view->State().QuoteCount, 3);
    // Compared as bytes and not as bars, so a difference in the header would show as well.
    EXPECT_EQ(fixtures::ReadFileBytes(Dir() / "F1.DAT"), original);
}

TEST_F(CsvCommandsTest, TheFirstSecurityOfAnEmptyPortfolio) {
    fixtures::Portfolio empty;
    // Both extra index files are written although there is no security to list, so the first one
    // has to be entered into empty indexes.
    empty.Emaster.Write = true;
    empty.Xmaster.Write = true;
    // There are no bars to wait for in an empty portfolio, hence the false.
    ASSERT_NO_FATAL_FAILURE(Start(empty, false));
    ASSERT_EQ(view->State().SymbolCount, 0);
    // Appending needs a security to append to, while making a new one does not; the two commands
    // are therefore enabled separately.
    EXPECT_FALSE(Enabled(shell::ID_QUOTES_APPEND_FROM_CSV));
    ASSERT_TRUE(Enabled(shell::ID_PORTFOLIO_NEW_FROM_CSV));
    const QString path = Csv(DailyCsv);
    WhenModalOpens<Dlg> open([&](Dlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        dialog->SetCsvPath(path);
        Type(*dialog, Dlg::IDC_CSV_SYMBOL, "FIRST");
        Type(*dialog, Dlg::IDC_CSV_NAME, "THE FIRST");
        QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
    });
    Run(shell::ID_PORTFOLIO_NEW_FROM_CSV);
    ASSERT_TRUE(open.Ran());
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(view->State().SymbolCount, 1);
    EXPECT_EQ(view->State().QuoteCount, 4);
    // Enabled without the test selecting anything: adding the first security also makes it the
    // current one.
    EXPECT_TRUE(Enabled(shell::ID_QUOTES_APPEND_FROM_CSV));
}

TEST_F(CsvCommandsTest, CancelWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(OneSecurity()));
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    const QString path = Csv(DailyCsv);
    WhenModalOpens<Dlg> open([&](Dlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        dialog->SetCsvPath(path);
        Type(*dialog, Dlg::IDC_CSV_SYMBOL, "NEW");
        Type(*dialog, Dlg::IDC_CSV_NAME, "NEW");
        // The dialog is complete and could be accepted at this point, so the unchanged files are
        // owed to Cancel and not to a refused entry.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    });
    Run(shell::ID_PORTFOLIO_NEW_FROM_CSV);
    ASSERT_TRUE(open.Ran());
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);
    EXPECT_EQ(view->State().SymbolCount, 1);
}

// The problems the CSV reader and the append find name their dates as View > Date Format shows
// them, like the rest of the window.
TEST_F(CsvCommandsTest, ProblemsShowTheirDatesInTheChosenDateFormat) {
    ASSERT_NO_FATAL_FAILURE(Start(OneSecurity()));
    // Held is the date already in the security, Repeated the one given twice in the file, and
    // Result the span after the append, each written in the layout of its case.
    const struct {
        editing::DateLayout Layout;
        const char* Held;
        const char* Repeated;
        const char* Result;
    } cases[] = {
        {editing::DateLayout::MonthDayYear, "12/30/23", "01/03/24", "12/29/23 to 01/03/24"},
        {editing::DateLayout::MonthDayFullYear, "12/30/2023", "01/03/2024", "12/29/2023 to 01/03/2024"},
        {editing::DateLayout::DayMonthFullYear, "30/12/2023", "03/01/2024", "29/12/2023 to 03/01/2024"},
        {editing::DateLayout::YearMonthDay, "2023-12-30", "2024-01-03", "2023-12-29 to 2024-01-03"},
    };
    // One snapshot serves all four layouts, since each pass ends with Cancel and has to leave the
    // files as they are.
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    for (const auto& c : cases) {
        SCOPED_TRACE(editing::DateLayoutName(c.Layout));
        // The layout is chosen before the dialog opens. The CSV text keeps its year-month-day
        // dates throughout, so only the shown dates may differ between cases.
        frame->DateFormatAction(c.Layout)->trigger();
        // This text has both faults, a repeated date and a date the security holds. Only the
        // repeat is reported: the rows have to agree among themselves before they are compared
        // with the held bars.
        const QString path =
            Csv("Date,Open,High,Low,Close,Volume\n2023-12-30,9,9,9,9,9\n2024-01-03,1,2,0.5,1.5,100\n"
                "2024-01-03,1,2,0.5,1.5,100\n");
        // A separate file, because Csv writes to in.csv and the callback rewrites that one.
        const QString mended = QString::fromStdString((drive / "mended.csv").string());
        WriteText(drive / "mended.csv", "Date,Open,High,Low,Close,Volume\n2024-01-03,1,2,0.5,1.5,100\n");
        WhenModalOpens<Dlg> open([&](Dlg* dialog) {
            ASSERT_NE(dialog, nullptr);
            dialog->SetCsvPath(path);
            EXPECT_EQ(Text(*dialog, Dlg::IDC_CSV_PROBLEMS), path + ", line 4, column 1 (Date): the date " +
                                                                c.Repeated + " is there already, on line 3");
            // The path is the same as before but the contents are new, so setting it has to read
            // the file again. With the repeat gone, the clash with the held bar comes to light.
            dialog->SetCsvPath(
                Csv("Date,Open,High,Low,Close,Volume\n2023-12-30,9,9,9,9,9\n2024-01-03,1,2,0.5,1.5,100\n"));
            EXPECT_EQ(Text(*dialog, Dlg::IDC_CSV_PROBLEMS),
                      path + ", line 2: the security holds a bar dated " + c.Held +
                          " already (tick Replace to put this one in its place)");
            dialog->SetCsvPath(mended);
            EXPECT_EQ(Text(*dialog, Dlg::IDC_CSV_PROBLEMS), "");
            // The mended file has one bar, later than the three held, so the append gives 4 bars
            // with the span in the chosen layout.
            EXPECT_EQ(Text(*dialog, Dlg::IDC_CSV_RESULT),
                      QStringLiteral("Appends 1, inserts 0 and replaces 0 bars of F1.DAT: then 4 bars, %1.")
                          .arg(c.Result));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
        });
        Run(shell::ID_QUOTES_APPEND_FROM_CSV);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);
}

TEST(CsvCommandFunctions, NewSecurityReloadsTheBrowserOnItsNumber) {
    shell::UiSeamRecorder seams;
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), OneSecurity());
    WriteText(dir / "in.csv", DailyCsv);
    FakeSecurityBrowser browser(dir.Text());
    WhenModalOpens<Dlg> open([&](Dlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        dialog->SetCsvPath(QString::fromStdString((dir / "in.csv").string()));
        Type(*dialog, Dlg::IDC_CSV_SYMBOL, "NEW");
        Type(*dialog, Dlg::IDC_CSV_NAME, "NEW");
        QTest::mouseClick(Ok(*dialog), Qt::LeftButton);
    });
    shell::OnPortfolioNewSecurityFromCsv(browser, nullptr);
    ASSERT_TRUE(open.Ran());
    // One reload is expected, and it has to carry the number of the new security so that the
    // browser can settle on it.
    EXPECT_EQ(browser.Reloads, std::vector<std::uint16_t>{2});
    EXPECT_EQ(browser.Selected, "@2");

    // Without a selected security there is nothing to append to.
    FakeSecurityBrowser none(dir.Text());
    // No callback is armed here, as no dialog is expected: the command has to give up with its
    // message before it opens one, and without a reload.
    shell::OnQuotesAppendFromCsv(none, nullptr);
    EXPECT_EQ(seams.MessageTexts(), QStringList{"Append from CSV Failed"});
    EXPECT_TRUE(none.Reloads.empty());
}

}  // namespace
}  // namespace ui_test
