/*
 * Applies one edit or delete request to a security's data file and puts the result in place with
 * one set of renames. The data file is read once, in file order: records pass through a visitor
 * that edits them in place or drops them, while the same pass digests the bytes as read and notes
 * what a delete does to both ends of the series. Nothing is written before a first record differs.
 * New index files are prepared only when a delete removes the first or last bar. Step errors
 * become results, and results become texts or status codes.
 */
#include "editing/series/series_rewrite.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "editing/engine/change_session.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/file_steps.h"
#include "editing/engine/index_dates.h"
#include "editing/engine/master_date.h"
#include "editing/engine/replacement_set.h"
#include "editing/engine/security_files.h"
#include "editing/series/record_edit.h"
#include "editing/text/text_dates.h"
#include "qfile/data_file.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/status.h"

namespace editing {
namespace {

constexpr std::size_t ReadBlockSize = 64 * 1024;

// The changed copy of the data file, created only at the first record that changes: what comes
// before it is then copied from the data file as it stands (holes kept), so a change that changes
// nothing writes no file at all.
class ChangedCopy {
  public:
    ChangedCopy(ReplacementFile& file, OpenFile& source) : m_file(file), m_source(source) {}

    // Until Activate has run, the bytes are only counted and data is not looked at, so a caller
    // may pass only what the data file holds at that very position. A changed record appended too
    // early would be lost, since the prefix is later copied from the data file.
    StepStatus Append(const std::uint8_t* data, std::size_t size) {
        if (!m_active) {
            m_pending += size;
            return {};
        }
        return m_file.Append(data, size);
    }
    StepStatus AppendZeros(std::uint64_t count) {
        if (!m_active) {
            m_pending += count;
            return {};
        }
        return m_file.AppendZeros(count);
    }
    // Everything appended so far equals the data file's first bytes: those are copied now.
    StepStatus Activate() {
        if (m_active) {
            return {};
        }
        // With a header of 28 bytes and one block of 65520 bytes pending, CopyRange fills the new
        // file with bytes 0 to 65547 of the data file, and the next Append continues at 65548.
        StepStatus status = m_file.Create();
        if (status.Ok()) {
            status = CopyRange(m_source, 0, m_pending, m_file);
        }
        m_active = status.Ok();
        return status;
    }
    bool Active() const { return m_active; }
    ReplacementFile& File() { return m_file; }

  private:
    ReplacementFile& m_file;
    OpenFile& m_source;
    std::uint64_t m_pending = 0;
    bool m_active = false;
};

// What a pass over the records found out about a delete.
struct DeleteFacts {
    bool DayFound = false;  // a bar carries FromDay itself
    bool FirstBarRemoved = false;
    // Follows the bar visited last: a removed bar sets it and a later kept bar clears it, so it is
    // final only after the whole pass.
    bool LastBarRemoved = false;
    // While this is 0, the kept days and times below mean nothing.
    std::int32_t BarsKept = 0;
    qfile::DayNumber FirstKeptDay = 0;
    qfile::DayNumber LastKeptDay = 0;
    std::optional<float> FirstKeptTime;  // in a file with times
    std::optional<float> LastKeptTime;
};

// The request applied to the records, in file order.
class RecordVisitor {
  public:
    // security, request, outcome and facts are held by reference and must outlive the visitor.
    // Columns are counted from 1 and fields take 4 bytes, so DATE in column 2 lies at offset 4 *
    // (2 - 1) = 4; the layout must have a DATE column.
    RecordVisitor(const SecurityFiles& security, const EditRequest& request, std::uint16_t lastRecord,
                  RewriteOutcome& outcome, DeleteFacts& facts)
        : m_layout(security.Layout),
          m_request(request),
          m_lastRecord(lastRecord),
          m_deleting(request.Action == EditAction::DeleteBars),
          m_dateOffset(4 * static_cast<std::size_t>(security.Layout.Column[qfile::FieldDate] - 1)),
          m_length(static_cast<std::size_t>(security.Entry.RecordLength)),
          m_outcome(outcome),
          m_facts(facts) {}

