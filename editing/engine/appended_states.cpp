#include "editing/engine/appended_states.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "editing/engine/content_digest.h"
#include "editing/engine/hidden_files.h"
#include "editing/engine/kept_states.h"
#include "editing/engine/master_date.h"
#include "editing/engine/portfolio_change.h"
#include "editing/engine/security_states.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace editing {
namespace {

constexpr const char* RecordsFolder = "appended";

// .barvane/appended/ of the directory open as directoryFd; -1 when it is not there (and not made).
ScopedFd OpenRecords(int directoryFd, bool make) {
    const ScopedFd hidden{OpenFolderIn(directoryFd, ".barvane", make)};
    return ScopedFd{hidden.Value < 0 ? -1 : OpenFolderIn(hidden.Value, RecordsFolder, make)};
}

// The record names in the folder, oldest first.
std::vector<std::pair<std::uint64_t, std::string>> RecordNames(int folder) {
    std::vector<std::pair<std::uint64_t, std::string>> names;
    for (std::string& name : NamesIn(folder)) {
        if (const std::optional<std::uint64_t> number = SequenceNumberOf(name, "JNL")) {
            names.emplace_back(*number, std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Journal> ReadRecord(int folder, const std::string& name) {
    const std::optional<std::string> text = ReadSmallFile(folder, name, MaxJournalBytes);
    return text ? DecodeJournal(*text) : std::nullopt;
}

struct Record {
    std::string Name;
    Journal Change;
};

// The whole records, newest first.
std::vector<Record> ReadRecords(int folder) {
    std::vector<Record> records;
    auto names = RecordNames(folder);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (std::optional<Journal> journal = ReadRecord(folder, it->second)) {
            records.push_back({it->second, std::move(*journal)});
        }
    }
    return records;
}

bool Holds(int fd, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> found(bytes.size());
    return ReadExactly(fd, found.data(), found.size(), offset) && found == bytes;
}

// An append told apart from any other, whatever else its record holds.
std::uint64_t AppendDigest(const JournalAppend& append) {
    Journal alone;
    alone.Primary = "-";
    alone.Appends.push_back(append);
    const std::string text = EncodeJournal(alone);
    ContentDigest digest;
    digest.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return digest.Value();
}

// A change about to replace a security's backup keeps its recorded states in the history first, before
// the change is made; the records may forget them only once it is. So it leaves a note,
// <data name>.KPT: "<backup name> <digest of the backup it puts in place>" and then one line per
// append kept, "<record> <append digest>". While the backup holds that digest the change is made and
// those appends count no more; any other backup says the change was not made, and they still count.
struct KeptNote {
    std::string BackupName;
    std::uint64_t Digest = 0;
    std::set<std::pair<std::string, std::uint64_t>> Appends;
};

std::string KeptNoteName(const std::string& dataName) {
    return dataName + ".KPT";
}

std::optional<KeptNote> ReadKeptNote(int folder, const std::string& dataName) {
    const std::optional<std::string> read = ReadSmallFile(folder, KeptNoteName(dataName), MaxJournalBytes);
    if (!read) {
        return std::nullopt;
    }
    const std::string& text = *read;
    KeptNote note;
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            return std::nullopt;  // cut short: written whole or not at all, so never read half
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        std::uint64_t digest = 0;
        if (space == std::string::npos || !ParseDigestText(line.substr(space + 1), digest)) {
            return std::nullopt;
        }
        if (first) {
            note.BackupName = line.substr(0, space);
            note.Digest = digest;
            first = false;
        } else {
            note.Appends.emplace(line.substr(0, space), digest);
        }
    }
    return first ? std::nullopt : std::optional(std::move(note));
}

// The appends whose states a change that is made has kept in the history.
std::set<std::pair<std::string, std::uint64_t>> ForgottenAppends(int directoryFd, int folder,
                                                                 const std::string& dataName) {
    const std::optional<KeptNote> note = ReadKeptNote(folder, dataName);
    if (!note) {
        return {};
    }
    const std::optional<ContentDigest> found = DigestOfFileIn(directoryFd, note->BackupName);
    const std::optional<std::uint64_t> backup = found ? std::optional(found->Value()) : std::nullopt;
    return backup && *backup == note->Digest ? note->Appends
                                             : std::set<std::pair<std::string, std::uint64_t>>{};
}

// The states of the data file open as fd, newest first, from the records (newest first): each append
// counts while the file is as long as it left it (or as the next append found it), with its count and
// its bars in place, unless a change that is made has kept it in the history (forgotten).
std::vector<AppendedState> StatesOf(int fd, const std::string& dataName, const std::vector<Record>& records,
                                    const std::set<std::pair<std::string, std::uint64_t>>& forgotten) {
    std::vector<AppendedState> states;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return states;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    std::optional<std::vector<std::uint8_t>> head;  // as the newer append found it
    for (const Record& record : records) {
        const auto append =
            std::find_if(record.Change.Appends.begin(), record.Change.Appends.end(),
                         [&](const JournalAppend& a) { return qfile::EqualsNoCase(a.Target, dataName); });
        if (append == record.Change.Appends.end()) {
            continue;
        }
        if (forgotten.contains({record.Name, AppendDigest(*append)})) {
            break;  // kept in the history by a change that is made
        }
        const bool same = append->NewSize() == size &&
                          (head ? *head == append->NewHead : Holds(fd, 0, append->NewHead)) &&
                          Holds(fd, append->OldSize, append->Tail);
        if (!same) {
            break;  // changed since: neither this state nor an older one is what an undo would want
        }
        states.push_back({append->OldSize, append->OldHead, record.Change.When, record.Change.Verb,
                          record.Change.Text, record.Name});
        size = append->OldSize;
        head = append->OldHead;
    }
    return states;
}

bool StateBytes(int fd, const AppendedState& state, std::vector<std::uint8_t>& bytes) {
    bytes.assign(static_cast<std::size_t>(state.Size), 0);
    if (!ReadExactly(fd, bytes.data(), bytes.size(), 0) || state.Head.size() > bytes.size()) {
        return false;
    }
    std::copy(state.Head.begin(), state.Head.end(), bytes.begin());
    return true;
}

// The file written whole under a working name, flushed, then renamed over name.
StepStatus WriteWhole(int folder, const std::string& name, const std::string& text) {
    const std::string working = name.substr(0, name.rfind('.')) + ".JNT";
    ::unlinkat(folder, working.c_str(), 0);
    const ScopedFd file{
        ::openat(folder, working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    std::size_t done = 0;
    while (file.Value >= 0 && done < text.size()) {
        const ssize_t wrote = ::write(file.Value, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (file.Value < 0 || done < text.size() || ::fsync(file.Value) != 0 ||
        ::renameat(folder, working.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, working.c_str(), 0);
        errno = error;
        return StepFailedErrno(StepError::WriteFailed, "cannot write " + name);
    }
    ::fsync(folder);
    return {};
}

using AppendSet = std::set<std::pair<std::string, std::uint64_t>>;

// The records rewritten without their appends to dataName (only those of only, when given); a record
// left with none is removed.
StepStatus Forget(int folder, const std::string& dataName, const AppendSet* only) {
    for (Record& record : ReadRecords(folder)) {
        auto& appends = record.Change.Appends;
        const auto named = [&](const JournalAppend& a) {
            return qfile::EqualsNoCase(a.Target, dataName) &&
                   (only == nullptr || only->contains({record.Name, AppendDigest(a)}));
        };
        const std::size_t before = appends.size();
        appends.erase(std::remove_if(appends.begin(), appends.end(), named), appends.end());
        if (appends.size() == before) {
            continue;
        }
        if (appends.empty()) {
            if (::unlinkat(folder, record.Name.c_str(), 0) != 0 && errno != ENOENT) {
                return StepFailedErrno(StepError::WriteFailed, "cannot remove the record " + record.Name);
            }
            continue;
        }
        StepStatus status = WriteWhole(folder, record.Name, EncodeJournal(record.Change));
        if (!status.Ok()) {
            return status;
        }
    }
    ::fsync(folder);
    return {};
}

// Under the directory's lock: a note of an earlier change is done with. Made, the records forget
// what it kept; not made, its appends still count. Then the note goes.
StepStatus SettleKeptNote(int directoryFd, int folder, const std::string& dataName) {
    const std::string name = KeptNoteName(dataName);
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    const AppendSet forgotten = ForgottenAppends(directoryFd, folder, dataName);
    if (!forgotten.empty()) {
        StepStatus status = Forget(folder, dataName, &forgotten);
        if (!status.Ok()) {
            return status;
        }
    }
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        return StepFailedErrno(StepError::WriteFailed, "cannot remove " + name);
    }
    ::fsync(folder);
    return {};
}

}  // namespace

StepStatus KeepAppendedJournal(const DirectoryHandle& directory, const std::string& journalName) {
    FileLayer& files = directory.Files();
    const int limit = std::max(0, CurrentHistoryLimits().StatesPerSecurity);
    const ScopedFd folder = limit > 0 ? OpenRecords(directory.Fd(), true) : ScopedFd{-1};
    std::string reason;
    if (folder.Value >= 0) {
        const auto names = RecordNames(folder.Value);
        const std::string name = SequenceName(names.empty() ? 1 : names.back().first + 1, "JNL");
        if (::renameat(directory.Fd(), journalName.c_str(), folder.Value, name.c_str()) == 0) {
            // The oldest go beyond the count of states (no security keeps a state of theirs then) and
            // beyond the history's size.
            std::uint64_t total = 0;
            struct stat info {};
            if (::fstatat(folder.Value, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                total = static_cast<std::uint64_t>(info.st_size);
            }
            const std::uint64_t most = CurrentHistoryLimits().BytesPerPortfolio;
            for (std::size_t i = names.size(); i-- > 0;) {
                const bool counted = names.size() - i < static_cast<std::size_t>(limit);
                if (counted &&
                    ::fstatat(folder.Value, names[i].second.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    total += static_cast<std::uint64_t>(info.st_size);
                }
                if (!counted || total > most) {
                    ::unlinkat(folder.Value, names[i].second.c_str(), 0);
                }
            }
            ::fsync(folder.Value);
            (void)directory.Sync();
            return {};
        }
        reason = std::strerror(errno);
    } else if (limit > 0) {
        reason = std::string("cannot open ") + HiddenFolderOf(directory.Path()) + RecordsFolder + ": " +
                 std::strerror(errno);
    }
    if (files.Unlink(directory.Fd(), journalName) == 0 || errno == ENOENT) {
        (void)directory.Sync();
    }
    if (reason.empty()) {
        return {};
    }
    return StepFailed(StepError::WriteFailed,
                      "the states before the bars were added are not kept for undo (" + reason + ")");
}

std::vector<AppendedState> ListAppendedStates(const std::string& directory, const std::string& dataName) {
    const ScopedFd top{
        ::open(qfile::WithTrailingSlash(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const ScopedFd folder = top.Value < 0 ? ScopedFd{-1} : OpenRecords(top.Value, false);
    if (folder.Value < 0) {
        return {};
    }
    const std::vector<Record> records = ReadRecords(folder.Value);
    const ScopedFd data{::openat(top.Value, dataName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    return data.Value < 0 || records.empty()
               ? std::vector<AppendedState>{}
               : StatesOf(data.Value, dataName, records, ForgottenAppends(top.Value, folder.Value, dataName));
}

StepStatus ReadAppendedState(const std::string& directory, const std::string& dataName,
                             const AppendedState& state, std::vector<std::uint8_t>& bytes) {
    const std::string path = qfile::WithTrailingSlash(directory) + dataName;
    const ScopedFd data{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (data.Value < 0 || !StateBytes(data.Value, state, bytes)) {
        return StepFailedErrno(StepError::ReadFailed, "cannot read " + dataName);
    }
    return {};
}

StepStatus ForgetAppendedStates(const DirectoryHandle& directory, const std::string& dataName) {
    const ScopedFd folder = OpenRecords(directory.Fd(), false);
    if (folder.Value < 0) {
        return {};
    }
    StepStatus status = Forget(folder.Value, dataName, nullptr);
    if (status.Ok() && ::unlinkat(folder.Value, KeptNoteName(dataName).c_str(), 0) != 0 && errno != ENOENT) {
        status = StepFailedErrno(StepError::WriteFailed, "cannot remove " + KeptNoteName(dataName));
    }
    return status;
}

StepStatus KeepAppendedStatesInHistory(const DirectoryHandle& directory, const std::string& dataName,
                                       const std::string& backupName, std::uint64_t incoming,
                                       bool& incomingNoted) {
    incomingNoted = false;
    const ScopedFd folder = OpenRecords(directory.Fd(), false);
    if (folder.Value < 0) {
        return {};
    }
    StepStatus status = SettleKeptNote(directory.Fd(), folder.Value, dataName);
    if (!status.Ok()) {
        return status;
    }
    const std::vector<Record> records = ReadRecords(folder.Value);
    const ScopedFd data{::openat(directory.Fd(), dataName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    const std::vector<AppendedState> states = data.Value < 0 || records.empty()
                                                  ? std::vector<AppendedState>{}
                                                  : StatesOf(data.Value, dataName, records, {});
    const std::optional<std::uint16_t> number = BackupFileNumber(backupName);
    if (!states.empty() && number) {
        status = KeepBackupFile(directory, backupName);
        for (auto state = states.rbegin(); state != states.rend() && status.Ok(); ++state) {
            std::vector<std::uint8_t> bytes;
            if (!StateBytes(data.Value, *state, bytes)) {
                status = StepFailedErrno(StepError::ReadFailed, "cannot read " + dataName);
                break;
            }
            ContentDigest digest;
            digest.Add(bytes.data(), bytes.size());
            const ChangeLabel label{state->Verb, state->Text};
            if (&*state == &states.front() && digest.Value() == incoming) {
                status = NoteReplacedState(directory, *number, incoming, state->When, label);
                incomingNoted = status.Ok();
            } else {
                status = KeepStateBytes(directory, *number, bytes, state->When, label);
            }
        }
        if (!status.Ok()) {
            incomingNoted = false;
            return status;
        }
    }
    // Every append to the file is done with once the change is made, those that no longer count too.
    std::string note = backupName + " " + DigestText(incoming) + "\n";
    bool named = false;
    for (const Record& record : records) {
        for (const JournalAppend& append : record.Change.Appends) {
            if (qfile::EqualsNoCase(append.Target, dataName)) {
                note += record.Name + " " + DigestText(AppendDigest(append)) + "\n";
                named = true;
            }
        }
    }
    if (!named) {
        return {};
    }
    status = WriteWhole(folder.Value, KeptNoteName(dataName), note);
    if (!status.Ok()) {
        // Without the note the records count on beside the history that holds them now.
        status.Reason += "; the states before the bars were added may be listed twice";
    }
    return status;
}

StepStatus SettleAppendedStates(const std::string& directory, const std::string& key, FileLayer& files) {
    qfile::SecurityEntry security;
    std::string entryDirectory;
    if (qfile::Failed(qfile::FindSecurity(directory, key, security, entryDirectory))) {
        return {};  // the undo or listing that follows says why
    }
    const std::optional<std::string> dataPath =
        qfile::FindSecurityFile(entryDirectory, security.FileNumber(), security.DataExtension());
    if (!dataPath || ListAppendedStates(entryDirectory, FileNameOf(*dataPath)).empty()) {
        return {};
    }
    const std::string dataName = FileNameOf(*dataPath);
    const ChangeOutcome outcome = ApplyPlannedChange(
        entryDirectory,
        [&](std::vector<FileWrite>& writes) -> StepStatus {
            const std::vector<AppendedState> states = ListAppendedStates(entryDirectory, dataName);
            if (states.empty()) {
                return {};
            }
            FileWrite backup;
            backup.Name = BackupNameOf(entryDirectory, dataName);
            backup.Create = backup.Name.empty();
            if (backup.Create) {
                backup.Name = SiblingName(dataName, "BAK");
            }
            StepStatus status = ReadAppendedState(entryDirectory, dataName, states.front(), backup.Bytes);
            if (status.Ok()) {
                writes.push_back(std::move(backup));
            }
            return status;
        },
        files, directory);
    if (!outcome.Ok()) {
        return outcome.Status;
    }
    // Kept in the history but still counted: an undo now would give back the wrong state.
    if (!ListAppendedStates(entryDirectory, dataName).empty()) {
        return StepFailed(StepError::WriteFailed,
                          "the states before the bars were added to " + dataName +
                              " cannot be made its backups" +
                              (outcome.Warning.empty() ? "" : " (" + outcome.Warning + ")"));
    }
    return {};
}

}  // namespace editing
