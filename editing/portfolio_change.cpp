/*
 * Applies a batch of whole-file writes to one directory so that a failure leaves its files, as far
 * as possible, as they were. The change runs in passes over one vector of prepared items: read and
 * check, write backups and working files beside the originals, sync the directory, rename the
 * backups, then rename the working files. Until that last pass the files being changed are
 * untouched; when a rename in it fails, the earlier ones are undone from the bytes kept in memory.
 */
#include "editing/portfolio_change.h"

#include <sys/stat.h>

#include <memory>

#include "editing/master_date.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

// F7.DAT is written as F7.TMP, MASTER as MASTER.NEW; backups as F7.TMB, MASTER.TMB.
std::string WorkingName(const std::string& name) {
    return SiblingName(name, name.find('.') == std::string::npos ? "NEW" : "TMP");
}

// State carried from pass to pass for one write. Write points into the caller's vector, which has
// to outlive it; Old stays empty for a file being created.
struct Prepared {
    const FileWrite* Write = nullptr;
    std::vector<std::uint8_t> Old;  // the file as it was (existing files)
    mode_t Mode = 0644;
    std::unique_ptr<ReplacementFile> Backup;
    std::unique_ptr<ReplacementFile> Working;
};

// Stops at the first step that fails and returns its status, so Finish runs only on a file whose
// bytes were all appended.
StepStatus WriteWorking(ReplacementFile& file, mode_t mode, const std::vector<std::uint8_t>& bytes) {
    StepStatus status = file.Create(mode);
    if (status.Ok()) {
        status = file.Append(bytes.data(), bytes.size());
    }
    return status.Ok() ? file.Finish() : status;
}

}  // namespace

ChangeOutcome ApplyFileWrites(const std::string& directory, const std::vector<FileWrite>& writes,
                              FileLayer& files) {
    ChangeOutcome outcome;
    DirectoryHandle folder(files);
    outcome.Status = folder.Open(directory);
    if (!outcome.Ok()) {
        return outcome;
    }
    std::vector<Prepared> prepared(writes.size());
    mode_t newMode = 0644;
    bool haveMode = false;
    // Read what is there and check it first, so a refused change has written nothing at all.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const FileWrite& write = writes[i];
        Prepared& item = prepared[i];
        item.Write = &write;
        if (write.Create) {
            // The lookup ignores letter case, so creating F8.DAT is refused when f8.dat is there.
            if (const std::optional<std::string> found = qfile::FindFileNoCase(directory, write.Name)) {
                outcome.Status = StepFailed(StepError::OpenFailed, FileNameOf(*found) + " exists already");
                return outcome;
            }
            continue;
        }
        InputFile input(files, folder, write.Name);
        StepStatus status = OpenRegularFile(input, true, item.Mode);
        if (status.Ok()) {
            status = input.ReadAll(item.Old);
        }
        if (!status.Ok()) {
            outcome.Status = status;
            return outcome;
        }
        // Basis holds the bytes the caller built its change on. A single differing byte refuses
        // the whole batch; without a Basis the comparison is skipped.
        if (write.Basis && *write.Basis != item.Old) {
            outcome.Status =
                StepFailed(StepError::OpenFailed,
                           write.Name + " was changed by another program meanwhile; nothing written");
            return outcome;
        }
        // New files take the mode of the first existing file in the batch, or 0644 when there is
        // none. They get it in the next pass because a create may be listed before that file.
        if (!haveMode) {
            newMode = item.Mode;
            haveMode = true;
        }
    }
    for (Prepared& item : prepared) {
        const FileWrite& write = *item.Write;
        if (write.Create) {
            item.Mode = newMode;
        }
        if (!write.BackupName.empty() && !write.Create) {
            item.Backup = std::make_unique<ReplacementFile>(files, folder, SiblingName(write.Name, "TMB"));
            outcome.Status = WriteWorking(*item.Backup, item.Mode, item.Old);
            if (!outcome.Ok()) {
                return outcome;
            }
        }
        item.Working = std::make_unique<ReplacementFile>(files, folder, WorkingName(write.Name));
        outcome.Status = WriteWorking(*item.Working, item.Mode, write.Bytes);
        if (!outcome.Ok()) {
            return outcome;
        }
    }
    // The new files reach the disk before anything is replaced.
    outcome.Status = folder.Sync();
    if (!outcome.Ok()) {
        return outcome;
    }
    // Backups go in place before any file is replaced, so a failure here still leaves the files
    // themselves as they were.
    for (Prepared& item : prepared) {
        if (item.Backup) {
            outcome.Status = item.Backup->PutInPlaceOf(item.Write->BackupName);
            if (!outcome.Ok()) {
                return outcome;
            }
        }
    }
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        outcome.Status = prepared[i].Working->PutInPlaceOf(prepared[i].Write->Name);
        if (outcome.Ok()) {
            continue;
        }
        // Put back what was replaced, newest first.
        for (std::size_t j = i; j-- > 0;) {
            // Item i was not replaced, so undoing starts one below it: a failure at 2 undoes 1,
            // then 0, and a failure at 0 undoes nothing.
            const Prepared& done = prepared[j];
            if (done.Write->Create) {
                if (files.Unlink(folder.Fd(), done.Write->Name) != 0) {
                    outcome.Status.Reason += "; " + done.Write->Name + " could not be removed again";
                }
                continue;
            }
            // The successful rename freed the working name, so it can serve again to write the old
            // bytes.
            const StepStatus back = ReplaceFileContents(files, folder, WorkingName(done.Write->Name),
                                                        done.Write->Name, done.Mode, done.Old);
            if (!back.Ok()) {
                outcome.Status.Reason +=
                    "; " + done.Write->Name + " could not be put back (" + back.Reason + ")";
            }
        }
        return outcome;
    }
    // By now the files are replaced, so a failed sync becomes a warning and the status stays Ok.
    const StepStatus synced = folder.Sync();
    if (!synced.Ok()) {
        outcome.Warning = "the change is made, but " + synced.Reason;
    }
    return outcome;
}

}  // namespace editing
