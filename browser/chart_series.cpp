/*
 * Supplies the bars of a chart, oldest first, by three routes. ChartSeriesOver wraps a shared
 * newest-first array without copying it, ChartSeriesBuilder collects newest-first bars between
 * Begin and Finish and then reverses them, and ReadChartSeries appends slices from the file in the
 * order read. The last two make their bars through MakeChartBar, where a missing or non-finite
 * value becomes NaN; a view does the same when a bar is asked for. BarLow and BarHigh rely on that
 * NaN to pass over absent prices.
 */
#include "browser/chart_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qfile/data_file.h"
#include "qfile/opened_security.h"

namespace browser {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int16_t kSliceBars = 400;

float Value(const qfile::FieldLayout& layout, qfile::FieldKind kind, const qfile::SeriesColumn<float>& column,
            std::int32_t bar) {
    // The layout is asked before the column, so a field the file lacks is never looked up.
    if (!layout.Has(kind)) return kNaN;
    const float value = column.At(bar);
    return std::isfinite(value) ? value : kNaN;
}

ChartBar MakeChartBar(const qfile::FieldLayout& layout, const qfile::QuoteSeries& series, std::int32_t bar) {
    ChartBar out;
    out.Day = series.Date.At(bar);
    // Without a time field this is 0, as ChartBars::Time gives for a view; HasTime, not the value,
    // tells whether the bars carry times.
    out.Time = layout.Has(qfile::FieldTime) ? series.Time.At(bar) : 0;
    out.Open = Value(layout, qfile::FieldOpen, series.Open, bar);
    out.High = Value(layout, qfile::FieldHigh, series.High, bar);
    out.Low = Value(layout, qfile::FieldLow, series.Low, bar);
    out.Close = Value(layout, qfile::FieldClose, series.Close, bar);
    out.Volume = Value(layout, qfile::FieldVol, series.Volume, bar);
    return out;
}

}  // namespace

float BarLow(const ChartBar& bar) {
    // Starting from NaN lets the first real price win, where a start of 0 would beat every
    // positive one. With only open 5 and close 4 present the result is 4.
    float low = kNaN;
    for (float value : {bar.Low, bar.High, bar.Open, bar.Close}) {
        // fmin ignores a NaN argument, so a missing field never wins.
        low = std::fmin(low, value);
    }
    return low;
}

float BarHigh(const ChartBar& bar) {
    float high = kNaN;
    for (float value : {bar.High, bar.Low, bar.Open, bar.Close}) high = std::fmax(high, value);
    return high;
}

// m_view points into the vector that m_shared keeps alive, so nobody may add or remove bars in
// that vector while the view is in use.
ChartBars::ChartBars(std::shared_ptr<const std::vector<qfile::SeriesBar>> newestFirst,
                     const qfile::FieldLayout& layout)
    : m_shared(std::move(newestFirst)),
      m_hasTime(layout.Has(qfile::FieldTime)),
      m_hasOpen(layout.Has(qfile::FieldOpen)),
      m_hasHigh(layout.Has(qfile::FieldHigh)),
      m_hasLow(layout.Has(qfile::FieldLow)),
      m_hasClose(layout.Has(qfile::FieldClose)),
      m_hasVolume(layout.Has(qfile::FieldVol)) {
    if (m_shared != nullptr && !m_shared->empty()) {
        m_view = m_shared->data();
        m_viewCount = m_shared->size();
        // Nearly always so: then the frames take the values as they are, testing none.
        auto finite = [](float value, bool has) { return !has || std::isfinite(value); };
        // A field the layout lacks counts as finite, since its flag alone already makes it NaN.
        // One bad value in a present field turns on the test for every bar ForEach visits.
        m_allFinite = std::all_of(m_shared->begin(), m_shared->end(), [&](const qfile::SeriesBar& bar) {
            return finite(bar.Open, m_hasOpen) && finite(bar.High, m_hasHigh) && finite(bar.Low, m_hasLow) &&
                   finite(bar.Close, m_hasClose) && finite(bar.Volume, m_hasVolume);
        });
    } else {
        // A null or empty array leaves m_view null, so the object behaves as an empty set of bars
        // of its own.
        m_shared.reset();
    }
}

