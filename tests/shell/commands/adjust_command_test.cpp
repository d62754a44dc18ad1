/*
 * Drives the adjust command through its real dialog and compares what it leaves behind: the data
 * file and its backup, the messages, the logged values and the state of the view. A test opens a
 * small portfolio of daily bars, and RunAdjust then arms a callback that fills in and answers the
 * dialog before it starts the command. The order matters, because the callback has to be waiting
 * when the command opens the dialog. A refused entry keeps the dialog open, whereas a failed
 * rewrite shows up only after OK has closed it, so the tests check the two apart.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <filesystem>

#include "shell/commands/on_quotes_adjust.h"
#include "shell/dialogs/adjust_dialog.h"
#include "tests/shell/commands/quotes_view_fixture.h"

namespace shell_command_test {
namespace {

using shell::CAdjustDlg;

class AdjustCommand : public CommandTest {
  protected:
    // Runs the command with the dates typed over (unless null) and the multipliers (unless null);
    // true when OK closed the dialog.
    bool RunAdjust(const char* from, const char* to, const char* price, const char* volume) {
        // Set inside the callback through the reference capture, so it has its answer only once
        // OnQuotesAdjust has returned.
        bool closed = false;
        WhenOpen<shell::CAdjustDlg> open([&](CAdjustDlg& d) {
            for (const auto& [id, date] : {std::pair{"1019", from}, std::pair{"1020", to}}) {
                if (!date) continue;
                auto* field = Control<QLineEdit>(d, id);
                // With the seeded text selected, the first key typed replaces it; without this the
                // new date would mix with the old one.
                field->selectAll();
                QTest::keyClicks(field, QString::fromLatin1(date));
            }
            // The ids run against the layout: 1022 is the price and 1021 the volume, though price
            // comes first on the dialog.
            if (price) TypeOver(Control<QLineEdit>(d, "1022"), price);
            if (volume) TypeOver(Control<QLineEdit>(d, "1021"), volume);
            Click(d, "IDOK");
            closed = !d.isVisible();
            // A refused OK leaves the dialog up, so Cancel has to end it before the command can
            // finish.
            if (!closed) Click(d, "IDCANCEL");
        });
        shell::OnQuotesAdjust(View());
        // If the dialog never opened, closed would stay false and look like a refusal; this check
        // tells the two apart.
        EXPECT_TRUE(open.Ran());
        return closed;
    }
};

TEST_F(AdjustCommand, TheDialogIsSeededWithTheWholeSeriesAndMultipliersOfOne) {
    Open(AcmePortfolio(Bars(5)));
    WhenOpen<shell::CAdjustDlg> open([&](CAdjustDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Adjust Data");
        EXPECT_EQ(d.objectName(), "107");
        // Five daily bars starting on 01/03/95 end on 01/07/95, so the seeds are the first and
        // last bar.
        EXPECT_EQ(Control<QLineEdit>(d, "1019")->text(), "01/03/95");
        EXPECT_EQ(Control<QLineEdit>(d, "1020")->text(), "01/07/95");
        EXPECT_EQ(Control<QLineEdit>(d, "1022")->text(), "1");
        EXPECT_EQ(Control<QLineEdit>(d, "1021")->text(), "1");
        QStringList groups;
        for (const QGroupBox* group : d.findChildren<QGroupBox*>()) groups << group->title();
        EXPECT_EQ(groups, (QStringList{"Dates", "Multipliers"}));
        QStringList labels;
        for (const QLabel* label : d.findChildren<QLabel*>()) labels << label->text();
        EXPECT_EQ(labels, (QStringList{"From:", "To:", "Price", "Volume"}));
        // The walk starts at the widget that holds the focus, so the list also proves that the
        // From date has it when the dialog opens.
        QWidget* w = d.focusWidget();
        QStringList order;
        // Six stops cover the four fields and two buttons. The loop steps on by one widget, and
        // the inner loop then passes those that take no focus, such as labels.
        for (int i = 0; i < 6; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
            order << w->objectName();
        }
        EXPECT_EQ(order, (QStringList{"1019", "1020", "1022", "1021", "IDOK", "IDCANCEL"}));
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesAdjust(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_FALSE(Exists("F1.BAK"));
}

// The defaults change nothing: no file is written (the backup an undo restores stays), and the user
// is told that nothing needed changing.
TEST_F(AdjustCommand, TheDefaultsChangeNothingAndWriteNoFile) {
    Open(AcmePortfolio(Bars(5)));
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(Dir());
    // A row other than the first is selected so that the check after the command can tell a kept
    // row from a reset one.
    SelectRow(4);
    ASSERT_TRUE(RunAdjust(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Nothing needed changing"});
    EXPECT_EQ(
        LastDetail(),
        "Every bar already holds what was asked; no file was written and the backup is kept as it was.");
    EXPECT_EQ(fixtures::ReadDirectoryFiles(Dir()), before);
    EXPECT_EQ(Logged("Adjust/Date1"), "01/03/95");
    EXPECT_EQ(Logged("Adjust/Date2"), "01/07/95");
    EXPECT_EQ(Logged("Adjust/PriceMult"), "1");
    EXPECT_EQ(Logged("Adjust/VolMult"), "1");
    // One fill comes from opening and one from the command, which refills the view even when
    // nothing changed.
    EXPECT_EQ(View().Fills(), 2);
    EXPECT_EQ(View().CurrentQuoteRow(), 4);
    EXPECT_EQ(View().EventsWhileIdle(), 0);
    EXPECT_FALSE(View().Busy());
}

TEST_F(AdjustCommand, HalfThePricesAndTwiceTheVolumeOverARangeBothEndsIncluded) {
    Open(AcmePortfolio(Bars(6)));
    const std::vector<std::vector<float>> before = Records();
    // The six bars run from 01/03/95 to 01/08/95, so this range covers indexes 1 to 3.
    ASSERT_TRUE(RunAdjust("01/04/95", "01/06/95", "0.5", "2"));
    const std::vector<std::vector<float>> after = Records();
    for (std::size_t bar = 0; bar < after.size(); ++bar) {
        SCOPED_TRACE(bar);
        const bool inRange = bar >= 1 && bar <= 3;
        // Value 0 is the date, which neither multiplier may touch. The price factor applies to
        // values 1 to 4 and the volume factor to 5 and 6.
        EXPECT_EQ(after[bar][0], before[bar][0]);
        for (std::size_t field = 1; field <= 4; ++field)
            EXPECT_EQ(after[bar][field], inRange ? before[bar][field] * 0.5F : before[bar][field]);
        for (std::size_t field = 5; field <= 6; ++field)
            EXPECT_EQ(after[bar][field], inRange ? before[bar][field] * 2 : before[bar][field]);
    }
    EXPECT_EQ(Logged("Adjust/PriceMult"), "0.5");
    EXPECT_EQ(Logged("Adjust/VolMult"), "2");
}

// Accepted says whether OK closes the dialog, Changed whether F1.DAT is rewritten. A reversed
// range is accepted but holds no bar, so it changes nothing; a date one day outside the series is
// refused.
TEST_F(AdjustCommand, RangesAndMultipliersThatAreRefusedOrChangeNothing) {
    const struct {
        const char* Name;
        const char* From;
        const char* To;
        const char* Price;
        const char* Volume;
        bool Accepted;
        bool Changed;
    } cases[] = {
        {"from after to", "01/06/95", "01/04/95", "2", "2", true, false},
        {"price multiplier 0", nullptr, nullptr, "0", "1", false, false},
        {"volume multiplier 0", nullptr, nullptr, "1", "0", false, false},
        {"an empty multiplier", nullptr, nullptr, "", "1", false, false},
        {"from before the first bar", "01/02/95", nullptr, "2", "1", false, false},
        {"to after the last bar", nullptr, "01/09/95", "2", "1", false, false},
        {"no such day", "02/29/95", nullptr, "2", "1", false, false},
        {"a single day", "01/05/95", "01/05/95", "2", "1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Opened anew for each case, since the checks below take the messages, the backup and the
        // data bytes as the work of this case alone.
        Open(AcmePortfolio(Bars(6)));
        const std::vector<std::uint8_t> before = Bytes("F1.DAT");
        EXPECT_EQ(RunAdjust(c.From, c.To, c.Price, c.Volume), c.Accepted);
        // A refused entry and an unchanged file each give one message; a real change is made
        // without one.
        const QStringList expected = !c.Accepted  ? QStringList{"Invalid Data Entered"}
                                     : !c.Changed ? QStringList{"Nothing needed changing"}
                                                  : QStringList{};
        EXPECT_EQ(m_seams.MessageTexts(), expected);
        EXPECT_EQ(Exists("F1.BAK"), c.Changed);
        EXPECT_EQ(Bytes("F1.DAT") != before, c.Changed);
    }
}

TEST_F(AdjustCommand, ARangeIn2024IsReadAsTyped) {
    Open(AcmePortfolio(Bars(10, 1240226)));  // 02/26/24 to 03/06/24, over a leap day
    const std::vector<std::vector<float>> before = Records();
    // Read as 1924, both dates would lie before the first bar and be refused, so acceptance alone
    // shows the century is right. From 02/26/24, index 3 is 02/29 and index 4 is 03/01.
    ASSERT_TRUE(RunAdjust("02/29/24", "03/01/24", "2", "1"));
    const std::vector<std::vector<float>> after = Records();
    for (std::size_t bar = 0; bar < after.size(); ++bar)
        EXPECT_EQ(after[bar][4], (bar == 3 || bar == 4) ? before[bar][4] * 2 : before[bar][4]) << bar;
}

TEST_F(AdjustCommand, AFailedRewriteSaysSoAndChangesNothing) {
    Open(AcmePortfolio(Bars(4)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    // Linked only after the portfolio is open and its bytes are read, so that the rewrite is the
    // step that fails.
    MakeTheDataFileALink();
    // True although the change fails: the entries are valid, so the dialog closes before the
    // rewrite is tried.
    ASSERT_TRUE(RunAdjust(nullptr, nullptr, "2", nullptr));
    // The command's own failure text, and below it why.
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Adjust Edit Failed"});
    EXPECT_EQ(LastDetail(), "F1.DAT is a symbolic link: a change does not write through links");
    EXPECT_EQ(Bytes("F1.DAT"), before);
    // Still the single fill from opening: a failed change does not refill the view, and the values
    // typed are not logged either.
    EXPECT_EQ(View().Fills(), 1);
    EXPECT_EQ(Logged("Adjust/Date1"), "");
}

}  // namespace
}  // namespace shell_command_test
