/*
 * Toggles and styles the chart pane, saving its settings after each change. The check marks query
 * the pane itself, so they need no state of their own.
 */
#include "shell/commands/on_view_chart.h"

#include "shell/barvane_view.h"
#include "shell/chart_pane.h"
#include "shell/chart_settings.h"
#include "shell/command_ids.h"

namespace shell {

void OnViewChart(CChartPane& pane) {
    const bool show = pane.isHidden();
    pane.setVisible(show);
    // A pane that still has the focus once hidden hands it to its parent, or keys would go to an
    // unseen widget.
    if (!show && pane.parentWidget() != nullptr && pane.hasFocus()) pane.parentWidget()->setFocus();
    SaveChartPane(pane);
}

void OnViewChartStyle(CChartPane& pane, ChartStyle style) {
    pane.SetStyle(style);
    SaveChartPane(pane);
}

void InstallChartCommands(CBarvaneView& view) {
    CChartPane* pane = view.ChartPane();
    if (pane == nullptr) return;
    CommandMap& commands = view.Commands();
    commands.Set(ID_VIEW_CHART, [pane] { OnViewChart(*pane); });
    commands.SetCheckedTest(ID_VIEW_CHART, [pane] { return !pane->isHidden(); });
    const struct {
        int Id;
        ChartStyle Style;
    } styles[] = {{ID_VIEW_CHART_BARS, ChartStyle::Bars}, {ID_VIEW_CHART_CANDLES, ChartStyle::Candlesticks}};
    for (const auto& choice : styles) {
        // Copied because the lambdas outlive this local array; a captured reference would dangle.
        const ChartStyle style = choice.Style;
        commands.Set(choice.Id, [pane, style] { OnViewChartStyle(*pane, style); });
        commands.SetCheckedTest(choice.Id, [pane, style] { return pane->Style() == style; });
    }
}

}  // namespace shell
