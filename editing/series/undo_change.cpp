/*
 * Takes a security back to an earlier state by putting its backup, or an older state kept in the
 * history, in the data file's place, and tells callers which backup or step an undo would use. An
 * undo first settles states recorded for appends, then opens a session, picks the source, reads
 * its bars and digests both files. From these it works out the index dates, and one commit covers
 * the data, the indexes and the new backup together. The lookup functions work without a session,
 * so their answers can be out of date by the time an undo runs.
 */
#include "editing/series/undo_change.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "editing/engine/appended_states.h"
#include "editing/engine/change_session.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/file_steps.h"
#include "editing/engine/index_dates.h"
#include "editing/engine/kept_states.h"
#include "editing/engine/master_date.h"
#include "editing/engine/replacement_set.h"
#include "editing/engine/security_files.h"
#include "editing/engine/security_states.h"
#include "editing/series/record_edit.h"
#include "qfile/data_file.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/posix_file.h"
#include "qfile/status.h"

namespace editing {
namespace {

constexpr std::size_t BlockSize = 64 * 1024;

UndoResult ResultOf(StepError error) {
    switch (error) {
        case StepError::None:
            return UndoResult::Done;
        case StepError::NotListed:
            return UndoResult::SecurityNotFound;
        case StepError::MasterUnreadable:
            return UndoResult::MasterUnreadable;
        case StepError::LayoutUnreadable:
            return UndoResult::LayoutUnreadable;
        case StepError::LayoutRefused:
            return UndoResult::LayoutRefused;
        case StepError::OpenFailed:
            return UndoResult::OpenFailed;
        case StepError::NoBackup:
            return UndoResult::NoBackup;
        case StepError::ReadFailed:
            return UndoResult::ReadFailed;
        case StepError::RenameFailed:
            return UndoResult::RenameFailed;
        case StepError::NotPermitted:
            return UndoResult::NotPermitted;
        case StepError::Unsafe:
            return UndoResult::UnsafeFiles;
        case StepError::Busy:
            return UndoResult::ChangeInProgress;
        case StepError::ChangedElsewhere:
            return UndoResult::ChangedElsewhere;
        case StepError::WriteFailed:
        // The last three have no result of their own for an undo and are reported as a failed
        // write.
        case StepError::DeleteRejected:
        case StepError::ValueOutOfRange:
        case StepError::Cancelled:
            return UndoResult::WriteFailed;
    }
    return UndoResult::WriteFailed;
}

// The backup an undo restores among the names that spell F<n>.BAK in any case (with their status): the
// one named as the rewrite names it beside dataName, else the one made last. Directories are no
// backups.
struct BackupChoice {
    std::string Name;
    std::vector<std::string> Others;
};

std::optional<BackupChoice> ChooseBackup(const std::string& dataName,
                                         std::vector<std::pair<std::string, struct stat>> candidates) {
    std::erase_if(candidates, [](const auto& candidate) { return S_ISDIR(candidate.second.st_mode); });
    if (candidates.empty()) {
        return std::nullopt;
    }
    // Sorting by name makes the choice independent of the directory's listing order: it fixes the
    // order of Others, and max_element returns the first of several equal times.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string written = SiblingName(dataName, "BAK");
    // Compares exactly, case included: if the rewrite's name is F12.BAK, it wins over f12.bak even
    // when that one is newer.
    auto chosen = std::find_if(candidates.begin(), candidates.end(),
                               [&](const auto& candidate) { return candidate.first == written; });
    if (chosen == candidates.end()) {
        // A backup is made by a rename or a link, which sets its change time.
        chosen = std::max_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            // Seconds decide and nanoseconds only break a tie: 10 s and 900 ns is earlier than 11
            // s and 5 ns.
            const struct timespec& x = a.second.st_ctim;
            const struct timespec& y = b.second.st_ctim;
            return x.tv_sec != y.tv_sec ? x.tv_sec < y.tv_sec : x.tv_nsec < y.tv_nsec;
        });
    }
    BackupChoice choice{chosen->first, {}};
    for (const auto& candidate : candidates) {
        if (candidate.first != choice.Name) {
            choice.Others.push_back(candidate.first);
        }
    }
    return choice;
}

