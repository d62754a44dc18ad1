#include "shell/grid_edge.h"

#include <algorithm>
#include <cstdint>

namespace shell {

int GridTwipsToPixels(int twips, int pixelsPerInch) {
    return static_cast<int>(static_cast<double>(twips) * pixelsPerInch * (1.0 / 1440.0));
}

bool IsPastGridEdge(const GridEdgeInput& in, int index, const std::function<int(int)>& sizeTwips) {
    std::int32_t fixed = 0;
    for (int i = 0; i < in.FixedCount; ++i) fixed += sizeTwips(i);
    std::int32_t visible = 0;
    for (int j = in.First; j <= index + 1; ++j) visible += sizeTwips(j);
    const std::int32_t after = std::max(in.First, index + 2);
    std::int32_t pixels = GridTwipsToPixels(fixed + visible, in.PixelsPerInch);
    if (in.CrossScrollBar) {
        std::int32_t total = 0;
        for (int k = 0; k < in.Count; ++k) total += sizeTwips(k);
        if (GridTwipsToPixels(total, in.PixelsPerInch) > in.Extent) pixels += in.CrossScrollBarExtent;
    }
    return in.FixedCount + pixels + after + 2 >= in.Extent;
}

}  // namespace shell
