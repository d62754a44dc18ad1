/*
 * Tests the report on a quote series from the files on disk to the text box. Most tests write a
 * portfolio to a temporary folder, point a FakeSecurityBrowser at it, choose a security by its key
 * and call OnQuotesAbout. On success a modal dialog opens, and its checks run from WhenModalOpens,
 * which must be set up before the call; on failure there is a message and no dialog. The recorder
 * collects those messages.
 */
#include "shell/dialogs/about_series_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <optional>

#include "shell/commands/on_quotes_about.h"
#include "shell/display_options.h"
#include "shell/screen_geometry.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/fake_security_browser.h"
#include "tests/shell/commands/ui_fixtures.h"

namespace ui_test {
namespace {

using fixtures::Field;

// A daily security with DATE, OPEN, HIGH, LOW, CLOSE and VOL, as file 7 of the portfolio.
fixtures::Security DailyAcme() {
    fixtures::Security security = MakeSecurity(7, "ACME", "ACME CORP", fixtures::MakeDailyBars(3));
    security.Fields = {{Field::Date, 0, 0}, {Field::Open, 2, 2},  {Field::High, 2, 2},
                       {Field::Low, 2, 2},  {Field::Close, 2, 2}, {Field::Vol, 0, 0}};
    return security;
}

// The blanks count, as the text is compared whole. Six fields of 4 bytes give the record length
// 24. The issue name and the symbol are padded to 16 characters: "ACME CORP" has 9 and gets 7
// blanks. Fields with 2 decimals read "100ths", those with 0 read "Whole Num.".
std::string AcmeReport(const std::string& directory) {
    return "Path      " + directory +
           "\n"
           "File number                 7\n"
           "DAT file rec length       24\n"
           "DAT file num fields       6\n"
           "Num quotes                3\n"
           "Name of issue             ACME CORP       \n"
           "First date on file          950102\n"
           "Last date on file          950104\n"
           "Data format                 D Daily\n"
           "Data service use          ACME            \n"
           "DOP File Info:\n"
           "Field      Input                 Display\n"
           "Date      Whole Num.       Whole Num.\n"
           "Open      100ths           100ths    \n"
           "High      100ths           100ths    \n"
           "Low       100ths           100ths    \n"
           "Close     100ths           100ths    \n"
           "Volume    Whole Num.       Whole Num.\n";
}

TEST(AboutSeriesCommand, ShowsTheReportOfTheSelectedSecurityInTheDialog) {
    shell::UiSeamRecorder seams;
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    // Another security comes first, with a different file number and 5 bars, so a report on the
    // wrong one cannot match.
    portfolio.Add(MakeSecurity(3, "OTHER", "OTHER INC", fixtures::MakeDailyBars(5)));
    portfolio.Add(DailyAcme());
    fixtures::WritePortfolio(dir.Path(), portfolio);
    FakeSecurityBrowser browser(dir.Text());
    browser.Selected = "ACME";

    // A failed ASSERT in here leaves only the lambda. WhenModalOpens then closes the dialog, so
    // the command still returns.
    WhenModalOpens<shell::CAboutSeriesDlg> about([&](shell::CAboutSeriesDlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "About Selected Quote Series");
        const auto* group = dialog->findChild<QGroupBox*>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), "About Your Data");
        auto* text = dialog->findChild<QPlainTextEdit*>("1005");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->parentWidget(), group);
        EXPECT_EQ(text->toPlainText().toStdString(), AcmeReport(dir.Text()));
        EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Every line in view: the text needs no scrolling.
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);

        const QRect expected = shell::CenterRectOnScreen(dialog->frameGeometry(), shell::PrimaryScreenSize());
        EXPECT_EQ(dialog->frameGeometry().topLeft(), expected.topLeft());

        auto* ok = dialog->findChild<QPushButton*>("IDOK");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(ok->isDefault());
        // OK has to close the dialog by itself: the check for that comes before WhenModalOpens
        // closes what is still open.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    shell::OnQuotesAbout(browser, nullptr);
    // Without this a command that opened no dialog at all could pass, as the checks above depend
    // on the queued action.
    EXPECT_TRUE(about.Ran());
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
}

TEST(AboutSeriesCommand, TheReportCanBeSelectedAndCopiedButNotChanged) {
    fixtures::TempDir dir;
    const QString report = QString::fromStdString(AcmeReport(dir.Text()));
    // The dialog is built directly from a text, with no command and no data files; the folder only
    // supplies a path for the report.
    shell::CAboutSeriesDlg dialog(report);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* text = dialog.findChild<QPlainTextEdit*>("1005");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());

    text->setFocus();
    // Both typing and deleting are tried, since either would change an editable text.
    QTest::keyClicks(text, "typed");
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(text->toPlainText(), report);
    EXPECT_EQ(dialog.Report(), report);

    // Emptied first, so that text left over from before cannot pass for the copied report.
    QApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), report);

    // Enter in the text closes the box like OK.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Each way the report cannot be made: the message, and no dialog.
