/*
 * Tests the grid control through its own calls, its properties by name, the Qt model and view
 * beneath it, and real key and mouse events. The grid counts its header as row 0, while the model
 * holds data rows alone, so grid row r is model row r - 1 and many checks compare the two
 * numberings. Changes go through calls that return false and leave the grid as it was when a value
 * is out of range, and a move of the current cell is announced by ROWCOLCHANGE. The later tests
 * also compare screen images, to show that Refresh brings changes to the screen at once.
 */
#include "shell/grid_control.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace shell {
namespace {

// A grid as the browser uses it: header row plus data rows, shown at a fixed size.
class GridControlTest : public ::testing::Test {
  protected:
    // The window has to be on screen before a test starts, because key and mouse events, scrolling
    // and cell rectangles depend on a laid-out view.
    void SetUp() override {
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Joins the first two columns of each row, the header included, so a header without text
    // appears as "|" at the front of the expected lists.
    QStringList RowTexts() const {
        QStringList rows;
        for (int r = 0; r < grid.Rows(); ++r) rows << grid.CellText(r, 0) + u'|' + grid.CellText(r, 1);
        return rows;
    }

    // One row, the header, and three columns; a new grid has no data rows.
    CGridControl grid{nullptr, 1, 3};
};

// The index is the row the new item will have, and rows from there on move down. c goes in at 2
// after a, b at 2 pushes c to 3, and z at 1 pushes the three others down, which ends as z, a, b,
// c. Cells missing from the text stay empty.
TEST_F(GridControlTest, AddItemInsertsTabSeparatedCellsAtTheIndex) {
    EXPECT_TRUE(grid.AddItem("a1\ta2\ta3"));         // at the end
    EXPECT_TRUE(grid.AddItem("c1\tc2", 2));          // at the end by index
    EXPECT_TRUE(grid.AddItem("b1\tb2\tb3\tb4", 2));  // between: cells beyond the columns are dropped
    EXPECT_TRUE(grid.AddItem("z1\t", 1));            // before all data rows
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(RowTexts(), (QStringList{"|", "z1|", "a1|a2", "b1|b2", "c1|c2"}));
    EXPECT_EQ(grid.CellText(3, 2), "b3");
    EXPECT_EQ(grid.CellText(4, 2), "");
    // The header is row 0 of the grid and the view's horizontal header; data rows follow it.
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "z1");
}

// With one data row the valid indexes are 1 and 2, where 2 appends. The negative case is -2
// because -1 stands for appending.
TEST_F(GridControlTest, AddItemRefusesTheHeaderAndIndexesPastTheEnd) {
    grid.AddItem("a");
    for (int index : {0, 3, 100, -2}) {
        EXPECT_FALSE(grid.AddItem("x", index)) << index;
    }
    EXPECT_EQ(RowTexts(), (QStringList{"|", "a|"}));
}

TEST_F(GridControlTest, RemoveItemRefusesHeaderAndOutOfRangeRowsSilently) {
    for (const char* text : {"a", "b", "c"}) grid.AddItem(text);
    // Four rows with the header, so 1 to 3 can be removed; 4 is the first index past the end.
    for (int index : {0, 4, 5, -1}) {
        EXPECT_FALSE(grid.RemoveItem(index)) << index;
        EXPECT_EQ(grid.Rows(), 4) << index;
    }
    EXPECT_TRUE(grid.RemoveItem(2));
    EXPECT_EQ(RowTexts(), (QStringList{"|", "a|", "c|"}));
    // Emptying the grid as the browser does, from "Rows" down to 0, leaves the header alone.
    for (int k = grid.Rows(); k >= 0; --k) grid.RemoveItem(k);
    // The loop began at 3, one past the last row, and ended at 0, the header. Both are refused,
    // and 2 and 1 are the removals that took place.
    EXPECT_EQ(grid.Rows(), 1);
}

// Rows() must be right straight after a removal. The model's count is looked at after an event
// pass, after Refresh and after an insertion, the points by which it has to agree.
TEST_F(GridControlTest, RowsRemovedFromTheEndReachTheViewBeforeItIsAskedOrPainted) {
    for (int i = 0; i < 50; ++i) grid.AddItem(QString::number(i));
    for (int k = grid.Rows(); k >= 0; --k) grid.RemoveItem(k);
    EXPECT_EQ(grid.Rows(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), 0);

    for (int i = 0; i < 5; ++i) grid.AddItem(QString::number(i));
    grid.RemoveItem(5);
    grid.Refresh();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    // Removes "3" at the end and inserts directly afterwards. The model must then hold x, 0, 1, 2;
    // if the insertion ran before the removal had reached the model, there would be a fifth row.
    grid.RemoveItem(4);
    grid.AddItem("x", 1);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.model()->index(3, 0).data().toString(), "2");
}

