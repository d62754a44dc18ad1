// The grid's rows over a source: texts made when asked for, the grid's properties on top of them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "shell/grid_control.h"

namespace shell {
namespace {

// Row i's cells are "r<i>c<col>"; counts how many cell texts it was asked for.
class CountingSource : public GridRowSource {
  public:
    // The count is fixed for the source's life, and the texts are computed from the index, so a
    // test can have 100,000 rows without storing them.
    explicit CountingSource(int count) : m_count(count) {}
    int Count() const override { return m_count; }
    QString CellText(int index, int col) const override {
        ++Asked;
        return QStringLiteral("r%1c%2").arg(index).arg(col);
    }
    // Mutable because CellText is const, yet each call has to be counted.
    mutable int Asked = 0;

  private:
    int m_count;
};

// Starts with row 0 as the header and no data rows, so grid row r is model row r - 1. The window
// is really shown, since the tests on lazy texts need the grid to paint.
class GridSourceRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.SetCellText(0, 0, "Date");
    }

    CGridControl grid{nullptr, 1, 3};
};

TEST_F(GridSourceRowsTest, RowsOfASourceAreInsertedInOneResetAndMadeWhenAsked) {
    grid.AddItem("blank\tb\tc");
    auto source = std::make_shared<CountingSource>(100000);
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(grid.model(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(grid.AddSourceRows(source, 1));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    // One header row, 100,000 source rows and the blank row make 100,002; the model leaves the
    // header out and has 100,001.
    EXPECT_EQ(grid.Rows(), 100002);
    EXPECT_EQ(grid.model()->rowCount(), 100001);
    // Only what is shown was made: a screenful, not 100,000 rows.
    QCoreApplication::processEvents();
    // Forces a paint, so that the lower bound on Asked does not depend on when the desktop sends
    // one.
    grid.Refresh();
    EXPECT_GT(source->Asked, 0);
    EXPECT_LT(source->Asked, 1000);

    EXPECT_EQ(grid.CellText(0, 0), "Date");
    EXPECT_EQ(grid.CellText(1, 0), "r0c0");
    // Inserted at row 1, index i stands in row i + 1. The blank row, once row 1, is pushed behind
    // them to 100001.
    EXPECT_EQ(grid.CellText(100000, 2), "r99999c2");
    EXPECT_EQ(grid.CellText(100001, 0), "blank");
    EXPECT_EQ(grid.CellText(1, 3), "");
    // Model row 4 is grid row 5, which shows index 4.
    EXPECT_EQ(grid.model()->index(4, 1).data().toString(), "r4c1");
    EXPECT_EQ(grid.SourceIndex(1), 0);
    EXPECT_EQ(grid.SourceIndex(100000), 99999);
    // -1 marks rows that come from no source: the pushed-down blank row and the header.
    EXPECT_EQ(grid.SourceIndex(100001), -1);
    EXPECT_EQ(grid.SourceIndex(0), -1);
    EXPECT_FALSE(grid.RowData(1).isValid());

    // "Rows" drops the blank row behind them, as after the browser's fill.
    ASSERT_TRUE(grid.SetRows(100001));
    EXPECT_EQ(grid.CellText(100000, 0), "r99999c0");
    // Refused, in turn: a place before the header, a place beyond the 100,001 rows now left, and a
    // null source.
    EXPECT_FALSE(grid.AddSourceRows(source, 0));
    EXPECT_FALSE(grid.AddSourceRows(source, 100002));
    EXPECT_FALSE(grid.AddSourceRows(nullptr, 1));
}

TEST_F(GridSourceRowsTest, TheCurrentCellAndTheHighlightStandAcrossTheInsertion) {
    for (const char* text : {"a", "b", "c", "d"}) grid.AddItem(text);
    ASSERT_TRUE(grid.SetCurrentCell(3, 1));
    // Rows 2 to 3 by columns 0 to 2 are six cells, in model rows 1 and 2. The insertion resets the
    // model, which clears a selection model, so the grid has to put both highlight and current
    // cell back.
    ASSERT_TRUE(grid.SetSelection(2, 0, 3, 2));
    QSignalSpy changes(&grid, &CGridControl::ROWCOLCHANGE);
    ASSERT_TRUE(grid.AddSourceRows(std::make_shared<CountingSource>(10), 2));
    // The current cell keeps its numbers, as when AddItem inserts rows.
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(changes.count(), 0);
    // Ten rows went in at row 2, so row 3 now shows index 1; "a" stays in row 1 and "b" moves from
    // row 2 to 12.
    EXPECT_EQ(grid.Text(), "r1c1");
    EXPECT_EQ(grid.selectionModel()->currentIndex(), grid.model()->index(2, 1));
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 6);
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(1, 0)));
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(2, 2)));
    EXPECT_EQ(grid.CellText(1, 0), "a");
    EXPECT_EQ(grid.CellText(12, 0), "b");
}