    // count records alike (record's bytes), numbered first on, all bars or all past the header's count:
    // applies the request to record in place; kept is false when they are removed.
    StepStatus Visit(std::uint8_t* record, std::int64_t first, std::int64_t count, bool& kept) {
        const auto n = static_cast<std::int32_t>(count);
        // With lastRecord 11 the bars are records 1 to 10, and record 11 is already past the
        // count. One test serves the whole run, which is why a run may not straddle that border.
        const bool isBar = first < m_lastRecord;
        // Bars of one day follow each other: a DATE field equal to the previous one has its day.
        if (!m_haveLastDate || std::memcmp(m_lastDate, record + m_dateOffset, 4) != 0) {
            // The bytes are saved before ApplyValues touches the record, so dates are compared as
            // read. The decoded day then serves all further bars of the same day.
            std::memcpy(m_lastDate, record + m_dateOffset, 4);
            m_haveLastDate = true;
            m_lastDay = RecordDay(record, m_layout);
        }
        const qfile::DayNumber day = m_lastDay;
        const bool inRange = DayInRange(m_request, day) && TimeMatches(m_request, record, m_layout);
        // Records past the header's count are included here but not in BarsRemoved: a delete that
        // hits 8 bars and 2 such records reports 10 in range and 8 removed.
        m_outcome.RecordsInRange += inRange ? n : 0;
        kept = true;
        if (m_deleting) {
            if (inRange) {
                if (isBar) {
                    m_outcome.BarsRemoved += n;
                    m_facts.DayFound = m_facts.DayFound || day == m_request.FromDay;
                    m_facts.FirstBarRemoved = m_facts.FirstBarRemoved || first == 1;
                    m_facts.LastBarRemoved = true;
                }
                kept = false;
                m_changed = true;
            } else if (isBar) {
                m_facts.LastBarRemoved = false;
                if (m_facts.BarsKept == 0) {
                    m_facts.FirstKeptDay = day;
                    m_facts.FirstKeptTime = RecordTime(record, m_layout);
                }
                m_facts.LastKeptDay = day;
                m_facts.LastKeptTime = RecordTime(record, m_layout);
                m_facts.BarsKept += n;
            }
            return {};
        }
        if (inRange) {
            // ApplyValues writes into the record itself, so the old bytes are saved to find out
            // whether it made a difference. Setting a field to the value it already holds leaves
            // the bytes equal and does not count as a change.
            std::uint8_t before[qfile::MaxRecordLength];
            std::memcpy(before, record, m_length);
            qfile::FieldKind refused = qfile::FieldOpen;
            if (!ApplyValues(m_request, m_layout, record, &refused)) {
                return StepFailed(
                    StepError::ValueOutOfRange,
                    std::string("the new ") + qfile::FieldKindNames[refused] + " of the bar dated " +
                        TextDay(day) +
                        " does not fit the data file's number format (too large, or not a number)");
            }
            m_changed = m_changed || std::memcmp(before, record, m_length) != 0;
        }
        return {};
    }

    // Whether any record changed or went.
    bool Changed() const { return m_changed; }

