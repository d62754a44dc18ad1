#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/import/update_plan.h"

// Writing a planned update. Each folder's files (every data file it adds bars to, the new
// securities' files, its indexes) are put in place as one locked, journalled change: after a crash
// the next open completes it or leaves the folder as it was, and each security keeps its data as it
// was in F<n>.BAK, so an undo restores it. New folders are written first, deepest first, and the top
// last, so that a MASTER lists a sub-directory only once the sub-directory is whole.
namespace editing {

// done of total files written; false stops the update. It can be stopped until the first folder's
// change is made (cancellable false from then on, and the answer no longer counts).
using UpdateProgress = std::function<bool(std::size_t done, std::size_t total, bool cancellable)>;

struct UpdateOutcome {
    std::string Reason;  // what failed, in words; empty when done
    std::string Warning;
    bool Cancelled = false;
    std::int32_t FoldersWritten = 0;  // folders whose change was made before a failure

    bool Ok() const { return Reason.empty() && !Cancelled; }
};

// What the update was planned from, to plan a folder again under its lock when another change listed
// a security there meanwhile; without Files the plan is written as it is (or refused when its files
// changed).
struct UpdateSources {
    const std::vector<DailyFile>* Files = nullptr;
    UpdateRequest Request;
};

// An update of one folder whose plan is made again under the lock gives plan the new figures.
UpdateOutcome ApplyUpdate(UpdatePlan& plan, const UpdateSources& sources = {},
                          FileLayer& files = SystemFileLayer(), const UpdateProgress& progress = {});

}  // namespace editing
