#pragma once

#include <cstdint>
#include <vector>

#include "browser/chart_series.h"
#include "browser/chart_viewport.h"

// What a chart draws across its plot: one column per bar while bars are at least a pixel wide, and
// one per pixel column once more bars are in view than the plot has pixels, each then holding the
// range of all its bars (lowest low to highest high), so that no bar is hidden at any zoom.
namespace browser {

struct ChartColumn {
    double Left = 0.0;  // pixels from the plot's left edge
    double Right = 0.0;
    std::int32_t FirstBar = 0;  // the bars it holds, inclusive
    std::int32_t LastBar = 0;
    float Open = 0.0F;    // of its first bar with an open
    float High = 0.0F;    // the highest price of its bars
    float Low = 0.0F;     // the lowest
    float Close = 0.0F;   // of its last bar with a close
    float Volume = 0.0F;  // the largest volume of its bars, so a spike shows as one
};

struct ChartColumns {
    std::vector<ChartColumn> Columns;  // left to right
    bool Aggregated = false;           // one column per pixel, several bars each
    // Over every column; NaN when no bar in view has a price, or a volume.
    float Low = 0.0F;
    float High = 0.0F;
    float VolumeHigh = 0.0F;
    // The bars in view, inclusive; LastBar < FirstBar when none.
    std::int32_t FirstBar = 0;
    std::int32_t LastBar = -1;
};

// The columns of a plot `width` pixels wide showing the viewport's stretch of the series. Where one
// pixel column holds several bars, a bar belongs to the column its middle falls in.
ChartColumns LayOutColumns(const ChartSeries& series, const ChartViewport& viewport, int width);

// Between a position in bars and an x in pixels from the plot's left edge.
double BarPositionToX(const ChartViewport& viewport, int width, double position);
double XToBarPosition(const ChartViewport& viewport, int width, double x);
// The middle of bar's column on the plot.
double BarCenterX(const ChartViewport& viewport, int width, std::int32_t bar);

// The bar under the point (x, price): the bar at x; where x's pixel column holds several bars, the
// one among them whose range lies nearest to price (a NaN price: the one at x). -1 when there is no
// bar there.
std::int32_t PickBar(const ChartSeries& series, const ChartViewport& viewport, int width, double x,
                     double price);

}  // namespace browser
