/*
 * Keeps a stretch of m_count bars starting at m_first inside a series of m_bars. The methods that
 * move or resize it set the fields freely, then call Clamp, which restores the limits.
 */
#include "browser/chart_viewport.h"

#include <algorithm>
#include <cmath>

namespace browser {

void ChartViewport::Reset(std::int32_t bars) {
    m_bars = std::max<std::int32_t>(0, bars);
    ShowAll();
}

void ChartViewport::ShowAll() {
    m_first = 0.0;
    m_count = m_bars;
}

void ChartViewport::Clamp() {
    const double bars = m_bars;
    // The width is settled before the start, whose upper limit depends on it: of 100 bars, a
    // stretch of 20 from 95 moves back to 80.
    const double least = std::min(kMinBars, bars);
    if (!std::isfinite(m_count) || m_count < least) m_count = least;
    if (m_count > bars) m_count = bars;
    if (!std::isfinite(m_first)) m_first = 0.0;
    m_first = std::clamp(m_first, 0.0, bars - m_count);
}

void ChartViewport::ZoomAround(double anchor, double factor) {
    // Written as a negation so that a NaN factor is refused too.
    if (m_bars == 0 || !(factor > 0.0)) return;
    anchor = std::clamp(anchor, m_first, m_first + m_count);
    const double share = m_count > 0.0 ? (anchor - m_first) / m_count : 0.5;
    const double least = std::min(kMinBars, static_cast<double>(m_bars));
    // The width is limited before the start is derived from it, so the anchor keeps its share: 100
    // bars from 100, halved around 150, become 50 from 125.
    m_count = std::clamp(m_count * factor, least, static_cast<double>(m_bars));
    m_first = anchor - share * m_count;
    Clamp();
}

void ChartViewport::Pan(double bars) {
    if (!std::isfinite(bars)) return;
    m_first += bars;
    Clamp();
}

void ChartViewport::Home() {
    m_first = 0.0;
    Clamp();
}

void ChartViewport::End() {
    m_first = m_bars - m_count;
    Clamp();
}

bool ChartViewport::Shows(std::int32_t bar) const {
    // The small tolerance absorbs rounding in a fractional start or width.
    return bar >= 0 && bar < m_bars && bar >= m_first - 1e-9 && bar + 1 <= m_first + m_count + 1e-9;
}

void ChartViewport::EnsureVisible(std::int32_t bar) {
    if (bar < 0 || bar >= m_bars || Shows(bar)) return;
    // The bar's middle is at bar + 0.5: bar 50 in a width of 20 gives 40.5 to 60.5.
    m_first = bar + 0.5 - m_count / 2.0;
    Clamp();
}

void ChartViewport::Show(double first, double count) {
    m_first = first;
    m_count = count;
    Clamp();
}

void ChartViewport::ShowRange(std::int32_t first, std::int32_t last) {
    if (m_bars == 0) return;
    first = std::clamp<std::int32_t>(first, 0, m_bars - 1);
    // A last before first is raised to first, leaving one bar to widen below.
    last = std::clamp<std::int32_t>(last, first, m_bars - 1);
    m_first = first;
    m_count = static_cast<double>(last - first + 1);
    // A range narrower than the least zoom widens around its middle.
    if (m_count < std::min(kMinBars, static_cast<double>(m_bars))) {
        // Bars 50 to 51 have their middle at 51 and widen to 47 up to 55.
        const double middle = first + m_count / 2.0;
        m_count = std::min(kMinBars, static_cast<double>(m_bars));
        m_first = middle - m_count / 2.0;
    }
    Clamp();
}

}  // namespace browser