// The header is not among the model's rows, so a current cell there has no model index for the
// view to move from. Right goes from (0, 0) to (0, 1) and Down to (1, 1), with one event for each
// key.
TEST_F(GridControlTest, HeaderRowKeysMoveWithinTheHeaderAndDownIntoTheRows) {
    for (const char* text : {"a", "b"}) grid.AddItem(text);
    grid.setFocus();
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(spy.count(), 2);
}

// The count includes the header: 3 keeps two data rows, and 0 is refused because the header cannot
// go. Growing back to 4 adds a blank row and does not bring "c" back.
TEST_F(GridControlTest, RowsDropsRowsAtTheEndAndAddsBlankOnes) {
    for (const char* text : {"a", "b", "c", "d"}) grid.AddItem(text);
    EXPECT_TRUE(grid.SetRows(3));
    EXPECT_EQ(RowTexts(), (QStringList{"|", "a|", "b|"}));
    EXPECT_TRUE(grid.SetRows(4));
    EXPECT_EQ(RowTexts(), (QStringList{"|", "a|", "b|", "|"}));
    EXPECT_FALSE(grid.SetRows(0));
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_TRUE(grid.SetRows(1));
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

// Cells cut off by a smaller column count are lost, so widening the grid again shows an empty cell
// and not the old "c".
TEST_F(GridControlTest, ColsDropsCellsBeyondTheColumns) {
    grid.AddItem("a\tb\tc");
    EXPECT_TRUE(grid.SetCols(2));
    EXPECT_TRUE(grid.SetCols(3));
    EXPECT_EQ(grid.CellText(1, 2), "");
    EXPECT_FALSE(grid.SetCols(0));
    EXPECT_EQ(grid.Cols(), 3);
}

// Text stands for whichever cell is current. On row 0 it writes the heading that the model gives
// out as header data, on other rows a cell of the data.
TEST_F(GridControlTest, TextOfTheCurrentCellAlsoInTheHeaderRow) {
    grid.AddItem("a\tb");
    ASSERT_TRUE(grid.SetRow(0));
    ASSERT_TRUE(grid.SetCol(1));
    EXPECT_TRUE(grid.SetText("Name"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Name");
    ASSERT_TRUE(grid.SetRow(1));
    EXPECT_EQ(grid.Text(), "b");
    EXPECT_TRUE(grid.SetText("B"));
    EXPECT_EQ(grid.CellText(1, 1), "B");
}

// One data row and three columns allow rows 0 to 1 and columns 0 to 2, so both ends are tried just
// outside the range.
TEST_F(GridControlTest, RowAndColRefuseValuesOutsideTheGrid) {
    grid.AddItem("a");
    for (int row : {-1, 2}) EXPECT_FALSE(grid.SetRow(row)) << row;
    for (int col : {-1, 3}) EXPECT_FALSE(grid.SetCol(col)) << col;
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), 0);
}

TEST_F(GridControlTest, OneRowColChangePerCurrentCellChangeFromCode) {
    for (const char* text : {"a", "b", "c"}) grid.AddItem(text);
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    grid.SetRow(2);
    EXPECT_EQ(spy.count(), 1);
    grid.SetRow(2);  // not a change
    EXPECT_EQ(spy.count(), 1);
    grid.SetCol(1);
    EXPECT_EQ(spy.count(), 2);
    grid.SetRow(0);  // the header row
    EXPECT_EQ(spy.count(), 3);
    grid.SetRow(5);  // refused
    EXPECT_EQ(spy.count(), 3);
    // Setting the property through Qt has to announce the change just as SetRow does.
    grid.setProperty("Row", 3);
    EXPECT_EQ(spy.count(), 4);
    // The column chosen before the visit to the header row is kept: grid cell (3, 1) is model
    // index (2, 1).
    EXPECT_EQ(grid.selectionModel()->currentIndex(), grid.model()->index(2, 1));
}

TEST_F(GridControlTest, OneRowColChangePerCurrentCellChangeFromAKeyOrClick) {
    for (const char* text : {"a\t1", "b\t2", "c\t3"}) grid.AddItem(text);
    grid.SetRow(1);
    grid.setFocus();
    int events = 0;
    int rowSeen = -1;
    // The handler reads Row() while the signal is being delivered, which fails if the grid
    // announces a move before it has stored the new cell.
    QObject::connect(&grid, &CGridControl::ROWCOLCHANGE, [&] {
        ++events;
        rowSeen = grid.Row();  // already the new cell when the event arrives
    });
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(rowSeen, 2);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(grid.Col(), 1);
    // Model row 2 is grid row 3. The click changes the row and the column together and must still
    // count as one event.
    const QRect cell = grid.visualRect(grid.model()->index(2, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(events, 3);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 0);
}

// The current cell is a position and not a row that is followed. After the insertion row 3 holds
// "b" where it held "c", and no event is sent because the numbers did not change.
TEST_F(GridControlTest, CurrentCellKeepsItsNumbersWhenRowsComeAndGo) {
    for (const char* text : {"a", "b", "c"}) grid.AddItem(text);
    grid.SetRow(3);
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    grid.AddItem("new", 1);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Text(), "b");
    EXPECT_EQ(spy.count(), 0);
    // A row that no longer exists moves the current cell to the last one: a change.
    grid.SetRows(2);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(GridControlTest, SelectionBlockIsHighlightedWithoutTheHeader) {
    for (const char* text : {"a", "b", "c", "d"}) grid.AddItem(text);
    grid.SetSelStartCol(0);
    grid.SetSelEndCol(2);
    grid.SetSelStartRow(2);
    grid.SetSelEndRow(3);
    // Rows 2 to 3 and columns 0 to 2 make 2 x 3 = 6 cells, which are rows 1 and 2 of the model.
    const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 6);
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(1, 0)));
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(2, 2)));
    EXPECT_FALSE(grid.selectionModel()->isSelected(grid.model()->index(0, 0)));
    // A block in the header row highlights nothing.
    grid.SetSelStartRow(0);
    grid.SetSelEndRow(0);
    EXPECT_TRUE(grid.selectionModel()->selectedIndexes().isEmpty());
    // The last row is 4 and the last column 2, so both values are one too high, and the end row
    // stays at the 0 set before.
    EXPECT_FALSE(grid.SetSelEndRow(5));
    EXPECT_FALSE(grid.SetSelEndCol(3));
    EXPECT_EQ(grid.SelEndRow(), 0);
}

