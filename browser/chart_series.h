#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/master_directory.h"
#include "qfile/opened_security.h"
#include "qfile/quote_series.h"
#include "qfile/status.h"

// The bars a price chart draws, oldest first: a view of the bars the quotes fill read for the grid, so
// the chart neither reads the file a second time nor keeps a copy of its own.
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

// The bars a chart draws, oldest first: bars of its own (made bar by bar, or read for a chart drawn
// without the browser), or a view of the quotes grid's array of bars as read, newest first, so that
// the view keeps one copy of them. Bar i is a ChartBar either way, given by value.
class ChartBars {
  public:
    class Iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ChartBar;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ChartBar;

        Iterator(const ChartBars* bars, std::size_t bar) : m_bars(bars), m_bar(bar) {}
        ChartBar operator*() const { return (*m_bars)[m_bar]; }
        Iterator& operator++() {
            ++m_bar;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_bar == other.m_bar; }

      private:
        const ChartBars* m_bars;
        std::size_t m_bar;
    };

    ChartBars() = default;
    ChartBars(std::initializer_list<ChartBar> bars) : m_own(bars) {}
    // A view of the bars of newestFirst, read with layout; it keeps them alive.
    ChartBars(std::shared_ptr<const std::vector<qfile::SeriesBar>> newestFirst,
              const qfile::FieldLayout& layout);

    std::size_t size() const { return m_view != nullptr ? m_viewCount : m_own.size(); }
    bool empty() const { return size() == 0; }
    ChartBar operator[](std::size_t bar) const { return m_view != nullptr ? Viewed(bar) : m_own[bar]; }
    // A bar's day and time alone, which the axis and the day marks ask of every bar in view.
    qfile::DayNumber Day(std::size_t bar) const {
        return m_view != nullptr ? m_view[m_viewCount - 1 - bar].Date : m_own[bar].Day;
    }
    qfile::TimeOfDay Time(std::size_t bar) const {
        if (m_view == nullptr) return m_own[bar].Time;
        return m_hasTime ? m_view[m_viewCount - 1 - bar].Time : qfile::TimeOfDay{0};
    }
    // Calls visit(i, bar) for the bars first .. end - 1 in order: the way over many bars of a view,
    // each made once, with what the layout and the values have decided before the first.
    template <typename Visit>
    void ForEach(std::size_t first, std::size_t end, Visit&& visit) const {
        if (m_view == nullptr) {
            for (std::size_t i = first; i < end; ++i) visit(i, m_own[i]);
            return;
        }
        if (m_allFinite) {
            VisitView<false>(first, end, visit);
        } else {
            VisitView<true>(first, end, visit);
        }
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    // Bars of its own, added after those it has (a view becomes empty bars of its own first).
    void push_back(const ChartBar& bar);
    void reserve(std::size_t bars) { m_own.reserve(bars); }
    // The bars of its own, to be put in order.
    std::vector<ChartBar>& Own() { return m_own; }
    // The bytes kept for bars of its own; a view keeps none (the bars are the grid's).
    std::size_t OwnBytes() const { return m_own.capacity() * sizeof(ChartBar); }

  private:
    // The value when the layout has its kind and it is a finite number (its exponent bits not all
    // set, tested on the bits: this runs for every bar in view at every frame), else NaN.
    static float Kept(float value, bool has) {
        const bool finite = (std::bit_cast<std::uint32_t>(value) & 0x7F800000U) != 0x7F800000U;
        return has && finite ? value : std::numeric_limits<float>::quiet_NaN();
    }
    static float Kept(float value, bool has, bool testFinite) {
        return testFinite ? Kept(value, has) : has ? value : std::numeric_limits<float>::quiet_NaN();
    }
    template <bool TestFinite, typename Visit>
    void VisitView(std::size_t first, std::size_t end, Visit& visit) const {
        const bool hasTime = m_hasTime;
        const bool hasOpen = m_hasOpen;
        const bool hasHigh = m_hasHigh;
        const bool hasLow = m_hasLow;
        const bool hasClose = m_hasClose;
        const bool hasVolume = m_hasVolume;
        const qfile::SeriesBar* read = m_view + (m_viewCount - first);
        for (std::size_t i = first; i < end; ++i) {
            --read;
            visit(i, ChartBar{read->Date, hasTime ? read->Time : qfile::TimeOfDay{0},
                              Kept(read->Open, hasOpen, TestFinite), Kept(read->High, hasHigh, TestFinite),
                              Kept(read->Low, hasLow, TestFinite), Kept(read->Close, hasClose, TestFinite),
                              Kept(read->Volume, hasVolume, TestFinite)});
        }
    }
    ChartBar Viewed(std::size_t bar) const {
        const qfile::SeriesBar& read = m_view[m_viewCount - 1 - bar];
        return {read.Date,
                m_hasTime ? read.Time : qfile::TimeOfDay{0},
                Kept(read.Open, m_hasOpen),
                Kept(read.High, m_hasHigh),
                Kept(read.Low, m_hasLow),
                Kept(read.Close, m_hasClose),
                Kept(read.Volume, m_hasVolume)};
    }

    std::vector<ChartBar> m_own;
    std::shared_ptr<const std::vector<qfile::SeriesBar>> m_shared;
    const qfile::SeriesBar* m_view = nullptr;  // the shared bars, null for bars of its own
    std::size_t m_viewCount = 0;
    bool m_hasTime = false;
    bool m_hasOpen = false;
    bool m_hasHigh = false;
    bool m_hasLow = false;
    bool m_hasClose = false;
    bool m_hasVolume = false;
    bool m_allFinite = false;  // every value of a kind the layout has is a finite number
};

struct ChartSeries {
    ChartBars Bars;        // in file order, bar 0 the oldest
    bool HasTime = false;  // intraday: several bars a day, drawn by bar index with day marks
    bool HasVolume = false;

    std::int32_t Count() const { return static_cast<std::int32_t>(Bars.size()); }
    bool Empty() const { return Bars.empty(); }
    // The bytes the chart keeps for the bars.
    std::size_t MemoryBytes() const { return Bars.OwnBytes(); }
};

// The chart's series over the quotes grid's bars, newest first as the grid lists them, read with
// layout: bar i of the series is then the grid's row Count() - i. No bar is copied.
ChartSeries ChartSeriesOver(std::shared_ptr<const std::vector<qfile::SeriesBar>> newestFirst,
                            const qfile::FieldLayout& layout);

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