  private:
    const qfile::FieldLayout& m_layout;
    const EditRequest& m_request;
    std::uint16_t m_lastRecord;
    bool m_deleting;
    std::size_t m_dateOffset;
    std::size_t m_length;
    RewriteOutcome& m_outcome;
    DeleteFacts& m_facts;
    std::uint8_t m_lastDate[4] = {};
    // Keeps the zeroed m_lastDate from matching a first record whose DATE is all zeros before any
    // day was decoded.
    bool m_haveLastDate = false;
    qfile::DayNumber m_lastDay = 0;
    bool m_changed = false;
};

// Writes the changed copy of F<n>.DAT: the header, then every record, either as read or with the action
// applied to its value fields, then any partial record at the end as it is. A hole of the data file
// is a run of records of zeros, taken in one step and, while they stay zeros, left a hole. basis gets
// the digest of the data file as read.
StepStatus WriteChangedCopy(ChangeSession& session, const EditRequest& request, ChangedCopy& output,
                            RewriteOutcome& outcome, DeleteFacts& facts, ContentDigest& basis) {
    OpenFile& data = session.Data();
    const SecurityFiles& security = session.Security();
    const auto size = static_cast<std::uint64_t>(session.DataInfo().st_size);
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    // length must lie between 1 and ReadBlockSize. Rounding down to whole records keeps offset on
    // a record border from one read to the next: with 28 bytes a record, 65536 / 28 gives 2340
    // records, or 65520 bytes.
    std::vector<std::uint8_t> block((ReadBlockSize / length) * length);
    std::size_t got = 0;
    StepStatus status = data.ReadAt(block.data(), length, 0, got);
    if (status.Ok() && got < length) {
        status = StepFailed(StepError::ReadFailed, security.DataName + " is shorter than its header");
    }
    if (!status.Ok()) {
        return status;
    }
    basis.Add(block.data(), length);
    const std::uint16_t lastRecord = qfile::LoadU16Le(block.data() + 2);
    // The header goes out with its old count, because the number of bars a delete removes is known
    // only after the pass; the count is patched then.
    status = output.Append(block.data(), length);
    RecordVisitor visitor(security, request, lastRecord, outcome, facts);

    std::uint64_t offset = length;
    std::int64_t recordNumber = 0;  // of the header; bars are records 1 .. lastRecord - 1
    while (status.Ok() && offset < size) {
        const std::uint64_t dataAt = data.NextData(offset, size);
        // Only whole records inside the hole are taken here. With records of 28 bytes and 100
        // bytes of hole, 100 / 28 = 3 records form a run, and the other 16 bytes are read as
        // ordinary data together with what follows.
        if (dataAt - offset >= length) {
            std::int64_t zeros = static_cast<std::int64_t>((dataAt - offset) / length);
            while (status.Ok() && zeros > 0) {
                const std::int64_t first = recordNumber + 1;
                // Cuts the run at the header's count, as Visit requires. With lastRecord 11,
                // record 7 done and 10 records of zeros ahead, the first run is records 8 to 10
                // and the second the 7 records from 11 on.
                const std::int64_t run =
                    first < lastRecord ? std::min<std::int64_t>(zeros, lastRecord - first) : zeros;
                std::uint8_t record[qfile::MaxRecordLength] = {};
                bool kept = true;
                const bool changedBefore = visitor.Changed();
                status = visitor.Visit(record, first, run, kept);
                const bool stillZero =
                    std::all_of(record, record + length, [](std::uint8_t b) { return b == 0; });
                // The copy must be active before this run is appended, while what is pending is
                // still an exact prefix of the data file.
                if (status.Ok() && visitor.Changed() && !changedBefore) {
                    status = output.Activate();
                }
                if (status.Ok() && kept && stillZero) {
                    status = output.AppendZeros(static_cast<std::uint64_t>(run) * length);
                }
                for (std::int64_t i = 0; status.Ok() && kept && !stillZero && i < run; ++i) {
                    status = output.Append(record, length);
                }
                // The digest describes the data file as read, so the run counts as zeros even when
                // it was edited or removed.
                basis.AddZeros(static_cast<std::uint64_t>(run) * length);
                recordNumber += run;
                zeros -= run;
                offset += static_cast<std::uint64_t>(run) * length;
            }
            continue;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset));
        status = data.ReadAt(block.data(), want, offset, got);
        // The range asked for lies within the size noted when the session examined the file, so a
        // short read means that the file has shrunk since.
        if (status.Ok() && got < want) {
            status = ChangedByAnotherProgram(security.DataName);
        }
        if (!status.Ok()) {
            break;
        }
        // Must come before the loop below, which overwrites the block with edited and moved
        // records.
        basis.Add(block.data(), got);
        const std::size_t whole = got - got % length;
        // Records are edited in place; a delete moves the kept ones up over the removed.
        std::size_t keptBytes = 0;
        for (std::size_t at = 0; status.Ok() && at < whole; at += length) {
            bool kept = true;
            status = visitor.Visit(block.data() + at, ++recordNumber, 1, kept);
            if (kept) {
                // With records of 28 bytes, when the second of three goes, the third moves from
                // offset 56 to 28 and keptBytes ends at 56.
                if (keptBytes != at) {
                    std::memmove(block.data() + keptBytes, block.data() + at, length);
                }
                keptBytes += length;
            }
        }
        // Activation precedes the Append of this block: what is pending then covers earlier,
        // unchanged bytes only, and the block supplies its own records, edited or not.
        if (status.Ok() && visitor.Changed()) {
            status = output.Activate();
        }
        if (status.Ok()) {
            status = output.Append(block.data(), keptBytes);
        }
        // A partial record at the end is kept as it is.
        if (status.Ok() && whole < got) {
            status = output.Append(block.data() + whole, got - whole);
        }
        offset += got;
    }
    // Removed bars imply a change, so the working file exists and can be patched. With lastRecord
    // 11 and 3 bars removed the header gets 8, for bars 1 to 7. If only records past the count
    // went, the header keeps its number.
    if (status.Ok() && request.Action == EditAction::DeleteBars && outcome.BarsRemoved > 0) {
        std::uint8_t count[2];
        qfile::StoreU16Le(count, static_cast<std::uint16_t>(lastRecord - outcome.BarsRemoved));
        status = output.File().Patch(2, count, sizeof count);
    }
    return status;
}

std::string JoinWarnings(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) {
        return first + second;
    }
    return first + "; " + second;
}

