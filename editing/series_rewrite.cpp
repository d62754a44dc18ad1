#include "editing/series_rewrite.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "editing/file_steps.h"
#include "editing/master_date.h"
#include "editing/record_edit.h"
#include "qfile/data_file.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/status.h"

namespace editing {
namespace {

constexpr std::size_t ReadBlockSize = 64 * 1024;

constexpr std::int16_t Code(qfile::QfStatus status) {
    return static_cast<std::int16_t>(status);
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string DateText(qfile::DayNumber day) {
    return qfile::FormatDateText(day, qfile::DateOrder::CCYY_MM_DD, '-');
}

MbfBytes MbfDate(qfile::DayNumber day) {
    MbfBytes bytes{};
    qfile::FloatToMbf(qfile::FileDateFromDayNumber(day), bytes.data());
    return bytes;
}

// The security's files, as the reader finds them.
struct SecurityFiles {
    qfile::MasterEntry Entry;
    qfile::FieldLayout Layout;
    std::string Directory;  // ends with "/"
    std::string DataName;   // F<n>.DAT in its own letter case
    std::string TempName;
    std::string BackupName;
    std::string MasterName;
};

StepStatus Locate(std::string_view directory, std::string_view key, SecurityFiles& security) {
    qfile::QfStatus status = qfile::FindMasterEntry(directory, key, security.Entry, security.Directory);
    if (qfile::Failed(status)) {
        return StepFailed(Code(status),
                          "no MASTER below " + std::string(directory) + " lists " + std::string(key));
    }
    const int n = security.Entry.FileNumber;
    status = qfile::LoadFieldLayout(security.Directory, security.Entry, security.Layout);
    if (qfile::Failed(status)) {
        return StepFailed(Code(status), "cannot read the field layout " + qfile::SecurityFileName(n, "DOP"));
    }
    status = qfile::CheckRecordShape(security.Entry, security.Layout);
    if (qfile::Failed(status)) {
        return StepFailed(Code(status), "records of " + std::to_string(security.Entry.RecordLength) +
                                            " bytes with " + std::to_string(security.Entry.FieldCount) +
                                            " fields do not fit the field layout");
    }
    if (!security.Layout.Has(qfile::FieldDate)) {
        return StepFailed(Code(qfile::QfStatus::FileRead), "the field layout has no DATE field");
    }
    const std::optional<std::string> data = qfile::FindSecurityFile(security.Directory, n, "DAT");
    if (!data) {
        return StepFailed(Code(qfile::QfStatus::FileOpen),
                          qfile::SecurityFileName(n, "DAT") + " is missing in " + security.Directory);
    }
    security.DataName = FileNameOf(*data);
    security.TempName = SiblingName(security.DataName, "TMP");
    security.BackupName = SiblingName(security.DataName, "BAK");
    return {};
}

// F<n>.DAT as it is, copied to F<n>.BAK through F<n>.TMP, so a failure keeps the previous backup.
StepStatus Backup(FileLayer& files, const DirectoryHandle& directory, const SecurityFiles& security,
                  mode_t& mode) {
    InputFile data(files, directory, security.DataName);
    StepStatus status = data.Open();
    struct stat info {};
    if (status.Ok()) {
        status = data.Stat(info);
    }
    if (!status.Ok()) {
        return status;
    }
    if (!S_ISREG(info.st_mode)) {
        return StepFailed(Code(qfile::QfStatus::FileOpen), security.DataName + " is not a regular file");
    }
    if ((info.st_mode & 0222) == 0) {
        return StepFailed(Code(qfile::QfStatus::FileOpen), security.DataName + " is read-only");
    }
    mode = info.st_mode & 0777;

    ReplacementFile copy(files, directory, security.TempName);
    status = copy.Create(mode);
    std::vector<std::uint8_t> block(ReadBlockSize);
    while (status.Ok()) {
        std::size_t got = 0;
        status = data.Read(block.data(), block.size(), got);
        if (status.Ok()) {
            status = copy.Append(block.data(), got);
        }
        if (got < block.size()) {
            break;
        }
    }
    if (status.Ok()) {
        status = copy.Finish();
    }
    if (status.Ok()) {
        status = copy.PutInPlaceOf(security.BackupName);
    }
    return status;
}

// What a pass over the records found out about a delete.
struct DeleteFacts {
    bool DayFound = false;  // a bar carries FromDay itself
    bool FirstBarRemoved = false;
    bool LastBarRemoved = false;
    std::int32_t BarsKept = 0;
    qfile::DayNumber FirstKeptDay = 0;
    qfile::DayNumber LastKeptDay = 0;
};

// Writes the changed copy of F<n>.DAT into output: the header, then every record, either as read or
// with the action applied to its value fields, then any partial record at the end as it is.
StepStatus WriteChangedCopy(FileLayer& files, const DirectoryHandle& directory, const SecurityFiles& security,
                            const EditRequest& request, ReplacementFile& output, RewriteOutcome& outcome,
                            DeleteFacts& facts) {
    InputFile data(files, directory, security.DataName);
    StepStatus status = data.Open();
    if (!status.Ok()) {
        return status;
    }
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    std::vector<std::uint8_t> header(length);
    std::size_t got = 0;
    status = data.Read(header.data(), length, got);
    if (!status.Ok()) {
        return status;
    }
    if (got < length) {
        return StepFailed(Code(qfile::QfStatus::FileRead), security.DataName + " is shorter than its header");
    }
    const std::uint16_t lastRecord = qfile::LoadU16Le(header.data() + 2);
    status = output.Append(header.data(), length);

    const bool deleting = request.Action == EditAction::DeleteBars;
    const std::int16_t dateColumn = security.Layout.Column[qfile::FieldDate];
    const std::size_t dateOffset = 4 * static_cast<std::size_t>(dateColumn - 1);
    // Bars of one day follow each other: a DATE field equal to the previous one has its day.
    std::uint8_t lastDate[4] = {};
    bool haveLastDate = false;
    qfile::DayNumber lastDay = 0;

    std::vector<std::uint8_t> block((ReadBlockSize / length) * length);
    std::int32_t recordNumber = 0;  // of the header; bars are records 1 .. lastRecord - 1
    while (status.Ok()) {
        status = data.Read(block.data(), block.size(), got);
        if (!status.Ok()) {
            break;
        }
        const std::size_t whole = got - got % length;
        // Records are edited in place; a delete moves the kept ones up over the removed.
        std::size_t kept = 0;
        for (std::size_t offset = 0; offset < whole; offset += length) {
            std::uint8_t* record = block.data() + offset;
            ++recordNumber;
            const bool isBar = recordNumber < lastRecord;
            if (!haveLastDate || std::memcmp(lastDate, record + dateOffset, 4) != 0) {
                std::memcpy(lastDate, record + dateOffset, 4);
                haveLastDate = true;
                lastDay = RecordDay(record, security.Layout);
            }
            const qfile::DayNumber day = lastDay;
            const bool inRange = DayInRange(request, day);
            if (inRange) {
                ++outcome.RecordsInRange;
            }
            if (deleting) {
                if (inRange) {
                    if (isBar) {
                        ++outcome.BarsRemoved;
                        facts.DayFound = facts.DayFound || day == request.FromDay;
                        facts.FirstBarRemoved = facts.FirstBarRemoved || recordNumber == 1;
                        facts.LastBarRemoved = true;
                    }
                    continue;
                }
                if (isBar) {
                    facts.LastBarRemoved = false;
                    if (facts.BarsKept == 0) {
                        facts.FirstKeptDay = day;
                    }
                    facts.LastKeptDay = day;
                    ++facts.BarsKept;
                }
                if (kept != offset) {
                    std::memmove(block.data() + kept, record, length);
                }
            } else if (inRange) {
                qfile::FieldKind refused = qfile::FieldOpen;
                if (!ApplyValues(request, security.Layout, record, &refused)) {
                    return StepFailed(
                        ValueOutOfRange,
                        std::string("the new ") + qfile::FieldKindNames[refused] + " of the bar dated " +
                            DateText(day) +
                            " does not fit the data file's number format (too large, or not a number)");
                }
            }
            kept += length;
        }
        status = output.Append(block.data(), kept);
        if (status.Ok() && got < block.size()) {
            // A partial record at the end is kept as it is.
            status = output.Append(block.data() + whole, got - whole);
            break;
        }
    }
    if (!status.Ok()) {
        return status;
    }
    if (deleting && outcome.BarsRemoved > 0) {
        std::uint8_t count[2];
        qfile::StoreU16Le(count, static_cast<std::uint16_t>(lastRecord - outcome.BarsRemoved));
        status = output.Patch(2, count, sizeof count);
    }
    return status;
}

}  // namespace

RewriteOutcome RewriteSeriesDetailed(const EditRequest& request, std::string_view directory,
                                     std::string_view key, std::int32_t shownCount, FileLayer& files) {
    RewriteOutcome outcome;
    auto failed = [&outcome](const StepStatus& status) {
        outcome.Status = status.Status;
        outcome.Reason = status.Reason;
        return outcome;
    };

    SecurityFiles security;
    StepStatus status = Locate(directory, key, security);
    if (!status.Ok()) {
        return failed(status);
    }
    outcome.DataFile = security.Directory + security.DataName;

    DirectoryHandle folder(files);
    status = folder.Open(security.Directory);
    if (!status.Ok()) {
        return failed(status);
    }
    mode_t mode = 0644;
    status = Backup(files, folder, security, mode);
    if (!status.Ok()) {
        return failed(status);
    }
    outcome.BackupFile = security.Directory + security.BackupName;

    const bool deleting = request.Action == EditAction::DeleteBars;
    if (deleting && shownCount < 3) {
        return failed(StepFailed(DeleteRejected, "a delete needs at least three bars shown"));
    }

    ReplacementFile changed(files, folder, security.TempName);
    DeleteFacts facts;
    status = changed.Create(mode);
    if (status.Ok()) {
        status = WriteChangedCopy(files, folder, security, request, changed, outcome, facts);
    }
    if (!status.Ok()) {
        return failed(status);
    }
    if (deleting && !facts.DayFound) {
        return failed(StepFailed(DeleteRejected, "no bar is dated " + DateText(request.FromDay)));
    }
    if (deleting && facts.BarsKept == 0) {
        return failed(StepFailed(DeleteRejected, "the delete would leave no bar"));
    }
    status = changed.Finish();
    if (!status.Ok()) {
        return failed(status);
    }

    std::optional<MasterDateUpdate> master;
    if (deleting && (facts.FirstBarRemoved || facts.LastBarRemoved)) {
        const std::optional<std::string> masterPath = qfile::FindMasterFile(security.Directory);
        if (!masterPath) {
            return failed(
                StepFailed(Code(qfile::QfStatus::FileOpen), "MASTER is missing in " + security.Directory));
        }
        std::optional<MbfBytes> first;
        std::optional<MbfBytes> last;
        if (facts.FirstBarRemoved) {
            outcome.NewFirstDay = facts.FirstKeptDay;
            first = MbfDate(facts.FirstKeptDay);
        }
        if (facts.LastBarRemoved) {
            outcome.NewLastDay = facts.LastKeptDay;
            last = MbfDate(facts.LastKeptDay);
        }
        master.emplace(files, folder, FileNameOf(*masterPath));
        status = master->Prepare(security.Entry.FileNumber, first, last);
        if (!status.Ok()) {
            return failed(status);
        }
    }

    // The new files and the renamed backups reach the disk before anything is replaced.
    status = folder.Sync();
    if (!status.Ok()) {
        return failed(status);
    }
    if (master) {
        status = master->Commit();
        if (!status.Ok()) {
            return failed(status);
        }
    }
    status = changed.PutInPlaceOf(security.DataName);
    if (!status.Ok()) {
        if (master) {
            const StepStatus restored = master->Restore();
            if (!restored.Ok()) {
                status.Reason += "; the MASTER dates were changed and could not be put back (" +
                                 restored.Reason + "); " + master->BackupName() +
                                 " holds the MASTER as it was";
            }
        }
        return failed(status);
    }
    const StepStatus synced = folder.Sync();
    if (!synced.Ok()) {
        outcome.Warning = "the change is made, but " + synced.Reason;
    }
    return outcome;
}

std::int16_t RewriteSeries(const EditRequest& request, std::string_view directory, std::string_view key,
                           std::int32_t shownCount) {
    return RewriteSeriesDetailed(request, directory, key, shownCount).Status;
}

}  // namespace editing