TEST_F(GridControlTest, PropertiesByNameThroughQtAndWithAnOutcome) {
    grid.AddItem("a\tb");
    EXPECT_TRUE(grid.setProperty("Rows", 5));
    EXPECT_EQ(grid.property("Rows").toInt(), 5);
    EXPECT_EQ(grid.property("FixedRows").toInt(), 1);
    EXPECT_EQ(grid.property("FixedCols").toInt(), 0);
    // QObject::setProperty reports whether the property exists and takes the value's type, not
    // whether the setter accepted the value. SetNumProperty returns the setter's own verdict,
    // which the refused 0 below shows.
    EXPECT_TRUE(grid.SetNumProperty("Cols", 7));
    EXPECT_EQ(grid.GetNumProperty("Cols"), 7);
    EXPECT_FALSE(grid.SetNumProperty("Cols", 0));  // refused, and said so
    EXPECT_EQ(grid.GetNumProperty("Cols"), 7);
    EXPECT_FALSE(grid.SetNumProperty("NoSuchProperty", 1));
    EXPECT_EQ(grid.GetNumProperty("NoSuchProperty"), 0);
    EXPECT_FALSE(grid.SetNumProperty("height", 10));  // Qt's own properties are not the grid's
    EXPECT_FALSE(grid.SetNumProperty("FixedRows", 2));

    // Text depends on the current cell, so the row is set first.
    EXPECT_TRUE(grid.SetNumProperty("Row", 1));
    EXPECT_EQ(grid.GetStrProperty("Text"), "a");
    EXPECT_TRUE(grid.SetStrProperty("Text", "A"));
    EXPECT_EQ(grid.CellText(1, 0), "A");
    // The accessors go by type: a number property refuses to be set as a string, even one that
    // spells a number, and reads as an empty string.
    EXPECT_FALSE(grid.SetStrProperty("Rows", "3"));
    EXPECT_EQ(grid.GetStrProperty("Rows"), "");

    // The size given in SetUp, in pixels. The names are case-sensitive: "Height" belongs to the
    // grid, while "height" was refused above.
    EXPECT_EQ(grid.GetNumProperty("Height"), 300);
    EXPECT_EQ(grid.GetNumProperty("Width"), 400);
    EXPECT_EQ(grid.GetNumProperty("ScrollBars"), CGridControl::kScrollBoth);
    EXPECT_TRUE(grid.SetNumProperty("ScrollBars", CGridControl::kScrollVertical));
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(grid.SetNumProperty("ScrollBars", 4));
}

