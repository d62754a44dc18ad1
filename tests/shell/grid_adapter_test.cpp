/*
 * Sends key events and scroll commands to a grid adapter on a form and checks the top row, the
 * current cell and the highlight together. Inside the visible rows a key is left to the grid,
 * while at an edge the adapter scrolls by one line and moves the cell with it. The fixture fills
 * the grid beyond its height and width, so that both edges exist, and starts on row 1. Grid rows
 * count the header as row 0, so a data row's index in the model is one lower. Signal spies are
 * created after the setup moves, so they count just the step under test.
 */
#include "shell/grid_adapter.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include "shell/grid_edge.h"

namespace shell {
namespace {

// The quotes grid of the form: 200 bars in seven columns, about 380 pixels high.
class GridAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form.resize(420, 420);
        grid.AttachToFormControl(&form, kQuotesGridDesign);
        grid.setGeometry(0, 0, 400, 380);
        // The index i + 1 runs from 1 to 200, so each bar lands after the one before it and bar n
        // stands on grid row n.
        for (int i = 0; i < 200; ++i) grid.AddItem(QStringLiteral("r%1\tb\tc\td\te\tf\tg").arg(i + 1), i + 1);
        // The header plus 200 bars makes 201, so a row left over after the last bar would be
        // dropped here.
        grid.SetRows(201);
        // 1200 twips are 80 pixels at 96 dpi. Seven such columns take 560 pixels in a grid 400
        // wide, so the grid can scroll sideways.
        for (int c = 0; c < 7; ++c) grid.SetColWidth(c, 1200);
        form.show();
        // Positions and visible rows are measured by the tests, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        grid.setFocus();
        grid.SetRow(1);
    }

    // The first row at or below the top row whose next row stands past the bottom edge.
    int FirstRowPastBottom() const {
        for (int r = grid.TopRow(); r < grid.Rows(); ++r) {
            if (grid.IsRowPastBottom(r)) return r;
        }
        // No such row gives -1, which a caller's check that the edge lies above 2 turns into a
        // failure.
        return -1;
    }

    bool OnlyCurrentCellSelected() const {
        const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
        // Row() counts the header and the model does not, hence the minus one. Columns are
        // numbered alike in both.
        return selected.size() == 1 && selected.first().row() == grid.Row() - 1 &&
               selected.first().column() == grid.Col();
    }

    // The form must be declared before the grid. Members are destroyed in reverse order, so the
    // grid leaves its parent first and the form does not try to delete a child it did not
    // allocate.
    QWidget form;
    CGridAdapter grid;
};

TEST_F(GridAdapterTest, AttachesAsTheFormsNamedControl) {
    EXPECT_EQ(grid.parentWidget(), &form);
    EXPECT_EQ(form.findChild<CGridAdapter*>("IDC_QUOTES_GRID"), &grid);
    EXPECT_EQ(grid.Cols(), 7);
    EXPECT_FALSE(grid.ShiftDown());
}

TEST_F(GridAdapterTest, EdgeTestUsesTheGridsOwnMeasures) {
    const int row = 12;
    GridEdgeInput in;
    in.Extent = grid.height();
    in.PixelsPerInch = grid.logicalDpiY();
    in.FixedCount = 1;
    in.First = grid.TopRow();
    in.Count = grid.Rows();
    in.CrossScrollBar = true;
    // For a test of rows, the scroll bar that takes away space is the horizontal one, so its
    // thickness is what counts.
    in.CrossScrollBarExtent =
        grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid.horizontalScrollBar());
    const auto heights = [this](int i) { return grid.RowHeight(i); };
    for (int r : {1, row, 30}) EXPECT_EQ(grid.IsRowPastBottom(r), IsPastGridEdge(in, r, heights)) << r;
}

TEST_F(GridAdapterTest, DownInsideTheVisibleRowsLeavesTheMoveToTheGrid) {
    ASSERT_FALSE(grid.IsRowPastBottom(2));
    grid.SetRow(2);
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.TopRow(), 1);
    // One signal shows that the move was made once, not by the adapter and the grid both.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(GridAdapterTest, DownAtTheBottomEdgeScrollsOneRowAndKeepsTheCellsPlace) {
    const int edge = FirstRowPastBottom();
    ASSERT_GT(edge, 2);
    grid.SetRow(edge);
    // The model index edge - 1 is grid row edge. With edge 15, model row 14 is measured before the
    // key and row 15 after it: the cell moved down one row and the view scrolled one row, so y
    // stays the same.
    const int yBefore = grid.visualRect(grid.model()->index(edge - 1, 0)).y();
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.TopRow(), 2);
    EXPECT_EQ(grid.Row(), edge + 1);
    EXPECT_EQ(grid.visualRect(grid.model()->index(edge, 0)).y(), yBefore);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(OnlyCurrentCellSelected());
}

