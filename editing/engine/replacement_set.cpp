#include "editing/engine/replacement_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "editing/engine/appended_states.h"
#include "editing/engine/change_recovery.h"
#include "editing/engine/kept_states.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

// The errors of a file system (or a directory) without hard links.
bool LinksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK || error == EXDEV;
}

}  // namespace

ReplacementSet::ReplacementSet(const DirectoryHandle& directory, std::string primary)
    : m_directory(directory), m_primary(std::move(primary)) {}

ReplacementSet::~ReplacementSet() {
    if (m_committed) {
        return;
    }
    for (const Entry& entry : m_entries) {
        m_directory.RemoveWorkingFile(entry.Working);
    }
}

void ReplacementSet::AddWritten(ReplacementFile& file, const std::string& target) {
    file.Keep();
    m_entries.push_back({file.Name(), target, file.Digest().Size(), file.Digest().Value(), file.Info()});
}

StepStatus ReplacementSet::AddSameAs(OpenFile& source, const struct stat& sourceInfo,
                                     const std::string& workingName, const std::string& target,
                                     const ContentDigest& digest) {
    FileLayer& files = m_directory.Files();
    int linked = files.Link(m_directory.Fd(), source.Name(), workingName);
    if (linked != 0 && errno == EEXIST) {
        StepStatus cleared = ClearWorkingName(m_directory, workingName);
        if (!cleared.Ok()) {
            return cleared;
        }
        linked = files.Link(m_directory.Fd(), source.Name(), workingName);
    }
    if (linked == 0) {
        Entry entry{workingName, target, digest.Size(), digest.Value(), {}};
        m_entries.push_back(entry);
        if (files.StatAt(m_directory.Fd(), workingName, m_entries.back().Info) != 0 ||
            !SameFile(m_entries.back().Info, sourceInfo)) {
            return ChangedByAnotherProgram(source.Name());
        }
        return {};
    }
    if (!LinksUnsupported(errno)) {
        return StepFailedErrno(StepError::WriteFailed,
                               "cannot make " + workingName + " from " + source.Name());
    }
    ReplacementFile copy(m_directory, workingName);
    StepStatus status = copy.Create();
    if (status.Ok()) {
        status = CopyRange(source, 0, static_cast<std::uint64_t>(sourceInfo.st_size), copy);
    }
    if (status.Ok()) {
        status = copy.Finish(OwnershipOf(sourceInfo));
    }
    if (status.Ok() && !(copy.Digest() == digest)) {
        status = ChangedByAnotherProgram(source.Name());
    }
    if (!status.Ok()) {
        return status;
    }
    AddWritten(copy, target);
    m_copied = true;
    return {};
}

void ReplacementSet::AddAppend(OpenFile& file, JournalAppend append) {
    m_appends.emplace_back(&file, std::move(append));
}

bool ReplacementSet::WriteAppends(StepStatus& status, std::string& unflushed) {
    if (m_appends.empty()) {
        return true;
    }
    FileLayer& files = m_directory.Files();
    for (auto& [file, append] : m_appends) {
        status = WriteJournalAppend(*file, append);
        if (!status.Ok()) {
            return false;
        }
    }
    // One flush of the file system for them all; file by file where it cannot.
    if (files.SyncFileSystem(m_directory.Fd()) == 0) {
        return true;
    }
    for (auto& [file, append] : m_appends) {
        if (files.Sync(file->Fd()) != 0) {
            unflushed = "cannot flush " + append.Target + " to disk: " + std::strerror(errno);
            return true;
        }
    }
    return true;
}

std::string ReplacementSet::KeepBackups() {
    std::string problems;
    // The files the change puts in place, by device and inode, to know a backup among them at once.
    std::map<std::pair<dev_t, ino_t>, int> placed;
    for (const Entry& entry : m_entries) {
        ++placed[{entry.Info.st_dev, entry.Info.st_ino}];
    }
    std::vector<std::uint16_t> kept;
    for (const Entry& entry : m_entries) {
        const std::optional<std::uint16_t> number = BackupFileNumber(entry.Target);
        if (!number) {
            continue;
        }
        kept.push_back(*number);
        // States an update recorded rather than wrote go into the history first, older than this one.
        const std::string stem = entry.Target.substr(0, entry.Target.rfind('.'));
        std::optional<std::string> dataName;
        for (const char* extension : {".DAT", ".MWD"}) {
            const std::vector<std::string> names = qfile::NamesNoCase(m_directory.Path(), stem + extension);
            dataName = dataName ? dataName : names.empty() ? std::nullopt : std::optional(names.front());
        }
        bool noted = false;
        if (dataName) {
            const StepStatus status =
                KeepAppendedStatesInHistory(m_directory, *dataName, entry.Target, entry.Digest, noted);
            if (!status.Ok()) {
                AppendNote(problems,
                           "the states before the bars last added are not all kept in the history (" +
                               status.Reason + ")");
            }
        }
        if (noted) {
            continue;
        }
        struct stat backup {};
        // A backup the change puts back as the data (an undo) is no state it replaces: only its note.
        if (::fstatat(m_directory.Fd(), entry.Target.c_str(), &backup, AT_SYMLINK_NOFOLLOW) == 0) {
            const auto found = placed.find({backup.st_dev, backup.st_ino});
            const int others =
                (found == placed.end() ? 0 : found->second) - (SameFile(entry.Info, backup) ? 1 : 0);
            const bool livesOn = others > 0;
            if (livesOn) {
                AppendNote(problems,
                           KeepReplacedBackup(m_directory, entry.Target, entry.Digest, false).Reason);
                continue;
            }
        }
        const StepStatus status = KeepReplacedBackup(m_directory, entry.Target, entry.Digest, true);
        if (!status.Ok()) {
            AppendNote(problems,
                       "the state before the last change is not kept in the history (" + status.Reason + ")");
        }
    }
    PruneKeptStates(m_directory, kept);
    return problems;
}

