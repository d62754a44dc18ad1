/*
 * Drives the edit dialog from opening to closing and then checks the bytes of the data file, the
 * view and the log. The view's current row is shared state: the stepping buttons move it, OK
 * writes to the bar it names, and the grid's own current cell follows once the dialog has closed.
 * Grid rows run from newest to oldest, so row r of n bars is bars[n - r]. Fields whose text was
 * left alone or reads as no number keep their stored floats, which is why several tests compare
 * whole files byte by byte.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "shell/commands/on_quotes_edit.h"
#include "shell/dialogs/edit_quote_dialog.h"
#include "tests/shell/commands/quotes_view_fixture.h"

namespace shell_command_test {
namespace {

using shell::CEditQuoteDlg;

// A snapshot of the dialog, so that a test can compare several controls after one step. The member
// order matters, as WhatIsShown fills it by position.
struct Shown {
    QString Date;
    QString Open;
    bool Previous, Next, First, Last;
};

// Reads the controls by id: 1013 steps to the next older bar, 1014 to the next newer, 1015 jumps
// to the oldest and 1016 to the newest. Every id must exist with the widget type asked for, since
// the pointers are dereferenced at once.
Shown WhatIsShown(const CEditQuoteDlg& dialog) {
    return {
        Control<QLabel>(dialog, "1006")->text(),           Control<QLineEdit>(dialog, "1007")->text(),
        Control<QPushButton>(dialog, "1013")->isEnabled(), Control<QPushButton>(dialog, "1014")->isEnabled(),
        Control<QPushButton>(dialog, "1015")->isEnabled(), Control<QPushButton>(dialog, "1016")->isEnabled()};
}

class EditCommand : public CommandTest {};

TEST_F(EditCommand, TheDialogShowsTheRowsCellsInItsFieldsInTabOrder) {
    Open(AcmePortfolio(Bars(5)));
    SelectRow(2);
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Selected Quote");
        EXPECT_EQ(d.objectName(), "105");
        QStringList texts;
        for (const char* id : {"1006", "1007", "1008", "1009", "1010", "1011", "1012"}) {
            auto* label = Control<QLabel>(d, id);
            auto* field = Control<QLineEdit>(d, id);
            // The date is a label and the other values are edit fields. Trying both types lets one
            // loop cover them, and "missing" would spoil the comparison with the row's text.
            texts << (label ? label->text() : field ? field->text() : QString("missing"));
        }
        EXPECT_EQ(texts.join(u'\t'), View().RowText(2));
        EXPECT_EQ(d.focusWidget(), Control<QLineEdit>(d, "1007"));
        QStringList order;
        QWidget* w = d.focusWidget();
        // Walks twelve stops, starting at the focused field. Widgets that take no focus, such as
        // labels, are part of Qt's focus chain too; they are skipped, or they would shift the
        // list.
        for (int i = 0; i < 12; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
            order << w->objectName();
        }
        EXPECT_EQ(order, (QStringList{"1007", "1008", "1009", "1010", "1011", "1012", "IDOK", "IDCANCEL",
                                      "1013", "1014", "1015", "1016"}));
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesEdit(View());
    EXPECT_TRUE(open.Ran());
    EXPECT_FALSE(Exists("F1.BAK"));
}

TEST_F(EditCommand, SteppingEnablesTheButtonsByRowAndMovesTheViewsRow) {
    Open(AcmePortfolio(Bars(5)));
    // Indexed by grid row: row 0 holds no bar, so its entry is blank, and row 1 is the newest bar.
    const QString date[6] = {"", "01/07/95", "01/06/95", "01/05/95", "01/04/95", "01/03/95"};
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        // Each entry starts from the row the one before it left: the dialog opens on 1, 1015 jumps
        // to 5, 1014 goes to 4, 1016 to 1, then 1013 twice to 2 and 3. At either end the buttons
        // that would lead past it are off: on row 5, the oldest bar, those are Previous and First.
        const struct {
            const char* Button;  // clicked before the check; null for the row the dialog opened on
            int Row;
            bool Previous, Next, First, Last;
        } steps[] = {
            {nullptr, 1, true, false, true, false}, {"1015", 5, false, true, false, true},
            {"1014", 4, true, true, true, true},    {"1016", 1, true, false, true, false},
            {"1013", 2, true, true, true, true},    {"1013", 3, true, true, true, true},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.Button ? step.Button : "opened");
            if (step.Button) Click(d, step.Button);
            const Shown shown = WhatIsShown(d);
            EXPECT_EQ(View().CurrentQuoteRow(), step.Row);
            EXPECT_EQ(shown.Date, date[step.Row]);
            EXPECT_EQ(shown.Open, View().QuotesGrid().CellText(step.Row, 1));
            EXPECT_EQ(shown.Previous, step.Previous);
            EXPECT_EQ(shown.Next, step.Next);
            EXPECT_EQ(shown.First, step.First);
            EXPECT_EQ(shown.Last, step.Last);
        }
        // Enter on a focused stepping button presses that button, not OK.
        Control<QPushButton>(d, "1013")->setFocus();
        // The table ends on row 3, so one press of 1013 gives row 4. Had Enter meant OK, the
        // dialog would have closed.
        QTest::keyClick(Control<QPushButton>(d, "1013"), Qt::Key_Return);
        EXPECT_EQ(View().CurrentQuoteRow(), 4);
        EXPECT_TRUE(d.isVisible());
        Click(d, "1014");
        // Typed and not saved: lost on the next step.
        TypeOver(Control<QLineEdit>(d, "1007"), "99");
        Click(d, "1013");
        EXPECT_EQ(WhatIsShown(d).Open, View().QuotesGrid().CellText(4, 1));
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    // Cancel leaves the view on the row last shown, the files untouched, the grid events ignored.
    EXPECT_EQ(View().CurrentQuoteRow(), 4);
    EXPECT_EQ(View().Fills(), 1);
    EXPECT_FALSE(Exists("F1.BAK"));
    EXPECT_EQ(View().EventsWhileIdle(), 0);
    EXPECT_FALSE(View().Busy());
}

TEST_F(EditCommand, TheDialogReadsTheGridWithoutMovingItsCurrentCell) {
    Open(AcmePortfolio(Bars(5)));
    SelectRow(2);
    shell::CGridControl& grid = View().QuotesGrid();
    int moves = 0;
    // Connected after SelectRow, so that the selection itself is not counted as a move.
    QObject::connect(&grid, &shell::CGridControl::ROWCOLCHANGE, [&] { ++moves; });
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        for (const char* button : {"1013", "1015"}) {
            SCOPED_TRACE(button);
            Click(d, button);
            EXPECT_EQ(WhatIsShown(d).Open, grid.CellText(View().CurrentQuoteRow(), 1));
            // The buttons move the view's row to 3 and then to 5, while the grid's current cell
            // stays on row 2, column 0. The two are separate until the dialog closes.
            EXPECT_EQ(grid.Row(), 2);
            EXPECT_EQ(grid.Col(), 0);
        }
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    // Closed, the grid's current cell goes to the row the dialog showed last.
    EXPECT_EQ(View().CurrentQuoteRow(), 5);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 0);
    // One change for the whole visit: the move from row 2 to row 5 when the command ends.
    EXPECT_EQ(moves, 1);
}

TEST_F(EditCommand, WithOneBarNoButtonSteps) {
    Open(AcmePortfolio(Bars(1)));
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        const Shown shown = WhatIsShown(d);
        EXPECT_EQ(shown.Date, "01/03/95");
        // A single bar is the oldest and the newest at once, so there is nowhere to step in either
        // direction.
        EXPECT_FALSE(shown.Previous || shown.Next || shown.First || shown.Last);
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesEdit(View());
    EXPECT_TRUE(open.Ran());
}

TEST_F(EditCommand, OkWithoutChangeKeepsEveryStoredByteAndReloadsOnThatDay) {
    std::vector<fixtures::Bar> bars = Bars(4);
    // These values make the shown text differ from the stored float: volume 1500.6 is shown as
    // 1501 and open interest 300.25 as 300. Writing the shown text back would lose the fractions,
    // and the byte comparison below would catch it.
    bars[2] = MakeBar(950105, 12.34567F, 13.98765F, 11.11111F, 12.5F, 1500.6F, 300.25F);
    Open(AcmePortfolio(bars));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    SelectRow(2);  // bars[2]
    const QString shown = View().RowText(2);
    // Prices as stored, volume and open interest without decimals.
    EXPECT_EQ(shown, "01/05/95\t12.34567\t13.98765\t11.11111\t12.5000\t1501\t300");
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) { Click(d, "IDOK"); });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Nothing needed changing"});

    // Not one field was changed: not one byte is, the volume's fraction and all, and no file is
    // written (the backup an undo restores stays).
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_FALSE(Exists("F1.BAK"));
    // The view is filled again although no file was written: once on opening, once after OK.
    EXPECT_EQ(View().Fills(), 2);
    EXPECT_EQ(View().CurrentQuoteRow(), 2);
    EXPECT_EQ(View().RowText(2), shown);
    EXPECT_EQ(View().EventsWhileIdle(), 0);
    EXPECT_EQ(Logged("Edit/Date"), "01/05/95");
    EXPECT_EQ(Logged("Edit/Open"), "12.34567");
    EXPECT_EQ(Logged("Edit/Hi"), "13.98765");
    EXPECT_EQ(Logged("Edit/Lo"), "11.11111");
    EXPECT_EQ(Logged("Edit/Close"), "12.5000");
    EXPECT_EQ(Logged("Edit/Vol"), "1501");
    EXPECT_EQ(Logged("Edit/OI"), "300");
}

TEST_F(EditCommand, ChangingOnlyTheVolumeLeavesFiveDecimalPricesExactlyAsStored) {
    // An FX rate and a penny stock: five decimals, beyond the usual four.
    std::vector<fixtures::Bar> bars = Bars(3);
    bars[1] = MakeBar(950104, 1.23456F, 1.23467F, 1.23401F, 1.23455F, 1500.6F, 0);
    bars[2] = MakeBar(950105, 0.00655F, 0.00661F, 0.00649F, 0.00657F, 250.25F, 0);
    Open(AcmePortfolio(bars));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    // Row 2 of three is bars[1] and row 1 is bars[2], so the loop edits both bars with
    // five-decimal prices. The second round works on the file the first one changed.
    for (const int row : {2, 1}) {
        SCOPED_TRACE(row);
        SelectRow(row);
        WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(d, "1007")->text(), row == 2 ? "1.23456" : "0.00655");
            TypeOver(Control<QLineEdit>(d, "1011"), "9000");
            Click(d, "IDOK");
        });
        shell::OnQuotesEdit(View());
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    // Only the two volume fields differ: bytes 20..23 of records 2 and 3 (after the header).
    const std::vector<std::uint8_t> after = Bytes("F1.DAT");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // A record is 7 floats of 4 bytes, 28 in all, and the volume is field 5, at 5 * 4 = 20.
        // The bytes allowed to differ are therefore 76 to 79 and 104 to 107.
        const bool volume = (i >= 28 * 2 + 20 && i < 28 * 2 + 24) || (i >= 28 * 3 + 20 && i < 28 * 3 + 24);
        if (!volume) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    const std::vector<std::vector<float>> records = Records();
    EXPECT_EQ(records[1], (std::vector<float>{950104, 1.23456F, 1.23467F, 1.23401F, 1.23455F, 9000, 0}));
    EXPECT_EQ(records[2], (std::vector<float>{950105, 0.00655F, 0.00661F, 0.00649F, 0.00657F, 9000, 0}));
    EXPECT_EQ(View().RowText(1), "01/05/95\t0.00655\t0.00661\t0.00649\t0.00657\t9000\t0");
}

TEST_F(EditCommand, TypedValuesAreWrittenAndFieldsThatReadAsNoNumberKeepTheStoredValue) {
    std::vector<fixtures::Bar> bars = Bars(3);
    bars[1] = MakeBar(950104, 20.123456F, 21.987654F, 19.5F, 20.25F, 7777.7F, 55.5F);
    Open(AcmePortfolio(bars));
    const std::vector<float> stored = Records()[1];
    SelectRow(2);
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        TypeOver(Control<QLineEdit>(d, "1007"), "21.5");
        TypeOver(Control<QLineEdit>(d, "1008"), "");
        TypeOver(Control<QLineEdit>(d, "1009"), ".");
        // Rejected: the displayed close stays and is written back as shown.
        QTest::keyClicks(Control<QLineEdit>(d, "1010"), "a- ,");
        EXPECT_EQ(Control<QLineEdit>(d, "1010")->text(), "20.2500");
        // The second point ends the number: 8000.5 is written, while the log keeps the whole text.
        TypeOver(Control<QLineEdit>(d, "1011"), "8000.5.5");
        QGuiApplication::clipboard()->setText("N/A");
        // The check on characters applies to typed keys and not to pasted text, so letters can
        // stand in the field when OK is pressed. They read as no number, and the stored open
        // interest stays.
        QTest::keyClick(Control<QLineEdit>(d, "1012"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Control<QLineEdit>(d, "1012"), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Control<QLineEdit>(d, "1012")->text(), "N/A");
        Click(d, "IDOK");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    // One beep for each of the four keys refused in the close field: the a, the minus, the space
    // and the comma. The digits, the points and the paste add none.
    EXPECT_EQ(m_seams.BeepCount(shell::MB_DEFAULT_BEEP), 4);
    const std::vector<float> written = Records()[1];
    EXPECT_EQ(written, (std::vector<float>{950104, 21.5F, stored[2], stored[3], 20.25F, 8000.5F, stored[6]}));
    EXPECT_EQ(Logged("Edit/Hi"), "");
    EXPECT_EQ(Logged("Edit/Lo"), ".");
    EXPECT_EQ(Logged("Edit/Vol"), "8000.5.5");
    EXPECT_EQ(Logged("Edit/OI"), "N/A");
}

TEST_F(EditCommand, ATooLongTextIsReportedWithItsLimitAndTakesTheFocus) {
    Open(AcmePortfolio(Bars(3)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        auto* volume = Control<QLineEdit>(d, "1011");
        auto* close = Control<QLineEdit>(d, "1010");
        TypeOver(volume, "12345678901");
        Click(d, "IDOK");
        EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Please enter no more than 10 characters."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), volume);

        // A long close and a long volume: the close is reported first.
        TypeOver(close, "99999999.999");
        // The close now has twelve characters, the point included. Both fields are too long, yet
        // the click adds one message, so the check stops at the first field that fails.
        Click(d, "IDOK");
        EXPECT_EQ(m_seams.MessageTexts().size(), 2);
        EXPECT_EQ(d.focusWidget(), close);
        EXPECT_TRUE(d.isVisible());

        // Ten characters pass.
        TypeOver(close, "1234567.89");
        TypeOver(volume, "1234567890");
        Click(d, "IDCANCEL");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_FALSE(Exists("F1.BAK"));
}

TEST_F(EditCommand, BarsFrom2000OnAreAddressedByTheirOwnDay) {
    // 01/02/24 would read back as 1924: the row's day number names the bar.
    Open(AcmePortfolio(Bars(5, 1231230)));
    SelectRow(3);  // 01/01/24, the third bar
    ASSERT_EQ(View().QuotesGrid().CellText(3, 0), "01/01/24");
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        TypeOver(Control<QLineEdit>(d, "1010"), "77.25");
        Click(d, "IDOK");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    const std::vector<std::vector<float>> records = Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Compares two truth values, so one line checks both that bars[2] has the new close and
        // that no other bar has it.
        EXPECT_EQ(records[i][4] == 77.25F, i == 2) << i;
    }
    EXPECT_EQ(records[2][0], 1240101.0F);
    EXPECT_EQ(View().CurrentQuoteRow(), 3);
    EXPECT_EQ(View().QuotesGrid().CellText(3, 4), "77.2500");
}

TEST_F(EditCommand, InAFileWithTimesOnlyTheShownBarOfTheDayChanges) {
    // Four bars a day, at 09:00, 11:00, 13:00 and 15:00, on 2, 3 and 4 January 2003.
    Open(AcmePortfolio(fixtures::MakeIntradayBars(12, 2003, 1, 2, 7200), fixtures::StandardFields(7, true)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    ASSERT_EQ(View().QuoteCount(), 12);
    SelectRow(6);  // 01/03/03 at 13:00, bars[6]
    ASSERT_EQ(View().QuoteRowTime(6), qfile::MakeTimeOfDay(13, 0, 0));
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        // Step one bar older and back: the bar shown last is the one written. The dialog shows its time.
        Click(d, "1014");
        // 1014 leads from row 6 to row 5, which is bars[7] at 15:00, and 1013 then leads back to
        // bars[6]. Both bars are on the same day, so the time label is what tells them apart.
        EXPECT_EQ(Control<QLabel>(d, "1017")->text(), "15:00:00");
        Click(d, "1013");
        EXPECT_EQ(Control<QLabel>(d, "1006")->text(), "01/03/03");
        EXPECT_EQ(Control<QLabel>(d, "1017")->text(), "13:00:00");
        EXPECT_TRUE(Control<QLabel>(d, "1017")->isVisible());
        TypeOver(Control<QLineEdit>(d, "1010"), "77.25");
        Click(d, "IDOK");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();

    const std::vector<std::uint8_t> after = Bytes("F1.DAT");
    ASSERT_EQ(after.size(), before.size());
    const std::size_t edited = 32 * 7;  // the header, then bars[6]
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < edited || i >= edited + 32) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // Records have eight fields here, with the time as field 1, which moves the close from index 4
    // to 5. Times are stored as HHMMSS, so 13:00:00 is 130000.
    const std::vector<std::vector<float>> records = Records("F1.DAT", 8);
    EXPECT_EQ(records[6][0], 1030103.0F);
    EXPECT_EQ(records[6][1], 130000.0F);
    EXPECT_EQ(records[6][5], 77.25F);
    // The view comes back on the edited bar; its close is the fifth column, after the time.
    EXPECT_EQ(View().CurrentQuoteRow(), 6);
    EXPECT_EQ(View().QuotesGrid().CellText(6, 5), "77.2500");
}

TEST_F(EditCommand, ABarAtAnOddSecondIsEditedAloneAndKeepsItsTime) {
    Open(AcmePortfolio(OddSecondBars(), fixtures::StandardFields(7, true)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    SelectRow(3);  // 01/02/03 at 17:05:17, bars[2]; 17:05:16 shares its two-second step
    ASSERT_EQ(View().QuoteRowTime(3), 170517);
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        EXPECT_EQ(Control<QLabel>(d, "1017")->text(), "17:05:17");
        TypeOver(Control<QLineEdit>(d, "1010"), "77.25");
        Click(d, "IDOK");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    const std::vector<std::uint8_t> after = Bytes("F1.DAT");
    ASSERT_EQ(after.size(), before.size());
    // bars[2] starts at byte 96 and its close is field 5, bytes 116 to 119. Comparing everything
    // else, not just the other records, would reveal a time rewritten in two-second steps, such as
    // 17:05:16 for 17:05:17.
    const std::size_t edited = 32 * 3;  // the header, then bars[0..1]
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Only the close of bars[2] changes: its date and time keep their bytes.
        if (i < edited + 4 * 5 || i >= edited + 4 * 6) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(Records("F1.DAT", 8)[2][5], 77.25F);
    EXPECT_EQ(View().CurrentQuoteRow(), 3);
    EXPECT_EQ(View().QuoteRowTime(3), 170517);
}

TEST_F(EditCommand, RowsOfAFileWithoutTimesCarryNoTime) {
    Open(AcmePortfolio(Bars(3)));
    EXPECT_EQ(View().QuoteRowDay(1), Day(950105));
    // The result is an empty optional and not 0, because 0 as a time of day would mean midnight.
    EXPECT_FALSE(View().QuoteRowTime(1).has_value());
}

TEST_F(EditCommand, AFailedRewriteSaysSoAndChangesNothing) {
    Open(AcmePortfolio(Bars(3)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    // Done after the bytes are read, so the comparison at the end is with the content from before
    // the link was made.
    MakeTheDataFileALink();
    SelectRow(2);
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        // The close has to change: with all fields as shown, the command would find nothing to
        // write and not reach the rewrite that fails.
        TypeOver(Control<QLineEdit>(d, "1010"), "1");
        Click(d, "IDOK");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    // The command's own failure text, and below it why.
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Single Date Edit Failed"});
    EXPECT_EQ(LastDetail(), "F1.DAT is a symbolic link: a change does not write through links");
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_EQ(View().Fills(), 1);
    EXPECT_EQ(View().CurrentQuoteRow(), 2);
    EXPECT_EQ(Logged("Edit/Date"), "");
    EXPECT_FALSE(View().Busy());
}

TEST_F(EditCommand, ARowThatCannotBeOpenedFailsWithoutADialog) {
    Open(AcmePortfolio(Bars(3)), std::nullopt);
    // Rejects the dialog at once should one open after all, so that the test fails on Ran()
    // instead of waiting for input.
    WhenOpen<shell::CEditQuoteDlg> open([](CEditQuoteDlg& d) { d.reject(); });
    shell::OnQuotesEdit(View());
    EXPECT_FALSE(open.Ran());
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Single Date Edit Failed"});
}

TEST_F(EditCommand, AFieldTheFileLacksShowsNaAndWhateverItHoldsIsNotWritten) {
    // Six fields leave out the open interest, so control 1012 has no stored value behind it.
    Open(AcmePortfolio(Bars(3), fixtures::StandardFields(6)));
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");
    WhenOpen<shell::CEditQuoteDlg> open([&](CEditQuoteDlg& d) {
        EXPECT_EQ(Control<QLineEdit>(d, "1012")->text(), "N/A");
        TypeOver(Control<QLineEdit>(d, "1012"), "77");
        Click(d, "IDOK");
    });
    shell::OnQuotesEdit(View());
    ASSERT_TRUE(open.Ran());
    // The other fields keep the values shown: nothing to write, and the user is told so.
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Nothing needed changing"});
    EXPECT_EQ(Bytes("F1.DAT"), before);
    EXPECT_FALSE(Exists("F1.BAK"));
    // The log records the dialog's texts and not what was written, so the typed 77 appears
    // although the file has no field for it.
    EXPECT_EQ(Logged("Edit/OI"), "77");
}

}  // namespace
}  // namespace shell_command_test
