/*
 * Drives the split command through its real dialog on portfolios written to disk, and checks what
 * reaches the data file, the backup, the message recorder, the settings and the view. A test opens
 * a portfolio, may select a row, queues an action for the dialog, and then calls OnQuotesSplit.
 * That call blocks until the queued action closes the dialog, so the action must be queued first
 * and must end in an accepted OK or a Cancel. Grid rows count from the newest bar and records from
 * the oldest: with n bars, row r is record n - r.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <filesystem>

#include "editing/keys/security_key.h"
#include "qfile/master_directory.h"
#include "shell/commands/on_quotes_split.h"
#include "shell/dialogs/date_edit.h"
#include "shell/dialogs/split_dialog.h"
#include "tests/shell/commands/quotes_view_fixture.h"

namespace shell_command_test {
namespace {

using shell::CSplitDlg;

// Adds the one path the tests on data share: fill in the dialog, press OK, and learn whether the
// dialog took the input.
class SplitCommand : public CommandTest {
  protected:
    // Runs the command on the current row with the date typed over (unless null) and the ratios.
    bool RunSplit(const char* date, const char* newShares, const char* oldShares) {
        // Built before the command is called, since its timer fires only inside the dialog's modal
        // loop. The lambda holds references to this call's arguments, which stay valid because the
        // command returns before RunSplit does.
        WhenOpen<shell::CSplitDlg> open([&](CSplitDlg& d) {
            if (date) {
                auto* field = Control<QLineEdit>(d, "1018");
                field->selectAll();
                QTest::keyClicks(field, QString::fromLatin1(date));
            }
            TypeOver(Control<QLineEdit>(d, "1015"), newShares);
            TypeOver(Control<QLineEdit>(d, "1016"), oldShares);
            Click(d, "IDOK");
            // A refused OK leaves the dialog visible. Cancel must then close it, or the modal loop
            // would go on and OnQuotesSplit would not return.
            m_stayedOpen = d.isVisible();
            if (m_stayedOpen) Click(d, "IDCANCEL");
        });
        shell::OnQuotesSplit(View());
        EXPECT_TRUE(open.Ran());
        // True means that the dialog accepted the input, not that the file changed: a rewrite that
        // fails, or one with nothing to scale, also gives true.
        return !m_stayedOpen;
    }

    // Set anew by the action on each run. If no dialog opened it would keep its earlier value,
    // which is why RunSplit also expects Ran().
    bool m_stayedOpen = false;
};

TEST_F(SplitCommand, TheDialogIsSeededWithTheRowsDateAndOneForOne) {
    Open(AcmePortfolio(Bars(5)));
    // Row 3 of 5 is record 2, the bar of 950105, hence the seed 01/05/95.
    SelectRow(3);
    WhenOpen<shell::CSplitDlg> open([&](CSplitDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Split Data");
        EXPECT_EQ(d.objectName(), "106");
        EXPECT_EQ(Control<QLineEdit>(d, "1018")->text(), "01/05/95");
        EXPECT_EQ(Control<QLineEdit>(d, "1015")->text(), "1");
        EXPECT_EQ(Control<QLineEdit>(d, "1016")->text(), "1");
        QStringList groups;
        for (const QGroupBox* group : d.findChildren<QGroupBox*>()) groups << group->title();
        EXPECT_EQ(groups, (QStringList{"Split Date", "Ratios"}));
        // Reads the title as a property, so a parent that is not a group box gives an empty text
        // and a failed check instead of a bad cast.
        EXPECT_EQ(Control<QLineEdit>(d, "1018")->parentWidget()->property("title").toString(), "Split Date");
        QStringList labels;
        for (const QLabel* label : d.findChildren<QLabel*>()) labels << label->text();
        EXPECT_EQ(labels, (QStringList{"New Shares", "Old Shares"}));
        // Focus on the date, its text selected, then the ratios, OK and Cancel.
        QWidget* w = d.focusWidget();
        EXPECT_EQ(w, Control<QLineEdit>(d, "1018"));
        EXPECT_EQ(Control<QLineEdit>(d, "1018")->selectedText(), "01/05/95");
        QStringList order;
        // The focus chain is a ring that also holds widgets that take no focus, such as labels.
        // The inner loop passes over those, so five rounds name just the five stops of the Tab
        // key, starting with the focused field.
        for (int i = 0; i < 5; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
            order << w->objectName();
        }
        EXPECT_EQ(order, (QStringList{"1018", "1015", "1016", "IDOK", "IDCANCEL"}));
        // The dialog is left by Cancel, so the checks after the command expect no backup.
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesSplit(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_FALSE(Exists("F1.BAK"));
    EXPECT_EQ(View().EventsWhileIdle(), 0);
    EXPECT_FALSE(View().Busy());
}

// Two for one multiplies the four prices by 1/2 and the last two fields by 2: close 61 becomes
// 30.5, 1500 becomes 3000 and 301 becomes 602. These results are exact in a float, so whole
// records can be compared for equality. The split day's own bar already counts as after the split
// and keeps its values.
TEST_F(SplitCommand, TwoForOneOnTheThirdBarScalesTheTwoBarsBefore) {
    std::vector<fixtures::Bar> bars = Bars(5);
    bars[0] = MakeBar(950103, 50, 52, 48, 50, 1000, 300);
    bars[1] = MakeBar(950104, 60, 62, 58, 61, 1500, 301);
    Open(AcmePortfolio(bars));
    const std::vector<std::vector<float>> before = Records();
    SelectRow(3);  // the third bar
    // A null date leaves the seeded one in place, so the selected row decides the split day.
    ASSERT_TRUE(RunSplit(nullptr, "2", "1"));
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    const std::vector<std::vector<float>> after = Records();
    EXPECT_EQ(after[0], (std::vector<float>{950103, 25, 26, 24, 25, 2000, 600}));
    EXPECT_EQ(after[1], (std::vector<float>{950104, 30, 31, 29, 30.5F, 3000, 602}));
    for (std::size_t i = 2; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(Logged("Split/Date"), "01/05/95");
    EXPECT_EQ(Logged("Split/New"), "2");
    EXPECT_EQ(Logged("Split/Old"), "1");
    // One fill comes from opening the view and one from the command after its change; the selected
    // row must survive the second.
    EXPECT_EQ(View().Fills(), 2);
    EXPECT_EQ(View().CurrentQuoteRow(), 3);
    EXPECT_EQ(View().EventsWhileIdle(), 0);
}

// Prices are multiplied by the rounded factor, not divided by 3, and the two can differ in the
// last bit: 5 * third gives about 1.66666675, while 5 / 3 gives about 1.66666663. The expected
// values therefore repeat the multiplication.
TEST_F(SplitCommand, ThreeForOneScalesPricesByTheFloatNearestOneThird) {
    Open(AcmePortfolio(Bars(3)));
    const std::vector<std::vector<float>> before = Records();
    // Row 1 is the newest of the three bars, so records 0 and 1 are scaled and record 2 is not.
    SelectRow(1);
    ASSERT_TRUE(RunSplit(nullptr, "3", "1"));
    const float third = 1.0F / 3.0F;
    EXPECT_EQ(third, 0.33333334F);
    const std::vector<std::vector<float>> after = Records();
    for (std::size_t bar = 0; bar < 2; ++bar) {
        for (std::size_t field = 1; field <= 4; ++field)
            EXPECT_EQ(after[bar][field], before[bar][field] * third);
        EXPECT_EQ(after[bar][5], before[bar][5] * 3.0F);
    }
    EXPECT_EQ(after[2], before[2]);
}

// The five bars run from 01/03/95 to 01/07/95. The first day itself is accepted, while a day
// outside either end is refused. Ratios need not be whole, but must be numbers above 0.
TEST_F(SplitCommand, SplitDatesAtBeforeAndAfterTheSeriesAndRatiosOfZero) {
    const struct {
        const char* Name;
        const char* Date;
        const char* New;
        const char* Old;
        bool Accepted;
    } cases[] = {
        {"on the first bar", "01/03/95", "2", "1", true},
        {"before the first bar", "01/02/95", "2", "1", false},
        {"after the last bar", "01/08/95", "2", "1", false},
        {"new shares 0", "01/05/95", "0", "1", false},
        {"old shares 0", "01/05/95", "2", "0", false},
        {"an empty ratio", "01/05/95", "", "1", false},
        {"a lone point", "01/05/95", "2", ".", false},
        {"no such day", "02/30/95", "2", "1", false},
        {"a half share", "01/05/95", "1.5", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh folder and view, so the backup and the fill count start over. The
        // exact message lists below likewise rely on no message being left from the case before.
        Open(AcmePortfolio(Bars(5)));
        const std::vector<std::uint8_t> before = Bytes("F1.DAT");
        EXPECT_EQ(RunSplit(c.Date, c.New, c.Old), c.Accepted);
        if (c.Accepted) {
            // A split on the first bar has no earlier bar to scale: nothing is written, and the user
            // is told so.
            const bool changes = std::string(c.Name) != "on the first bar";
            EXPECT_EQ(m_seams.MessageTexts(),
                      changes ? QStringList{} : QStringList{"Nothing needed changing"});
            EXPECT_EQ(Exists("F1.BAK"), changes);
            // The view is filled again and the date is logged even when the split found nothing to
            // change.
            EXPECT_EQ(View().Fills(), 2);
            EXPECT_EQ(Logged("Split/Date"), c.Date);
        } else {
            // One message for every condition that fails; the input stays as typed.
            EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Invalid Data Entered"});
            EXPECT_FALSE(Exists("F1.BAK"));
            EXPECT_EQ(View().Fills(), 1);
        }
        if (std::string(c.Name) == "on the first bar") {
            EXPECT_EQ(Bytes("F1.DAT"), before);
        }
    }
}

// 12/31/99 is a real day but lies after the last bar, so all three fields are wrong at once and
// must share one message.
TEST_F(SplitCommand, InvalidInputStaysAsTypedAndAllConditionsGiveOneMessage) {
    Open(AcmePortfolio(Bars(5)));
    WhenOpen<shell::CSplitDlg> open([&](CSplitDlg& d) {
        auto* date = Control<QLineEdit>(d, "1018");
        date->selectAll();
        QTest::keyClicks(date, "12/31/99");
        TypeOver(Control<QLineEdit>(d, "1015"), "0");
        TypeOver(Control<QLineEdit>(d, "1016"), "0");
        Click(d, "IDOK");
        EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Invalid Data Entered"});
        // Below the text: which fields were not accepted, and what each takes.
        const QString detail = m_seams.MessageBoxes().back().Detail;
        // The two checks pin the start and the end of the detail text; the last date of the range,
        // which stands between them, is not compared.
        EXPECT_TRUE(detail.startsWith("Not accepted: Split Date (a date of the bars shown, 01/03/95 to "))
            << detail.toStdString();
        EXPECT_TRUE(detail.endsWith("), New Shares (a number above 0), Old Shares (a number above 0)"))
            << detail.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(date->text(), "12/31/99");
        // Enter in the date field is the dialog's: its default button, OK.
        QTest::keyClick(date, Qt::Key_Return);
        EXPECT_EQ(m_seams.MessageTexts(), (QStringList{"Invalid Data Entered", "Invalid Data Entered"}));
        EXPECT_EQ(date->text(), "12/31/99");
        EXPECT_EQ(Control<QLineEdit>(d, "1015")->text(), "0");
        // Too long a ratio: the length message, before any other check.
        TypeOver(Control<QLineEdit>(d, "1016"), "123456");
        // The date and New Shares are still invalid here, yet only the length message appears, and
        // the focus moves to the field that is too long.
        Click(d, "IDOK");
        EXPECT_EQ(m_seams.MessageTexts().last(), "Please enter no more than 5 characters.");
        EXPECT_EQ(d.focusWidget(), Control<QLineEdit>(d, "1016"));
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesSplit(View());
    ASSERT_TRUE(open.Ran());
    // Two refusals, from the OK button and from Enter, and one length message.
    EXPECT_EQ(m_seams.MessageTexts().size(), 3);
    EXPECT_EQ(m_seams.BeepCount(shell::MB_DEFAULT_BEEP), 0);
    EXPECT_FALSE(Exists("F1.BAK"));
}

// On-file dates hold the year less 1900, so 15 March 2024 is 124 * 10000 + 315 = 1240315. The
// typed year 24 must be read as 2024 to fall inside the series.
TEST_F(SplitCommand, ASplitIn2024ScalesExactlyTheBarsBeforeItsDay) {
    // Bars every week from 2023 to 2025.
    std::vector<fixtures::Bar> bars;
    std::int32_t date = 1230102;
    while (date < 1251231) {
        bars.push_back(MakeBar(date, 100, 102, 98, 100, 1000, 50));
        date = fixtures::AddDays(date, 7);
    }
    Open(AcmePortfolio(bars));
    // No bar falls on this day: the weekly bars nearest to it are those of 11 and 18 March. A
    // split date within the series need not be the day of a bar.
    ASSERT_TRUE(RunSplit("03/15/24", "2", "1"));
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    const std::vector<std::vector<float>> after = Records();
    ASSERT_EQ(after.size(), bars.size());
    int scaled = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        // On-file dates grow with the calendar, also past 1999, so a plain integer comparison
        // orders them.
        const bool before = bars[i].Date < 1240315;
        EXPECT_EQ(after[i][4], before ? 50.0F : 100.0F) << bars[i].Date;
        EXPECT_EQ(after[i][5], before ? 2000.0F : 1000.0F) << bars[i].Date;
        scaled += before;
    }
    EXPECT_EQ(scaled, 63);  // 2023's 52 and 2024's 11 before 15 March
    EXPECT_EQ(Logged("Split/Date"), "03/15/24");
}

TEST_F(SplitCommand, TheSplitChangesTheRowsOwnSecurityNotOneSharingItsFirstWord) {
    fixtures::Portfolio portfolio;
    for (const auto& [number, symbol] : {std::pair<std::uint8_t, const char*>{1, "BRK A"}, {2, "BRK B"}}) {
        fixtures::Security security;
        security.FileNumber = number;
        security.Symbol = symbol;
        security.IssueName = std::string("BERKSHIRE ") + symbol;
        security.Bars = Bars(4);
        portfolio.Add(security);
    }
    // Opened without a security first, because the key is chosen from the master file, which must
    // be on disk by then.
    Open(portfolio, std::nullopt);
    qfile::MasterFile master;
    ASSERT_EQ(qfile::ReadMasterFile(DirText() + "MASTER", master), qfile::QfStatus::Success);
    // Entry 1 is the second security, BRK B, whose bars are in F2.DAT.
    const std::optional<std::string> key = editing::ChooseSecurityKey(DirText(), master.Entries.at(1));
    ASSERT_TRUE(key);
    const std::vector<std::uint8_t> first = Bytes("F1.DAT");
    Reopen(key);
    ASSERT_EQ(View().QuoteCount(), 4);
    SelectRow(2);
    ASSERT_TRUE(RunSplit(nullptr, "2", "1"));
    EXPECT_EQ(Bytes("F1.DAT"), first);
    EXPECT_FALSE(Exists("F1.BAK"));
    EXPECT_TRUE(Exists("F2.BAK"));
    // Row 2 of 4 is record 2, so record 0 lies before the split and its close is halved.
    EXPECT_EQ(Records("F2.DAT")[0][4], Bars(4)[0].Close / 2);
}

TEST_F(SplitCommand, AFailedRewriteSaysSoAndChangesNothing) {
    Open(AcmePortfolio(Bars(4)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    // Done after Open, so the view is already filled when the file becomes a link. The bytes are
    // compared through that link at the end.
    MakeTheDataFileALink();
    SelectRow(2);
    // The dialog accepts the input and closes; the failure comes afterwards, in the rewrite. The
    // view is then not filled again and no split is logged.
    ASSERT_TRUE(RunSplit(nullptr, "2", "1"));
    // The command's own failure text, and below it why.
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Split Edit Failed"});
    EXPECT_EQ(LastDetail(), "F1.DAT is a symbolic link: a change does not write through links");
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_EQ(View().Fills(), 1);
    EXPECT_EQ(Logged("Split/Date"), "");
}

// With no bars there is no range for a date to lie in, so even a well-formed date is refused.
TEST_F(SplitCommand, ASecurityWithoutBarsShowsNoDateAndAcceptsNoSplit) {
    Open(AcmePortfolio({}));
    ASSERT_EQ(View().QuoteCount(), 0);
    WhenOpen<shell::CSplitDlg> open([&](CSplitDlg& d) {
        auto* date = Control<QLineEdit>(d, "1018");
        EXPECT_EQ(date->text(), "");
        date->selectAll();
        QTest::keyClicks(date, "01/03/95");
        // The field does take the typing; it is OK that turns the date down.
        EXPECT_EQ(date->text(), "01/03/95");
        Click(d, "IDOK");
        EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Invalid Data Entered"});
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesSplit(View());
    EXPECT_TRUE(open.Ran());
}

}  // namespace
}  // namespace shell_command_test
