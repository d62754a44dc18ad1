#include "editing/import/update_apply.h"

#include <filesystem>
#include <system_error>

#include "editing/engine/portfolio_change.h"
#include "qfile/file_names.h"
#include "qfile/posix_file.h"

namespace editing {
namespace {

bool IsIndexName(const std::string& name) {
    return name.find('.') == std::string::npos;
}

// Whether the indexes the folder's writes were planned on still hold what they held then (read under
// the folder's lock): then the file numbers the plan gave new securities are still free.
bool IndexesAsPlanned(const FolderUpdate& folder) {
    for (const FileWrite& write : folder.Writes) {
        if (!IsIndexName(write.Name)) {
            continue;
        }
        const std::optional<std::string> found = qfile::FindFileNoCase(folder.Directory, write.Name);
        if (write.Create ? found.has_value() : !found) {
            return false;
        }
        if (write.Basis) {
            qfile::OpenResult opened = qfile::OpenNoCase(folder.Directory, write.Name);
            std::vector<std::uint8_t> bytes;
            if (opened.File.IsOpen()) {
                bytes.resize(static_cast<std::size_t>(opened.File.Size()));
            }
            if (!opened.File.IsOpen() || !opened.File.ReadWholeAt(0, bytes.data(), bytes.size()) ||
                bytes != *write.Basis) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

UpdateOutcome ApplyUpdate(UpdatePlan& plan, const UpdateSources& sources, FileLayer& files,
                          const UpdateProgress& progress) {
    UpdateOutcome outcome;
    if (plan.Blocked()) {
        outcome.Reason = "rows are refused; nothing written";
        return outcome;
    }
    std::size_t total = 0;
    for (const FolderUpdate& folder : plan.Folders) {
        total += folder.Writes.size();
    }
    const bool single = plan.Folders.size() == 1;
    std::size_t before = 0;
    for (std::size_t f = 0; f < plan.Folders.size(); ++f) {
        FolderUpdate& folder = plan.Folders[f];
        const std::string directory = folder.Directory;
        const std::size_t count = folder.Writes.size();
        const bool cancellable = outcome.FoldersWritten == 0;
        const ChangeProgress told = [&](std::size_t done, std::size_t) {
            return !progress || progress(before + done, total, cancellable) || !cancellable;
        };
        if (folder.NewPortfolio) {
            std::error_code error;
            std::filesystem::create_directories(directory, error);
            if (error) {
                outcome.Reason = "cannot make the folder " + directory + ": " + error.message();
                break;
            }
        }
        // Under the folder's lock: the plan's writes when the indexes are as they were planned on,
        // else the folder planned again from the files as they are now (another change listed a
        // security meanwhile), so that new securities take numbers still free.
        bool handedOver = false;
        const ChangePlan writes = [&](std::vector<FileWrite>& planned) -> StepStatus {
            if (sources.Files != nullptr && (handedOver || !IndexesAsPlanned(plan.Folders[f]))) {
                UpdatePlan again = PlanUpdate(plan.Directory, *sources.Files, sources.Request);
                FolderUpdate* fresh = nullptr;
                for (FolderUpdate& candidate : again.Folders) {
                    fresh = candidate.Directory == directory ? &candidate : fresh;
                }
                planned = fresh != nullptr ? std::move(fresh->Writes) : std::vector<FileWrite>{};
                if (single && !again.Blocked()) {
                    plan = std::move(again);
                }
                return StepStatus{};
            }
            // Asked again: an interrupted change was completed under the lock after the plan was
            // made, and there is nothing to plan it again from.
            if (handedOver) {
                return StepFailed(StepError::ChangedElsewhere,
                                  "the files of " + directory +
                                      " were changed meanwhile; nothing written, "
                                      "try again");
            }
            handedOver = true;
            planned = std::move(plan.Folders[f].Writes);
            return StepStatus{};
        };
        const ChangeOutcome change = ApplyPlannedChange(directory, writes, files, plan.Directory, told);
        if (change.Status.Error == StepError::Cancelled) {
            outcome.Cancelled = true;
            break;
        }
        if (!change.Ok()) {
            outcome.Reason = directory + ": " + change.Status.Reason;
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
