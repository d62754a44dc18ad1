/*
 * Sets the first or last date of a security in a MASTER, replacing the file whole instead of
 * writing into it. WithMasterDates patches a copy in memory. MasterDateUpdate reads the old file
 * and writes the backup and the new file in Prepare, swaps the new one in with Commit, and can
 * write the old bytes back with Restore. UpdateMasterDateDetailed runs these steps with directory
 * flushes around the commit, while PrepareMasterDates and RestoreMasterAfter serve callers that
 * time the commit themselves. Commit and Restore both depend on what Prepare left behind.
 */
#include "editing/master_date.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/status.h"

namespace editing {
namespace {

constexpr std::size_t RecordSize = qfile::MasterRecordSize;
// The two dates are neighbours of 4 bytes each, at 25 to 28 and 29 to 32, so a longer copy of the
// first would spill into the last.
constexpr std::size_t FirstDateOffset = 25;
constexpr std::size_t LastDateOffset = 29;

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
        // Every other step error is reported as a failure to open, including kinds added to
        // StepError later.
        default:
            return MasterDateResult::OpenFailed;
    }
}

}  // namespace

// The date is stored as a number: 15 March 2024 is 1240315, which a float holds exactly because it
// is below 2^24.
MbfBytes MbfDate(qfile::DayNumber day) {
    MbfBytes bytes{};
    qfile::FloatToMbf(qfile::FileDateFromDayNumber(day), bytes.data());
    return bytes;
}

