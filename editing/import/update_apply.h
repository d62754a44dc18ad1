#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// The plan's writes are handed over to the changes (its folders keep none afterwards), so that the
// new contents of a large portfolio are held once.
UpdateOutcome ApplyUpdate(UpdatePlan& plan, FileLayer& files = SystemFileLayer(),
                          const UpdateProgress& progress = {});

}  // namespace editing
