#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "browser/chart_marks.h"
#include "browser/chart_series.h"
#include "browser/chart_viewport.h"
#include "shell/chart_painter.h"

// `barvane --chart DIR KEY --out FILE.png [--from DATE] [--to DATE] [--size WxH] [--no-marks]
// [--encoding NAME]`: the chart of a security drawn into a PNG file with the chart pane's own drawing, on an
// offscreen surface, without a window. barvane-cli's chart command runs it.
namespace shell {

// The first argument that asks for it.
inline constexpr const char* kChartOption = "--chart";

// The whole run: reads arguments (after "--chart") before Qt sees any, so no text of them is taken
// as a Qt option; makes its own application on the offscreen platform unless another is set.
// Returns the exit status: 0 when written, 1 when the chart could not be made or written (one line
// on standard error says why), 2 for a wrong command line.
int RunChartCommand(const char* program, const std::vector<std::string>& arguments);

// The chart's title: the key as typed, the security's name (decoded from the names' code page), the
// dates of the first and last bar shown.
QString ChartTitle(const QString& key, std::string_view issueName, qfile::DayNumber first,
                   qfile::DayNumber last);

// The chart as an image of the given size, light colours whatever the desktop's.
QImage RenderChart(const browser::ChartSeries& series, const browser::ChartViewport& viewport,
                   ChartStyle style, const std::vector<browser::PlacedMark>& marks, const QString& title,
                   QSize size);

}  // namespace shell
