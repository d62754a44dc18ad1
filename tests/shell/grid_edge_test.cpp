#include "shell/grid_edge.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(GridEdgeTest, TwipsToPixelsTruncates) {
    const struct {
        int Twips, Dpi, Pixels;
    } cases[] = {{240, 96, 16}, {1000, 96, 66}, {1440, 120, 120}, {14, 96, 0}, {5040, 96, 336}, {0, 96, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GridTwipsToPixels(c.Twips, c.Dpi), c.Pixels) << c.Twips << " at " << c.Dpi;
}

// A grid 380 pixels high at 96 pixels per inch, one header row, 200 rows of 240 twips, vertical
// scroll bar, top row 1, horizontal scroll bar 17 pixels high.
GridEdgeInput ExampleGrid() {
    GridEdgeInput in;
    in.Extent = 380;
    in.PixelsPerInch = 96;
    in.FixedCount = 1;
    in.First = 1;
    in.Count = 200;
    in.CrossScrollBar = true;
    in.CrossScrollBarExtent = 17;
    return in;
}

TEST(GridEdgeTest, RowsOfTheExampleGrid) {
    const auto rows = [](int) { return 240; };
    // 1 + 336 + 17 + 21 + 2 = 377 < 380; 1 + 352 + 17 + 22 + 2 = 394 >= 380.
    EXPECT_FALSE(IsPastGridEdge(ExampleGrid(), 19, rows));
    EXPECT_TRUE(IsPastGridEdge(ExampleGrid(), 20, rows));
    EXPECT_FALSE(IsPastGridEdge(ExampleGrid(), 1, rows));
}

TEST(GridEdgeTest, ScrollBarCountsOnlyWhenItIsOnAndTheRowsOverflow) {
    const auto rows = [](int) { return 240; };
    GridEdgeInput in = ExampleGrid();
    in.CrossScrollBar = false;  // 1 + 352 + 22 + 2 = 377
    EXPECT_FALSE(IsPastGridEdge(in, 20, rows));
    in = ExampleGrid();
    in.Count = 20;  // 20 rows are 320 pixels: no overflow, no bar
    EXPECT_FALSE(IsPastGridEdge(in, 20, rows));
}

TEST(GridEdgeTest, DeepInALongGridEveryRowIsPastTheEdge) {
    const auto rows = [](int) { return 240; };
    GridEdgeInput in = ExampleGrid();
    in.Count = 65000;
    in.First = 5000;
    // The row number itself is added as a pixel allowance.
    EXPECT_TRUE(IsPastGridEdge(in, 5000, rows));
    EXPECT_TRUE(IsPastGridEdge(in, 5001, rows));
}

TEST(GridEdgeTest, RowsAboveTheTopRowAddNothing) {
    const auto rows = [](int) { return 240; };
    GridEdgeInput in = ExampleGrid();
    in.First = 50;
    // Nothing summed from row 50 up to row 11; the allowance is the top row.
    // 1 + pixels(240) + 17 + 50 + 2 = 86 < 380.
    EXPECT_FALSE(IsPastGridEdge(in, 10, rows));
}

TEST(GridEdgeTest, ColumnsUseTheirOwnWidths) {
    // Seven columns as the quotes grid has them, in a grid 600 pixels wide.
    const int widths[] = {1000, 1200, 1200, 1200, 1200, 1000, 1500};
    const auto cols = [&](int i) { return i >= 0 && i < 7 ? widths[i] : 0; };
    GridEdgeInput in;
    in.Extent = 600;
    in.PixelsPerInch = 96;
    in.FixedCount = 0;
    in.First = 0;
    in.Count = 7;
    in.CrossScrollBar = true;
    in.CrossScrollBarExtent = 17;
    // Column 3: columns 0..4 = 5800 twips = 386 px, + 17 (8300 twips overflow 600? 553 px: no) + 5 + 2.
    EXPECT_FALSE(IsPastGridEdge(in, 3, cols));
    // Column 5: columns 0..6 = 8300 twips = 553 px + 7 + 2 = 562 < 600.
    EXPECT_FALSE(IsPastGridEdge(in, 5, cols));
    in.Extent = 500;  // now the columns overflow: 553 + 17 + 7 + 2 >= 500
    EXPECT_TRUE(IsPastGridEdge(in, 5, cols));
}

}  // namespace
}  // namespace shell
