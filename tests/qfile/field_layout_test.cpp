/*
 * Checks how the column layout of a data file is worked out, from the text of its DOP file or,
 * when that is missing, from the field count and format of its MASTER entry. Parsing is tested on
 * strings, reading on files, the standard layouts on made-up entries, and loading on the choice
 * between the two sources. Expected arrays have one slot per kind, in the order date, time, open,
 * high, low, close, volume, open interest. Column holds the position of a kind counted from 1, or
 * 0 where it is absent.
 */
#include "qfile/field_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "qfile/master_directory.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::FieldLayout;
using qfile::QfStatus;
using Columns = std::array<std::int16_t, 8>;

// Positions come from the order of the lines: OPEN is on the second, so its slot holds 2. The two
// numbers after a name are its input and display codes.
TEST(ParseFieldLayout, DailyLayoutWithoutTimeAndOpenInterest) {
    const FieldLayout layout = qfile::ParseFieldLayout(
        "\"DATE\",0,0\r\n\"OPEN\",2,2\r\n\"HIGH\",2,2\r\n\"LOW\",2,2\r\n\"CLOSE\",2,2\r\n\"VOL\",0,0\r\n");
    EXPECT_EQ(layout.Column, (Columns{1, 0, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(layout.Input, (Columns{0, 0, 2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(layout.Display, (Columns{0, 0, 2, 2, 2, 2, 0, 0}));
}

// An empty {} in a row stands for eight zeros, so it checks that no slot was set.
struct LineCase {
    const char* Text;
    Columns Column;
    Columns Input;
    Columns Display;
};

TEST(ParseFieldLayout, LineRules) {
    const LineCase cases[] = {
        // Names compared without case; VOLUME is VOL.
        {"\"Date\",0,0\n\"volume\",1,2\n",
         {1, 0, 0, 0, 0, 0, 2, 0},
         {0, 0, 0, 0, 0, 0, 1, 0},
         {0, 0, 0, 0, 0, 0, 2, 0}},
        // Without its opening quote the name loses its first letter and names nothing.
        {"DATE,0,0\n\"HIGH\",0,0\n", {0, 0, 0, 1, 0, 0, 0, 0}, {}, {}},
        // Unknown names take no position; negative and signed codes; blanks before digits.
        {"\"DATE\",0,0\n\"FOO\",1,1\n\"CLOSE\", -3,\t+4\n",
         {1, 0, 0, 0, 0, 2, 0, 0},
         {0, 0, 0, 0, 0, -3, 0, 0},
         {0, 0, 0, 0, 0, 4, 0, 0}},
        // Runs of commas are one separator, leading commas are skipped, missing codes read 0.
        {",,\"DATE\",,5,,,6\n\"OI\"\n",
         {1, 0, 0, 0, 0, 0, 0, 2},
         {5, 0, 0, 0, 0, 0, 0, 0},
         {6, 0, 0, 0, 0, 0, 0, 0}},
        // A kind named twice keeps the later values; both lines take a position.
        {"\"DATE\",0,0\n\"HIGH\",1,1\n\"HIGH\",3,-2\n\"LOW\",0,0\n",
         {1, 0, 0, 3, 4, 0, 0, 0},
         {0, 0, 0, 3, 0, 0, 0, 0},
         {0, 0, 0, -2, 0, 0, 0, 0}},
        // A last line that is a lone end-of-file byte, and no line end at the very end.
        {"\"DATE\",0,0\r\n\"CLOSE\",4,4\r\n\x1A",
         {1, 0, 0, 0, 0, 2, 0, 0},
         {0, 0, 0, 0, 0, 4, 0, 0},
         {0, 0, 0, 0, 0, 4, 0, 0}},
        {"\"DATE\",0,0\r\n\"CLOSE\",4,4",
         {1, 0, 0, 0, 0, 2, 0, 0},
         {0, 0, 0, 0, 0, 4, 0, 0},
         {0, 0, 0, 0, 0, 4, 0, 0}},
        // Text after the kind's name is ignored: OPEN INT is OPEN.
        {"\"OPEN INT\",0,0\n\"TIME\",0,0\n", {0, 2, 1, 0, 0, 0, 0, 0}, {}, {}},
        {"", {}, {}, {}},
        {"\n\n\r\n", {}, {}, {}},
    };
    for (const LineCase& c : cases) {
        const FieldLayout layout = qfile::ParseFieldLayout(c.Text);
        EXPECT_EQ(layout.Column, c.Column) << c.Text;
        EXPECT_EQ(layout.Input, c.Input) << c.Text;
        EXPECT_EQ(layout.Display, c.Display) << c.Text;
    }
}

TEST(ParseFieldLayout, LinesLongerThan79CharactersContinueAsTheNextLine) {
    std::string first = "\"OPEN\",1,2";
    // Blanks fill the 10-character text up to 79, so HIGH starts at character 80 with no line end
    // before it. It still counts as a line of its own and takes position 2, which puts LOW at 3.
    first.resize(79, ' ');
    const FieldLayout layout = qfile::ParseFieldLayout(first + "\"HIGH\",3,4\n\"LOW\",0,0\n");
    EXPECT_EQ(layout.Column, (Columns{0, 0, 1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(layout.Input[qfile::FieldHigh], 3);
    EXPECT_EQ(layout.Display[qfile::FieldHigh], 4);
}

// Codes beyond 16 bits stop at the nearest limit and do not wrap.
TEST(ParseFieldLayout, HugeCodesStayIn16Bits) {
    const FieldLayout layout = qfile::ParseFieldLayout("\"DATE\",99999999999,-99999999999\n");
    EXPECT_EQ(layout.Input[qfile::FieldDate], 32767);
    EXPECT_EQ(layout.Display[qfile::FieldDate], -32768);
}

TEST(ReadFieldLayout, ReadsAFileAndReportsAMissingOne) {
    fixtures::TempDir dir;
    fixtures::WriteFileBytes(dir / "F1.DOP", {'"', 'D', 'A', 'T', 'E', '"', ',', '0', ',', '0', '\r', '\n'});
    FieldLayout layout;
    // Filling the slots with 9 first shows that reading resets the kinds the file does not name.
    layout.Column.fill(9);
    ASSERT_EQ(qfile::ReadFieldLayout(dir.Text() + "F1.DOP", layout), QfStatus::Success);
    EXPECT_EQ(layout.Column, (Columns{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(qfile::ReadFieldLayout(dir.Text() + "F2.DOP", layout), QfStatus::FileOpen);
}

// RecordLength is four bytes per field in a signed 8-bit value, so 31 fields (124) is the most
// this helper can describe.
qfile::MasterEntry EntryWith(int fieldCount, char format, int fileNumber = 1) {
    qfile::MasterEntry entry;
    entry.FileNumber = static_cast<std::uint8_t>(fileNumber);
    entry.FieldCount = static_cast<std::int8_t>(fieldCount);
    entry.RecordLength = static_cast<std::int8_t>(4 * fieldCount);
    entry.DataFormat = format;
    return entry;
}

struct StandardCase {
    int FieldCount;
    char Format;
    std::optional<Columns> Column;
};

// Format 'I' puts the time second: n fields there match n - 1 fields of the other formats, with
// all positions after the date moved up by one. Without the time, 4 fields are date, high, low and
// close; the fifth adds volume, the sixth open, the seventh open interest.
TEST(StandardFieldLayout, ImpliedByFieldCountAndPeriodicity) {
    const StandardCase cases[] = {
        {4, 'D', Columns{1, 0, 0, 2, 3, 4, 0, 0}},
        {5, 'D', Columns{1, 0, 0, 2, 3, 4, 5, 0}},
        {6, 'W', Columns{1, 0, 2, 3, 4, 5, 6, 0}},
        {7, 'M', Columns{1, 0, 2, 3, 4, 5, 6, 7}},
        {5, 'I', Columns{1, 2, 0, 3, 4, 5, 0, 0}},
        {6, 'I', Columns{1, 2, 0, 3, 4, 5, 6, 0}},
        {7, 'I', Columns{1, 2, 3, 4, 5, 6, 7, 0}},
        {8, 'I', Columns{1, 2, 3, 4, 5, 6, 7, 8}},
        {3, 'D', std::nullopt},
        {8, 'D', std::nullopt},
        {4, 'I', std::nullopt},
        {9, 'I', std::nullopt},
        {0, 'D', std::nullopt},
        {-5, 'D', std::nullopt},
    };
    for (const StandardCase& c : cases) {
        const std::optional<FieldLayout> layout =
            qfile::StandardFieldLayout(EntryWith(c.FieldCount, c.Format));
        // Has to stop the test on a mismatch, because c.Column is dereferenced below whenever a
        // layout came back.
        ASSERT_EQ(layout.has_value(), c.Column.has_value()) << c.FieldCount << c.Format;
        if (layout) {
            EXPECT_EQ(layout->Column, *c.Column) << c.FieldCount << c.Format;
            EXPECT_EQ(layout->Input, Columns{});
            EXPECT_EQ(layout->Display, Columns{});
        }
    }
}

TEST(LoadFieldLayout, PresentDopWinsOverTheStandardLayout) {
    fixtures::TempDir dir;
    // File number 3 leads to this file despite its lower-case name. It replaces the standard
    // layout as a whole: the entry has five fields, yet only CLOSE gets a position.
    fixtures::WriteFileBytes(dir / "f3.dop", {'"', 'C', 'L', 'O', 'S', 'E', '"', ',', '1', ',', '2', '\n'});
    FieldLayout layout;
    ASSERT_EQ(qfile::LoadFieldLayout(dir.Text(), EntryWith(5, 'D', 3), layout), QfStatus::Success);
    EXPECT_EQ(layout.Column, (Columns{0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST(LoadFieldLayout, MissingDopUsesTheStandardLayoutOrFails) {
    fixtures::TempDir dir;
    FieldLayout layout;
    ASSERT_EQ(qfile::LoadFieldLayout(dir.Text(), EntryWith(6, 'D'), layout), QfStatus::Success);
    EXPECT_EQ(layout.Column, (Columns{1, 0, 2, 3, 4, 5, 6, 0}));
    // Nine fields have no standard layout to fall back on, so the caller gets the status of the
    // missing DOP file.
    EXPECT_EQ(qfile::LoadFieldLayout(dir.Text(), EntryWith(9, 'D'), layout), QfStatus::FileOpen);
}

}  // namespace
