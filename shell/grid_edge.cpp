/*
 * Tests whether the row or column after a given one reaches the grid's edge, summing sizes in
 * twips and converting each sum to pixels once.
 */
#include "shell/grid_edge.h"

#include <algorithm>
#include <cstdint>

namespace shell {

int GridTwipsToPixels(int twips, int pixelsPerInch) {
    return static_cast<int>(static_cast<double>(twips) * pixelsPerInch * (1.0 / 1440.0));
}

bool IsPastGridEdge(const GridEdgeInput& in, int index, const std::function<int(int)>& sizeTwips) {
    const auto sum = [&](int first, int end) -> std::int32_t {
        if (in.SumTwips) return first < end ? static_cast<std::int32_t>(in.SumTwips(first, end)) : 0;
        std::int32_t twips = 0;
        for (int i = first; i < end; ++i) twips += sizeTwips(i);
        return twips;
    };
    const std::int32_t fixed = sum(0, in.FixedCount);
    // The end is exclusive, so index + 2 takes in the row after index: First 5 and index 9 sum
    // rows 5 to 10.
    const std::int32_t visible = sum(in.First, index + 2);
    const std::int32_t after = std::max(in.First, index + 2);
    std::int32_t pixels = GridTwipsToPixels(fixed + visible, in.PixelsPerInch);
    if (in.CrossScrollBar) {
        // The bar takes room only when all rows together exceed the extent.
        const std::int32_t total = sum(0, in.Count);
        if (GridTwipsToPixels(total, in.PixelsPerInch) > in.Extent) pixels += in.CrossScrollBarExtent;
    }
    return in.FixedCount + pixels + after + 2 >= in.Extent;
}

}  // namespace shell