TEST(AboutSeriesCommand, ReportsAFailureWhenTheSecurityOrItsFilesCannotBeRead) {
    struct Case {
        const char* Name;
        std::function<void(fixtures::Security&)> Damage;
        std::optional<std::string> Key;
    };
    // The first two cases damage the files, the last two leave them whole and change the key. A
    // missing DOP alone is not enough for the first: the field count is set to 9 as well, so that
    // no standard layout can stand in for it. An absent key, std::nullopt, means that the row
    // cannot be opened, while "NOPE" is a key that no entry has.
    const std::vector<Case> cases = {
        {"no DOP and no standard layout for its field count",
         [](fixtures::Security& s) {
             s.WriteDop = false;
             s.FieldCount = 9;
         },
         "ACME"},
        {"no DAT", [](fixtures::Security& s) { s.WriteDat = false; }, "ACME"},
        {"key found in no MASTER", [](fixtures::Security&) {}, "NOPE"},
        {"the row cannot be opened", [](fixtures::Security&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        shell::UiSeamRecorder seams;
        fixtures::TempDir dir;
        // A new security and a new folder for each case, so that one case's damage does not carry
        // over to the next.
        fixtures::Security security = DailyAcme();
        c.Damage(security);
        fixtures::Portfolio portfolio;
        portfolio.Add(security);
        fixtures::WritePortfolio(dir.Path(), portfolio);
        FakeSecurityBrowser browser(dir.Text());
        browser.Selected = c.Key;

        // QDialog as the type makes Ran() true for a dialog of whatever class, not just the
        // report's.
        WhenModalOpens<QDialog> anyDialog([](QDialog*) {});
        shell::OnQuotesAbout(browser, nullptr);
        QCoreApplication::processEvents();  // runs the queued check when no dialog ran it
        EXPECT_FALSE(anyDialog.Ran());
        EXPECT_EQ(seams.MessageTexts(), QStringList{" about data failed"});
        // value(0) gives a default entry when the list is empty, so a missing message fails the
        // check instead of reading past the end.
        EXPECT_EQ(seams.MessageBoxes().value(0).Type, shell::MB_OK);
    }
}

TEST(AboutSeriesCommand, ADataFileThatIsADirectoryIsAFailure) {
    shell::UiSeamRecorder seams;
    fixtures::TempDir dir;
    fixtures::Security security = DailyAcme();
    // Leaves the name F7.DAT free for the directory made below. The path then exists but cannot be
    // read as a file, which differs from the "no DAT" case above.
    security.WriteDat = false;
    fixtures::Portfolio portfolio;
    portfolio.Add(security);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    std::filesystem::create_directory(dir / "F7.DAT");
    FakeSecurityBrowser browser(dir.Text());
    browser.Selected = "ACME";
    shell::OnQuotesAbout(browser, nullptr);
    EXPECT_EQ(seams.MessageTexts(), QStringList{" about data failed"});
}

// The path is UTF-8 while names are stored in a code page, so one report joins two encodings.
// ReportNameField turns the name's single byte C9 into the two bytes C3 89, and the path's C3 A4
// must come through without being converted a second time.
TEST(AboutSeriesCommand, ThePathLineIsAFileNameAndTheNamesAreInTheChosenCodePage) {
    shell::UiSeamRecorder seams;
    const std::string directory = "/data/m\xc3\xa4rkte/";
    const std::string report =
        "Path      " + directory + "\nName of issue             " + shell::ReportNameField("CAF\xc9") + "\n";
    EXPECT_EQ(shell::SeriesReportText(directory, report),
              QString::fromUtf8("Path      /data/m\xc3\xa4rkte/\nName of issue             CAF\xc3\x89\n"));
    // The encoding applies to names converted after this call: the same kind of single bytes now
    // read as Cyrillic letters.
    shell::SetNamesEncoding("windows-1251");
    EXPECT_EQ(shell::ReportNameField("\xD1\xC1\xC5\xD0"), "СБЕР");
}

TEST(AboutSeriesCommand, TheReportIsInAFixedPitchFontWithACyrillicName) {
    shell::UiSeamRecorder seams;
    shell::SetNamesEncoding("windows-1251");
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Add(
        MakeSecurity(7, "\xD1\xC1\xC5\xD0", "\xD1\xC1\xC5\xD0\xC1\xC0\xCD\xCA", fixtures::MakeDailyBars(3)));
    fixtures::WritePortfolio(dir.Path(), portfolio);
    FakeSecurityBrowser browser(dir.Text());
    // The key is given in the code page's bytes, as the symbol is stored, not in UTF-8.
    browser.Selected = "\xD1\xC1\xC5\xD0";
    WhenModalOpens<shell::CAboutSeriesDlg> about([&](shell::CAboutSeriesDlg* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* text = dialog->findChild<QPlainTextEdit*>("1005");
        ASSERT_NE(text, nullptr);
        // QFontInfo tells which font is really used, which can differ from the one asked for. The
        // equal widths of "i" and "W" confirm it by measurement.
        EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
        const QFontMetrics metrics(text->font());
        EXPECT_EQ(metrics.horizontalAdvance("i"), metrics.horizontalAdvance("W"));
        // Padding counts letters, not UTF-8 bytes: the 8 letters get 8 blanks to make 16, although
        // they take 16 bytes in UTF-8. Otherwise the columns would shift for Cyrillic names.
        EXPECT_TRUE(text->toPlainText().contains("Name of issue             СБЕРБАНК        \n"));
        EXPECT_TRUE(text->toPlainText().contains("Data service use          СБЕР            \n"));
        dialog->accept();
    });
    shell::OnQuotesAbout(browser, nullptr);
    EXPECT_TRUE(about.Ran());
}

}  // namespace
}  // namespace ui_test
