/*
 * Keeps earlier states of a security's data file in a hidden history folder, with a note of the
 * change that replaced each. A change first stores the state through KeepReplacedBackup or
 * KeepStateBytes, which also append the note, and then calls PruneKeptStates once to bring the
 * history back within its limits. Notes are tied to states by content digest and not by file name,
 * so ListKeptStates digests each file again to find its note. The limits are shared by all threads
 * under a mutex, while the change label belongs to one thread.
 */
#include "editing/engine/kept_states.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "editing/engine/content_digest.h"
#include "editing/engine/hidden_files.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

// Guards Limits, which any thread may set or read. Label needs no lock because each thread has its
// own.
std::mutex LimitsMutex;
HistoryLimits Limits;
thread_local std::optional<ChangeLabel> Label;

constexpr const char* NotesName = "CHANGES";

// Prune compares folder names on disk with a set built from this spelling, so the folders and the
// set must both get their names here.
std::string FolderName(std::uint16_t number) {
    return "F" + std::to_string(number);
}

// "00000012.BAK" gives 12; nullopt for names that are no kept state.
std::optional<std::uint64_t> StateNumber(const std::string& name) {
    return SequenceNumberOf(name, "BAK");
}

std::string StateName(std::uint64_t number) {
    return SequenceName(number, "BAK");
}

using Fd = ScopedFd;

