#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/portfolio_change.h"
#include "editing/engine/security_files.h"
#include "editing/import/csv_bars.h"

// CSV bars into a security's data file: bars after the last are appended, bars between existing ones
// inserted in date (and time) order, and a bar whose date and time the file holds already is refused,
// or with Replace takes that bar's place. AsIs writes the bars after the last one in the order the CSV
// gives them, whatever their dates (a check then finds the disorder). The first and last date of every
// index that lists the security follow its first and last bar. One change: F<n>.BAK keeps the data as
// it was, so an undo restores it.
namespace editing {

struct AppendRequest {
    bool Replace = false;
    bool AsIs = false;  // the CSV read as it is too (CsvReadOptions::AsIs); Replace must be false
};

struct AppendPlan {
    std::vector<std::string> Errors;  // nothing is written when there is any
    SecurityFiles Security;
    std::int32_t Appended = 0;   // after the last bar
    std::int32_t Inserted = 0;   // between bars
    std::int32_t Replaced = 0;   // in place of a bar of the same date and time
    std::int32_t Unchanged = 0;  // replacements that hold the same values
    std::int32_t BarsBefore = 0;
    std::int32_t BarsAfter = 0;
    std::int32_t FirstDate = 0;  // YYYMMDD of the first and last bar afterwards
    std::int32_t LastDate = 0;
    std::vector<std::string> IndexesWritten;  // as named in the directory
    std::vector<FileWrite> Writes;            // empty when the bars change nothing

    bool Ok() const { return Errors.empty(); }
    bool ChangesNothing() const { return Ok() && Writes.empty(); }
};

AppendPlan PlanAppend(const std::string& directory, const std::string& key, const CsvBars& csv,
                      const AppendRequest& request);

struct AppendOutcome {
    AppendPlan Plan;
    std::string Reason;  // writing failed: what, in words
    std::string Warning;

    bool Ok() const { return Plan.Ok() && Reason.empty(); }
};

AppendOutcome AppendBars(const std::string& directory, const std::string& key, const CsvBars& csv,
                         const AppendRequest& request, FileLayer& files = SystemFileLayer());

}  // namespace editing
