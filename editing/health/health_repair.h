#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/health/health_finding.h"
#include "editing/series/series_rewrite.h"

// The repairs of a health check that have one right answer, each a change of a security like every
// other (locked, checked, journaled; see series_rewrite.h):
//   count-mismatch  the data file's header count set to the whole records it holds (bytes after them
//                   are kept);
//   out-of-order    the bars sorted by date and time, stably;
//   duplicate       a bar that repeats the bar before it byte for byte removed (bars that only share
//                   a date are left alone);
//   index-dates     the first and last dates of every index that lists the security (MASTER,
//                   EMASTER, XMASTER) set from the first and last bar.
// The data file as it was becomes F<n>.BAK, also when only the indexes change, so that Undo Last
// Change never brings back an older change; an index replaced is kept in MASTER.BAK, EMASTER.BAK or
// XMASTER.BAK. When a repair of the bars moves the first or last bar, every index follows, as it
// follows a delete. Nothing else is repaired.
namespace editing {

struct RepairOutcome {
    // Done; NothingToChange when the files needed none of the repairs asked for; otherwise why the
    // security could not be repaired (its files are then as they were).
    RewriteResult Result = RewriteResult::Done;
    std::string Reason;   // what failed, in words
    std::string Warning;  // on success: the change may not yet be on the disk, and the like
    // What the repair changed, in words, one line each ("sorted 2 bars into date and time order").
    std::vector<std::string> Changes;
    std::string DataFile;    // the data file as found
    std::string BackupFile;  // its F<n>.BAK
};

// The checks whose findings a repair can mend.
HealthCheckSet RepairableChecks();

// Repairs the security key names in directory for the checks of repairs that a repair exists for.
RepairOutcome RepairSecurity(std::string_view directory, std::string_view key, const HealthCheckSet& repairs,
                             FileLayer& files = SystemFileLayer());

// One security's repair.
struct SecurityRepair {
    std::string Directory;
    std::uint16_t FileNumber = 0;
    std::string Key;
    HealthCheckSet Checks;  // the checks repaired
    RepairOutcome Outcome;
};

// The repairs RepairFindings would make, not made yet: one per security with a repairable finding
// whose check is in repairs, in the order of the findings. A caller that shows progress runs them one
// by one with RepairSecurity.
std::vector<SecurityRepair> PlanRepairs(const std::vector<HealthFinding>& findings,
                                        const HealthCheckSet& repairs);

// Repairs, one change per security in the order of the findings, every security with a repairable
// finding whose check is in repairs.
std::vector<SecurityRepair> RepairFindings(const std::vector<HealthFinding>& findings,
                                           const HealthCheckSet& repairs,
                                           FileLayer& files = SystemFileLayer());

}  // namespace editing
