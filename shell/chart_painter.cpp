/*
 * Draws a price and volume chart with QPainter in two stages. LayOutChart turns the scene into a
 * ChartLayout: the rectangles, the columns that bars fall into and the value ranges of both plots.
 * PaintChart then draws from that layout, back to front, through the Draw functions. The
 * ChartLayout methods convert between values and pixels, and the hit tests (BarAt, MarksAt) use
 * the same layout, so what the pointer finds agrees with what was painted. A layout therefore has
 * to be made from the same scene and font it is painted with, and made again when either changes.
 */
#include "shell/chart_painter.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "browser/quote_row_text.h"
#include "shell/display_options.h"

namespace shell {
namespace {

// Sizes in pixels: the margin left and right of the chart, the height of the strip the marks stand
// in, and the gap between the price and volume plots.
constexpr int kMargin = 6;
constexpr int kMarkStripHeight = 11;
constexpr int kPanelGap = 4;
// Share of the price range left free above and below the bars.
constexpr double kPricePadding = 0.04;
// Day marks are drawn while days lie at least this far apart.
constexpr double kDayMarkSpacing = 5.0;

// These colours stay the same under every palette; the background, text, grid and highlight come
// from the palette given to PaintChart.
const QColor kUpColor(0x1b, 0x7f, 0x3b);
const QColor kDownColor(0xc6, 0x28, 0x28);
const QColor kFlatColor(0x40, 0x40, 0x40);
const QColor kVolumeColor(0x5c, 0x7c, 0xa8);
const QColor kSplitMarkColor(0xe6, 0x8a, 0x00);
const QColor kCheckMarkColor(0xb0, 0x1e, 0x8c);

// Free functions have no tr() of their own, so the translation context is spelled out. Changing
// that string would cut the texts off from their existing translations.
QString Tr(const char* text) {
    return QCoreApplication::translate("shell::ChartPainter", text);
}

// Each byte becomes one character, so the text passed in has to be Latin-1 or plain ASCII.
QString FromStd(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A price on the axis: the ticks' decimals, and no "-0".
QString AxisNumber(double value, int decimals) {
    // Anything that would round to zero is made exactly zero first. With 2 decimals the limit is
    // 0.005, so -0.004 prints as 0.00 and not -0.00.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    return QString::number(value, 'f', decimals);
}

// A volume on its axis: 350, 12K, 1.5M, 2B.
QString VolumeNumber(double value) {
    const struct {
        double Size;
        const char* Suffix;
    } scales[] = {{1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
    // The scales run from largest to smallest and the first that fits is used, so their order
    // matters.
    for (const auto& scale : scales) {
        if (std::abs(value) >= scale.Size) {
            const double scaled = value / scale.Size;
            // One decimal is kept just for scaled values under 10 that are not whole: 1500000
            // gives 1.5M, 2000000000 gives 2B and 12000 gives 12K.
            return QString::number(scaled, 'f', scaled < 10.0 && scaled != std::floor(scaled) ? 1 : 0) +
                   QLatin1String(scale.Suffix);
        }
    }
    return QString::number(value, 'f', 0);
}

QColor ColumnColor(const browser::ChartColumn& column) {
    // Without both an open and a close there is no direction to show. A close equal to the open
    // counts as up.
    if (std::isnan(column.Open) || std::isnan(column.Close)) return kFlatColor;
    return column.Close >= column.Open ? kUpColor : kDownColor;
}

QColor MarkColor(browser::MarkSource source) {
    return source == browser::MarkSource::DataCheck ? kCheckMarkColor : kSplitMarkColor;
}

// The column a bar is drawn in, or null when it is out of view.
const browser::ChartColumn* ColumnOf(const browser::ChartColumns& columns, std::int32_t bar) {
    // A bar outside the laid out range, including the -1 that BarAt gives for no bar, ends here,
    // so callers can pass a bar without checking it.
    if (bar < columns.FirstBar || bar > columns.LastBar) return nullptr;
    // The search relies on columns being in bar order. An aggregated column covers several bars:
    // with columns 10-14 and 15-19, bar 17 passes over the first, because 14 is less than 17, and
    // stops at the second. The pointer returned points into the layout's own vector and lasts no
    // longer than that.
    const auto it =
        std::lower_bound(columns.Columns.begin(), columns.Columns.end(), bar,
                         [](const browser::ChartColumn& c, std::int32_t b) { return c.LastBar < b; });
    // The search checks just the column's last bar, so its first bar is checked here, in case the
    // bar falls between two columns.
    if (it == columns.Columns.end() || it->FirstBar > bar) return nullptr;
    return &*it;
}

// Left and Right count from the left edge of the price plot. A column from 10 to 15 has its middle
// at 12.5, drawn at pixel 12. Bars, volume, marks, date ticks and the cross-hair all take their x
// from here, which keeps them lined up.
int ColumnCenter(const ChartLayout& layout, const browser::ChartColumn& column) {
    return layout.Price.left() + static_cast<int>(std::floor((column.Left + column.Right) / 2.0));
}

// An empty viewport gives 0 and not a division by zero.
double PixelsPerBar(const ChartLayout& layout, const browser::ChartViewport& viewport) {
    return viewport.Count() > 0.0 ? layout.Price.width() / viewport.Count() : 0.0;
}

QString PriceAxisSample(const browser::ValueTicks& ticks) {
    QString widest;
    for (double value : ticks.Values) {
        const QString text = AxisNumber(value, ticks.Decimals);
        // Width is judged by the number of characters, which is enough for numbers with the same
        // decimals; the caller measures the chosen text in pixels. With no ticks the result is an
        // empty string.
        if (text.size() > widest.size()) widest = text;
    }
    return widest;
}

void DrawBars(QPainter& painter, const ChartLayout& layout, const ChartScene& scene) {
    const bool candles = scene.Style == ChartStyle::Candlesticks;
    for (const browser::ChartColumn& column : layout.Columns.Columns) {
        // A column with no range is left as a gap. NaN must not reach lround, whose result for it
        // is unspecified.
        if (std::isnan(column.High) || std::isnan(column.Low)) continue;
        const int yHigh = static_cast<int>(std::lround(layout.YOfPrice(column.High)));
        const int yLow = static_cast<int>(std::lround(layout.YOfPrice(column.Low)));
        const QColor color = ColumnColor(column);
        // A pen of width 0 is Qt's cosmetic pen, one device pixel wide under any scaling.
        painter.setPen(QPen(color, 0));
        const double width = column.Right - column.Left;
        const int x = ColumnCenter(layout, column);
        // Below 3 pixels there is no room for a body or for open and close ticks beside the middle
        // line.
        if (layout.Columns.Aggregated || width < 3.0) {
            // One pixel column: the whole range of its bars.
            painter.drawLine(x, yHigh, x, yLow);
            continue;
        }
        const bool haveOpen = !std::isnan(column.Open);
        const bool haveClose = !std::isnan(column.Close);
        // The 0 is a filler that is never drawn: each use of yOpen and yClose below first checks
        // that the value exists.
        const int yOpen = haveOpen ? static_cast<int>(std::lround(layout.YOfPrice(column.Open))) : 0;
        const int yClose = haveClose ? static_cast<int>(std::lround(layout.YOfPrice(column.Close))) : 0;
        if (candles && haveOpen && haveClose) {
            // The body takes about 70% of the column, which leaves a gap to its neighbours. A
            // column 10 pixels wide gives half = 3 and a body of 7 pixels, an odd width that
            // centres on the wick.
            const int half = std::max(1, static_cast<int>(width * 0.35));
            painter.drawLine(x, yHigh, x, yLow);
            // The extra pixel of height keeps the body visible when open and close fall on the
            // same row.
            const QRect body(x - half, std::min(yOpen, yClose), 2 * half + 1, std::abs(yOpen - yClose) + 1);
            painter.fillRect(body, color);
            continue;
        }
        // Candlesticks missing an open or a close also arrive here and are drawn as a plain bar
        // with the tick they have. The tick grows with the column, 4 pixels for a width of 10, and
        // stops at 6.
        const int tick = std::clamp(static_cast<int>(width * 0.4), 1, 6);
        painter.drawLine(x, yHigh, x, yLow);
        if (haveOpen) painter.drawLine(x - tick, yOpen, x, yOpen);
        if (haveClose) painter.drawLine(x, yClose, x + tick, yClose);
    }
}

void DrawVolume(QPainter& painter, const ChartLayout& layout) {
    if (layout.Volume.isEmpty()) return;
    const int bottom = layout.Volume.bottom();
    for (const browser::ChartColumn& column : layout.Columns.Columns) {
        // Zero volume has to be skipped, because the rectangle below is at least one pixel high
        // and would show a bar where nothing traded.
        if (std::isnan(column.Volume) || column.Volume <= 0.0F) continue;
        const int top = static_cast<int>(std::lround(layout.YOfVolume(column.Volume)));
        const double width = column.Right - column.Left;
        const int x = ColumnCenter(layout, column);
        if (layout.Columns.Aggregated || width < 3.0) {
            painter.setPen(QPen(kVolumeColor, 0));
            painter.drawLine(x, top, x, bottom);
            continue;
        }
        const int half = std::max(1, static_cast<int>(width * 0.35));
        // QRect::bottom() is the last row inside the rectangle, so the height needs the added 1 to
        // reach it.
        painter.fillRect(QRect(x - half, top, 2 * half + 1, bottom - top + 1), kVolumeColor);
    }
}

void DrawPriceAxis(QPainter& painter, const ChartLayout& layout, const QPalette& palette,
                   const QColor& grid) {
    const QFontMetrics metrics(painter.font());
    // This has to stay the same formula as in LayOutChart, which sizes the axis for the labels of
    // these very ticks. A plot 300 pixels high with a line height of 16 allows 300 / 36 = 8 ticks.
    const int maxTicks = std::max(2, layout.Price.height() / (metrics.height() * 2 + 4));
    const browser::ValueTicks ticks = browser::NiceTicks(layout.Prices.Low, layout.Prices.High, maxTicks);
    for (double value : ticks.Values) {
        const int y = static_cast<int>(std::lround(layout.YOfPrice(value)));
        if (y < layout.Price.top() || y > layout.Price.bottom()) continue;
        painter.setPen(QPen(grid, 0));
        painter.drawLine(layout.Price.left(), y, layout.Price.right(), y);
        painter.setPen(palette.color(QPalette::Text));
        const QRect label(layout.PriceAxis.left() + 4, y - metrics.height() / 2, layout.PriceAxis.width() - 4,
                          metrics.height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, AxisNumber(value, ticks.Decimals));
    }
    // The negated comparison also turns away a NaN maximum.
    if (layout.Volume.isEmpty() || !(layout.Volumes.High > 0.0)) return;
    const browser::ValueTicks volumeTicks = browser::NiceTicks(0.0, layout.Volumes.High, 2);
    for (double value : volumeTicks.Values) {
        // The zero line would fall on the bottom edge of the plot, where the frame already is.
        if (value <= 0.0) continue;
        const int y = static_cast<int>(std::lround(layout.YOfVolume(value)));
        // A label is centred on its line, so one closer than half a line to the top would reach up
        // into the price plot.
        if (y < layout.Volume.top() + metrics.height() / 2) continue;
        painter.setPen(QPen(grid, 0));
        painter.drawLine(layout.Volume.left(), y, layout.Volume.right(), y);
        painter.setPen(palette.color(QPalette::Text));
        const QRect label(layout.PriceAxis.left() + 4, y - metrics.height() / 2, layout.PriceAxis.width() - 4,
                          metrics.height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, VolumeNumber(value));
    }
}

QString TickText(const browser::ChartSeries& series, browser::TimeUnit unit, const browser::TimeTick& tick) {
    const browser::ChartBar& bar = series.Bars[static_cast<std::size_t>(tick.Bar)];
    // On a time-of-day axis the tick that opens a day shows its date and the others show their
    // time, so the reader can tell which day the times belong to.
    if (browser::IsTimeOfDayUnit(unit) && !tick.DayStart) return ChartTimeText(bar.Time);
    return ChartDateText(bar.Day);
}

void DrawDateAxis(QPainter& painter, const ChartLayout& layout, const ChartScene& scene,
                  const QPalette& palette, const QColor& grid, const QColor& dayMark) {
    const browser::ChartSeries& series = *scene.Series;
    const browser::ChartViewport& viewport = *scene.Viewport;
    const browser::ChartColumns& columns = layout.Columns;
    if (columns.LastBar < columns.FirstBar) return;
    const QFontMetrics metrics(painter.font());
    const double perBar = PixelsPerBar(layout, viewport);
    const int plotsBottom = layout.Volume.isEmpty() ? layout.Price.bottom() : layout.Volume.bottom();

    // An intraday series marks where each day begins, while days are far enough apart to tell.
    if (series.HasTime) {
        // The most day marks that fit: a plot 800 pixels wide allows 160. Beyond the limit the
        // marks are dropped altogether, not thinned out.
        const double limit = layout.Price.width() / kDayMarkSpacing;
        std::vector<std::int32_t> starts;
        // Each bar is compared with the one before it, so the loop starts at 1 at the earliest and
        // the first bar of the series gets no mark.
        for (std::int32_t b = std::max<std::int32_t>(1, columns.FirstBar); b <= columns.LastBar; ++b) {
            if (series.Bars.Day(static_cast<std::size_t>(b)) ==
                series.Bars.Day(static_cast<std::size_t>(b - 1)))
                continue;
            starts.push_back(b);
            // One start too many settles the matter, so a long range need not be scanned to its
            // end.
            if (static_cast<double>(starts.size()) > limit) break;
        }
        if (static_cast<double>(starts.size()) <= limit) {
            QPen pen(dayMark, 0, Qt::DashLine);
            painter.setPen(pen);
            for (std::int32_t bar : starts) {
                // The mark stands on the border between the day's first bar and the bar before.
                const int x = layout.Price.left() + static_cast<int>(std::floor(browser::BarPositionToX(
                                                        viewport, layout.Price.width(), bar)));
                if (x < layout.Price.left() || x > layout.Price.right()) continue;
                painter.drawLine(x, layout.Price.top(), x, plotsBottom);
            }
        }
    }

    // Ticks are chosen before their texts exist, so room is reserved using a sample date with a
    // two-digit month and day, plus 14 pixels of spacing.
    const int labelWidth = metrics.horizontalAdvance(ChartDateText(qfile::MakeDayNumber(2000, 12, 28))) + 14;
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("00:00")) + 14;
    const browser::TimeTicks ticks =
        browser::ChooseTimeTicks(series, columns.FirstBar, columns.LastBar, perBar, labelWidth, timeWidth);
    // Far enough left that the first label always passes the overlap test.
    int lastRight = layout.Area.left() - 1000;
    for (const browser::TimeTick& tick : ticks.Ticks) {
        const browser::ChartColumn* column = ColumnOf(columns, tick.Bar);
        if (column == nullptr) continue;
        const int x = ColumnCenter(layout, *column);
        const QString text = TickText(series, ticks.Unit, tick);
        const int width = metrics.horizontalAdvance(text);
        const int left = std::clamp(x - width / 2, layout.Area.left() + 1, layout.PriceAxis.right() - width);
        // A label pushed in from the edge may come too close to the next one.
        if (left < lastRight + metrics.horizontalAdvance(QLatin1Char('0'))) continue;
        // Reached just by labels that have room, so a tick that loses its label loses its grid
        // line as well, and the next label is measured against the last one drawn.
        lastRight = left + width;
        painter.setPen(QPen(grid, 0));
        painter.drawLine(x, layout.Price.top(), x, plotsBottom);
        painter.drawLine(x, layout.DateAxis.top(), x, layout.DateAxis.top() + 3);
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(QRect(left, layout.DateAxis.top() + 3, width + 1, layout.DateAxis.height() - 3),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void DrawCurrentBar(QPainter& painter, const ChartLayout& layout, const ChartScene& scene,
                    const QPalette& palette) {
    const browser::ChartColumn* column = ColumnOf(layout.Columns, scene.CurrentBar);
    if (column == nullptr) return;
    QColor band = palette.color(QPalette::Highlight);
    // Translucent, so the grid lines under the band still show. The bars are painted after it and
    // keep their full colour.
    band.setAlpha(70);
    const int left = layout.Price.left() + static_cast<int>(std::floor(column->Left));
    // Right is the edge after the column, so its last pixel is one less: a column from 10 to 15
    // covers pixels 10 to 14. The maximum keeps a column of no width at one pixel. The band is
    // then widened by a pixel on each side.
    const int right = layout.Price.left() + std::max(static_cast<int>(std::ceil(column->Right)) - 1,
                                                     static_cast<int>(std::floor(column->Left)));
    const int bottom = layout.Volume.isEmpty() ? layout.Price.bottom() : layout.Volume.bottom();
    painter.fillRect(QRect(QPoint(left - 1, layout.Price.top()), QPoint(right + 1, bottom)), band);
    // A pointer on the date axis below it.
    const int x = ColumnCenter(layout, *column);
    QPainterPath arrow;
    arrow.moveTo(x, layout.DateAxis.top());
    arrow.lineTo(x - 4, layout.DateAxis.top() + 5);
    arrow.lineTo(x + 4, layout.DateAxis.top() + 5);
    arrow.closeSubpath();
    painter.fillPath(arrow, palette.color(QPalette::Highlight));
}

void DrawMarks(QPainter& painter, const ChartLayout& layout, const ChartScene& scene) {
    if (scene.Marks == nullptr) return;
    // Antialiasing is wanted just for the slanted sides of the triangles; the restore turns it off
    // again for the cross-hair.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const browser::PlacedMark& mark : *scene.Marks) {
        const browser::ChartColumn* column = ColumnOf(layout.Columns, mark.Bar);
        if (column == nullptr) continue;
        // ColumnCenter names a pixel, while path coordinates run along pixel edges, so half a
        // pixel puts the tip in the middle of that pixel.
        const double x = ColumnCenter(layout, *column) + 0.5;
        const double top = layout.MarkStrip.top() + 1.0;
        const double bottom = layout.MarkStrip.bottom();
        QPainterPath triangle;
        triangle.moveTo(x - 4.5, top);
        triangle.lineTo(x + 4.5, top);
        triangle.lineTo(x, bottom);
        triangle.closeSubpath();
        painter.fillPath(triangle, MarkColor(mark.Source));
    }
    painter.restore();
}

void DrawCrossHair(QPainter& painter, const ChartLayout& layout, const ChartScene& scene,
                   const QPalette& palette) {
    if (!scene.Pointer || !layout.InPlots(*scene.Pointer)) return;
    const QPoint p = *scene.Pointer;
    const QFontMetrics metrics(painter.font());
    const std::int32_t bar = layout.BarAt(scene, p);
    const int bottom = layout.Volume.isEmpty() ? layout.Price.bottom() : layout.Volume.bottom();
    int x = p.x();
    // The vertical line snaps to the middle of the column, while the horizontal one follows the
    // pointer exactly. If no column is found the line stays at the pointer.
    if (const browser::ChartColumn* column = ColumnOf(layout.Columns, bar)) x = ColumnCenter(layout, *column);
    const QColor ink = palette.color(QPalette::Text);
    QColor line = ink;
    line.setAlpha(140);
    painter.setPen(QPen(line, 0, Qt::DotLine));
    painter.drawLine(x, layout.Price.top(), x, bottom);
    painter.drawLine(layout.Price.left(), p.y(), layout.Price.right(), p.y());

    // Labels swap the palette's text and base colours, which sets them apart from the axis labels
    // they cover.
    const auto label = [&](const QRect& box, const QString& text) {
        painter.fillRect(box, ink);
        painter.setPen(palette.color(QPalette::Base));
        painter.drawText(box, Qt::AlignCenter, text);
    };
    // The value at the pointer on the right, the bar's date below.
    QString value;
    if (layout.Price.contains(p)) {
        const browser::ValueTicks ticks = browser::NiceTicks(layout.Prices.Low, layout.Prices.High, 8);
        // One decimal more than the ticks, since the pointer is usually between two of them.
        value = AxisNumber(layout.PriceAtY(p.y()), ticks.Decimals + 1);
    } else {
        const double span = layout.Volumes.High - layout.Volumes.Low;
        // The reverse of YOfVolume. With a range of 0 to 1000 in a plot 101 pixels high, a pointer
        // 50 pixels below the top reads 1000 - 50 * 1000 / 100 = 500. The divisor is kept at 1 or
        // more for a plot one pixel high.
        const double volume = layout.Volumes.High -
                              (p.y() - layout.Volume.top()) * span / std::max(1, layout.Volume.height() - 1);
        value = VolumeNumber(std::max(0.0, volume));
    }
    label(QRect(layout.PriceAxis.left() + 1, p.y() - metrics.height() / 2 - 1, layout.PriceAxis.width() - 1,
                metrics.height() + 2),
          value);
    // With no bar under the pointer the value label stands alone, and the bar must not be looked
    // up.
    if (bar < 0) return;
    const browser::ChartBar& data = scene.Series->Bars[static_cast<std::size_t>(bar)];
    QString when = ChartDateText(data.Day);
    if (scene.Series->HasTime) when += QLatin1Char(' ') + ChartBarTimeText(data.Time);
    const int width = metrics.horizontalAdvance(when) + 8;
    const int left = std::clamp(x - width / 2, layout.Area.left(), layout.PriceAxis.right() - width);
    label(QRect(left, layout.DateAxis.top() + 1, width, layout.DateAxis.height() - 2), when);
}

void DrawTitle(QPainter& painter, const ChartLayout& layout, const ChartScene& scene,
               const QPalette& palette) {
    painter.setPen(palette.color(QPalette::Text));
    QFont bold = painter.font();
    bold.setBold(true);
    // The pen is set before the save and the bold font after it, so the restore keeps the pen and
    // returns to the normal font for the text on the right.
    painter.save();
    painter.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    // The title is held to half the width, which leaves the other half for the bar's values.
    const QString title = boldMetrics.elidedText(scene.Title, Qt::ElideRight, layout.Title.width() / 2);
    painter.drawText(layout.Title, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
    // What the pointer is on, at the right.
    if (scene.Pointer && layout.InPlots(*scene.Pointer)) {
        const std::int32_t bar = layout.BarAt(scene, *scene.Pointer);
        if (bar >= 0) {
            const QFontMetrics metrics(painter.font());
            // The space the shortened title really leaves, less a gap of 12 pixels. The bar's text
            // is cut from its left end, so the close and volume survive longest.
            const int room = layout.Title.width() - boldMetrics.horizontalAdvance(title) - 12;
            painter.drawText(
                layout.Title, Qt::AlignRight | Qt::AlignVCenter,
                metrics.elidedText(ChartBarText(*scene.Series, bar), Qt::ElideLeft, std::max(0, room)));
        }
    }
}

}  // namespace

// Rows count downwards, so the highest price is on the first row and the lowest on the last, hence
// the height less 1. With prices 10 to 20, top 30 and height 101, a price of 15 gives 30 + 5 / 10
// * 100 = 80.
double ChartLayout::YOfPrice(double price) const {
    const double span = Prices.High - Prices.Low;
    // A flat or NaN range cannot be divided by; such prices go to the middle of the plot.
    if (!(span > 0.0)) return Price.center().y();
    return Price.top() + (Prices.High - price) / span * (Price.height() - 1);
}

// The reverse of YOfPrice: row 80 in its example gives 15 again. A plot of one row or less has no
// scale to read, so it answers with the top of the range.
double ChartLayout::PriceAtY(double y) const {
    const double span = Prices.High - Prices.Low;
    if (Price.height() <= 1) return Prices.High;
    return Prices.High - (y - Price.top()) * span / (Price.height() - 1);
}

double ChartLayout::YOfVolume(double volume) const {
    const double span = Volumes.High - Volumes.Low;
    if (!(span > 0.0) || Volume.isEmpty()) return Volume.bottom();
    return Volume.top() + (Volumes.High - volume) / span * (Volume.height() - 1);
}

double ChartLayout::XOfBar(const browser::ChartViewport& viewport, std::int32_t bar) const {
    // A bar in view takes the middle of its column, the same pixel it is drawn at, so bars sharing
    // an aggregated column share an x. Other bars get their position from the viewport, which may
    // lie outside the plot.
    if (const browser::ChartColumn* column = ColumnOf(Columns, bar))
        return Price.left() + std::floor((column->Left + column->Right) / 2.0);
    return Price.left() + browser::BarCenterX(viewport, Price.width(), bar);
}

bool ChartLayout::InPlots(QPoint point) const {
    return Price.contains(point) || (!Volume.isEmpty() && Volume.contains(point));
}

std::int32_t ChartLayout::BarAt(const ChartScene& scene, QPoint point) const {
    if (scene.Series == nullptr || scene.Viewport == nullptr || scene.Series->Empty()) return -1;
    // NaN tells PickBar that the pointer gives no price, as when it is over the volume plot.
    const double price = Price.contains(point) ? PriceAtY(point.y()) : std::nan("");
    return browser::PickBar(*scene.Series, *scene.Viewport, Price.width(), point.x() - Price.left() + 0.5,
                            price);
}

ChartLayout LayOutChart(const QRect& area, const QFont& font, const ChartScene& scene, int axisWidthGuess) {
    ChartLayout layout;
    layout.Area = area;
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    layout.Title = QRect(area.left() + kMargin, area.top() + 2, area.width() - 2 * kMargin, line + 4);
    const int top = layout.Title.bottom() + 1;
    // This strip and the date axis start with no width; they get the plot's width once the passes
    // below have settled it.
    layout.MarkStrip = QRect(area.left() + kMargin, top, 0, kMarkStripHeight);
    const int axisHeight = line + 6;
    layout.DateAxis = QRect(area.left() + kMargin, area.bottom() - axisHeight + 1, 0, axisHeight);
    const int plotsTop = layout.MarkStrip.bottom() + 1;
    const int plotsBottom = layout.DateAxis.top() - 1;
    const int plotsHeight = std::max(0, plotsBottom - plotsTop + 1);
    // Under 120 pixels the volume plot is left out and the price plot takes all the height. At 400
    // pixels volume gets 88, the gap 4 and prices 308.
    const bool volume = scene.Series != nullptr && scene.Series->HasVolume && plotsHeight >= 120;
    const int volumeHeight = volume ? std::max(30, plotsHeight * 22 / 100) : 0;
    const int priceHeight = std::max(1, plotsHeight - (volume ? volumeHeight + kPanelGap : 0));

    // The axis is as wide as its labels: lay the plot out for a first guess, then for the labels.
    int axisWidth =
        axisWidthGuess > 0 ? axisWidthGuess : metrics.horizontalAdvance(QStringLiteral("0000.00")) + 10;
    // The label width depends on the price range, which depends on the columns, which depend on
    // the plot width the axis leaves. The first pass measures the labels; if they need another
    // width, the second pass uses it and is final, so the layout cannot swing between two widths.
    // A good axisWidthGuess saves that second pass.
    for (int pass = 0; pass < 2; ++pass) {
        const int plotWidth = std::max(1, area.width() - 2 * kMargin - axisWidth);
        layout.Price = QRect(area.left() + kMargin, plotsTop, plotWidth, priceHeight);
        layout.Volume = volume ? QRect(layout.Price.left(), layout.Price.bottom() + 1 + kPanelGap, plotWidth,
                                       volumeHeight)
                               : QRect();
        if (scene.Series != nullptr && scene.Viewport != nullptr)
            layout.Columns = browser::LayOutColumns(*scene.Series, *scene.Viewport, plotWidth);
        // With no prices in view a range of 0 to 1 keeps the axis and the conversions working.
        const browser::ValueRange prices =
            std::isnan(layout.Columns.Low)
                ? browser::ValueRange{0.0, 1.0}
                : browser::PaddedRange(layout.Columns.Low, layout.Columns.High, kPricePadding);
        layout.Prices = prices;
        // Volume starts at zero and has 5% of headroom, so a peak of 1000 gives a range up to
        // 1050. Without volume the top is 1, which keeps the span above zero.
        layout.Volumes = {0.0, std::isnan(layout.Columns.VolumeHigh) || layout.Columns.VolumeHigh <= 0.0F
                                   ? 1.0
                                   : layout.Columns.VolumeHigh * 1.05};
        const int maxTicks = std::max(2, priceHeight / (line * 2 + 4));
        const QString widest = PriceAxisSample(browser::NiceTicks(prices.Low, prices.High, maxTicks));
        // The axis also carries volume labels, so it is never narrower than a long one of those,
        // even when the prices are short.
        const int needed =
            std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(QStringLiteral("888.8M"))) +
            10;
        if (pass == 0 && needed != axisWidth) {
            axisWidth = needed;
            continue;
        }
        break;
    }
    layout.MarkStrip.setWidth(layout.Price.width());
    layout.DateAxis.setWidth(layout.Price.width());
    // One axis rectangle runs beside both plots, as price and volume labels share it.
    layout.PriceAxis = QRect(layout.Price.right() + 1, plotsTop, axisWidth, plotsHeight);
    return layout;
}

// Later steps cover earlier ones: background, title, frames, grid, the current bar's band, bars,
// volume, marks and the cross-hair on top. The painter is handed back in the state it came in.
void PaintChart(QPainter& painter, const ChartLayout& layout, const ChartScene& scene,
                const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(layout.Area, palette.color(QPalette::Base));
    const QColor text = palette.color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(30);
    QColor dayMark = text;
    dayMark.setAlpha(90);
    QColor frame = text;
    frame.setAlpha(110);

    DrawTitle(painter, layout, scene, palette);
    // The functions called after the empty case use Series and Viewport without checking for null,
    // so this test has to come before them.
    const bool empty = scene.Series == nullptr || scene.Viewport == nullptr || scene.Series->Empty();
    painter.setPen(QPen(frame, 0));
    // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom, so it
    // is made smaller to keep the frame inside the plot.
    painter.drawRect(layout.Price.adjusted(0, 0, -1, -1));
    if (!layout.Volume.isEmpty()) painter.drawRect(layout.Volume.adjusted(0, 0, -1, -1));
    if (empty) {
        painter.setPen(text);
        painter.drawText(layout.Price, Qt::AlignCenter, scene.EmptyText);
        painter.restore();
        return;
    }
    // A second save confines the clipping below. The early return above comes before it and so
    // needs just one restore.
    painter.save();
    painter.setClipRect(layout.Area);
    DrawPriceAxis(painter, layout, palette, grid);
    DrawDateAxis(painter, layout, scene, palette, grid, dayMark);
    DrawCurrentBar(painter, layout, scene, palette);
    // Each setClipRect replaces the one before. Bars are held to the price plot here and volume to
    // its own, then the whole area is opened again, because marks and cross-hair labels lie
    // outside the plots.
    painter.setClipRect(layout.Price);
    DrawBars(painter, layout, scene);
    if (!layout.Volume.isEmpty()) {
        painter.setClipRect(layout.Volume);
        DrawVolume(painter, layout);
    }
    painter.setClipRect(layout.Area);
    DrawMarks(painter, layout, scene);
    DrawCrossHair(painter, layout, scene, palette);
    painter.restore();
    painter.restore();
}

// All marks near the point are returned, in the order of scene.Marks, since several can share a
// column. The pointers lead into that vector and are no longer valid once it changes. Two pixels
// above and below the strip still count as a hit.
std::vector<const browser::PlacedMark*> MarksAt(const ChartLayout& layout, const ChartScene& scene,
                                                QPoint point) {
    std::vector<const browser::PlacedMark*> found;
    if (scene.Marks == nullptr || point.y() < layout.MarkStrip.top() - 2 ||
        point.y() > layout.MarkStrip.bottom() + 2)
        return found;
    for (const browser::PlacedMark& mark : *scene.Marks) {
        const browser::ChartColumn* column = ColumnOf(layout.Columns, mark.Bar);
        if (column == nullptr) continue;
        if (std::abs(ColumnCenter(layout, *column) - point.x()) <= kMarkHitPixels) found.push_back(&mark);
    }
    return found;
}

QString ChartDateText(qfile::DayNumber day) {
    return FormatShownDate(day);
}

QString ChartTimeText(qfile::TimeOfDay time) {
    const qfile::TimeParts parts = qfile::SplitTimeOfDay(time);
    // Both parts are padded to two digits, so five past nine reads 09:05.
    return QStringLiteral("%1:%2")
        .arg(parts.Hours, 2, 10, QLatin1Char('0'))
        .arg(parts.Minutes, 2, 10, QLatin1Char('0'));
}

QString ChartBarTimeText(qfile::TimeOfDay time) {
    return FromStd(browser::TimeCellText(time, browser::TimeHasSeconds(time)));
}

QString ChartBarText(const browser::ChartSeries& series, std::int32_t bar) {
    // The -1 that BarAt gives for no bar yields an empty text here.
    if (bar < 0 || bar >= series.Count()) return {};
    const browser::ChartBar& data = series.Bars[static_cast<std::size_t>(bar)];
    QString text = ChartDateText(data.Day);
    if (series.HasTime) text += QLatin1Char(' ') + ChartBarTimeText(data.Time);
    const auto price = [](float value) { return FromStd(browser::PriceCellText(value)); };
    // The four values are filled in by a single arg call, so a translation may put them in another
    // order.
    text += Tr("  O %1  H %2  L %3  C %4")
                .arg(price(data.Open), price(data.High), price(data.Low), price(data.Close));
    if (series.HasVolume) text += Tr("  V %1").arg(FromStd(browser::CountCellText(data.Volume)));
    return text;
}

}  // namespace shell