TEST_F(GridAdapterTest, UpOnTheTopRowOfAScrolledGridScrollsUpWithIt) {
    grid.SetTopRow(10);
    grid.SetRow(10);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.TopRow(), 9);
    EXPECT_EQ(grid.Row(), 9);
    EXPECT_TRUE(OnlyCurrentCellSelected());
}

TEST_F(GridAdapterTest, UpOnTheFirstRowGoesToTheHeaderRow) {
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.TopRow(), 1);  // top row 0 is refused
    EXPECT_EQ(spy.count(), 1);
    // The header row has no index in the model, so there is no cell to highlight.
    EXPECT_TRUE(grid.selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(GridAdapterTest, PageDownAndUpKeepTheCellsOffsetFromTheTopRow) {
    grid.SetRow(6);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_GT(grid.TopRow(), 1);
    // Row 6 under top row 1 is an offset of 5, and both page keys must keep it wherever the top
    // row lands.
    EXPECT_EQ(grid.Row() - grid.TopRow(), 5);
    const int top = grid.TopRow();
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_LT(grid.TopRow(), top);
    EXPECT_EQ(grid.Row() - grid.TopRow(), 5);
    EXPECT_TRUE(OnlyCurrentCellSelected());
}

TEST_F(GridAdapterTest, WhileShiftIsHeldKeysGoToTheGridUnchanged) {
    const int edge = FirstRowPastBottom();
    grid.SetRow(edge);
    QTest::keyPress(&grid, Qt::Key_Shift);
    EXPECT_TRUE(grid.ShiftDown());
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    // The grid extended the highlighted block itself; the adapter neither scrolled a line nor made
    // the block one cell.
    EXPECT_EQ(grid.Row(), edge + 1);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 2);
    // The block is cut back to one cell on row 20 first. Otherwise Shift+Up would work on the two
    // cells still highlighted, and the count of 2 below would not stand for rows 20 and 19.
    grid.SetTopRow(20);
    grid.SetRow(20);
    grid.SelectCurrentCell();
    QTest::keyClick(&grid, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 19);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 2);
    QTest::keyRelease(&grid, Qt::Key_Shift);
    EXPECT_FALSE(grid.ShiftDown());
}

TEST_F(GridAdapterTest, LeftInColumnZeroAsksForColumnMinusOneWhichIsRefused) {
    QSignalSpy spy(&grid, &CGridControl::ROWCOLCHANGE);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.LeftCol(), 0);
    // A refused column leaves the current cell as it was, so no change is signalled.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(GridAdapterTest, RightAtTheRightEdgeScrollsOneColumn) {
    int edge = -1;
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.IsColPastRight(c)) {
            edge = c;
            break;
        }
    }
    // Rules out both -1, no column found, and column 0, so there is a column to the left of the
    // edge.
    ASSERT_GE(edge, 1);
    grid.SetCol(edge);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_EQ(grid.Col(), edge + 1);
    // And back: Left on the left column scrolls back.
    grid.SetCol(1);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.LeftCol(), 0);
    EXPECT_EQ(grid.Col(), 0);
}

TEST_F(GridAdapterTest, LineScrollsMoveTheTopRowAndStopAtTheEnds) {
    grid.OnVScroll(SB_LINEUP);
    EXPECT_EQ(grid.TopRow(), 1);
    grid.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(grid.TopRow(), 2);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    const int last = grid.TopRow();
    grid.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(grid.TopRow(), last);
    grid.OnHScroll(SB_LINERIGHT);
    EXPECT_EQ(grid.LeftCol(), 1);
    // The first step goes from column 1 to 0, and the second has nowhere left to go.
    grid.OnHScroll(SB_LINELEFT);
    grid.OnHScroll(SB_LINELEFT);
    EXPECT_EQ(grid.LeftCol(), 0);
}

TEST_F(GridAdapterTest, SelectCurrentCellHighlightsTheCurrentCellAlone) {
    // A block over several rows is set first, with the current cell at row 3, column 2 inside it,
    // to show that the call replaces the block and does not add to it.
    grid.SetSelStartRow(1);
    grid.SetSelEndRow(5);
    grid.SetSelEndCol(6);
    grid.SetRow(3);
    grid.SetCol(2);
    EXPECT_TRUE(grid.SelectCurrentCell());
    EXPECT_TRUE(OnlyCurrentCellSelected());
    EXPECT_EQ(grid.SelStartRow(), 3);
    EXPECT_EQ(grid.SelEndCol(), 2);
}

}  // namespace
}  // namespace shell