void ChartBars::push_back(const ChartBar& bar) {
    // While m_view is set, size and indexing read the view, and a bar added to m_own would not
    // show.
    if (m_view != nullptr) {
        *this = ChartBars();
    }
    m_own.push_back(bar);
}

// A null or empty array gives an empty series, with both flags still following the layout.
ChartSeries ChartSeriesOver(std::shared_ptr<const std::vector<qfile::SeriesBar>> newestFirst,
                            const qfile::FieldLayout& layout) {
    ChartSeries series;
    series.Bars = ChartBars(std::move(newestFirst), layout);
    series.HasTime = layout.Has(qfile::FieldTime);
    series.HasVolume = layout.Has(qfile::FieldVol);
    return series;
}

void ChartSeriesBuilder::Begin(const qfile::FieldLayout& layout, std::int32_t expectedBars) {
    m_layout = layout;
    // Drops bars left from a fill that never reached Finish.
    m_series = ChartSeries();
    m_series.HasTime = layout.Has(qfile::FieldTime);
    m_series.HasVolume = layout.Has(qfile::FieldVol);
    // A negative count converted to size_t would ask for an enormous reserve, hence the floor of
    // 0.
    m_series.Bars.reserve(static_cast<std::size_t>(std::max<std::int32_t>(0, expectedBars)));
}

void ChartSeriesBuilder::Add(const qfile::QuoteSeries& series, std::int32_t bar) {
    // The values are copied out, so the caller may refill series for its next slice.
    m_series.Bars.push_back(MakeChartBar(m_layout, series, bar));
}

ChartSeries ChartSeriesBuilder::Finish() {
    std::vector<ChartBar>& bars = m_series.Bars.Own();
    std::reverse(bars.begin(), bars.end());
    // The reserve followed the header's count; a short file leaves room unused.
    if (bars.capacity() > bars.size() + bars.size() / 8) bars.shrink_to_fit();
    ChartSeries done = std::move(m_series);
    // A move does not clear the plain flags, so the builder is emptied by assignment.
    m_series = ChartSeries();
    return done;
}

// When a slice fails, out keeps the bars of the slices before it, so callers must go by the
// status. entry is filled before any bar is read.
qfile::QfStatus ReadChartSeries(std::string_view directory, std::string_view key, ChartSeries& out,
                                qfile::MasterEntry* entry) {
    out = ChartSeries();
    // The security found once; its slices are read from the open file.
    qfile::OpenedSecurity security;
    qfile::QfStatus status = security.Open(directory, key);
    if (qfile::Failed(status)) return status;
    if (entry != nullptr) *entry = security.Entry();
    const qfile::FieldLayout layout = security.Layout();
    const std::int32_t total = security.Bars();
    qfile::QuoteSeries series;
    status = qfile::AllocateSeries(series, kSliceBars);
    if (qfile::Failed(status)) return status;

    out.HasTime = layout.Has(qfile::FieldTime);
    out.HasVolume = layout.Has(qfile::FieldVol);
    out.Bars.reserve(static_cast<std::size_t>(std::max<std::int32_t>(0, total)));
    std::int32_t loaded = 0;
    while (loaded < total) {
        // Slices are counted in 16 bits; 1000 bars are read as 400, 400 and 200.
        const auto n = static_cast<std::int16_t>(std::min<std::int32_t>(kSliceBars, total - loaded));
        status = security.ReadSlice(series, loaded, n);
        if (qfile::Failed(status)) return status;
        for (std::int32_t i = 0; i < series.Count && i < n; ++i)
            out.Bars.push_back(MakeChartBar(layout, series, i));
        // If the header promises 1000 bars and the second slice brings 250, the series ends at 650
        // bars and the read still succeeds.
        if (series.Count < n) break;  // the file ends early
        loaded += n;
    }
    return qfile::QfStatus::Success;
}

}  // namespace browser