StepStatus ReplacementSet::Commit(const std::function<StepStatus()>& check, std::string& warning) {
    FileLayer& files = m_directory.Files();
    StepStatus status = check();
    if (!status.Ok()) {
        return status;
    }
    // The directory's lock file goes into place last: the lock held is on the file it replaces, so
    // until then no other change can begin, and after it there is nothing left to rename.
    const std::optional<std::string> lockName = DirectoryLockName(m_directory.Path());
    std::stable_partition(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return !lockName || !qfile::EqualsNoCase(entry.Target, *lockName);
    });
    const std::string kept = KeepBackups();
    Journal journal;
    journal.Primary = m_primary;
    for (const Entry& entry : m_entries) {
        journal.Steps.push_back({entry.Working, entry.Target, entry.Size, entry.Digest});
    }
    for (const auto& [file, append] : m_appends) {
        journal.Appends.push_back(append);
    }
    if (!journal.Appends.empty()) {
        const std::optional<ChangeLabel> label = CurrentChangeLabel();
        journal.When = std::time(nullptr);
        journal.Verb = label ? label->Verb : "change";
        journal.Text = label ? label->Text : "";
    }
    const std::string journalName = JournalNameFor(m_primary);
    ReplacementFile record(m_directory, JournalWorkingNameFor(m_primary));
    const std::string text = EncodeJournal(journal);
    // A journal the next open could not read would leave the change half made after a crash.
    if (journal.Steps.size() > MaxJournalSteps || journal.Appends.size() > MaxJournalSteps ||
        text.size() > MaxJournalBytes) {
        return StepFailed(StepError::WriteFailed, "the change would replace more files at once (" +
                                                      std::to_string(journal.Steps.size()) +
                                                      ") than its journal can record; nothing written");
    }
    status = record.Create();
    if (status.Ok()) {
        status = record.Append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    if (status.Ok()) {
        status = record.Finish({::geteuid(), ::getegid(), 0644});
    }
    // The working files' names reach the disk before the journal that names them.
    if (status.Ok()) {
        status = m_directory.Sync();
    }
    // Still ours? Only another program could have put something else at a working name.
    for (const Entry& entry : m_entries) {
        struct stat info {};
        if (status.Ok() &&
            (files.StatAt(m_directory.Fd(), entry.Working, info) != 0 || !SameFile(info, entry.Info))) {
            status = StepFailed(StepError::ChangedElsewhere,
                                entry.Working + " was replaced by another program while the change was made");
        }
    }
    if (!status.Ok()) {
        return status;
    }
    if (files.Rename(m_directory.Fd(), record.Name(), journalName) != 0) {
        return StepFailedErrno(StepError::WriteFailed,
                               "cannot rename " + record.Name() + " to " + journalName);
    }
    record.Keep();
    std::string unflushed;
    status = m_directory.Sync();
    if (!status.Ok()) {
        // Not surely recorded: take it back, so that nothing of the change is made. A journal that
        // cannot be taken back stands, and the next open would complete its change: go on with it.
        if (files.Unlink(m_directory.Fd(), journalName) == 0) {
            return status;
        }
        unflushed = status.Reason;
    }
    // From here on the change is made: the next open completes whatever is not done now.
    m_committed = true;
    // The bars the MASTER will count are on the disk before it is put in place.
    std::string notOnDisk;
    if (!WriteAppends(status, notOnDisk)) {
        status.Reason += "; the change is recorded in " + journalName +
                         " and is completed when the portfolio is next opened";
        return status;
    }
    std::vector<std::string> problems;
    int done = 0;
    status = ApplyJournal(m_directory, journal, false, problems, done);
    if (!status.Ok()) {
        status = ApplyJournal(m_directory, journal, false, problems, done);
    }
    if (!status.Ok()) {
        status.Reason += "; the change is recorded in " + journalName +
                         " and is completed when the portfolio is next opened";
        return status;
    }
    const StepStatus synced = m_directory.Sync();
    if (!unflushed.empty() || !synced.Ok() || !notOnDisk.empty()) {
        warning = "the change is made, but " + (!unflushed.empty() ? unflushed
                                                : !synced.Ok()     ? synced.Reason
                                                                   : notOnDisk);
    }
    AppendNote(warning, kept);
    if (!notOnDisk.empty()) {
        // The journal stays: the next open makes the appends again, whatever of them is not on the disk.
        AppendNote(warning, journalName + " stays until the portfolio is next opened");
        return {};
    }
    if (!journal.Appends.empty()) {
        AppendNote(warning, KeepAppendedJournal(m_directory, journalName).Reason);
        return {};
    }
    if (files.Unlink(m_directory.Fd(), journalName) == 0 || errno == ENOENT) {
        // ENOENT: the next change, let in once the lock file was replaced, found it done and removed it.
        (void)m_directory.Sync();
    } else {
        // Harmless: its renames are all made, so the next open only removes it.
        const std::string error = std::strerror(errno);
        warning += (warning.empty() ? "" : "; ") + journalName + " could not be removed (" + error +
                   "); the next open of the portfolio removes it";
    }
    return {};
}

}  // namespace editing
