#pragma once

#include <cstdint>

// Which stretch of a series' bars a chart shows, and how zooming and panning move it. Positions are
// in bars: bar i covers [i, i + 1), so the stretch [First, First + Count) may begin and end inside
// a bar.
namespace browser {

class ChartViewport {
  public:
    // The fewest bars a chart zooms in to (all of them when the series has fewer).
    static constexpr double kMinBars = 8.0;

    // A series of this many bars, all of them shown.
    void Reset(std::int32_t bars);
    std::int32_t Bars() const { return m_bars; }

    double First() const { return m_first; }
    double Count() const { return m_count; }
    bool ShowsAll() const { return m_first <= 0.0 && m_count >= m_bars; }

    // Everything.
    void ShowAll();
    // Count bars wide (kept within kMinBars and the series), position `anchor` staying where it was
    // on the screen: the bar under the pointer, or the current one. factor below 1 zooms in.
    void ZoomAround(double anchor, double factor);
    // Moves the stretch by this many bars (negative: to older bars), stopping at either end.
    void Pan(double bars);
    // The oldest bars, or the newest, with the width kept.
    void Home();
    void End();
    // Moves the stretch, width kept, so that bar shows, centred, unless it shows already.
    void EnsureVisible(std::int32_t bar);
    // The stretch [first, first + count), kept within the series and the zoom's limits.
    void Show(double first, double count);
    // Exactly bars first to last (inclusive), within the series.
    void ShowRange(std::int32_t first, std::int32_t last);
    // Whether bar lies wholly inside the stretch.
    bool Shows(std::int32_t bar) const;

  private:
    void Clamp();

    std::int32_t m_bars = 0;
    double m_first = 0.0;
    double m_count = 0.0;
};

}  // namespace browser