// The rewrite within session; every working file it made is removed or taken over by its end.
RewriteOutcome RewriteInSession(ChangeSession& session, const EditRequest& request,
                                std::string_view directory, std::string_view key, std::int32_t shownCount) {
    RewriteOutcome outcome;
    // Counts and paths already in outcome are left in place, so after a failure RecordsInRange and
    // BarsRemoved tell what the pass counted, not what was done.
    auto failed = [&outcome](const StepStatus& status) {
        outcome.Result = RewriteResultOf(status.Error);
        outcome.Reason = status.Reason;
        return outcome;
    };

    StepStatus status = session.Open(directory, key);
    if (!status.Ok()) {
        return failed(status);
    }
    const SecurityFiles& security = session.Security();
    outcome.DataFile = security.Directory + security.DataName;
    outcome.BackupFile = security.Directory + security.BackupName;

    const bool deleting = request.Action == EditAction::DeleteBars;
    // Checked only after the session has opened, so a security that cannot be found or opened is
    // reported ahead of this refusal.
    if (deleting && shownCount < 3) {
        return failed(StepFailed(StepError::DeleteRejected, "a delete needs at least three bars shown"));
    }

    ReplacementFile changedFile(session.Folder(), security.TempName);
    ChangedCopy output(changedFile, session.Data());
    DeleteFacts facts;
    ContentDigest basis;
    status = WriteChangedCopy(session, request, output, outcome, facts, basis);
    if (!status.Ok()) {
        return failed(status);
    }
    // A range that starts on a day without a bar is refused even when later days in it have bars.
    // This is known only after the full pass, when a working copy may already exist but F<n>.DAT
    // is still untouched.
    if (deleting && !facts.DayFound) {
        return failed(StepFailed(StepError::DeleteRejected, "no bar is dated " + TextDay(request.FromDay)));
    }
    if (deleting && facts.BarsKept == 0) {
        return failed(StepFailed(StepError::DeleteRejected, "the delete would leave no bar"));
    }
    // A delete that gets this far has removed a bar and so activated the copy; only an edit that
    // altered no byte ends here.
    if (!output.Active()) {
        outcome.Result = RewriteResult::NothingToChange;
        outcome.Warning = session.Warning();
        return outcome;
    }
    status = changedFile.Finish(OwnershipOf(session.DataInfo()));
    if (!status.Ok()) {
        return failed(status);
    }

    ReplacementSet set(session.Folder(), security.DataName);
    set.AddWritten(changedFile, security.DataName);
    // Every index that lists the security follows a delete of its first or last bar.
    std::unique_ptr<ReplacementFile> newMaster;
    std::vector<std::unique_ptr<ReplacementFile>> newIndexes;
    // A delete in the middle of the series moves neither end date, so no index is prepared for it.
    if (deleting && (facts.FirstBarRemoved || facts.LastBarRemoved)) {
        // An empty value leaves that end's date alone. MASTER is given the day as MBF bytes, the
        // other indexes a stamp that can carry the bar's time as well.
        std::optional<MbfBytes> first;
        std::optional<MbfBytes> last;
        IndexDates dates;
        if (facts.FirstBarRemoved) {
            outcome.NewFirstDay = facts.FirstKeptDay;
            first = MbfDate(facts.FirstKeptDay);
            dates.First = BarStamp{facts.FirstKeptDay, facts.FirstKeptTime};
        }
        if (facts.LastBarRemoved) {
            outcome.NewLastDay = facts.LastKeptDay;
            last = MbfDate(facts.LastKeptDay);
            dates.Last = BarStamp{facts.LastKeptDay, facts.LastKeptTime};
        }
        if (security.Listed.Index == qfile::SecurityIndex::Master) {
            status = session.RequireMasterChange();
            if (status.Ok()) {
                status = AddMasterDates(set, session.Master(), session.MasterRead(),
                                        session.Entry().FileNumber, first, last, newMaster);
            }
            if (status.Ok()) {
                outcome.IndexesChanged.push_back(session.MasterRead().Name);
            }
        }
        if (status.Ok()) {
            status = AddIndexDates(set, session.Indexes(), security.Listed, dates, newIndexes,
                                   outcome.IndexesChanged);
        }
        if (!status.Ok()) {
            outcome.IndexesChanged.clear();
            return failed(status);
        }
    }
    // The data as it is becomes the backup only when the change is made.
    status = set.AddSameAs(session.Data(), session.DataInfo(), security.BackupTempName, security.BackupName,
                           basis);
    std::string warning;
    if (status.Ok()) {
        // CheckUnchanged gets the digest of the bytes the pass read, so a write by another program
        // since then is noticed instead of being overwritten with a copy of older data.
        status = set.Commit([&] { return session.CheckUnchanged(basis); }, warning);
    }
    if (!status.Ok()) {
        // These were filled in ahead of the commit and would otherwise report index changes that
        // were not made.
        outcome.NewFirstDay.reset();
        outcome.NewLastDay.reset();
        outcome.IndexesChanged.clear();
        return failed(status);
    }
    outcome.Warning = JoinWarnings(session.Warning(), warning);
    return outcome;
}

}  // namespace

