#pragma once

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "browser/chart_axis.h"
#include "browser/chart_columns.h"
#include "browser/chart_marks.h"
#include "browser/chart_series.h"
#include "browser/chart_viewport.h"
#include "qfile/date_time.h"

class QPainter;

// The drawing of a price chart, shared by the chart pane and the chart written to a file: price bars
// or candlesticks over their own scale, volume below on its own, the date axis, day marks of an
// intraday series, the current bar, the marks, and the cross-hair.
namespace shell {

enum class ChartStyle {
    Bars,          // OHLC bars: the range, the open to the left, the close to the right
    Candlesticks,  // a body from open to close, the range as its wick
};

// What one frame shows.
struct ChartScene {
    const browser::ChartSeries* Series = nullptr;
    const browser::ChartViewport* Viewport = nullptr;
    ChartStyle Style = ChartStyle::Bars;
    std::int32_t CurrentBar = -1;                             // marked; -1 for none
    const std::vector<browser::PlacedMark>* Marks = nullptr;  // ordered by bar
    std::optional<QPoint> Pointer;                            // the cross-hair's place
    QString Title;                                            // top left
    QString EmptyText;                                        // shown when there are no bars
};

// Where the parts of a frame lie, and what its plot shows: the same for drawing and for finding what
// lies under the pointer.
struct ChartLayout {
    QRect Area;
    QRect Title;
    QRect MarkStrip;  // the marks, above the prices
    QRect Price;      // the price plot
    QRect Volume;     // the volume plot; empty when the series has no volume
    QRect DateAxis;
    QRect PriceAxis;  // right of the plots
    browser::ChartColumns Columns;
    browser::ValueRange Prices;
    browser::ValueRange Volumes;

    double YOfPrice(double price) const;
    double PriceAtY(double y) const;
    double YOfVolume(double volume) const;
    // The plot's x of a bar's middle, in the frame's coordinates.
    double XOfBar(const browser::ChartViewport& viewport, std::int32_t bar) const;
    // The bar under a point of the plots, as the cross-hair and a click take it; -1 for none.
    std::int32_t BarAt(const ChartScene& scene, QPoint point) const;
    bool InPlots(QPoint point) const;
};

// axisWidthGuess, the price axis's width in the frame before (0: none), saves laying the plot out
// twice when the labels need the same room as then.
ChartLayout LayOutChart(const QRect& area, const QFont& font, const ChartScene& scene,
                        int axisWidthGuess = 0);

// Draws the frame into area with the palette's colours (its base as the background).
void PaintChart(QPainter& painter, const ChartLayout& layout, const ChartScene& scene,
                const QPalette& palette);

// The x-distance within which the pointer is over a mark.
inline constexpr int kMarkHitPixels = 4;
// The marks at the point: those drawn within reach of it in the mark strip.
std::vector<const browser::PlacedMark*> MarksAt(const ChartLayout& layout, const ChartScene& scene,
                                                QPoint point);

// Dates on the chart's axis and in its read-out in the layout the quotes grid shows (View > Date
// Format); times HH:MM on the axis.
QString ChartDateText(qfile::DayNumber day);
QString ChartTimeText(qfile::TimeOfDay time);
// A bar's own time in the read-out: HH:MM, or HH:MM:SS when it has seconds.
QString ChartBarTimeText(qfile::TimeOfDay time);
// The bar's date, time (of an intraday series) and values, as the cross-hair shows them.
QString ChartBarText(const browser::ChartSeries& series, std::int32_t bar);

}  // namespace shell
