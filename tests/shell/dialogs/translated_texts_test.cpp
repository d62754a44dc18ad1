// Every text the dialogs and the commands' messages show goes through the translation.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <functional>
#include <memory>

#include "shell/command_ids.h"
#include "shell/commands/edit_command.h"
#include "shell/commands/on_help_index.h"
#include "shell/commands/on_quotes_about.h"
#include "shell/commands/on_quotes_adjust.h"
#include "shell/commands/on_quotes_delete.h"
#include "shell/commands/on_quotes_edit.h"
#include "shell/commands/on_quotes_split.h"
#include "shell/commands/on_quotes_undo.h"
#include "shell/dialogs/about_dlg.h"
#include "shell/dialogs/about_series_dialog.h"
#include "shell/dialogs/adjust_dialog.h"
#include "shell/dialogs/check_data_dialog.h"
#include "shell/dialogs/csv_import_dialog.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/dialogs/edit_quote_dialog.h"
#include "shell/dialogs/master_search_dlg.h"
#include "shell/dialogs/split_dialog.h"
#include "shell/dialogs/split_search_dialog.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/fake_security_browser.h"
#include "tests/shell/commands/quotes_view_fixture.h"
#include "tests/support/marking_translator.h"

namespace shell_command_test {
namespace {

using fixtures::IsMarked;

// The dialog's caption and every text of its buttons, groups and labels but those that show data.
QStringList UnmarkedTexts(const QDialog& dialog, const QSet<QString>& dataLabels = {}) {
    // Offending texts are gathered instead of stopping at the first, so a single failure lists
    // what is untranslated in a dialog. An empty list means nothing was found.
    QStringList unmarked;
    if (!IsMarked(dialog.windowTitle())) unmarked << dialog.windowTitle();
    // findChildren searches the whole tree below the dialog, so buttons inside group boxes are
    // found too. A button without text is not skipped here, unlike the groups and labels below.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (!IsMarked(button->text())) unmarked << button->text();
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        if (!group->title().isEmpty() && !IsMarked(group->title())) unmarked << group->title();
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Data labels are matched by object name, which in these dialogs is the control's number
        // as text, such as "1028". Empty labels have nothing to translate yet.
        if (label->text().isEmpty() || dataLabels.contains(label->objectName())) continue;
        if (!IsMarked(label->text())) unmarked << label->text();
    }
    return unmarked;
}

// The translator is a member, so it is constructed before the test body runs and thus before a
// dialog is made or a command is called.
class TranslatedTexts : public CommandTest {
  protected:
    fixtures::MarkingTranslator m_translator;
};

TEST_F(TranslatedTexts, DialogCaptionsButtonsGroupsAndLabels) {
    Open(AcmePortfolio(Bars(3)));
    // The table holds factories, not dialogs. Each dialog is constructed inside the loop, under
    // its own trace, and destroyed before the next one is made. DataLabels names the labels that
    // show data and would fail the check for no reason.
    const struct {
        const char* Name;
        std::function<std::unique_ptr<QDialog>()> Make;
        QSet<QString> DataLabels;
    } dialogs[] = {
        {"about", [] { return std::make_unique<shell::CAboutDlg>(); }, {}},
        {"about series", [] { return std::make_unique<shell::CAboutSeriesDlg>("Path      /x/\n"); }, {}},
        {"adjust", [] { return std::make_unique<shell::CAdjustDlg>(1, 2); }, {}},
        {"split", [] { return std::make_unique<shell::CSplitDlg>(1, 2); }, {}},
        {"delete", [] { return std::make_unique<shell::CDeleteDlg>(); }, {}},
        {"edit", [this] { return std::make_unique<shell::CEditQuoteDlg>(View()); }, {}},
        {"master search", [] { return std::make_unique<shell::CMasterSearchDlg>(); }, {"1029", "1030"}},
        {"split search", [] { return std::make_unique<shell::CSplitSearchDlg>(nullptr, nullptr); }, {"1028"}},
        {"check data", [] { return std::make_unique<shell::CCheckDataDlg>(nullptr, nullptr); }, {"1043"}},
        {"new security from csv",
         [this] {
             return std::make_unique<shell::CCsvImportDlg>(shell::CCsvImportDlg::Kind::NewSecurity,
                                                           DirText());
         },
         {}},
        {"append from csv",
         [this] {
             return std::make_unique<shell::CCsvImportDlg>(shell::CCsvImportDlg::Kind::Append, DirText(),
                                                           "ACME");
         },
         {"1115"}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.Name);
        const std::unique_ptr<QDialog> dialog = d.Make();
        // The caption needs this check of its own: a list holding just one empty string also joins
        // to "", so the comparison below would not show a missing caption.
        EXPECT_FALSE(dialog->windowTitle().isEmpty());
        EXPECT_EQ(UnmarkedTexts(*dialog, d.DataLabels).join(" | ").toStdString(), "");
    }
}

TEST_F(TranslatedTexts, TheCommandsMessages) {
    // A row no lookup opens: every editing command says it failed, in its own words.
    Open(AcmePortfolio(Bars(3)), std::nullopt);
    // The braced list takes one element type, so the five commands must share a signature. Each is
    // expected to leave one message, and the order here fixes the order compared below.
    for (const auto& command : {shell::OnQuotesEdit, shell::OnQuotesSplit, shell::OnQuotesAdjust,
                                shell::OnQuotesDelete, shell::OnQuotesUndo})
        command(View());
    ui_test::FakeSecurityBrowser browser(DirText());
    shell::OnQuotesAbout(browser, nullptr);
    shell::ShowInvalidData();
    // Nine characters against a limit of eight is the smallest excess that brings up the message.
    shell::CheckMaxChars(nullptr, QStringLiteral("123456789"), 8);
    // The failure must be set before the call, because the help command's message is wanted for
    // the case where the address does not open.
    m_seams.SetOpenUrlResult(false);
    shell::OnHelpIndex(nullptr);

    const QStringList texts = m_seams.MessageTexts();
    // Nine is five editing commands plus one message each for about, invalid data, the length
    // limit and help. ASSERT ends the test on another count, since texts[7] is indexed below.
    ASSERT_EQ(texts.size(), 9) << texts.join(" | ").toStdString();
    for (const QString& text : texts) EXPECT_TRUE(IsMarked(text)) << text.toStdString();
    // The first seven texts are compared in call order. The eighth is compared on its own below,
    // and the ninth, from help, is checked for its mark in the loop above.
    EXPECT_EQ(
        texts.mid(0, 7).join(" | ").toStdString(),
        "[Single Date Edit Failed] | [Split Edit Failed] | [Adjust Edit Failed] | [Delete Edit Failed] | "
        "[Undo Last Change Failed] | [ about data failed] | [Invalid Data Entered]");
    EXPECT_EQ(texts[7].toStdString(), "[Please enter no more than 8 characters.]");
}

// The recorder keeps the messages of the three dialogs in one list, so the indexes 0, 1 and 2
// below depend on the order in which the dialogs are used.
TEST_F(TranslatedTexts, TheDialogsOwnMessages) {
    Open(AcmePortfolio(Bars(3)));
    SelectRow(2);
    // The answer has to be queued before accept(), which asks the question.
    m_seams.QueueAnswer(shell::IDNO);
    shell::CDeleteDlg dialog;
    dialog.DateText = QStringLiteral("01/04/95");
    dialog.show();
    dialog.accept();
    // value(0) gives an empty string if no message came, so that case fails the comparison instead
    // of reading past the list.
    EXPECT_EQ(m_seams.MessageTexts().value(0).toStdString(),
              "[You are about to delete the data for date\n01/04/95\nAre you sure?]");

    // A search of a folder without securities ends at once and finds nothing.
    auto browser = std::make_shared<ui_test::FakeSecurityBrowser>(m_root.Text());
    // The search and the check below share this browser, so a change of its directory reaches a
    // dialog that is already open.
    shell::CSplitSearchDlg search(browser, nullptr);
    search.show();
    auto* start = search.findChild<QPushButton*>("1024");
    ASSERT_NE(start, nullptr);
    start->click();
    EXPECT_EQ(m_seams.MessageTexts().value(1).toStdString(), "[No candidate splits found]");
    // Label 1028 counts as data in the caption test above, yet the closing status it shows here is
    // a translated text.
    EXPECT_EQ(search.findChild<QLabel*>("1028")->text().toStdString(), "[Done search]");

    // A check of a folder without indexes fails and says so; one of the portfolio sums up.
    shell::CCheckDataDlg check(browser, nullptr);
    check.show();
    check.findChild<QPushButton*>("1040")->click();
    // Just the start is compared, so the reason that follows the colon is not tied to a wording.
    EXPECT_TRUE(m_seams.MessageTexts().value(2).startsWith("[The portfolio cannot be checked: "))
        << m_seams.MessageTexts().value(2).toStdString();
    EXPECT_EQ(check.StatusText().toStdString(), "[Check failed]");
    // The dialog stays open while the folder changes under it. The second click must therefore
    // read the browser's directory anew to get from the failure to a summary.
    browser->SetDirectory(DirText());
    check.findChild<QPushButton*>("1040")->click();
    // Each part of the summary is a text of its own, in the summary's.
    EXPECT_TRUE(check.StatusText().startsWith("[Checked [") && check.StatusText().contains(" bars]: ["))
        << check.StatusText().toStdString();
}

}  // namespace
}  // namespace shell_command_test