// Copies a file between folders, flushed, where the file system has no second names.
bool CopyFile(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    Fd source{::openat(fromFolder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    Fd target{::openat(toFolder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (source.Value < 0 || target.Value < 0) {
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.Value, buffer, sizeof buffer);
        // A read interrupted by a signal has moved nothing and is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (!WriteAll(target.Value, std::string(buffer, static_cast<std::size_t>(got)))) {
            return false;
        }
    }
    // True is returned only once the bytes are flushed. After false a partial target can remain,
    // which KeepBackupFile removes.
    return ::fsync(target.Value) == 0;
}

struct StateFile {
    // Borrowed from the descriptors Prune holds open; it must not be closed here or used after
    // they are gone.
    int Folder = -1;  // of its security
    std::string Security;
    std::string Name;
    std::uint64_t Number = 0;
    std::uint64_t Size = 0;
};

// Drops the oldest states beyond the limits: first of the securities just kept, then of the portfolio.
void Prune(int history, const std::set<std::string>& kept) {
    // One copy is used throughout, so a change of limits on another thread cannot apply halfway
    // through the pruning.
    const HistoryLimits limits = CurrentHistoryLimits();
    // Keeps every folder open until the end, since the unlink calls in the last loop go through
    // these descriptors.
    std::vector<Fd> folders;
    std::vector<StateFile> states;
    for (const std::string& name : NamesIn(history)) {
        if (!name.starts_with("F") || name.find('.') != std::string::npos) {
            continue;
        }
        folders.push_back(
            Fd{::openat(history, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)});
        const int folder = folders.back().Value;
        if (folder < 0) {
            continue;
        }
        for (const std::string& file : NamesIn(folder)) {
            struct stat info {};
            // Only regular files with a state name count, so CHANGES is neither measured nor
            // dropped, and notes outlive the states they describe.
            if (const std::optional<std::uint64_t> number = StateNumber(file);
                number && ::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                states.push_back({folder, name, file, *number, static_cast<std::uint64_t>(info.st_size)});
            }
        }
    }
    // Lowest number first. Within one security that is oldest first, because NextStateNumber gives
    // each new state a number above those present. Both passes below rely on this order.
    std::sort(states.begin(), states.end(),
              [](const StateFile& a, const StateFile& b) { return a.Number < b.Number; });
    std::vector<bool> dropped(states.size(), false);
    std::map<std::string, std::size_t> own;
    for (const StateFile& state : states) {
        // Securities outside this change stay at 0, so the count limit is applied only to those
        // that may just have gained a state.
        own[state.Security] += kept.contains(state.Security) ? 1 : 0;
    }
    // A negative limit is treated as 0, since converting it directly to an unsigned type would
    // give a huge one.
    const auto limit = static_cast<std::size_t>(std::max(0, limits.StatesPerSecurity));
    // Each drop lowers the count, so dropping stops at the limit. With a limit of 20 and 23
    // states, the counts 23, 22 and 21 drop the three oldest and the other twenty stay.
    for (std::size_t i = 0; i < states.size(); ++i) {
        std::size_t& count = own[states[i].Security];
        if (kept.contains(states[i].Security) && count > limit) {
            dropped[i] = true;
            --count;
        }
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        total += dropped[i] ? 0 : states[i].Size;
    }
    // This pass covers the whole portfolio, including securities the change did not touch. With a
    // limit of 256 MiB and fifteen survivors of 20 MiB, the total goes 300, 280, 260, 240 and
    // three states are dropped.
    for (std::size_t i = 0; i < states.size() && total > limits.BytesPerPortfolio; ++i) {
        if (!dropped[i]) {
            dropped[i] = true;
            total -= states[i].Size;
        }
    }
    // Files go only after both passes have decided. Unlinking removes the history's name alone: a
    // state that is still linked as F<n>.BAK keeps its bytes there.
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (dropped[i]) {
            ::unlinkat(states[i].Folder, states[i].Name.c_str(), 0);
        }
    }
}

struct Note {
    std::time_t When = 0;
    std::string Verb;
    std::string Text;
};

// CHANGES: one line per change, "<digest> <unix time> <verb>\t<text>"; the last line for a digest
// counts. A line cut short by a crash has no line end and is left out.
std::map<std::uint64_t, Note> ReadNotes(const std::string& path) {
    std::map<std::uint64_t, Note> notes;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Every failure to read the notes, or a file above 16 MiB, gives an empty map. The states can
    // still be listed, only without their descriptions.
    if (error || size > (16U << 20)) {
        return notes;
    }
    Fd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.Value < 0) {
        return notes;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (::pread(file.Value, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        return notes;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find(' ');
        // A separator that is not found passes npos on to the next search, so the single test of
        // tab below covers a line lacking any of the three.
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        const std::size_t tab = second == std::string::npos ? second : line.find('\t', second + 1);
        std::uint64_t digest = 0;
        if (tab == std::string::npos || !ParseDigestText(line.substr(0, first), digest)) {
            continue;
        }
        Note note;
        try {
            // With first at 16, second at 27 and tab at 33, the time is the 10 characters from 17
            // and the verb the 5 from 28. stoll throws on text that is no number or is out of
            // range, and that line alone is skipped.
            note.When = static_cast<std::time_t>(std::stoll(line.substr(first + 1, second - first - 1)));
        } catch (...) {
            continue;
        }
        note.Verb = line.substr(second + 1, tab - second - 1);
        note.Text = line.substr(tab + 1);
        notes[digest] = note;
    }
    return notes;
}

// Line ends and tabs are what ReadNotes splits on, so one left inside a verb or text would break
// the line into wrong fields.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

}  // namespace

std::string HiddenFolderOf(const std::string& directory) {
    return qfile::WithTrailingSlash(directory) + ".barvane/";
}

void SetHistoryLimits(const HistoryLimits& limits) {
    const std::lock_guard<std::mutex> lock(LimitsMutex);
    Limits = limits;
}

HistoryLimits CurrentHistoryLimits() {
    const std::lock_guard<std::mutex> lock(LimitsMutex);
    return Limits;
}

// m_before takes the old label before the body overwrites it, which lets scopes nest. They must
// end in reverse order and on the thread that opened them, or the wrong label comes back.
ScopedChangeLabel::ScopedChangeLabel(ChangeLabel label) : m_before(Label) {
    Label = std::move(label);
}

ScopedChangeLabel::~ScopedChangeLabel() {
    Label = m_before;
}

std::optional<ChangeLabel> CurrentChangeLabel() {
    return Label;
}

std::optional<std::uint16_t> BackupFileNumber(const std::string& name) {
    // Six characters is the shortest possible name, F7.BAK, and the check also makes the substr
    // below valid.
    if (name.size() < 6 || (name[0] != 'F' && name[0] != 'f') ||
        !qfile::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".BAK")) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    // Walks the characters between the F and ".BAK". Position 6 would be a sixth digit and is
    // refused, so number reaches 99999 at most and cannot overflow before the range check.
    for (std::size_t i = 1; i + 4 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || i > 5) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint32_t>(name[i] - '0');
    }
    if (number == 0 || number > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

namespace {

// The security's history folder, made when missing.
Fd OpenSecurityHistory(const DirectoryHandle& directory, std::uint16_t number, StepStatus& status) {
    // Each level is opened relative to the one above, and a failure passes -1 down, so only the
    // last descriptor needs checking. The outer two close on return; the caller owns the folder
    // that is returned.
    Fd hidden{OpenFolderIn(directory.Fd(), ".barvane")};
    Fd history{hidden.Value < 0 ? -1 : OpenFolderIn(hidden.Value, "history")};
    Fd folder{history.Value < 0 ? -1 : OpenFolderIn(history.Value, FolderName(number))};
    if (folder.Value < 0) {
        status = StepFailedErrno(StepError::WriteFailed, "cannot open the history folder " +
                                                             HiddenFolderOf(directory.Path()) + "history/" +
                                                             FolderName(number));
    }
    return folder;
}

std::uint64_t NextStateNumber(int folder) {
    // One above the highest number present, not the count of files, because pruning leaves gaps:
    // with 4, 5 and 9 kept the next is 10. An empty folder starts at 1.
    std::uint64_t next = 1;
    for (const std::string& name : NamesIn(folder)) {
        if (const std::optional<std::uint64_t> state = StateNumber(name)) {
            next = std::max(next, *state + 1);
        }
    }
    return next;
}

StepStatus WriteNote(int folder, std::uint64_t digest, std::time_t when, const ChangeLabel& label) {
    // Must match what ReadNotes parses. The verb may hold spaces, since it runs from the second
    // space to the tab.
    const std::string line = DigestText(digest) + " " + std::to_string(when) + " " + OneLine(label.Verb) +
                             "\t" + OneLine(label.Text) + "\n";
    Fd notes{::openat(folder, NotesName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)};
    // The line is flushed first and the folder after it, which also settles the directory entry of
    // a state added just before. KeepBackupFile does not sync the folder itself and leaves that to
    // this call.
    if (notes.Value < 0 || !WriteAll(notes.Value, line) || ::fsync(notes.Value) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot note the change in the history");
    }
    ::fsync(folder);
    return {};
}

}  // namespace

StepStatus KeepBackupFile(const DirectoryHandle& directory, const std::string& backupName) {
    const std::optional<std::uint16_t> number = BackupFileNumber(backupName);
    // A name that is not a data backup's is no error: there is nothing to keep, and the change
    // goes on.
    if (!number) {
        return {};
    }
    StepStatus status;
    Fd folder = OpenSecurityHistory(directory, *number, status);
    if (!status.Ok()) {
        return status;
    }
    struct stat backup {};
    // No backup yet, as before a security's first change, or something other than a regular file:
    // success with nothing kept.
    if (::fstatat(directory.Fd(), backupName.c_str(), &backup, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(backup.st_mode)) {
        return {};
    }
    for (const std::string& name : NamesIn(folder.Value)) {
        struct stat info {};
        // A change that stopped after keeping it, before it was made, kept this one already.
        if (StateNumber(name) && ::fstatat(folder.Value, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(info, backup)) {
            return {};
        }
    }
    const std::string name = StateName(NextStateNumber(folder.Value));
    // A hard link keeps the state without copying its bytes, but both names then share one file.
    // The new backup must therefore arrive as a new file under the name; writing into the old one
    // would alter the kept state too. The copy is the fallback when linking fails.
    if (::linkat(directory.Fd(), backupName.c_str(), folder.Value, name.c_str(), 0) != 0 &&
        !CopyFile(directory.Fd(), backupName, folder.Value, name)) {
        ::unlinkat(folder.Value, name.c_str(), 0);
        return StepFailedErrno(StepError::WriteFailed, "cannot keep " + backupName + " in the history");
    }
    return {};
}

StepStatus KeepStateBytes(const DirectoryHandle& directory, std::uint16_t number,
                          const std::vector<std::uint8_t>& bytes, std::time_t when,
                          const ChangeLabel& label) {
    StepStatus status;
    Fd folder = OpenSecurityHistory(directory, number, status);
    if (!status.Ok()) {
        return status;
    }
    // Serves twice: to recognise the same bytes among the kept states, and as the key of the note
    // written at the end.
    ContentDigest digest;
    digest.Add(bytes.data(), bytes.size());
    bool kept = false;
    // There is no file on disk to compare identity with, so equality is judged by content. The
    // size is checked first, so that only files of the same length are read and digested.
    for (const std::string& name : NamesIn(folder.Value)) {
        struct stat info {};
        // Kept already by an earlier attempt that stopped before it was done.
        if (!kept && StateNumber(name) &&
            ::fstatat(folder.Value, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            static_cast<std::uint64_t>(info.st_size) == bytes.size()) {
            const std::optional<ContentDigest> found = DigestOfFileIn(folder.Value, name);
            kept = found && *found == digest;
        }
    }
    if (!kept) {
        const std::string name = StateName(NextStateNumber(folder.Value));
        Fd file{
            ::openat(folder.Value, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
        if (file.Value < 0 || !WriteAll(file.Value, std::string(bytes.begin(), bytes.end())) ||
            ::fsync(file.Value) != 0) {
            // unlinkat can overwrite errno, so the cause of the failed write is put back before
            // the status is built from it.
            const int error = errno;
            ::unlinkat(folder.Value, name.c_str(), 0);
            errno = error;
            return StepFailedErrno(StepError::WriteFailed, "cannot keep a state in the history");
        }
    }
    // The note is written even when the state was kept already, since an earlier attempt may have
    // stopped between the two steps. A repeated line does no harm, as the last one for a digest
    // counts.
    return WriteNote(folder.Value, digest.Value(), when, label);
}

StepStatus NoteReplacedState(const DirectoryHandle& directory, std::uint16_t number, std::uint64_t digest,
                             std::time_t when, const ChangeLabel& label) {
    StepStatus status;
    Fd folder = OpenSecurityHistory(directory, number, status);
    return status.Ok() ? WriteNote(folder.Value, digest, when, label) : status;
}

StepStatus KeepReplacedBackup(const DirectoryHandle& directory, const std::string& backupName,
                              std::uint64_t replacedDigest, bool keepFile) {
    const std::optional<std::uint16_t> number = BackupFileNumber(backupName);
    if (!number) {
        return {};
    }
    // Without keepFile only the note is written. When the file is to be kept and that fails, no
    // note is added either.
    StepStatus status = keepFile ? KeepBackupFile(directory, backupName) : StepStatus{};
    if (!status.Ok()) {
        return status;
    }
    Fd folder = OpenSecurityHistory(directory, *number, status);
    if (!status.Ok()) {
        return status;
    }
    // The label is this thread's, so the call has to run on the thread that holds the
    // ScopedChangeLabel; with none set, the verb is plainly "change".
    const std::optional<ChangeLabel> label = CurrentChangeLabel();
    return WriteNote(folder.Value, replacedDigest, std::time(nullptr),
                     label ? *label : ChangeLabel{"change", ""});
}

void PruneKeptStates(const DirectoryHandle& directory, const std::vector<std::uint16_t>& fileNumbers) {
    // A change that kept nothing leaves the history alone, even if it is over its limits.
    if (fileNumbers.empty()) {
        return;
    }
    Fd hidden{OpenFolderIn(directory.Fd(), ".barvane")};
    Fd history{hidden.Value < 0 ? -1 : OpenFolderIn(hidden.Value, "history")};
    if (history.Value < 0) {
        return;
    }
    // A set, so a file number given twice is handled once.
    std::set<std::string> kept;
    for (const std::uint16_t number : fileNumbers) {
        kept.insert(FolderName(number));
    }
    Prune(history.Value, kept);
    // Flushes the folders after the removals, so that names dropped from them do not return after
    // a crash.
    for (const std::string& security : kept) {
        Fd folder{::openat(history.Value, security.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (folder.Value >= 0) {
            ::fsync(folder.Value);
        }
    }
}

std::vector<KeptState> ListKeptStates(const std::string& directoryText, std::uint16_t fileNumber,
                                      const std::string& backupName) {
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    const std::string folder = HiddenFolderOf(directory) + "history/" + FolderName(fileNumber) + "/";
    const std::map<std::uint64_t, Note> notes = ReadNotes(folder + NotesName);
    std::vector<KeptState> states;
    // The identity of each file already added. While F<n>.BAK and a history entry are links to one
    // file, the state must be listed once.
    std::vector<struct stat> seen;
    const auto add = [&](const std::string& path, bool isBackup) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return;
        }
        for (const struct stat& other : seen) {
            if (SameFile(other, info)) {
                return;
            }
        }
        // Recorded before the open, so a file that cannot be opened is not tried again under its
        // other name.
        seen.push_back(info);
        Fd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
        if (file.Value < 0) {
            return;
        }
        ContentDigest digest;
        std::vector<std::uint8_t> block(64 * 1024);
        for (std::uint64_t offset = 0;;) {
            const ssize_t got = ::pread(file.Value, block.data(), block.size(), static_cast<off_t>(offset));
            if (got <= 0) {
                break;
            }
            digest.Add(block.data(), static_cast<std::size_t>(got));
            offset += static_cast<std::uint64_t>(got);
        }
        KeptState state;
        state.Path = path;
        state.IsBackup = isBackup;
        state.Size = digest.Size();
        state.Digest = digest.Value();
        // Looked up by content, so two separate files with equal bytes both show the latest note
        // for that digest. Without a note, When stays empty and the texts blank.
        if (const auto note = notes.find(state.Digest); note != notes.end()) {
            state.When = note->second.When;
            state.Verb = note->second.Verb;
            state.Text = note->second.Text;
        }
        states.push_back(std::move(state));
    };
    // The backup is added first because it is the newest, and because a history entry sharing its
    // file is then the one skipped, leaving the state marked as the backup.
    if (!backupName.empty()) {
        add(directory + backupName, true);
    }
    std::vector<std::pair<std::uint64_t, std::string>> kept;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (const std::optional<std::uint64_t> number = StateNumber(name)) {
            kept.emplace_back(*number, name);
        }
    }
    // Sorting through reverse iterators puts the highest number first, which is the newest state.
    std::sort(kept.rbegin(), kept.rend());
    for (const auto& [number, name] : kept) {
        add(folder + name, false);
    }
    return states;
}

}  // namespace editing
