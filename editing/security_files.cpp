/*
 * Wraps the qfile lookups for a security's MASTER entry and its data file, turning a miss into a
 * step status with a readable reason. The directory filled in by the first lookup is the one to
 * search in the second.
 */
#include "editing/security_files.h"

#include <optional>

#include "qfile/file_names.h"
#include "qfile/status.h"

namespace editing {

StepStatus FindListedEntry(std::string_view directory, std::string_view key, qfile::MasterEntry& entry,
                           std::string& entryDirectory) {
    const qfile::QfStatus status = qfile::FindMasterEntry(directory, key, entry, entryDirectory);
    if (qfile::Failed(status)) {
        // The qfile status number is passed on unchanged, so callers can still tell the failures
        // apart.
        return StepFailed(static_cast<std::int16_t>(status),
                          "no MASTER below " + std::string(directory) + " lists " + std::string(key));
    }
    return {};
}

StepStatus FindDataFileName(const std::string& entryDirectory, const qfile::MasterEntry& entry,
                            std::string& name) {
    const int n = entry.FileNumber;
    const std::optional<std::string> data = qfile::FindSecurityFile(entryDirectory, n, "DAT");
    if (!data) {
        return StepFailed(static_cast<std::int16_t>(qfile::QfStatus::FileOpen),
                          qfile::SecurityFileName(n, "DAT") + " is missing in " + entryDirectory);
    }
    name = FileNameOf(*data);
    return {};
}

}  // namespace editing