// What the backup holds: its bars and the days of its first and last bar.
struct BackupFacts {
    // 0 means that no bar was read; the days and times below then mean nothing.
    std::int32_t Bars = 0;
    qfile::DayNumber FirstDay = 0;
    qfile::DayNumber LastDay = 0;
    std::optional<float> FirstTime;  // in a file with times
    std::optional<float> LastTime;
};

// Reads the bars the backup's header counts, no more.
StepStatus ReadBackupFacts(OpenFile& backup, const SecurityFiles& security, BackupFacts& facts) {
    // The backup is read with the record length and layout of the present data file, so it is
    // taken to have been written with the same ones.
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    std::vector<std::uint8_t> block((BlockSize / length) * length);
    std::size_t got = 0;
    StepStatus status = backup.ReadAt(block.data(), length, 0, got);
    if (!status.Ok()) {
        return status;
    }
    // ReadAt reports a short read through got and not as an error, so an empty or cut backup has
    // to be caught here.
    if (got < length) {
        return StepFailed(StepError::ReadFailed, backup.Name() + " is shorter than its header");
    }
    const std::uint16_t lastRecord = qfile::LoadU16Le(block.data() + 2);
    std::uint64_t offset = length;
    std::int32_t record = 0;
    while (status.Ok()) {
        status = backup.ReadAt(block.data(), block.size(), offset, got);
        if (!status.Ok()) {
            break;
        }
        for (std::size_t at = 0; at + length <= got; at += length) {
            ++record;
            // With lastRecord 11, bars 1 to 10 are counted and record 11 ends the reading. With 0
            // or 1 in the header the first record already does, which leaves Bars at 0.
            if (record >= lastRecord) {
                return {};
            }
            const qfile::DayNumber day = RecordDay(block.data() + at, security.Layout);
            const std::optional<float> time = RecordTime(block.data() + at, security.Layout);
            if (facts.Bars == 0) {
                facts.FirstDay = day;
                facts.FirstTime = time;
            }
            // Overwritten by each bar, so the values of the last one read remain. If the file
            // holds fewer records than its header counts, that is the last whole record present.
            facts.LastDay = day;
            facts.LastTime = time;
            ++facts.Bars;
        }
        // The normal end for a file with nothing after its last bar: there is no record numbered
        // lastRecord to stop the loop above, so the short or empty read does.
        if (got < block.size()) {
            break;
        }
        offset += got;
    }
    return status;
}

}  // namespace