std::vector<std::uint8_t> WithMasterDates(const std::vector<std::uint8_t>& master, std::uint8_t fileNumber,
                                          const std::optional<MbfBytes>& first,
                                          const std::optional<MbfBytes>& last) {
    std::vector<std::uint8_t> result = master;
    if (master.size() < RecordSize) {
        return result;
    }
    const std::int16_t entryCount = qfile::LoadI16Le(master.data());
    const std::size_t wholeRecords = master.size() / RecordSize;
    // The count is signed, and zero or less lists nothing. A count of 10 in a file of 4 whole
    // records gives 3, as record 0 is the header. The size test above ensures at least one whole
    // record, so the subtraction cannot wrap.
    const std::size_t listed =
        std::min<std::size_t>(entryCount > 0 ? static_cast<std::size_t>(entryCount) : 0, wholeRecords - 1);
    for (std::size_t r = 1; r <= listed; ++r) {
        std::uint8_t* record = result.data() + r * RecordSize;
        // An entry with the directory mark is passed over even when its first byte equals
        // fileNumber. The loop does not stop at a match, so every security entry with that number
        // gets the dates.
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

// Only a reference with both cases needs a decision here; the others go to FollowCase as they are.
std::string InCaseOf(const std::string& reference, const std::string& text) {
    const bool hasLower =
        std::any_of(reference.begin(), reference.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool hasUpper =
        std::any_of(reference.begin(), reference.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (hasLower && hasUpper) {
        // Mixed case ("Master", "F7.Dat"): the text takes the case of the reference's last letter.
        const auto last = std::find_if(reference.rbegin(), reference.rend(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        // For "F7.Dat" the last letter is "t", so "BAK" becomes "bak". A reference with both cases
        // has at least one letter, so the search cannot come up empty.
        return qfile::FollowCase(std::string(1, *last), text);
    }
    return qfile::FollowCase(reference, text);
}

// The case is taken from the old extension rather than the whole name, so the stem has no say:
// "f5.DAT" gives "f5.BAK". A name without a dot keeps all its text and gets the extension added.
std::string SiblingName(const std::string& found, const std::string& extension) {
    const std::size_t dot = found.rfind('.');
    if (dot == std::string::npos) {
        return found + "." + InCaseOf(found, extension);
    }
    return found.substr(0, dot + 1) + InCaseOf(found.substr(dot + 1), extension);
}

// The suffix is added to the full name, giving MASTER.BAK and MASTER.NEW. These initialisers read
// members set before them, so the order in which the class declares the members matters.
MasterDateUpdate::MasterDateUpdate(FileLayer& files, const DirectoryHandle& directory, std::string masterName)
    : m_files(files),
      m_directory(directory),
      m_masterName(std::move(masterName)),
      m_backupName(m_masterName + "." + InCaseOf(m_masterName, "BAK")),
      m_newName(m_masterName + "." + InCaseOf(m_masterName, "NEW")),
      m_new(files, directory, m_newName) {}

StepStatus MasterDateUpdate::Prepare(std::uint8_t fileNumber, const std::optional<MbfBytes>& first,
                                     const std::optional<MbfBytes>& last) {
    InputFile input(m_files, m_directory, m_masterName);
    StepStatus status = input.Open();
    struct stat info {};
    if (status.Ok()) {
        status = input.Stat(info);
    }
    // Opening can succeed on something other than a file, such as a directory, so the type is
    // checked before reading.
    if (status.Ok() && !S_ISREG(info.st_mode)) {
        status = StepFailed(StepError::OpenFailed, m_masterName + " is not a regular file");
    }
    if (status.Ok()) {
        status = input.ReadAll(m_old);
    }
    if (!status.Ok()) {
        return status;
    }
    input.Close();
    // WithMasterDates would return such a file unchanged, and the update would then pass for done
    // with no date set.
    if (m_old.size() < RecordSize) {
        return StepFailed(StepError::ReadFailed, m_masterName + " is shorter than its header");
    }
    // Only the permission bits are kept; the backup, the new file and a restored MASTER are all
    // given them.
    m_mode = info.st_mode & 07777;

    // The backup first, through MASTER.NEW, so that a failure keeps the previous MASTER.BAK whole.
    status = ReplaceFileContents(m_files, m_directory, m_newName, m_backupName, m_mode, m_old);
    if (!status.Ok()) {
        return status;
    }
    const std::vector<std::uint8_t> updated = WithMasterDates(m_old, fileNumber, first, last);
    // The backup passed through this same name, so the new file can only be created once the
    // backup is in place. MASTER itself stays untouched until Commit.
    status = m_new.Create(m_mode);
    if (status.Ok()) {
        status = m_new.Append(updated.data(), updated.size());
    }
    if (status.Ok()) {
        status = m_new.Finish();
    }
    return status;
}

StepStatus MasterDateUpdate::Commit() {
    return m_new.PutInPlaceOf(m_masterName);
}

// Works from the bytes held in memory, not from the backup file. It goes through the .NEW name
// again, which is free once Commit has moved the new file away.
StepStatus MasterDateUpdate::Restore() {
    return ReplaceFileContents(m_files, m_directory, m_newName, m_masterName, m_mode, m_old);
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
    }
    // Reached only by a value outside the enumeration.
    return "unknown result";
}

MasterDateOutcome UpdateMasterDateDetailed(const std::string& masterPath, MasterDateField which,
                                           std::uint8_t fileNumber, const MbfBytes& value, FileLayer& files) {
    const std::filesystem::path path(masterPath);
    // A bare "MASTER" has an empty parent path, and the directory to open is then the current one.
    std::string directoryPath = path.parent_path().string();
    if (directoryPath.empty()) {
        directoryPath = ".";
    }
    DirectoryHandle directory(files);
    StepStatus status = directory.Open(directoryPath);
    if (status.Ok()) {
        MasterDateUpdate update(files, directory, path.filename().string());
        const std::optional<MbfBytes> first =
            which == MasterDateField::First ? std::optional(value) : std::nullopt;
        const std::optional<MbfBytes> last =
            which == MasterDateField::Last ? std::optional(value) : std::nullopt;
        status = update.Prepare(fileNumber, first, last);
        // Flushes the directory before the swap, so that the entries of the backup and the new
        // file are on disk before the old MASTER is replaced.
        if (status.Ok()) {
            status = directory.Sync();
        }
        if (status.Ok()) {
            status = update.Commit();
        }
        if (status.Ok()) {
            // The new MASTER is in place; a failing flush of the directory cannot undo that.
            (void)directory.Sync();
        }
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
            return code(qfile::QfStatus::FileOpen);
        case MasterDateResult::ReadFailed:
            return code(qfile::QfStatus::FileRead);
        case MasterDateResult::WriteFailed:
            return code(qfile::QfStatus::FileWrite);
        // A failed rename is the one result given as a plain -1 instead of a QfStatus code.
        case MasterDateResult::RenameFailed:
            return -1;
    }
    return code(qfile::QfStatus::FileWrite);
}

StepStatus PrepareMasterDates(FileLayer& files, const DirectoryHandle& directory, std::uint8_t fileNumber,
                              const std::optional<MbfBytes>& first, const std::optional<MbfBytes>& last,
                              std::optional<MasterDateUpdate>& update) {
    const std::optional<std::string> masterPath = qfile::FindMasterFile(directory.Path());
    if (!masterPath) {
        return StepFailed(StepError::OpenFailed, "MASTER is missing in " + directory.Path());
    }
    // update holds a value from here on even when Prepare fails, so its presence does not tell
    // that MASTER was read or changed.
    update.emplace(files, directory, FileNameOf(*masterPath));
    return update->Prepare(fileNumber, first, last);
}

// Call this only after Prepare has succeeded: it writes back the bytes Prepare read and does not
// check whether Commit ran. A failed restore adds to the reason and leaves the error kind of the
// first failure as it was.
void RestoreMasterAfter(std::optional<MasterDateUpdate>& update, StepStatus& failure) {
    if (!update) {
        return;
    }
    const StepStatus restored = update->Restore();
    if (!restored.Ok()) {
        failure.Reason += "; the MASTER dates were changed and could not be put back (" + restored.Reason +
                          "); " + update->BackupName() + " holds the MASTER as it was";
    }
}

}  // namespace editing
