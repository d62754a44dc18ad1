#include "shell/dialogs/date_edit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "shell/ui_seam_recorder.h"

namespace shell_command_test {
namespace {

std::pair<int, int> Selection(const QLineEdit& field) {
    if (!field.hasSelectedText()) return {field.cursorPosition(), field.cursorPosition()};
    return {field.selectionStart(), field.selectionEnd()};
}

void Select(QLineEdit& field, int start, int end) {
    if (start == end)
        field.setCursorPosition(start);
    else
        field.setSelection(start, end - start);
}

TEST(DateEdit, EachSelectionTakesItsDigitAndMovesOn) {
    const struct {
        int Start, End;
        const char* After;  // "12/31/95" with '7' typed
        int NewStart, NewEnd;
    } table[] = {
        {0, 0, "72/31/95", 1, 2}, {0, 1, "72/31/95", 1, 2}, {0, 2, "72/31/95", 1, 2},
        {0, 8, "72/31/95", 1, 2}, {1, 2, "17/31/95", 3, 5}, {3, 4, "12/71/95", 4, 5},
        {3, 5, "12/71/95", 4, 5}, {4, 5, "12/37/95", 6, 8}, {6, 7, "12/31/75", 7, 8},
        {6, 8, "12/31/75", 7, 8}, {7, 8, "12/31/97", 0, 2},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.Start) + "," + std::to_string(row.End));
        shell::UiSeamRecorder seams;
        shell::CDateEdit field;
        field.SetDateText("12/31/95");
        Select(field, row.Start, row.End);
        QTest::keyClicks(&field, "7");
        EXPECT_EQ(field.text(), row.After);
        EXPECT_EQ(field.DateText(), row.After);
        EXPECT_EQ(Selection(field), std::make_pair(row.NewStart, row.NewEnd));
        EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 0);
    }
}

TEST(DateEdit, SixDigitsOverTheWholeTextEnterADate) {
    shell::UiSeamRecorder seams;
    shell::CDateEdit field;
    field.SetDateText("01/02/03");
    field.selectAll();
    QTest::keyClicks(&field, "123195");
    EXPECT_EQ(field.text(), "12/31/95");
    EXPECT_EQ(Selection(field), std::make_pair(0, 2));
    EXPECT_EQ(seams.Beeps().size(), 0);
}

TEST(DateEdit, OtherSelectionsOnlyMoveTheSelectionAndBeep) {
    const struct {
        int Start, End, NewStart, NewEnd;
    } table[] = {
        {4, 4, 3, 5}, {7, 7, 6, 8}, {2, 2, 0, 2}, {1, 1, 0, 2},
        {3, 3, 0, 2}, {8, 8, 0, 2}, {1, 5, 0, 2}, {4, 8, 3, 5},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.Start) + "," + std::to_string(row.End));
        shell::UiSeamRecorder seams;
        shell::CDateEdit field;
        field.SetDateText("12/31/95");
        Select(field, row.Start, row.End);
        QTest::keyClicks(&field, "4");
        EXPECT_EQ(field.text(), "12/31/95");
        EXPECT_EQ(Selection(field), std::make_pair(row.NewStart, row.NewEnd));
        EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 1);
    }
}

TEST(DateEdit, EveryOtherCharacterBeepsAndEveryKeyIsSwallowed) {
    shell::UiSeamRecorder seams;
    shell::CDateEdit field;
    field.SetDateText("12/31/95");
    field.setSelection(3, 2);
    QTest::keyClicks(&field, "a/ -");
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 5);
    EXPECT_EQ(field.text(), "12/31/95");

    // Keys that type nothing do nothing: no caret moves, no deletion, no paste.
    seams.Clear();
    QGuiApplication::clipboard()->setText("99/99/9999");
    field.setCursorPosition(3);
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete}) {
        QTest::keyClick(&field, key);
        EXPECT_EQ(field.cursorPosition(), 3);
    }
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "12/31/95");
    // Each keeps the text whole; the shortcuts beep as the characters they type.
    EXPECT_EQ(seams.BeepCount(shell::MB_DEFAULT_BEEP), 3);
}

TEST(DateEdit, ATextThatIsNotEightCharactersShowsZeroDatesAndTypingWorks) {
    for (const QString& initial : {QString(), QString(" "), QString("1/2/95"), QString("12/31/1995")}) {
        SCOPED_TRACE(initial.toStdString());
        shell::UiSeamRecorder seams;
        shell::CDateEdit field;
        field.SetDateText(initial);
        EXPECT_EQ(field.text(), "00/00/00");
        field.selectAll();
        QTest::keyClicks(&field, "0315");
        EXPECT_EQ(field.DateText(), "03/15/00");
        EXPECT_EQ(seams.Beeps().size(), 0);
    }
}

TEST(DateEdit, ChangesFromOutsideTheTypingArePutBack) {
    shell::CDateEdit field;
    field.SetDateText("12/31/95");
    field.insert("123");
    EXPECT_EQ(field.text(), "12/31/95");
    field.setText("garbage");
    EXPECT_EQ(field.text(), "12/31/95");
}

}  // namespace
}  // namespace shell_command_test
