#pragma once

#include "shell/chart_painter.h"

namespace shell {

class CBarvaneView;
class CChartPane;

// View > Chart shows the chart pane when hidden and hides it when shown; View > Chart Style draws it
// as OHLC bars or candlesticks. The settings file keeps each choice.
void OnViewChart(CChartPane& pane);
void OnViewChartStyle(CChartPane& pane, ChartStyle style);

// Registers both in the view, with their check marks.
void InstallChartCommands(CBarvaneView& view);

}  // namespace shell