TEST_F(GridControlTest, FontProperties) {
    EXPECT_TRUE(grid.SetStrProperty("FontName", "DejaVu Sans"));
    EXPECT_TRUE(grid.SetFloatProperty("FontSize", 10.0f));
    EXPECT_TRUE(grid.SetNumProperty("FontBold", 1));
    EXPECT_EQ(grid.font().family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(grid.font().pointSizeF(), 10.0);
    EXPECT_TRUE(grid.font().bold());
    EXPECT_TRUE(grid.setProperty("FontBold", false));
    EXPECT_FALSE(grid.FontBold());
    // Three kinds of refusal: a size that is not positive, a property that is not of float type
    // and an empty font name.
    EXPECT_FALSE(grid.SetFloatProperty("FontSize", -1.0f));
    EXPECT_FALSE(grid.SetFloatProperty("Rows", 3.0f));
    EXPECT_FALSE(grid.SetStrProperty("FontName", ""));
    // Rows follow the font's height.
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), grid.fontMetrics().height() + 6);
}

TEST_F(GridControlTest, ColumnWidthsAndRowHeightsInTwips) {
    grid.AddItem("a");
    const int dpiX = grid.logicalDpiX();
    // The last argument is the column. A twip is 1/1440 inch, so at 96 dots per inch 1500 twips
    // are 1500 x 96 / 1440 = 100 pixels. Reading gives back the 1500.
    EXPECT_TRUE(grid.SetNumProperty("ColWidth", 1500, 1));
    EXPECT_EQ(grid.GetNumProperty("ColWidth", 1), 1500);
    EXPECT_EQ(grid.columnWidth(1), static_cast<int>(1500.0 * dpiX / 1440.0));
    // The columns are 0 to 2: setting column 3 fails and reading it gives 0.
    EXPECT_FALSE(grid.SetNumProperty("ColWidth", 1000, 3));
    EXPECT_EQ(grid.GetNumProperty("ColWidth", 3), 0);
    const int dpiY = grid.logicalDpiY();
    // Here the index is a grid row, so row 1 is the view's row 0. A row of 20 pixels at 96 dots
    // per inch would read 20 x 1440 / 96 = 300.
    EXPECT_EQ(grid.GetNumProperty("RowHeight", 1), grid.rowHeight(0) * 1440 / dpiY);
    EXPECT_EQ(grid.GetNumProperty("RowHeight", 0),
              grid.horizontalHeader()->sizeHint().height() * 1440 / dpiY);
    EXPECT_EQ(grid.GetNumProperty("RowHeight", 2), 0);
    // Row 1 exists, so it is the property that cannot be set, not the index that is wrong.
    EXPECT_FALSE(grid.SetNumProperty("RowHeight", 300, 1));
}