TEST_F(GridSourceRowsTest, SetTextAndRowDataMakeASourceRowARowOfItsOwn) {
    auto source = std::make_shared<CountingSource>(5);
    grid.AddSourceRows(source, 1);
    ASSERT_TRUE(grid.SetCurrentCell(2, 1));
    ASSERT_TRUE(grid.SetText("changed"));
    EXPECT_EQ(grid.Text(), "changed");
    EXPECT_EQ(grid.CellText(2, 0), "r1c0");
    EXPECT_EQ(grid.CellText(2, 2), "r1c2");
    // A changed row keeps its source index and the texts of its other cells.
    EXPECT_EQ(grid.SourceIndex(2), 1);
    EXPECT_EQ(grid.CellText(3, 1), "r2c1");
    ASSERT_TRUE(grid.SetRowData(4, 77));
    EXPECT_EQ(grid.RowData(4).toInt(), 77);
    EXPECT_EQ(grid.CellText(4, 1), "r3c1");
    EXPECT_EQ(grid.SourceIndex(4), 3);
    // Rows move with AddItem and RemoveItem, their texts with them.
    ASSERT_TRUE(grid.AddItem("new\tx\ty", 2));
    ASSERT_TRUE(grid.RemoveItem(1));
    // The insertion at 2 and the removal of row 1 cancel out for the rows behind them: "changed"
    // is in row 2 again, the row with 77 in row 4.
    EXPECT_EQ(grid.CellText(1, 0), "new");
    EXPECT_EQ(grid.CellText(2, 1), "changed");
    EXPECT_EQ(grid.RowData(4).toInt(), 77);
    EXPECT_EQ(grid.CellText(5, 0), "r4c0");
    // Fewer columns: the cells beyond them are gone, from text and source rows alike.
    ASSERT_TRUE(grid.SetCols(2));
    EXPECT_EQ(grid.CellText(2, 2), "");
    EXPECT_EQ(grid.CellText(5, 2), "");
    EXPECT_EQ(grid.CellText(5, 1), "r4c1");
    ASSERT_TRUE(grid.SetCols(3));
    // The changed row held its own texts and lost the third for good; the untouched row asks its
    // source again and gets it back.
    EXPECT_EQ(grid.CellText(2, 2), "");
    EXPECT_EQ(grid.CellText(5, 2), "r4c2");
}

TEST_F(GridSourceRowsTest, TheSourceIsLetGoOnceNoRowShowsIt) {
    auto first = std::make_shared<CountingSource>(3);
    std::weak_ptr<CountingSource> watched = first;
    grid.AddSourceRows(first, 1);
    // Leaves the grid as the sole owner, so the weak pointer tells when the grid lets go.
    first.reset();
    ASSERT_FALSE(watched.expired());
    // A second source: rows of the first that stay keep their texts.
    grid.AddSourceRows(std::make_shared<CountingSource>(2), 1);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(grid.CellText(1, 0), "r0c0");
    EXPECT_EQ(grid.CellText(3, 0), "r0c0");
    EXPECT_EQ(grid.CellText(5, 2), "r2c2");
    // Row 3 is the first source's row 0, moved down by two; its index outlives the source.
    EXPECT_EQ(grid.SourceIndex(3), 0);

    auto third = std::make_shared<CountingSource>(4);
    std::weak_ptr<CountingSource> thirdWatched = third;
    grid.AddSourceRows(std::move(third), 1);
    // Runs from one past the last row down to the header, which must survive as the one row left.
    for (int k = grid.Rows(); k >= 0; --k) grid.RemoveItem(k);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_TRUE(thirdWatched.expired());
    EXPECT_EQ(grid.CellText(0, 0), "Date");
}

TEST_F(GridSourceRowsTest, RowHeightsOfALongGridAddUpWithoutAskingEachRow) {
    grid.AddSourceRows(std::make_shared<CountingSource>(70000), 1);
    // With 70,000 rows and the header, 70001 is the exact end. 69990 to 70005 runs past it, and 3
    // to 3 is empty and must give 0.
    for (const auto& [first, end] : {std::pair{0, 1}, std::pair{0, 40}, std::pair{5, 9}, std::pair{1, 70001},
                                     std::pair{69990, 70005}, std::pair{3, 3}}) {
        std::int64_t each = 0;
        for (int row = first; row < end; ++row) each += grid.RowHeight(row);
        EXPECT_EQ(grid.RowHeightsTwips(first, end), each) << first << ".." << end;
    }
    // A new font can change the row heights, so sums made before it must not be used after it.
    QFont bigger = grid.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    grid.setFont(bigger);
    EXPECT_EQ(grid.RowHeightsTwips(1, 3), grid.RowHeight(1) + grid.RowHeight(2));
}

}  // namespace
}  // namespace shell
