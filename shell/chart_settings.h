#pragma once

#include <QString>

#include "shell/chart_painter.h"

class QSplitter;

namespace shell {

class CChartPane;

// The chart pane's place in BARVANE.INI, section "Chart": whether it shows (Visible, 1 or 0), its
// height in pixels as the user left it (Height) and its style (Style, "OHLC" or "Candlesticks").
struct ChartSettings {
    bool Visible = true;
    int Height = 0;  // 0: the pane's own default
    ChartStyle Style = ChartStyle::Bars;
};

// From the settings file; a value the program does not know keeps the default.
ChartSettings LoadChartSettings();
// False when the file could not be written.
bool SaveChartSettings(const ChartSettings& settings);

QString ChartStyleName(ChartStyle style);

// Gives the pane its kept visibility, style and height in the splitter it shares with the quotes
// grid, which takes any height the window gains, and keeps the height whenever the user moves the
// splitter.
void PlaceChartPane(QSplitter& splitter, CChartPane& pane);

// The pane's visibility and style as they are now, into the settings file.
bool SaveChartPane(const CChartPane& pane);

}  // namespace shell
