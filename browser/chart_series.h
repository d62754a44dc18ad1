#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/master_directory.h"
#include "qfile/opened_security.h"
#include "qfile/quote_series.h"
#include "qfile/status.h"

// The bars a price chart draws: a compact copy of a security's bars, oldest first, made from the
// slices the quotes fill reads anyway, so the chart never reads the file a second time.
namespace browser {

// One bar as the chart needs it; a value the file lacks, or one that is not a finite number, is NaN.
// No bigger than a bar of the library's interleaved block, so the copy costs at most the bars' size.
struct ChartBar {
    qfile::DayNumber Day = 0;
    qfile::TimeOfDay Time = 0;
    float Open = 0.0F;
    float High = 0.0F;
    float Low = 0.0F;
    float Close = 0.0F;
    float Volume = 0.0F;
};
static_assert(sizeof(ChartBar) <= qfile::InterleavedBarSize);

struct ChartSeries {
    std::vector<ChartBar> Bars;  // in file order, bar 0 the oldest
    bool HasTime = false;        // intraday: several bars a day, drawn by bar index with day marks
    bool HasVolume = false;

    std::int32_t Count() const { return static_cast<std::int32_t>(Bars.size()); }
    bool Empty() const { return Bars.empty(); }
    // The bytes the chart keeps for the bars.
    std::size_t MemoryBytes() const { return Bars.capacity() * sizeof(ChartBar); }
};

// The lowest and highest of a bar's prices (its low and high, and open and close where they lie
// outside them, as a damaged bar's may); both NaN when the bar has no price at all.
float BarLow(const ChartBar& bar);
float BarHigh(const ChartBar& bar);

// Collects the bars of a quotes fill in the order the quotes grid lists them, newest first, and
// gives them back oldest first: bar i of the result is then the grid's row Count() - i, whatever
// the file held.
class ChartSeriesBuilder {
  public:
    // A new fill of a security with this layout; expectedBars reserves room.
    void Begin(const qfile::FieldLayout& layout, std::int32_t expectedBars);
    // The next row's bar: bar i of the series as read.
    void Add(const qfile::QuoteSeries& series, std::int32_t bar);
    // The same for a bar read through an opened security.
    void Add(const qfile::SeriesBar& bar);
    // The bars added since Begin, oldest first; the builder is empty again.
    ChartSeries Finish();

  private:
    qfile::FieldLayout m_layout;
    ChartSeries m_series;
};

// Reads every bar of a security into a chart series, in slices of 400 as the quotes fill does; for
// a chart drawn without the browser. A file shorter than its header says gives the bars it holds.
// entry, when given, receives the security's MASTER entry.
qfile::QfStatus ReadChartSeries(std::string_view directory, std::string_view key, ChartSeries& series,
                                qfile::MasterEntry* entry = nullptr);

}  // namespace browser