TEST_F(GridControlTest, ColumnAlignmentAppliesToCellsAndHeading) {
    grid.AddItem("a\t1.5\tx");
    // The role's value can carry a vertical alignment as well, so the horizontal part is masked
    // out before comparing.
    const auto alignmentOf = [this](int col) {
        return grid.model()->index(0, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    // Text that looks like a number is not aligned right by itself; the alignment comes from the
    // column. The values are 0 for left, 1 for right and 2 for centre.
    EXPECT_EQ(alignmentOf(1), Qt::AlignLeft);
    EXPECT_TRUE(grid.SetNumProperty("ColAlignment", 1, 1));
    EXPECT_TRUE(grid.SetNumProperty("ColAlignment", 2, 2));
    EXPECT_EQ(grid.GetNumProperty("ColAlignment", 1), 1);
    EXPECT_EQ(alignmentOf(1), Qt::AlignRight);
    EXPECT_EQ(alignmentOf(2), Qt::AlignHCenter);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // Values and columns the grid does not have are refused and change nothing.
    EXPECT_FALSE(grid.SetNumProperty("ColAlignment", 3, 1));
    // The order is value, then column: this is a valid alignment for a column that does not exist.
    EXPECT_FALSE(grid.SetNumProperty("ColAlignment", 1, 3));
    EXPECT_EQ(grid.GetNumProperty("ColAlignment", 1), 1);
    // A column added later starts left-aligned.
    grid.SetNumProperty("Cols", 4);
    EXPECT_EQ(grid.GetNumProperty("ColAlignment", 3), 0);
}

TEST_F(GridControlTest, TopRowAndLeftColScrollAndRefuseTheHeader) {
    for (int i = 1; i <= 100; ++i) grid.AddItem(QString::number(i));
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_TRUE(grid.SetTopRow(40));
    EXPECT_EQ(grid.TopRow(), 40);
    // rowAt speaks in view rows, so grid row 40 is 39 there.
    EXPECT_EQ(grid.rowAt(0), 39);
    EXPECT_FALSE(grid.SetTopRow(0));
    EXPECT_FALSE(grid.SetTopRow(101));
    EXPECT_EQ(grid.TopRow(), 40);
    // Setting the current cell does not scroll: that is the program's own business.
    grid.SetRow(100);
    EXPECT_EQ(grid.TopRow(), 40);

    // More columns than fit in 400 pixels are needed, or there would be nothing to scroll
    // sideways. No column is fixed, so LeftCol starts at 0 where TopRow starts at 1.
    grid.SetCols(20);
    EXPECT_EQ(grid.LeftCol(), 0);
    EXPECT_TRUE(grid.SetLeftCol(3));
    EXPECT_EQ(grid.LeftCol(), 3);
    EXPECT_FALSE(grid.SetLeftCol(-1));
    EXPECT_FALSE(grid.SetLeftCol(20));
}

// The third argument is a value kept with the row. Inserting "a" above moves 12345 to row 2
// together with its text, and a row that does not exist gives an invalid QVariant.
TEST_F(GridControlTest, RowDataTravelsWithItsRow) {
    grid.AddItem("b", -1, 12345);
    grid.AddItem("a", 1, 999);
    EXPECT_EQ(grid.RowData(1).toInt(), 999);
    EXPECT_EQ(grid.RowData(2).toInt(), 12345);
    EXPECT_FALSE(grid.RowData(5).isValid());
}

// What the grid shows on screen: the window's backing store, not a fresh rendering of the widget.
QImage OnScreen(const CGridControl& grid) {
    // QWidget::grab would paint the grid anew and so hide a part that Refresh had left stale.
    return grid.screen()->grabWindow(grid.window()->winId()).toImage();
}

// Rows made when shown, as many as the quotes of a long intraday security.
class ManyRows : public GridRowSource {
  public:
    explicit ManyRows(int count) : m_count(count) {}
    int Count() const override { return m_count; }
    // The index counts the source's rows from 0, without the header: index 0 gives "a1", "b1",
    // "c1". The texts differ from cell to cell, so a row drawn in the wrong place changes the
    // picture.
    QString CellText(int index, int col) const override {
        return QStringLiteral("%1%2").arg(QChar(u'a' + col)).arg(index + 1);
    }

  private:
    int m_count;
};

// One row down as the Down key or the scroll bar's arrow scrolls.
void LineDown(CGridControl& grid) {
    grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

TEST_F(GridControlTest, RefreshShowsAtOnceWhatARepaintOfTheWholeGridWould) {
    struct Change {
        const char* What;
        int TopRowBefore;  // where the grid stands when the change comes; 0 for as far down as it
                           // goes, -1 for one row above that
        std::function<void(CGridControl&)> Make;
        // Among 20000 rows a step of one moves the scroll bar's slider by less than a pixel. The
        // case that needs a visible movement of the slider therefore sets 60.
        int Rows = 20000;
    };
    // The highest top row, the scroll bar at its end.
    const auto highest = [](CGridControl& g) { return g.verticalScrollBar()->maximum() + 1; };
    // The cases mix changes to content, look and scroll position, as these can reach the screen
    // through different paints.
    const std::vector<Change> changes{
        {"a cell's text", 1, [](CGridControl& g) { g.SetCellText(3, 1, "changed"); }},
        {"a row added above the others", 1, [](CGridControl& g) { g.AddItem("new\trow", 1); }},
        {"a row removed", 1, [](CGridControl& g) { g.RemoveItem(2); }},
        {"the selection", 1, [](CGridControl& g) { g.SetSelection(4, 0, 6, 2); }},
        {"the current cell", 1, [](CGridControl& g) { g.SetCurrentCell(5, 2); }},
        // Scrolls as keys, the wheel and the scroll bar make them, and as the program sets "TopRow".
        {"a one-row scroll off the first row", 1, [](CGridControl& g) { LineDown(g); }},
        {"a one-row scroll deep in the rows", 10000, [](CGridControl& g) { LineDown(g); }},
        {"a one-row scroll onto the end", -1, [](CGridControl& g) { LineDown(g); }},
        {"a one-row scroll that moves the slider", 10, [](CGridControl& g) { LineDown(g); }, 60},
        {"a one-row scroll back from the end", 0,
         [](CGridControl& g) { g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"a page scroll", 5000,
         [](CGridControl& g) { g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"a long scroll", 5000, [](CGridControl& g) { g.verticalScrollBar()->setValue(12345); }},
        {"a new top row", 1, [](CGridControl& g) { g.SetTopRow(4000); }},
        {"a column's width", 1, [](CGridControl& g) { g.SetColWidth(0, 2400); }},
        {"a column's alignment", 1, [](CGridControl& g) { g.SetColAlignment(1, CGridControl::kAlignRight); }},
        {"the font", 1, [](CGridControl& g) { g.SetFontBold(true); }},
        {"the heading", 1, [](CGridControl& g) { g.SetCellText(0, 0, "Heading"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.What);
        // A fresh grid for each case, so that nothing painted for an earlier change can hide a
        // stale part.
        CGridControl shown{nullptr, 1, 3};
        shown.resize(400, 300);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        ASSERT_TRUE(shown.AddSourceRows(std::make_shared<ManyRows>(change.Rows)));
        ASSERT_EQ(shown.Rows(), change.Rows + 1);
        QCoreApplication::processEvents();
        // For 0 and -1 the number is added to the highest top row, which gives that row itself and
        // the one above it. The scroll bar's value counts from 0, hence the + 1 in highest.
        ASSERT_TRUE(shown.SetTopRow(change.TopRowBefore > 0 ? change.TopRowBefore
                                                             : highest(shown) + change.TopRowBefore));
        shown.SetSelection(1, 0, 1, 2);
        shown.Refresh();  // as after a fill: what comes next is painted part by part
        QCoreApplication::processEvents();
        const QImage before = OnScreen(shown);

        change.Make(shown);
        shown.Refresh();
        // Taken before any events are processed, so whatever Refresh leaves to a later paint is
        // missing from this picture.
        const QImage refreshed = OnScreen(shown);
        // Without this check a change that never reached the screen could pass the comparison
        // below, with both pictures showing the old state.
        EXPECT_NE(refreshed, before) << "the change is not on screen after Refresh";
        // The header, the cells and the scroll bars are widgets of their own, so each is repainted
        // in full, and then the grid itself. A difference afterwards means that Refresh had missed
        // something.
        for (QWidget* part : std::initializer_list<QWidget*>{shown.horizontalHeader()->viewport(), shown.viewport(),
                                                             shown.verticalScrollBar(), shown.horizontalScrollBar()})
            part->repaint();
        shown.repaint();
        EXPECT_EQ(refreshed, OnScreen(shown)) << "a part of the grid was left stale";
    }
}

// SetRow followed by SetCol would announce two changes; this call moves both and announces one.
TEST_F(GridControlTest, SetCurrentCellMovesRowAndColumnWithOneRowColChange) {
    for (const char* text : {"a\t1", "b\t2", "c\t3"}) grid.AddItem(text);
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    EXPECT_TRUE(grid.SetCurrentCell(2, 1));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.selectionModel()->currentIndex(), grid.model()->index(1, 1));
    EXPECT_TRUE(grid.SetCurrentCell(2, 1));  // not a change
    EXPECT_EQ(spy.count(), 1);
    // Refused whole: neither the row nor the column moves.
    for (const auto& [row, col] : {std::pair{3, 5}, std::pair{4, 0}, std::pair{-1, 0}, std::pair{1, -1}})
        EXPECT_FALSE(grid.SetCurrentCell(row, col)) << row << "," << col;
    // Of the refused pairs, (3, 5) has a valid row with a column that does not exist, so it would
    // show up a call that stores the row before it checks the column.
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(grid.SetCurrentCell(0, 2));  // the header row
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(grid.Text(), "");
}

TEST_F(GridControlTest, CellTextReadsAndWritesAnyCellWithoutMovingTheCurrentCell) {
    for (const char* text : {"a\t1", "b\t2"}) grid.AddItem(text);
    grid.SetCurrentCell(1, 0);
    // Attached after the current cell is set, so that move is not counted and the expected number
    // of events is 0.
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    EXPECT_EQ(grid.CellText(2, 1), "2");
    EXPECT_TRUE(grid.SetCellText(0, 2, "Heading"));
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "Heading");
    EXPECT_EQ(grid.CellText(0, 2), "Heading");
    EXPECT_TRUE(grid.SetCellText(2, 0, "B"));
    EXPECT_EQ(grid.CellText(2, 0), "B");
    // Just past the last row, just past the last column, and below zero for each. Writing is
    // refused and reading gives an empty string.
    for (const auto& [row, col] : {std::pair{3, 0}, std::pair{0, 3}, std::pair{-1, 0}, std::pair{0, -1}}) {
        EXPECT_FALSE(grid.SetCellText(row, col, "x")) << row << "," << col;
        EXPECT_EQ(grid.CellText(row, col), "") << row << "," << col;
    }
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.Text(), "a");
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(GridControlTest, SetSelectionSetsTheWholeBlockOrNothing) {
    for (const char* text : {"a", "b", "c", "d"}) grid.AddItem(text);
    EXPECT_TRUE(grid.SetSelection(3, 2, 2, 0));  // corners in any order
    // The corners are kept as they were given, with the start below and to the right of the end.
    // The highlight covers the rectangle between them, rows 2 to 3 by columns 0 to 2, which is 6
    // cells.
    EXPECT_EQ(grid.SelStartRow(), 3);
    EXPECT_EQ(grid.SelStartCol(), 2);
    EXPECT_EQ(grid.SelEndRow(), 2);
    EXPECT_EQ(grid.SelEndCol(), 0);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 6);
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(1, 0)));
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(2, 2)));
    struct Refused {
        int StartRow, StartCol, EndRow, EndCol;
    };
    // Each case has one bad coordinate among three good ones: the start row, the end row, the
    // start column and the end column in turn. A call that stored values before checking them all
    // would change the old block.
    for (const Refused& r :
         {Refused{5, 0, 1, 0}, Refused{1, 0, 5, 0}, Refused{1, -1, 1, 0}, Refused{1, 0, 1, 3}}) {
        EXPECT_FALSE(grid.SetSelection(r.StartRow, r.StartCol, r.EndRow, r.EndCol));
        EXPECT_EQ(grid.SelStartRow(), 3);
        EXPECT_EQ(grid.SelEndCol(), 0);
        EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 6);
    }
    // A block in the header row highlights nothing.
    EXPECT_TRUE(grid.SetSelection(0, 0, 0, 2));
    EXPECT_TRUE(grid.selectionModel()->selectedIndexes().isEmpty());
}

}  // namespace
}  // namespace shell
