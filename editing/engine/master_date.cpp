/*
 * Rewrites the first or last date of a security in a MASTER file by building a complete new file
 * and swapping it in, never by editing in place. An update locks the MASTER, completes interrupted
 * changes, takes a snapshot of the header and counted records, patches a copy of them, and commits
 * the new file together with a backup of the old one. The snapshot ties the steps together: the
 * patch is made from it, and the commit checks the MASTER against it. Every step returns a status,
 * and later steps run only while it is Ok.
 */
#include "editing/engine/master_date.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "editing/engine/change_journal.h"
#include "editing/engine/change_lock.h"
#include "editing/engine/change_recovery.h"
#include "editing/engine/replacement_set.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/status.h"

namespace editing {
namespace {

constexpr std::size_t RecordSize = qfile::MasterRecordSize;
// Byte offsets within one record. The two fields adjoin: four bytes from 25 end at 28, and the
// next four start at 29.
constexpr std::size_t FirstDateOffset = 25;
constexpr std::size_t LastDateOffset = 29;

// Folds the step errors into the few results callers see. The four Refused cases share one
// meaning, that the file may not be changed now; an error without a case here counts as
// OpenFailed.
MasterDateResult ResultOf(StepError error) {
    switch (error) {
        case StepError::None:
            return MasterDateResult::Done;
        case StepError::ReadFailed:
            return MasterDateResult::ReadFailed;
        case StepError::WriteFailed:
            return MasterDateResult::WriteFailed;
        case StepError::RenameFailed:
            return MasterDateResult::RenameFailed;
        case StepError::NotPermitted:
        case StepError::Unsafe:
        case StepError::Busy:
        case StepError::ChangedElsewhere:
            return MasterDateResult::Refused;
        default:
            return MasterDateResult::OpenFailed;
    }
}

}  // namespace

MbfBytes MbfDate(qfile::DayNumber day) {
    MbfBytes bytes{};
    qfile::FloatToMbf(qfile::FileDateFromDayNumber(day), bytes.data());
    return bytes;
}

std::vector<std::uint8_t> WithMasterDates(const std::vector<std::uint8_t>& master, std::uint8_t fileNumber,
                                          const std::optional<MbfBytes>& first,
                                          const std::optional<MbfBytes>& last) {
    std::vector<std::uint8_t> result = master;
    // Without a whole header there is no count to decode, and wholeRecords - 1 below would wrap
    // around from zero to a huge number.
    if (master.size() < RecordSize) {
        return result;
    }
    const std::size_t wholeRecords = master.size() / RecordSize;
    // The header's count is capped by what the bytes hold, less one for the header itself. With a
    // count of 10 and 5 whole records, listed is 4, so the loop stays inside the buffer.
    const std::size_t listed =
        std::min<std::size_t>(qfile::DecodeMasterHeader(master.data()).ListedCount(), wholeRecords - 1);
    // Record 0 is the header, so entries start at 1. The loop doesn't stop at a match: several
    // entries with the same file number all get the dates.
    for (std::size_t r = 1; r <= listed; ++r) {
        std::uint8_t* record = result.data() + r * RecordSize;
        if (record[0] != fileNumber || qfile::HasDirectoryMark(qfile::DecodeMasterEntry(record))) {
            continue;
        }
        if (first) {
            std::memcpy(record + FirstDateOffset, first->data(), 4);
        }
        if (last) {
            std::memcpy(record + LastDateOffset, last->data(), 4);
        }
    }
    return result;
}

std::string InCaseOf(const std::string& reference, const std::string& text) {
    const bool hasLower =
        std::any_of(reference.begin(), reference.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool hasUpper =
        std::any_of(reference.begin(), reference.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (hasLower && hasUpper) {
        // Mixed case ("Master", "F7.Dat"): the text takes the case of the reference's last letter.
        const auto last = std::find_if(reference.rbegin(), reference.rend(), [](char c) {
            // Both kinds of letter were found above, so this search always hits and last can be
            // dereferenced.
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        return qfile::FollowCase(std::string(1, *last), text);
    }
    return qfile::FollowCase(reference, text);
}

std::string SiblingName(const std::string& found, const std::string& extension) {
    // The last dot counts, so "a.b.dat" keeps "a.b.". Only the old extension sets the case:
    // "F7.Dat" with "TMP" gives "F7.tmp", from the final "t".
    const std::size_t dot = found.rfind('.');
    if (dot == std::string::npos) {
        return found + "." + InCaseOf(found, extension);
    }
    return found.substr(0, dot + 1) + InCaseOf(found.substr(dot + 1), extension);
}

StepStatus ReadMasterSnapshot(OpenFile& master, MasterSnapshot& snapshot) {
    snapshot = MasterSnapshot{};
    snapshot.Name = master.Name();
    StepStatus status = master.StatRegular(snapshot.Info);
    if (!status.Ok()) {
        return status;
    }
    std::uint8_t header[RecordSize];
    std::size_t got = 0;
    status = master.ReadAt(header, RecordSize, 0, got);
    const std::uint64_t whole = static_cast<std::uint64_t>(snapshot.Info.st_size) / RecordSize;
    // Both the bytes read and the size from the stat must cover a header; whole - 1 below relies
    // on whole being at least 1.
    if (status.Ok() && (got < RecordSize || whole == 0)) {
        status = StepFailed(StepError::ReadFailed, snapshot.Name + " is shorter than its header");
    }
    if (!status.Ok()) {
        return status;
    }
    const std::uint64_t counted =
        std::min<std::uint64_t>(qfile::DecodeMasterHeader(header).ListedCount(), whole - 1);
    // One record more than counted, for the header. With 3 counted entries the buffer holds 4
    // records.
    snapshot.Counted.resize(static_cast<std::size_t>((counted + 1) * RecordSize));
    status = master.ReadAt(snapshot.Counted.data(), snapshot.Counted.size(), 0, got);
    // The stat said these bytes exist, so a short read means the file shrank in between.
    if (status.Ok() && got < snapshot.Counted.size()) {
        status = ChangedByAnotherProgram(snapshot.Name);
    }
    return status;
}

StepStatus CheckMasterUnchanged(OpenFile& master, const MasterSnapshot& snapshot) {
    if (!StillSameFile(master, snapshot.Info)) {
        return ChangedByAnotherProgram(snapshot.Name);
    }
    std::vector<std::uint8_t> counted(snapshot.Counted.size());
    std::size_t got = 0;
    // The counted bytes are compared as well as the file's identity, so an edit to them is noticed
    // even if it left size and time alone.
    const StepStatus status = master.ReadAt(counted.data(), counted.size(), 0, got);
    if (!status.Ok()) {
        return status;
    }
    return got == counted.size() && counted == snapshot.Counted ? StepStatus{}
                                                                : ChangedByAnotherProgram(snapshot.Name);
}

StepStatus AddMasterDates(ReplacementSet& set, OpenFile& master, const MasterSnapshot& snapshot,
                          std::uint8_t fileNumber, const std::optional<MbfBytes>& first,
                          const std::optional<MbfBytes>& last, std::unique_ptr<ReplacementFile>& newMaster) {
    const std::string& name = snapshot.Name;
    newMaster = std::make_unique<ReplacementFile>(master.Directory(), name + "." + InCaseOf(name, "NEW"));
    const std::vector<std::uint8_t> updated = WithMasterDates(snapshot.Counted, fileNumber, first, last);
    StepStatus status = newMaster->Create();
    if (status.Ok()) {
        status = newMaster->Append(updated.data(), updated.size());
    }
    if (status.Ok()) {
        // The patched copy is as long as the snapshot, so the old file is continued from exactly
        // that offset up to the size the snapshot recorded.
        status =
            CopyRange(master, updated.size(), static_cast<std::uint64_t>(snapshot.Info.st_size), *newMaster);
    }
    if (status.Ok()) {
        status = newMaster->Finish(OwnershipOf(snapshot.Info));
    }
    if (!status.Ok()) {
        return status;
    }
    set.AddWritten(*newMaster, name);
    ContentDigest digest;
    // The digest covers the whole old file, not just the counted part, since the whole of it
    // becomes the backup.
    status = master.Digest(static_cast<std::uint64_t>(snapshot.Info.st_size), digest);
    if (status.Ok()) {
        status = set.AddSameAs(master, snapshot.Info, name + "." + InCaseOf(name, "TMB"),
                               name + "." + InCaseOf(name, "BAK"), digest);
    }
    return status;
}

const char* MasterDateResultText(MasterDateResult result) {
    switch (result) {
        case MasterDateResult::Done:
            return "the MASTER dates are set";
        case MasterDateResult::OpenFailed:
            return "the MASTER cannot be opened";
        case MasterDateResult::ReadFailed:
            return "the MASTER cannot be read";
        case MasterDateResult::WriteFailed:
            return "the new MASTER cannot be written";
        case MasterDateResult::RenameFailed:
            return "the new MASTER cannot be put in place";
        case MasterDateResult::Refused:
            return "the MASTER may not be changed now";
    }
    return "unknown result";
}

MasterDateOutcome UpdateMasterDateDetailed(const std::string& masterPath, MasterDateField which,
                                           std::uint8_t fileNumber, const MbfBytes& value, FileLayer& files) {
    const std::filesystem::path path(masterPath);
    DirectoryHandle directory(files);
    StepStatus status = directory.Open(path.parent_path().string());
    OpenFile master(directory, path.filename().string());
    std::string warning;
    if (status.Ok()) {
        status = OpenAndLock(master, ChangeClock::now() + ChangeLockWait, warning);
    }
    RecoveryOutcome recovery;
    // A fresh deadline, so time spent waiting for the first lock isn't taken from recovery and the
    // second lock, which share this one.
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    if (status.Ok()) {
        status = RecoverLockedJournal(directory, JournalNameFor(master.Name()), recovery);
    }
    if (status.Ok()) {
        status = RecoverJournalsOfMaster(directory, master.Name(), JournalNameFor(master.Name()), deadline,
                                         recovery);
    }
    // Recovery may have put another file under this name, leaving the lock on the replaced one;
    // the MASTER is opened and locked again before it is read.
    if (status.Ok() && recovery.Changed()) {
        status = OpenAndLock(master, deadline, warning);
    }
    MasterSnapshot snapshot;
    if (status.Ok()) {
        status = ReadMasterSnapshot(master, snapshot);
    }
    if (status.Ok()) {
        ReplacementSet set(directory, master.Name());
        std::unique_ptr<ReplacementFile> newMaster;
        // Just one of the two dates is given; the empty one leaves its field as it was.
        const std::optional<MbfBytes> first =
            which == MasterDateField::First ? std::optional(value) : std::nullopt;
        const std::optional<MbfBytes> last =
            which == MasterDateField::Last ? std::optional(value) : std::nullopt;
        status = AddMasterDates(set, master, snapshot, fileNumber, first, last, newMaster);
        if (status.Ok()) {
            // The check is passed into the commit, so it runs as part of it rather than before the
            // new file is written.
            status = set.Commit([&] { return CheckMasterUnchanged(master, snapshot); }, warning);
        }
    }
    if (!status.Ok()) {
        // Asked after the block above, when the set and the working file have gone out of scope,
        // so the note tells what is still left then.
        AppendNote(status.Reason, LeftoversText(directory.Leftovers()));
    }
    return {ResultOf(status.Error), status.Reason};
}

std::int16_t UpdateMasterDate(const std::string& masterPath, MasterDateField which, std::uint8_t fileNumber,
                              const MbfBytes& value, FileLayer& files) {
    auto code = [](qfile::QfStatus status) { return static_cast<std::int16_t>(status); };
    switch (UpdateMasterDateDetailed(masterPath, which, fileNumber, value, files).Result) {
        case MasterDateResult::Done:
            return 0;
        case MasterDateResult::OpenFailed:
        // A refusal and a failed open give the same code here; callers that must tell them apart
        // need UpdateMasterDateDetailed.
        case MasterDateResult::Refused:
            return code(qfile::QfStatus::FileOpen);
        case MasterDateResult::ReadFailed:
            return code(qfile::QfStatus::FileRead);
        case MasterDateResult::WriteFailed:
            return code(qfile::QfStatus::FileWrite);
        case MasterDateResult::RenameFailed:
            return -1;
    }
    return code(qfile::QfStatus::FileWrite);
}

}  // namespace editing
