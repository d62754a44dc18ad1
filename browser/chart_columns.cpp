/*
 * Turns the stretch of a series in view into columns to draw, and converts between pixels and
 * positions in bars. A position is fractional: bar b covers b to b + 1, with its middle at b +
 * 0.5. LayOutColumns and PickBar assign bars to pixel columns by that middle, so the two must
 * change together or a pick would miss the bars drawn under the point. NaN stands for a missing
 * price or volume throughout.
 */
#include "browser/chart_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace browser {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values start as NaN, not 0, because fmin and fmax ignore a NaN operand: the first real price
// replaces it, where a 0 would stay as the low.
ChartColumn StartColumn(double left, double right, std::int32_t bar) {
    ChartColumn column;
    column.Left = left;
    column.Right = right;
    column.FirstBar = bar;
    column.LastBar = bar;
    column.Open = kNaN;
    column.High = kNaN;
    column.Low = kNaN;
    column.Close = kNaN;
    column.Volume = kNaN;
    return column;
}

// Bars must be added in ascending order, since the first open found is kept and each later close
// overwrites the one before.
void AddBar(ChartColumn& column, std::int32_t index, const ChartBar& bar) {
    column.LastBar = index;
    if (std::isnan(column.Open)) column.Open = bar.Open;
    if (!std::isnan(bar.Close)) column.Close = bar.Close;
    column.High = std::fmax(column.High, BarHigh(bar));
    column.Low = std::fmin(column.Low, BarLow(bar));
    column.Volume = std::fmax(column.Volume, bar.Volume);
}

// Pixels per bar of the plot.
double Scale(const ChartViewport& viewport, int width) {
    // A viewport without bars gives 0, which XToBarPosition checks before dividing.
    return viewport.Count() > 0.0 ? width / viewport.Count() : 0.0;
}

}  // namespace

double BarPositionToX(const ChartViewport& viewport, int width, double position) {
    // With First() at 100, 50 bars in view and a width of 600, a bar is 12 pixels wide and
    // position 101.5, the middle of bar 101, lies at x = 18.
    return (position - viewport.First()) * Scale(viewport, width);
}

double XToBarPosition(const ChartViewport& viewport, int width, double x) {
    const double scale = Scale(viewport, width);
    return scale > 0.0 ? viewport.First() + x / scale : viewport.First();
}

double BarCenterX(const ChartViewport& viewport, int width, std::int32_t bar) {
    return BarPositionToX(viewport, width, bar + 0.5);
}

