#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qfile/date_time.h"
#include "qfile/portfolio_index.h"

// What a health check of a portfolio finds: each finding names its check by a stable name, the
// security (file number and the key that opens it), the bar's date and time where there is one, and
// says in words what is wrong.
namespace editing {

// In the order findings are grouped and listed.
enum class HealthCheck : std::uint8_t {
    OutOfOrder,
    Duplicate,
    HighBelowLow,
    OpenOutsideRange,
    CloseOutsideRange,
    NonPositivePrice,
    NegativeVolume,
    CountMismatch,
    IndexDates,
    MissingDataFile,
    OrphanDataFile,
    LayoutMismatch,
    DuplicateSymbol,
    Spike,
};
inline constexpr int HealthCheckCount = 14;

extern const std::array<HealthCheck, HealthCheckCount> AllHealthChecks;

// "out-of-order", "duplicate", ... "spike": the names the command line and the window use.
const char* HealthCheckName(HealthCheck check);
std::optional<HealthCheck> HealthCheckFromName(std::string_view name);

// Whether a repair with one right answer exists for the check (some of its findings may still be
// reported only, see HealthFinding::Repairable).
bool HealthCheckRepairable(HealthCheck check);

class HealthCheckSet {
  public:
    static HealthCheckSet All();
    static HealthCheckSet None() { return {}; }

    bool Has(HealthCheck check) const { return m_bits.test(static_cast<std::size_t>(check)); }
    HealthCheckSet& Add(HealthCheck check) {
        m_bits.set(static_cast<std::size_t>(check));
        return *this;
    }
    bool Empty() const { return m_bits.none(); }
    bool operator==(const HealthCheckSet&) const = default;

  private:
    std::bitset<HealthCheckCount> m_bits;
};

// A comma-separated list of check names ("out-of-order,duplicate"); the first name that is no check
// goes to unknown, and nullopt is returned. An empty list or an empty name is unknown too.
std::optional<HealthCheckSet> ParseHealthCheckNames(std::string_view names, std::string& unknown);

struct HealthFinding {
    HealthCheck Check = HealthCheck::OutOfOrder;
    std::string Directory;  // the portfolio's directory, ending with "/"
    // The security's file number; 0 for a finding about an index file itself.
    std::uint16_t FileNumber = 0;
    // The key that opens the security from Directory (its symbol, its name, or "@N"); for a data
    // file no index lists, the file's name; for an index file, the index's name.
    std::string Key;
    qfile::SecurityIndex Index = qfile::SecurityIndex::Master;  // the index the finding is about
    // The bar, 0 the oldest; -1 when the finding is about no one bar.
    std::int32_t Bar = -1;
    // The bar's on-file date (YYYMMDD) and time (HHMMSS), when it has them and they name a real
    // date and time of day.
    std::optional<std::int32_t> FileDate;
    std::optional<std::int32_t> FileTime;
    qfile::DayNumber Day = 0;  // the bar's day, 0 for none
    std::string Detail;
    // A repair with one right answer is offered (a duplicate is only when it repeats its predecessor
    // byte for byte).
    bool Repairable = false;
};

// "YYYY-MM-DD" and "HH:MM:SS" of a finding; empty when it has none.
std::string FindingDateText(const HealthFinding& finding);
std::string FindingTimeText(const HealthFinding& finding);

// "KEY DATE TIME: check: detail", the date and time left out where the finding has none.
std::string FindingLine(const HealthFinding& finding);
// The same without the check's name, for a list grouped by check.
std::string FindingLineInGroup(const HealthFinding& finding);

// An on-file date or time as a finding keeps it: nullopt when the number is not a real date (year
// 1900 to 2099) or time of day.
std::optional<std::int32_t> FindingFileDate(float fileDate);
std::optional<std::int32_t> FindingFileTime(float fileTime);

}  // namespace editing
