#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/import/csv_bars.h"
#include "editing/import/security_import.h"
#include "editing/upkeep/security_source.h"

// A new security of longer bars made from a daily or intraday one: weekly (ISO weeks, Monday to
// Sunday), monthly, quarterly or yearly bars; from intraday bars also daily ones and bars of N
// minutes (N a multiple of the source's time frame, periods counted from midnight, each bar's time
// taken as the start of its own period). A bar of the new series is its period's bars taken together:
// the open of the first, the highest high, the lowest low, the close of the last, the volumes summed
// (in double, rounded to the field once), the open interest of the last; it is dated, and timed, as
// the period's last bar. A period without bars makes none. The new security is written as an import
// writes one, with the periodicity (and time frame) of what it holds.
namespace editing {

enum class ConvertPeriod { Daily, Weekly, Monthly, Quarterly, Yearly, Minutes };

struct ConvertRequest {
    ConvertPeriod To = ConvertPeriod::Weekly;
    std::uint16_t Minutes = 0;                 // for ConvertPeriod::Minutes
    std::optional<std::string> IntoDirectory;  // another portfolio; the source's by default
    std::optional<std::string> Symbol;         // by default the source's (with "-W" and the like
                                               // when the new security goes beside it)
    std::optional<std::string> Name;           // by default the source's
};

// "weekly", "15-minute", ...
std::string PeriodWords(ConvertPeriod period, std::uint16_t minutes);
// The periodicity letter of the new security: D, W, M, Q, Y, or I for minutes.
char PeriodicityOf(ConvertPeriod period);

// The bars of the new security, as bars to import (errors when the source cannot be converted so).
CsvBars ConvertedBars(const SourceSecurity& source, const ConvertRequest& request,
                      std::vector<std::string>& errors);

struct ConvertOutcome {
    std::vector<std::string> Errors;  // why it is refused; nothing is written then
    SourceSecurity Source;
    std::int32_t SourceBars = 0;
    std::int32_t Bars = 0;  // bars of the new security
    std::string Directory;  // where it went, ending with "/"
    std::string Symbol;     // its symbol and name
    std::string Name;
    ImportOutcome Import;  // the new security as written (its plan names number, files and indexes)

    bool Ok() const { return Errors.empty() && Import.Ok(); }
};

ConvertOutcome ConvertSecurity(const std::string& directory, const std::string& key,
                               const ConvertRequest& request, FileLayer& files = SystemFileLayer());

}  // namespace editing
