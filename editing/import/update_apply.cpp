#include "editing/import/update_apply.h"

#include <filesystem>
#include <system_error>

#include "editing/engine/portfolio_change.h"

namespace editing {

UpdateOutcome ApplyUpdate(UpdatePlan& plan, FileLayer& files, const UpdateProgress& progress) {
    UpdateOutcome outcome;
    if (plan.Blocked()) {
        outcome.Reason = "rows are refused; nothing written";
        return outcome;
    }
    std::size_t total = 0;
    for (const FolderUpdate& folder : plan.Folders) {
        total += folder.Writes.size();
    }
    std::size_t before = 0;
    for (FolderUpdate& folder : plan.Folders) {
        const std::size_t count = folder.Writes.size();
        const bool cancellable = outcome.FoldersWritten == 0;
        const ChangeProgress told = [&](std::size_t done, std::size_t) {
            return !progress || progress(before + done, total, cancellable) || !cancellable;
        };
        if (folder.NewPortfolio) {
            std::error_code error;
            std::filesystem::create_directories(folder.Directory, error);
            if (error) {
                outcome.Reason = "cannot make the folder " + folder.Directory + ": " + error.message();
                break;
            }
        }
        const ChangeOutcome change =
            ApplyFileWrites(folder.Directory, folder.Writes, files, plan.Directory, told);
        if (change.Status.Error == StepError::Cancelled) {
            outcome.Cancelled = true;
            break;
        }
        if (!change.Ok()) {
            outcome.Reason = folder.Directory + ": " + change.Status.Reason;
            if (outcome.FoldersWritten > 0) {
                outcome.Reason +=
                    " (the " + std::to_string(outcome.FoldersWritten) + " folders before it are updated)";
            }
            break;
        }
        if (!change.Warning.empty()) {
            outcome.Warning += (outcome.Warning.empty() ? "" : "; ") + change.Warning;
        }
        ++outcome.FoldersWritten;
        before += count;
    }
    if (outcome.Ok() && progress) {
        progress(total, total, false);
    }
    return outcome;
}

}  // namespace editing
