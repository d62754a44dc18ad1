#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/chart_series.h"
#include "editing/text/date_layout.h"
#include "qfile/date_time.h"

// Marks on a chart: places that a search or check found worth a look (a split candidate, a damaged
// bar), each a day, perhaps a time, and a text shown as its tooltip. Whatever finds them hands them in
// by security; the chart of a security shows its own.
namespace browser {

// Who made a mark; each draws in its own colour and replaces only its own marks.
enum class MarkSource {
    SplitSearch,
    DataCheck,
};

struct ChartMark {
    qfile::DayNumber Day = 0;
    // Without a time the mark is on the first bar of its day.
    std::optional<qfile::TimeOfDay> Time;
    std::string Text;  // UTF-8
};

// A mark for one security of a portfolio, named by the key that opens it.
struct SecurityMark {
    std::string Key;
    ChartMark Mark;
};

// A mark placed on a bar of a series.
struct PlacedMark {
    std::int32_t Bar = 0;
    MarkSource Source = MarkSource::SplitSearch;
    std::string Text;
};

// Every source's marks, for the securities of the portfolios they were made for.
class ChartMarkBook {
  public:
    // Replaces what the source gave before (for any portfolio) with these marks for the securities of
    // the portfolio in directory.
    void SetMarks(MarkSource source, std::string directory, std::vector<SecurityMark> marks);
    void ClearMarks(MarkSource source);

    // The marks of the security opened by key in the portfolio in directory, source by source, each
    // source's in the order given.
    std::vector<std::pair<MarkSource, ChartMark>> MarksFor(const std::string& directory,
                                                           const std::string& key) const;

  private:
    struct Set {
        std::string Directory;
        std::vector<SecurityMark> Marks;
    };
    std::map<MarkSource, Set> m_sets;
};

// The marks on the bars of the series, ordered by bar: a mark with a time on the bar of that day and
// time, one without on the first bar of its day. A mark whose bar the series no longer has is left
// out. Several marks on one bar stay separate.
std::vector<PlacedMark> PlaceMarks(const ChartSeries& series,
                                   const std::vector<std::pair<MarkSource, ChartMark>>& marks);

// The marks the split search would list for this security: a candidate on the newer bar of each
// pair of consecutive bars that look like an unrecorded split, with the search's line as its text
// (its date in the layout given).
std::vector<ChartMark> SplitCandidateMarks(const ChartSeries& series, const std::string& name,
                                           editing::DateLayout layout = editing::DateLayout::MonthDayYear);

}  // namespace browser
