/*
 * Checks the About box by looking up its child widgets by object name, which is a control's id
 * such as "1004" or "IDOK", and by reading their texts. The dialog is opened with show() rather
 * than exec(), so the tests keep control and can click or measure it themselves.
 */
#include "shell/dialogs/about_dlg.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "shell/screen_geometry.h"

namespace shell {
namespace {

// The search goes through all descendants, so labels inside the group boxes are found too.
QStringList LabelTexts(const QWidget& parent) {
    QStringList texts;
    for (const QLabel* label : parent.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(AboutDlgTest, ShowsTheProgramsTextsGroupsIconAndOk) {
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Barvane");
    const QStringList labels = LabelTexts(dialog);
    EXPECT_TRUE(labels.contains("Barvane Version 1.4"));
    EXPECT_TRUE(labels.contains("Edit data in MetaStock or CompuTrac format"));

    QStringList groups;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_EQ(groups, (QStringList{"What Barvane Does", "Legal Stuff"}));

    const auto* notice = dialog.findChild<QLabel*>("1004");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), dialog.LegalNotice());
    // The groups were checked above to be in this order, so index 1 is "Legal Stuff".
    EXPECT_EQ(notice->parentWidget(), dialog.findChildren<QGroupBox*>().at(1));  // inside "Legal Stuff"

    const auto* icon = dialog.findChild<QLabel*>("IDR_MAINFRAME");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    auto* ok = dialog.findChild<QPushButton*>("IDOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    // The button is clicked only once the dialog is on screen, as a user would do it.
    dialog.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AboutDlgTest, LegalNoticeIsTheProtectionSentenceThenTheTwoTrademarkNotices) {
    const QString notice = CAboutDlg().LegalNotice();
    const QString protection = CAboutDlg::LegalProtectionText();
    // The blank line at the end sets the trademark notices apart from the sentence.
    EXPECT_TRUE(protection.endsWith(".\n\n"));
    EXPECT_EQ(protection.count(u'.'), 1);  // one sentence
    EXPECT_EQ(notice, protection + CAboutDlg::MetaStockNotice() + CAboutDlg::CompuTracNotice());
    EXPECT_TRUE(CAboutDlg::MetaStockNotice().startsWith("MetaStock is a registered"));
    EXPECT_TRUE(CAboutDlg::CompuTracNotice().startsWith("  CompuTrac is a registered"));
    // Three lines each.
    EXPECT_EQ(CAboutDlg::MetaStockNotice().trimmed().count(u'\n'), 2);
    // Trimming takes off the leading blanks and any line break at the end, so two breaks remain
    // between three lines.
    EXPECT_EQ(CAboutDlg::CompuTracNotice().trimmed().count(u'\n'), 2);
}

// Starting from the corner makes sure the dialog moves itself. The frame is measured once the
// window is exposed, when its final size is known.
TEST(AboutDlgTest, CentresItselfOnTheScreenWhenItOpens) {
    CAboutDlg dialog;
    dialog.move(0, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect expected = CenterRectOnScreen(dialog.frameGeometry(), PrimaryScreenSize());
    EXPECT_EQ(dialog.frameGeometry().topLeft(), expected.topLeft());
}

}  // namespace
}  // namespace shell