// Takes no part in a session: UndoInSession lists the folder again and makes its own choice, by
// the same rules, once the files are open.
std::optional<std::string> FindBackupFile(std::string_view directory, std::string_view key) {
    const qfile::DirectoryListingScope listings;
    qfile::SecurityEntry security;
    std::string entryDirectory;
    if (qfile::Failed(qfile::FindSecurity(directory, key, security, entryDirectory))) {
        return std::nullopt;
    }
    const qfile::MasterEntry& entry = security.Entry;
    const std::optional<std::string> data =
        qfile::FindSecurityFile(entryDirectory, entry.FileNumber, security.DataExtension());
    if (!data) {
        return std::nullopt;
    }
    // The name the last change wrote wins whatever else is there: no listing needed for it.
    const std::string written = SiblingName(FileNameOf(*data), "BAK");
    struct stat info {};
    // lstat does not follow links, so a symbolic link of that name is accepted too and only a
    // directory is passed over. Names are appended to entryDirectory as it stands, which must
    // therefore end in a slash.
    if (::lstat((entryDirectory + written).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        return entryDirectory + written;
    }
    std::vector<std::pair<std::string, struct stat>> candidates;
    for (const std::string& name :
         qfile::NamesNoCase(entryDirectory, qfile::SecurityFileName(entry.FileNumber, "BAK"))) {
        struct stat info {};
        if (::lstat((entryDirectory + name).c_str(), &info) == 0) {
            candidates.emplace_back(name, info);
        }
    }
    const std::optional<BackupChoice> choice = ChooseBackup(FileNameOf(*data), std::move(candidates));
    if (choice) {
        return entryDirectory + choice->Name;
    }
    // States recorded for appends: an undo makes the newest this backup first.
    if (!ListAppendedStates(entryDirectory, FileNameOf(*data)).empty()) {
        // This path may name a file that is not there yet, so a caller cannot take a result as
        // proof that the backup can be opened.
        return entryDirectory + written;
    }
    return std::nullopt;
}

const char* UndoResultText(UndoResult result) {
    switch (result) {
        case UndoResult::Done:
            return "the last change is undone";
        case UndoResult::SecurityNotFound:
            return "the security is not listed in MASTER";
        case UndoResult::MasterUnreadable:
            return "a MASTER file cannot be read";
        case UndoResult::LayoutUnreadable:
            return "the field layout cannot be read";
        case UndoResult::LayoutRefused:
            return "the data file's records do not fit its field layout";
        case UndoResult::OpenFailed:
            return "a file of the security cannot be opened";
        case UndoResult::NoBackup:
            return "there is no backup: no change to undo";
        case UndoResult::ReadFailed:
            return "a file of the security cannot be read";
        case UndoResult::WriteFailed:
            return "the restored data cannot be written";
        case UndoResult::RenameFailed:
            return "the restored data cannot be put in place";
        case UndoResult::NotPermitted:
            return "you may not change the security's files";
        case UndoResult::UnsafeFiles:
            return "a link or another file stands in the undo's way";
        case UndoResult::ChangeInProgress:
            return "another change is in progress";
        case UndoResult::ChangedElsewhere:
            return "the files were changed by another program";
    }
    return "unknown result";
}

namespace {

// The undo within session; every working file it made is removed or taken over by its end.
UndoOutcome UndoInSession(ChangeSession& session, std::string_view directory, std::string_view key,
                          FileLayer& files, int steps) {
    UndoOutcome outcome;
    // Index dates and names are filled in while the set is being built, so a failure clears them
    // again; the paths and BarsRestored stay.
    auto failed = [&outcome](const StepStatus& status) {
        outcome.Result = ResultOf(status.Error);
        outcome.Reason = status.Reason;
        outcome.NewFirstDay.reset();
        outcome.NewLastDay.reset();
        outcome.IndexesChanged.clear();
        return outcome;
    };

    StepStatus status = session.Open(directory, key);
    if (!status.Ok()) {
        return failed(status);
    }
    const SecurityFiles& security = session.Security();
    const DirectoryHandle& folder = session.Folder();
    const int n = security.Entry.FileNumber;
    outcome.DataFile = security.Directory + security.DataName;
    // Bars added since the settle, by another program's update: F<n>.BAK is no longer the state before.
    if (!ListAppendedStates(security.Directory, security.DataName).empty()) {
        // This test has to stand after session.Open: UndoChanges settles before the session
        // exists, and an append could be recorded between the two.
        return failed(ChangedByAnotherProgram(security.DataName));
    }

    std::vector<std::string> names;
    // Names are listed and examined through the session's folder handle, not by path, so both
    // steps look at the same directory.
    status = folder.List(names);
    if (!status.Ok()) {
        return failed(status);
    }
    std::vector<std::pair<std::string, struct stat>> candidates;
    for (const std::string& name : names) {
        struct stat info {};
        if (qfile::EqualsNoCase(name, qfile::SecurityFileName(n, "BAK")) &&
            files.StatAt(folder.Fd(), name, info) == 0) {
            candidates.emplace_back(name, info);
        }
    }
    const std::optional<BackupChoice> choice = ChooseBackup(security.DataName, std::move(candidates));
    if (!choice) {
        return failed(StepFailed(StepError::NoBackup, "there is no " + qfile::SecurityFileName(n, "BAK") +
                                                          " in " + security.Directory +
                                                          ": no change to undo"));
    }
    // Names the chosen backup even for more than one step, when the data comes from the history:
    // this is the name that the present data will take.
    outcome.BackupFile = security.Directory + choice->Name;

    // The state restored: F<n>.BAK, or one the history kept from before.
    DirectoryHandle historyFolder(files);
    std::string sourceName = choice->Name;
    const DirectoryHandle* sourceFolder = &folder;
    if (steps > 1) {
        // steps counts from 1 and the list from 0, so three steps need at least three kept states
        // and take kept[2]. One step skips the list and uses the chosen backup directly.
        const std::vector<KeptState> kept =
            ListKeptStates(security.Directory, static_cast<std::uint16_t>(n), choice->Name);
        if (kept.size() < static_cast<std::size_t>(steps)) {
            return failed(StepFailed(StepError::NoBackup, std::to_string(kept.size()) + " change" +
                                                              (kept.size() == 1 ? " is" : "s are") +
                                                              " kept for " + security.DataName +
                                                              ": cannot go back " + std::to_string(steps)));
        }
        const std::string& path = kept[static_cast<std::size_t>(steps - 1)].Path;
        status = historyFolder.Open(path.substr(0, path.rfind('/') + 1));
        if (!status.Ok()) {
            return failed(status);
        }
        sourceName = FileNameOf(path);
        sourceFolder = &historyFolder;
    }
    OpenFile backup(*sourceFolder, sourceName);
    struct stat backupInfo {};
    status = backup.OpenRead();
    if (status.Ok()) {
        status = backup.StatRegular(backupInfo);
    }
    BackupFacts facts;
    if (status.Ok()) {
        status = ReadBackupFacts(backup, security, facts);
    }
    ContentDigest dataBasis;
    ContentDigest backupBasis;
    if (status.Ok()) {
        // Both digests cover the sizes seen when the files were examined and are taken before
        // anything is written. They serve the comparison of the copy, the test for a change of
        // dates only, and the check at the commit.
        status = session.Data().Digest(static_cast<std::uint64_t>(session.DataInfo().st_size), dataBasis);
    }
    if (status.Ok()) {
        status = backup.Digest(static_cast<std::uint64_t>(backupInfo.st_size), backupBasis);
    }
    if (!status.Ok()) {
        return failed(status);
    }
    outcome.BarsRestored = facts.Bars;

    ReplacementSet set(folder, security.DataName);
    // The backup's contents under F<n>.TMP, to become F<n>.DAT; a state of the history is copied.
    ReplacementFile restored(folder, security.TempName);
    // A kept state is copied, so its own file stays in the history. The copy gets its ownership
    // from the present data file, not from the kept state.
    if (steps > 1) {
        status = restored.Create();
        if (status.Ok()) {
            status = CopyRange(backup, 0, static_cast<std::uint64_t>(backupInfo.st_size), restored);
        }
        if (status.Ok()) {
            status = restored.Finish(OwnershipOf(session.DataInfo()));
        }
        // The copy was read after the digest was taken. If the two differ, the source was altered
        // in between and the copy may mix old and new contents.
        if (status.Ok() && !(restored.Digest() == backupBasis)) {
            status = ChangedByAnotherProgram(sourceName);
        }
        if (status.Ok()) {
            set.AddWritten(restored, security.DataName);
        }
    } else {
        status = set.AddSameAs(backup, backupInfo, security.TempName, security.DataName, backupBasis);
    }
    // The index dates the restored file calls for. The security's own index says which dates move:
    // MASTER's entry is set only where its day differs, as it always was; EMASTER and XMASTER get both
    // dates, and are replaced only where that changes a byte.
    std::unique_ptr<ReplacementFile> newMaster;
    std::vector<std::unique_ptr<ReplacementFile>> newIndexes;
    // A change that left the data as it was changed index dates only (a repair of them): its undo
    // gives back the very bytes the indexes' backups hold, where they show that change.
    const bool datesOnly = dataBasis == backupBasis;
    const std::uint16_t number = security.Listed.FileNumber();
    // Once one index has its bytes from a backup, the dates worked out from the bars are used for
    // none of the other indexes, since the two sources may disagree.
    bool fromBackups = false;
    // A source without bars has no days to offer, so the indexes are then left as they are.
    if (status.Ok() && facts.Bars > 0) {
        const qfile::MasterEntry& entry = session.Entry();
        std::optional<MbfBytes> first;
        std::optional<MbfBytes> last;
        // Compares days, not bytes: an entry whose date decodes to the same day is left alone.
        if (qfile::DayNumberFromFileDate(entry.FirstDate) != facts.FirstDay) {
            outcome.NewFirstDay = facts.FirstDay;
            first = MbfDate(facts.FirstDay);
        }
        if (qfile::DayNumberFromFileDate(entry.LastDate) != facts.LastDay) {
            outcome.NewLastDay = facts.LastDay;
            last = MbfDate(facts.LastDay);
        }
        const auto record = static_cast<std::size_t>(security.Listed.Record) * qfile::MasterRecordSize;
        const std::optional<std::vector<std::uint8_t>> master =
            datesOnly && session.HasMaster() && security.Listed.Index == qfile::SecurityIndex::Master
                ? DatesBeforeFromBackup(folder, session.MasterRead().Name, qfile::SecurityIndex::Master,
                                        session.MasterRead().Counted, number)
                : std::nullopt;
        // Guards the fixed offsets used below: the entry must lie wholly within the bytes that
        // came from the backup.
        if (master && record + qfile::MasterRecordSize <= master->size()) {
            const auto at = [&](std::size_t offset) {
                MbfBytes bytes{};
                std::copy_n(master->begin() + static_cast<std::ptrdiff_t>(record + offset), 4, bytes.begin());
                return bytes;
            };
            const auto changed = [&](std::size_t offset) {
                return !std::equal(
                    master->begin() + static_cast<std::ptrdiff_t>(record + offset),
                    master->begin() + static_cast<std::ptrdiff_t>(record + offset + 4),
                    session.MasterRead().Counted.begin() + static_cast<std::ptrdiff_t>(record + offset));
            };
            // The first date takes bytes 25 to 28 of the entry and the last date bytes 29 to 32.
            // This replaces the values worked out from the bars; a date equal to the one MASTER
            // has now becomes empty and is not written.
            first = changed(25) ? std::optional<MbfBytes>(at(25)) : std::nullopt;
            last = changed(29) ? std::optional<MbfBytes>(at(29)) : std::nullopt;
            // Decoded from the bytes themselves, so the outcome reports the day the index is to
            // get, even where it is not the day of the bar.
            outcome.NewFirstDay = first ? std::optional<qfile::DayNumber>(
                                              qfile::DayNumberFromFileDate(qfile::MbfToFloat(first->data())))
                                        : std::nullopt;
            outcome.NewLastDay = last ? std::optional<qfile::DayNumber>(
                                            qfile::DayNumberFromFileDate(qfile::MbfToFloat(last->data())))
                                      : std::nullopt;
            // Set even when neither date differs: the backup has been consulted, and its answer,
            // no change, stands.
            fromBackups = true;
        }
        // For a security that another index lists, the dates are still reported in the outcome,
        // but MASTER is not touched.
        if ((first || last) && security.Listed.Index == qfile::SecurityIndex::Master) {
            status = session.RequireMasterChange();
            if (status.Ok()) {
                status = AddMasterDates(set, session.Master(), session.MasterRead(), entry.FileNumber, first,
                                        last, newMaster);
            }
            if (status.Ok()) {
                outcome.IndexesChanged.push_back(session.MasterRead().Name);
            }
        }
        // After a failure, status.Ok() makes before empty for the remaining indexes, so the first
        // error is not overwritten.
        for (IndexRead& index : session.Indexes()) {
            const std::optional<std::vector<std::uint8_t>> before =
                datesOnly && status.Ok()
                    ? DatesBeforeFromBackup(folder, index.Snapshot.Name, index.Snapshot.Index,
                                            index.Snapshot.Bytes, number)
                    : std::nullopt;
            if (before) {
                status = AddIndexBytes(set, index, *before, newIndexes, outcome.IndexesChanged);
                fromBackups = true;
            }
        }
        // Reached when the data itself differs, and for a change of dates only when no backup
        // supplied the earlier bytes.
        if (status.Ok() && !fromBackups) {
            const IndexDates dates{BarStamp{facts.FirstDay, facts.FirstTime},
                                   BarStamp{facts.LastDay, facts.LastTime}};
            status = AddIndexDates(set, session.Indexes(), security.Listed, dates, newIndexes,
                                   outcome.IndexesChanged);
        }
    }
    // The data as it is, to become the backup: a second undo redoes the change.
    if (status.Ok()) {
        // The data takes the chosen backup's own spelling, so an f12.bak is replaced and not
        // joined by an F12.BAK.
        status = set.AddSameAs(session.Data(), session.DataInfo(), security.BackupTempName, choice->Name,
                               dataBasis);
    }
    std::string warning;
    if (status.Ok()) {
        status = set.Commit(
            [&] {
                // The session's files are checked first, then the source, since the restored data
                // is right only if the source still is what was digested. The first failure is the
                // one reported.
                const StepStatus same = session.CheckUnchanged(dataBasis);
                return same.Ok() ? ChangeSession::CheckFileUnchanged(backup, backupInfo, backupBasis) : same;
            },
            warning);
    }
    if (!status.Ok()) {
        return failed(status);
    }
    outcome.Copied = set.CopiedAny();
    std::string others;
    for (const std::string& other : choice->Others) {
        others += (others.empty() ? "" : ", ") + other;
    }
    // Empty notes are skipped, so a separator stands only between texts: a session warning and one
    // other backup give two parts joined by a single semicolon.
    for (const std::string& note : {session.Warning(), warning,
                                    others.empty() ? std::string()
                                                   : "other backups left as they are: " + others +
                                                         " (the last change wrote " + choice->Name + ")"}) {
        if (!note.empty()) {
            outcome.Warning += (outcome.Warning.empty() ? "" : "; ") + note;
        }
    }
    return outcome;
}

}  // namespace

UndoOutcome UndoLastChange(std::string_view directory, std::string_view key, FileLayer& files) {
    return UndoChanges(directory, key, 1, files);
}

UndoOutcome UndoChanges(std::string_view directory, std::string_view key, int steps, FileLayer& files) {
    // States an update recorded rather than wrote become F<n>.BAK and history first, so that the undo
    // counts its steps over them like over any other change.
    const StepStatus settled = SettleAppendedStates(std::string(directory), std::string(key), files);
    if (!settled.Ok()) {
        UndoOutcome outcome;
        outcome.Result = ResultOf(settled.Error);
        outcome.Reason = settled.Reason;
        return outcome;
    }
    const qfile::DirectoryListingScope listings;
    ChangeSession session(files);
    // Zero and negative steps count as one, which also keeps the index steps - 1 from going below
    // zero.
    UndoOutcome outcome = UndoInSession(session, directory, key, files, std::max(1, steps));
    // A working file that could not be removed stays: the user hears of it.
    AppendNote(outcome.Result == UndoResult::Done ? outcome.Warning : outcome.Reason,
               LeftoversText(session.Folder().Leftovers()));
    return outcome;
}

// Finds how many steps lead to the nearest state that would show a difference; the number is
// counted as UndoChanges takes it.
std::optional<UndoTarget> NextUndoTarget(std::string_view directory, std::string_view key) {
    const qfile::DirectoryListingScope listings;
    qfile::SecurityEntry security;
    std::string entryDirectory;
    if (qfile::Failed(qfile::FindSecurity(directory, key, security, entryDirectory))) {
        return std::nullopt;
    }
    const std::optional<std::string> data =
        qfile::FindSecurityFile(entryDirectory, security.FileNumber(), security.DataExtension());
    // Looks the security up again by itself and may name a backup that does not exist yet; only
    // the file name is used below.
    const std::optional<std::string> backup = FindBackupFile(directory, key);
    if (!data || !backup) {
        return std::nullopt;
    }
    // The data as it is, to know a kept state that holds the same.
    ContentDigest current;
    {
        const qfile::PosixFile file = qfile::OpenRegularFile(*data);
        if (!file.IsOpen()) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> block(BlockSize);
        // Ends at the file's size or at a read of 0 bytes, so a file that became shorter does not
        // keep the loop running. The digest then covers fewer bytes, and its size reflects that.
        for (std::int64_t offset = 0; offset < file.Size();) {
            const std::size_t got = file.ReadAt(offset, block.data(), block.size());
            if (got == 0) {
                break;
            }
            current.Add(block.data(), got);
            offset += static_cast<std::int64_t>(got);
        }
    }
    const std::vector<KeptState> states =
        ListSecurityStates(entryDirectory, security.FileNumber(), FileNameOf(*data), FileNameOf(*backup));
    for (std::size_t i = 0; i < states.size(); ++i) {
        const KeptState& state = states[i];
        // States made by an undo and states equal to the present data are passed over but still
        // count as steps. If the first is an undo's and the second equals the data, the third is
        // returned with 3 steps.
        if (state.Verb == "undo" || (state.Size == current.Size() && state.Digest == current.Value())) {
            continue;
        }
        return UndoTarget{static_cast<int>(i + 1), state.Verb, state.Text};
    }
    return std::nullopt;
}

}  // namespace editing