ChartColumns LayOutColumns(const ChartSeries& series, const ChartViewport& viewport, int width) {
    ChartColumns out;
    out.Low = kNaN;
    out.High = kNaN;
    out.VolumeHigh = kNaN;
    // The smaller of the two counts, so no index runs past the series when the viewport counts
    // more bars than it has.
    const std::int32_t bars = std::min(series.Count(), viewport.Bars());
    if (width <= 0 || bars <= 0 || viewport.Count() <= 0.0) return out;

    const double first = viewport.First();
    const double last = first + viewport.Count();
    const double scale = Scale(viewport, width);  // pixels per bar
    // At exactly one pixel per bar each bar still has its own column.
    out.Aggregated = scale < 1.0;
    // Rounded outward to take in bars cut by an edge: a view from 10.4 to 15.4 covers bars 10 to
    // 15, endBar being exclusive. The first column's Left is then negative.
    const auto firstBar = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(first)));
    const auto endBar = std::min<std::int32_t>(bars, static_cast<std::int32_t>(std::ceil(last)));

    if (!out.Aggregated) {
        out.Columns.reserve(static_cast<std::size_t>(std::max(0, endBar - firstBar)));
        series.Bars.ForEach(static_cast<std::size_t>(firstBar), static_cast<std::size_t>(endBar),
                            [&](std::size_t i, const ChartBar& bar) {
                                const auto b = static_cast<std::int32_t>(i);
                                ChartColumn column =
                                    StartColumn((b - first) * scale, (b + 1 - first) * scale, b);
                                AddBar(column, b, bar);
                                out.Columns.push_back(column);
                            });
    } else {
        // A bar goes to the pixel column its middle lies in; a column at least a bar wide always
        // holds one.
        out.Columns.reserve(static_cast<std::size_t>(width));
        // Matches no pixel, so the first bar kept opens a column.
        int current = -1;
        series.Bars.ForEach(static_cast<std::size_t>(firstBar), static_cast<std::size_t>(endBar),
                            [&](std::size_t i, const ChartBar& bar) {
                                const auto b = static_cast<std::int32_t>(i);
                                const double x = (b + 0.5 - first) * scale;
                                // Outward rounding can bring in a bar whose middle is off the
                                // plot; it has no pixel column to go to.
                                if (x < 0.0 || x >= width) return;
                                const int pixel = static_cast<int>(x);
                                // Comparing with the latest pixel is enough while bars come in
                                // ascending order. At 0.4 pixels per bar, bars 0 and 1 have
                                // middles at 0.2 and 0.6 and share pixel 0; bar 3, at 1.4, falls
                                // in pixel 1.
                                if (pixel != current) {
                                    out.Columns.push_back(StartColumn(pixel, pixel + 1, b));
                                    current = pixel;
                                }
                                AddBar(out.Columns.back(), b, bar);
                            });
    }
    for (const ChartColumn& column : out.Columns) {
        out.Low = std::fmin(out.Low, column.Low);
        out.High = std::fmax(out.High, column.High);
        out.VolumeHigh = std::fmax(out.VolumeHigh, column.Volume);
    }
    // With no columns, FirstBar and LastBar keep their defaults of 0 and -1, the mark of an empty
    // view.
    if (!out.Columns.empty()) {
        out.FirstBar = out.Columns.front().FirstBar;
        out.LastBar = out.Columns.back().LastBar;
    }
    return out;
}

std::int32_t PickBar(const ChartSeries& series, const ChartViewport& viewport, int width, double x,
                     double price) {
    const std::int32_t bars = std::min(series.Count(), viewport.Bars());
    if (bars <= 0 || width <= 0) return -1;
    const double scale = Scale(viewport, width);
    const double position = XToBarPosition(viewport, width, x);
    // An x beyond either end of the bars is pulled to the nearest one.
    const auto at = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::floor(position)), 0, bars - 1);
    if (scale >= 1.0 || std::isnan(price)) return at;

    // The bars whose middles fall in x's pixel column.
    const double pixel = std::floor(x);
    // The layout's formula for a bar's middle, solved for the bar. At 0.4 pixels per bar from
    // position 0, pixel 1 gives from = 2 and to = 4.5, so bars 2 to 4.
    const double from = viewport.First() + pixel / scale - 0.5;
    const double to = viewport.First() + (pixel + 1.0) / scale - 0.5;
    const auto first = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::ceil(from)));
    // Rounding up and taking one off keeps the right edge exclusive, so a middle exactly on it
    // belongs to the next pixel.
    const auto last = std::min<std::int32_t>(bars - 1, static_cast<std::int32_t>(std::ceil(to)) - 1);
    std::int32_t best = at;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::int32_t b = first; b <= last; ++b) {
        const ChartBar& bar = series.Bars[static_cast<std::size_t>(b)];
        const double low = BarLow(bar);
        const double high = BarHigh(bar);
        // Bars without a price cannot be near one; if all in the column lack it, the bar at x
        // stands.
        if (std::isnan(low)) continue;
        const double distance = price < low ? low - price : (price > high ? price - high : 0.0);
        // A price inside several ranges is at distance 0 from each, and the bar closest to x's
        // position then wins.
        if (distance < bestDistance ||
            (distance == bestDistance && std::abs(b - position) < std::abs(best - position))) {
            best = b;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace browser
