/*
 * Sends keys and pasted text to the number field and checks that typing is limited to digits and
 * the point, while editing keys, Return and the clipboard work as in a plain line edit.
 */
#include "shell/dialogs/number_edit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "shell/ui_seam_recorder.h"

namespace shell_command_test {
namespace {

TEST(NumberEdit, DigitsThePointAndControlCharactersPass) {
    shell::UiSeamRecorder seams;
    shell::CNumberEdit field;
    QTest::keyClicks(&field, "12.5");
    EXPECT_EQ(field.text(), "12.5");
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "12.");
    QTest::keyClicks(&field, "09");
    EXPECT_EQ(field.text(), "12.09");
    // Return also arrives as a character, so the filter has to let it through for the line edit to
    // emit its signal.
    QSignalSpy enter(&field, &QLineEdit::returnPressed);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 0);
}

TEST(NumberEdit, AnyOtherTypedCharacterBeepsAndIsDropped) {
    shell::UiSeamRecorder seams;
    shell::CNumberEdit field;
    field.setText("7.5");
    const QString rejected[] = {"-", "a", " ", ",", "e", "E", "+", "x"};
    for (const QString& c : rejected) {
        SCOPED_TRACE(c.toStdString());
        QTest::keyClicks(&field, c);
        EXPECT_EQ(field.text(), "7.5");
    }
    // One beep for each entry. The minus sign and the exponent letters are refused too, so only
    // plain unsigned decimals can be typed.
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), static_cast<int>(std::size(rejected)));
}

TEST(NumberEdit, KeysThatTypeNothingAndPastingStillWork) {
    shell::UiSeamRecorder seams;
    shell::CNumberEdit field;
    field.setText("123");
    field.setCursorPosition(0);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.text(), "23");
    // End and then Left put the cursor between 2 and 3, so the 9 lands in the middle.
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClick(&field, Qt::Key_Left);
    QTest::keyClicks(&field, "9");
    EXPECT_EQ(field.text(), "293");

    // Pasted text is not filtered.
    QGuiApplication::clipboard()->setText("-4 x");
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "-4 x");
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 0);
}

}  // namespace
}  // namespace shell_command_test
