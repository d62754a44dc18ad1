#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/chart_marks.h"
#include "browser/chart_series.h"
#include "browser/chart_viewport.h"
#include "shell/chart_painter.h"

namespace shell {

// The price chart under the quotes grid: the bars of the security the grid shows, the grid's current
// bar marked and kept in view, and the marks that searches and checks made for the security.
//
// Mouse: the wheel zooms around the pointer, a drag pans, a click picks the bar under the pointer
// (BarClicked), a double-click shows every bar; a cross-hair follows the pointer with the bar's date,
// time and values, and a mark's text shows as its tooltip. Keys: + and - zoom around the pointer when
// it is over the chart, else around the current bar; Left and Right pan; Home and End go to the
// oldest and newest bars.
class CChartPane : public QWidget {
    Q_OBJECT
  public:
    // One wheel notch or key press zooms by this factor.
    static constexpr double kZoomStep = 1.25;
    // The arrow keys pan by this share of the bars in view (at least one bar).
    static constexpr double kPanShare = 0.1;
    static constexpr int kDefaultHeight = 220;

    explicit CChartPane(QWidget* parent = nullptr);

    // The bars of the security opened by key in the portfolio in directory. The same security shown
    // again (after a change to its data) keeps its zoom; another one is shown whole.
    void SetSeries(browser::ChartSeries series, const std::string& directory, const std::string& key,
                   const QString& title);
    // No bars; which security was last shown is kept.
    void Clear();
    const browser::ChartSeries& Series() const { return m_series; }
    const browser::ChartViewport& Viewport() const { return m_viewport; }

    // The bar marked as current (-1: none); a change of it brings it into view.
    void SetCurrentBar(std::int32_t bar);
    std::int32_t CurrentBar() const { return m_currentBar; }

    ChartStyle Style() const { return m_style; }
    void SetStyle(ChartStyle style);

    // Replaces the source's marks with these, for securities of the portfolio in directory.
    void SetMarks(browser::MarkSource source, const std::string& directory,
                  std::vector<browser::SecurityMark> marks);
    // The marks on the bars shown, ordered by bar.
    const std::vector<browser::PlacedMark>& PlacedMarks() const { return m_placedMarks; }

    // Zooming and panning, as the mouse and keys do them.
    void ZoomAround(double anchor, double factor);
    void Pan(double bars);
    void ShowAll();

    // Where the chart's parts lie now, and what its plot shows.
    const ChartLayout& Layout() const;
    ChartScene Scene() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height the pane asks for, as the user last left it.
    void SetPreferredHeight(int height);

  signals:
    // A click picked this bar.
    void BarClicked(std::int32_t bar);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void ViewChanged();
    void PlaceMarks();
    // The anchor of a zoom by key: the bar position under the pointer, or the current bar's middle.
    double KeyZoomAnchor() const;

    browser::ChartSeries m_series;
    browser::ChartViewport m_viewport;
    std::string m_directory;
    std::string m_key;
    QString m_title;
    std::int32_t m_currentBar = -1;
    ChartStyle m_style = ChartStyle::Bars;
    browser::ChartMarkBook m_marks;
    std::vector<browser::PlacedMark> m_placedMarks;
    std::optional<QPoint> m_pointer;
    // A press of the left button: where, and where the stretch began then; dragging once it moved.
    std::optional<QPoint> m_pressAt;
    double m_pressFirst = 0.0;
    bool m_dragging = false;
    int m_preferredHeight = kDefaultHeight;

    mutable ChartLayout m_layout;
    mutable bool m_layoutStale = true;
};

}  // namespace shell
