#pragma once

#include <cstdint>
#include <functional>

namespace shell {

// What the edge test of a grid needs along one axis: rows (the bottom edge) or columns (the right
// edge).
struct GridEdgeInput {
    int Extent = 0;                // "Height" or "Width", in pixels
    int PixelsPerInch = 96;        // of the grid's screen along that axis
    int FixedCount = 0;            // "FixedRows" or "FixedCols"
    int First = 0;                 // "TopRow" or "LeftCol"
    int Count = 0;                 // "Rows" or "Cols"
    bool CrossScrollBar = false;   // "ScrollBars" has the bar that runs along this axis (2 or 3 for rows,
                                   // 1 or 3 for columns)
    int CrossScrollBarExtent = 0;  // the height of a horizontal bar (rows), the width of a vertical one
    // When set, the sum of sizeTwips(i) for first <= i < end, in one call (a long grid's rows are
    // not asked one by one).
    std::function<std::int64_t(int first, int end)> SumTwips;
};

// A size in twips as pixels: times the pixels per inch and 1/1440, truncated toward zero.
int GridTwipsToPixels(int twips, int pixelsPerInch);

// Whether the row (or column) after index stands at or past the visible edge, so that moving there
// must scroll first. sizeTwips(i) gives the height (width) of row (column) i in twips. The test adds
// the row number itself as a pixel allowance, so deep in a long grid it answers true on every row.
bool IsPastGridEdge(const GridEdgeInput& in, int index, const std::function<int(int)>& sizeTwips);

}  // namespace shell
