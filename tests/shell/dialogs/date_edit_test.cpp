/*
 * Types and pastes into the date field as a user would, and checks which characters stay, when it
 * beeps and how long the text may get.
 */
#include "shell/dialogs/date_edit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "shell/ui_seam_recorder.h"
#include "tests/support/qt_printers.h"

namespace shell_command_test {
namespace {

TEST(DateEdit, DigitsAndSeparatorsAreTyped) {
    for (const char* typed : {"12/31/95", "2010-03-01", "31.12.1995", "03/01/1950"}) {
        SCOPED_TRACE(typed);
        shell::UiSeamRecorder seams;
        shell::CDateEdit field;
        field.SetDateText("01/02/03");
        // The whole text is selected: typing replaces it.
        QTest::keyClicks(&field, typed);
        EXPECT_EQ(field.DateText(), typed);
        EXPECT_EQ(seams.Beeps().size(), 0);
    }
}

TEST(DateEdit, OtherCharactersBeepAndAreDropped) {
    shell::UiSeamRecorder seams;
    shell::CDateEdit field;
    field.SetDateText("");
    // The letters a and b, the blank and the comma are refused, which makes the four beeps; the
    // digits around them stay.
    QTest::keyClicks(&field, "1a2 b,3");
    EXPECT_EQ(field.DateText(), "123");
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 4);
}

TEST(DateEdit, EditingKeysAndThePasteWorkAndTheTextStaysShort) {
    shell::UiSeamRecorder seams;
    shell::CDateEdit field;
    field.SetDateText("12/31/95");
    // Placing the cursor at the end drops the selection made by SetDateText; otherwise the first
    // Backspace would delete the whole text. Two of them leave "12/31/", and "2024" brings it to
    // ten characters.
    field.setCursorPosition(8);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, "2024");
    EXPECT_EQ(field.DateText(), "12/31/2024");
    // The surplus digit is dropped silently: the beep count at the end is still zero.
    QTest::keyClicks(&field, "9");  // eleven characters do not fit
    EXPECT_EQ(field.DateText(), "12/31/2024");
    QGuiApplication::clipboard()->setText("1999-12-31");
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.DateText(), "1999-12-31");
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 0);
}

TEST(DateEdit, TheInitialTextIsSelectedForTypingOver) {
    shell::CDateEdit field;
    field.SetDateText("03/01/1950");
    EXPECT_EQ(field.selectedText(), "03/01/1950");
    field.SetDateText("");
    EXPECT_EQ(field.DateText(), "");
}

}  // namespace
}  // namespace shell_command_test