RewriteOutcome RewriteSeriesDetailed(const EditRequest& request, std::string_view directory,
                                     std::string_view key, std::int32_t shownCount, FileLayer& files) {
    const qfile::DirectoryListingScope listings;
    ChangeSession session(files);
    RewriteOutcome outcome = RewriteInSession(session, request, directory, key, shownCount);
    // A working file that could not be removed stays: the user hears of it.
    const bool made =
        outcome.Result == RewriteResult::Done || outcome.Result == RewriteResult::NothingToChange;
    // Asked only after RewriteInSession has returned, because its working files are cleaned up
    // when its local objects go out of scope.
    AppendNote(made ? outcome.Warning : outcome.Reason, LeftoversText(session.Folder().Leftovers()));
    return outcome;
}

const char* RewriteResultText(RewriteResult result) {
    // There is no default label, so a compiler can point out an enumerator added without a text;
    // the return after the switch serves values outside the enumeration.
    switch (result) {
        case RewriteResult::Done:
            return "the change is made";
        case RewriteResult::SecurityNotFound:
            return "the security is not listed in MASTER";
        case RewriteResult::MasterUnreadable:
            return "a MASTER file cannot be read";
        case RewriteResult::LayoutUnreadable:
            return "the field layout cannot be read";
        case RewriteResult::LayoutRefused:
            return "the data file's records do not fit its field layout";
        case RewriteResult::OpenFailed:
            return "a file of the security cannot be opened";
        case RewriteResult::ReadFailed:
            return "a file of the security cannot be read";
        case RewriteResult::WriteFailed:
            return "the changed data cannot be written";
        case RewriteResult::RenameFailed:
            return "the changed data cannot be put in place";
        case RewriteResult::DeleteRejected:
            return "the delete is refused";
        case RewriteResult::ValueOutOfRange:
            return "a new value does not fit the data file's number format";
        case RewriteResult::NothingToChange:
            return "nothing needed changing";
        case RewriteResult::NotPermitted:
            return "you may not change the security's files";
        case RewriteResult::UnsafeFiles:
            return "a link or another file stands in the change's way";
        case RewriteResult::ChangeInProgress:
            return "another change is in progress";
        case RewriteResult::ChangedElsewhere:
            return "the files were changed by another program";
    }
    return "unknown result";
}

