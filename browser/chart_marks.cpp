/*
 * Keeps sets of marks by source, picks out those of one security, and finds the bars they belong
 * to. A mark names a day, and perhaps a time, but no bar index, so PlaceMarks has to run again
 * when the series changes. SplitCandidateMarks produces such marks by comparing neighbouring bars.
 */
#include "browser/chart_marks.h"

#include <algorithm>
#include <unordered_map>

#include "editing/analysis/split_candidate.h"

namespace browser {
namespace {

std::uint64_t DayTimeKey(qfile::DayNumber day, qfile::TimeOfDay time) {
    // Day in the upper 32 bits, time in the lower. Narrowing time to unsigned first keeps the sign
    // of a negative value from spreading into the day's half.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(day)) << 32 |
           static_cast<std::uint32_t>(time);
}

}  // namespace

void ChartMarkBook::SetMarks(MarkSource source, std::string directory, std::vector<SecurityMark> marks) {
    // Replaces all the source had, even marks for another directory: a source holds one set at a
    // time.
    m_sets[source] = Set{std::move(directory), std::move(marks)};
}

void ChartMarkBook::ClearMarks(MarkSource source) {
    m_sets.erase(source);
}

std::vector<std::pair<MarkSource, ChartMark>> ChartMarkBook::MarksFor(const std::string& directory,
                                                                      const std::string& key) const {
    std::vector<std::pair<MarkSource, ChartMark>> marks;
    for (const auto& [source, set] : m_sets) {
        if (set.Directory != directory) continue;
        for (const SecurityMark& mark : set.Marks) {
            if (mark.Key == key) marks.emplace_back(source, mark.Mark);
        }
    }
    return marks;
}

std::vector<PlacedMark> PlaceMarks(const ChartSeries& series,
                                   const std::vector<std::pair<MarkSource, ChartMark>>& marks) {
    std::vector<PlacedMark> placed;
    if (marks.empty() || series.Empty()) return placed;
    // Which days and day-times are asked for; then one pass over the bars finds the first bar of each.
    std::unordered_map<std::uint64_t, std::int32_t> wantedTimes;
    // The value is the first bar found, or -1 for none yet. Marks for the same day share one
    // entry, as emplace leaves an existing key alone.
    std::unordered_map<std::int64_t, std::int32_t> wantedDays;
    for (const auto& [source, mark] : marks) {
        if (mark.Time)
            wantedTimes.emplace(DayTimeKey(mark.Day, *mark.Time), -1);
        else
            wantedDays.emplace(mark.Day, -1);
    }
    for (std::int32_t b = 0; b < series.Count(); ++b) {
        const ChartBar& bar = series.Bars[static_cast<std::size_t>(b)];
        if (!wantedDays.empty()) {
            const auto day = wantedDays.find(bar.Day);
            // Only an unfilled entry is set, so later bars of the day do not move the mark off its
            // first bar.
            if (day != wantedDays.end() && day->second < 0) day->second = b;
        }
        if (!wantedTimes.empty()) {
            const auto time = wantedTimes.find(DayTimeKey(bar.Day, bar.Time));
            if (time != wantedTimes.end() && time->second < 0) time->second = b;
        }
    }
    for (const auto& [source, mark] : marks) {
        // The lookups cannot add keys here, because the first loop entered every mark. One whose
        // day or time has no bar still holds -1 and is left out.
        const std::int32_t bar =
            mark.Time ? wantedTimes[DayTimeKey(mark.Day, *mark.Time)] : wantedDays[mark.Day];
        if (bar >= 0) placed.push_back({bar, source, mark.Text});
    }
    // A stable sort keeps marks on the same bar in the order they were passed in.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedMark& a, const PlacedMark& b) { return a.Bar < b.Bar; });
    return placed;
}

std::vector<ChartMark> SplitCandidateMarks(const ChartSeries& series, const std::string& name,
                                           editing::DateLayout layout) {
    std::vector<ChartMark> marks;
    // Testing k + 1 means a series of one bar or none makes no pass.
    for (std::int32_t k = 0; k + 1 < series.Count(); ++k) {
        const ChartBar& older = series.Bars[static_cast<std::size_t>(k)];
        const ChartBar& newer = series.Bars[static_cast<std::size_t>(k + 1)];
        const std::vector<editing::SplitRatio> ratios = editing::MatchSplitRatios(
            {older.High, older.Low, older.Close}, {newer.High, newer.Low, newer.Close});
        // A pair of bars can match several ratios; each gives its own mark, on the newer bar.
        for (const editing::SplitRatio& ratio : ratios) {
            ChartMark mark;
            mark.Day = newer.Day;
            // Without a time the mark is placed by day alone.
            if (series.HasTime) mark.Time = newer.Time;
            mark.Text = editing::SplitCandidateLine(name, ratio, newer.Day, layout);
            marks.push_back(std::move(mark));
        }
    }
    return marks;
}

}  // namespace browser