std::int16_t RewriteStatusCode(RewriteResult result) {
    auto code = [](qfile::QfStatus status) { return static_cast<std::int16_t>(status); };
    switch (result) {
        case RewriteResult::Done:
        case RewriteResult::NothingToChange:
            return 0;
        case RewriteResult::SecurityNotFound:
            return code(qfile::QfStatus::FileNotFound);
        case RewriteResult::MasterUnreadable:
        case RewriteResult::LayoutRefused:
        case RewriteResult::ReadFailed:
            return code(qfile::QfStatus::FileRead);
        case RewriteResult::LayoutUnreadable:
        case RewriteResult::OpenFailed:
        case RewriteResult::NotPermitted:
            return code(qfile::QfStatus::FileOpen);
        case RewriteResult::WriteFailed:
            return code(qfile::QfStatus::FileWrite);
        case RewriteResult::RenameFailed:
            return -1;
        case RewriteResult::DeleteRejected:
            // This is the constant from the header, -200, not the enumerator in the label.
            return DeleteRejected;
        case RewriteResult::ValueOutOfRange:
            return -201;
        case RewriteResult::ChangeInProgress:
            return -202;
        case RewriteResult::ChangedElsewhere:
            return -203;
        case RewriteResult::UnsafeFiles:
            return -204;
    }
    return code(qfile::QfStatus::FileWrite);
}

std::int16_t RewriteSeries(const EditRequest& request, std::string_view directory, std::string_view key,
                           std::int32_t shownCount) {
    // Reason, Warning and the counts are dropped here, and the file layer is the default one.
    return RewriteStatusCode(RewriteSeriesDetailed(request, directory, key, shownCount).Result);
}

RewriteResult RewriteResultOf(StepError error) {
    switch (error) {
        case StepError::None:
            return RewriteResult::Done;
        case StepError::NotListed:
            return RewriteResult::SecurityNotFound;
        case StepError::MasterUnreadable:
            return RewriteResult::MasterUnreadable;
        case StepError::LayoutUnreadable:
            return RewriteResult::LayoutUnreadable;
        case StepError::LayoutRefused:
            return RewriteResult::LayoutRefused;
        case StepError::OpenFailed:
        // A rewrite has no result of its own for a missing backup, so that error is reported as a
        // file that cannot be opened; Cancelled is likewise folded into WriteFailed below.
        case StepError::NoBackup:
            return RewriteResult::OpenFailed;
        case StepError::ReadFailed:
            return RewriteResult::ReadFailed;
        case StepError::WriteFailed:
            return RewriteResult::WriteFailed;
        case StepError::RenameFailed:
            return RewriteResult::RenameFailed;
        case StepError::DeleteRejected:
            return RewriteResult::DeleteRejected;
        case StepError::ValueOutOfRange:
            return RewriteResult::ValueOutOfRange;
        case StepError::NotPermitted:
            return RewriteResult::NotPermitted;
        case StepError::Unsafe:
            return RewriteResult::UnsafeFiles;
        case StepError::Busy:
            return RewriteResult::ChangeInProgress;
        case StepError::ChangedElsewhere:
            return RewriteResult::ChangedElsewhere;
        case StepError::Cancelled:
            return RewriteResult::WriteFailed;
    }
    return RewriteResult::WriteFailed;
}

}  // namespace editing
