/*
 * Works out in memory what a set of CSV bars does to a data file and its indexes, then has the
 * result written as one change. PlanAppend finds the security, sorts the bars into new, replacing
 * and refused ones, lets MergeRecords build the new file and IndexWrites the matching indexes.
 * Problems gather in the plan's Errors, and a plan with errors is not written. AppendBars plans
 * once without the lock, to stop early on errors or when nothing changes, and again under it; the
 * second plan is the one that counts.
 */
#include "editing/import/bars_append.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "editing/engine/index_dates.h"
#include "editing/engine/index_files.h"
#include "editing/engine/master_date.h"
#include "editing/import/bar_records.h"
#include "editing/import/security_import.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/posix_file.h"

namespace editing {
namespace {

using Key = BarKey;

// The names come in the order of the field kinds, not in the order of the columns in the record.
std::string LayoutFields(const qfile::FieldLayout& layout) {
    std::string text;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        if (layout.Has(static_cast<qfile::FieldKind>(kind))) {
            text += (text.empty() ? "" : ", ") + std::string(CsvColumnNames[kind]);
        }
    }
    return text;
}

// A mismatch in either direction is an error, because a record has room for exactly the fields of
// its layout. The date is not compared: the loop starts at the time field. All mismatches are
// reported, not just the first.
void CheckFields(const CsvBars& csv, const qfile::FieldLayout& layout, std::vector<std::string>& errors) {
    for (int kind = qfile::FieldTime; kind < qfile::FieldKindCount; ++kind) {
        const auto k = static_cast<qfile::FieldKind>(kind);
        if (csv.Has(k) == layout.Has(k)) {
            continue;
        }
        errors.push_back(
            csv.FileName + ": " +
            (csv.Has(k)
                 ? std::string("has ") + CsvColumnNames[kind] + " values, a field the security lacks"
                 : std::string("has no ") + CsvColumnNames[kind] + " values, a field the security has") +
            " (its fields: " + LayoutFields(layout) + ")");
    }
}

// A record of the security's layout holding the bar: each field it has from the bar, the other bytes
// as they are in base.
void PutBar(const CsvBar& bar, const qfile::FieldLayout& layout, std::uint8_t* record) {
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        const auto k = static_cast<qfile::FieldKind>(kind);
        if (!layout.Has(k)) {
            continue;
        }
        // Dates and times are stored as floats too. A date such as 1240105 is below 2^24, so the
        // conversion to float is exact and the key read back from the record equals the bar's.
        const float value = k == qfile::FieldDate   ? static_cast<float>(bar.FileDate)
                            : k == qfile::FieldTime ? static_cast<float>(bar.FileTime)
                                                    : bar.Value(k);
        qfile::FloatToMbf(value, record + 4 * (layout.Column[k] - 1));
    }
}

// The indexes of the security's directory that list it, with its new first and last bar; those whose
// bytes stay as they are are left out.
StepStatus IndexWrites(const SecurityFiles& security, const IndexDates& dates, std::vector<FileWrite>& writes,
                       std::vector<std::string>& written) {
    IndexFiles files;
    StepStatus status = ReadIndexFiles(security.Directory, files);
    if (!status.Ok()) {
        return status;
    }
    const qfile::SecurityEntry& listed = security.Listed;
    const std::uint16_t number = listed.FileNumber();
    // Queues the new bytes of one index, after checking that the index exists and is sound. The
    // current bytes and the name of the backup go along with them. An index whose bytes would not
    // change succeeds without being queued.
    const auto add = [&](qfile::SecurityIndex index, std::vector<std::uint8_t> bytes) -> StepStatus {
        const IndexFile& file = files.Of(index);
        if (!file.Present()) {
            return StepFailed(StepError::OpenFailed, std::string(qfile::IndexFileName(index)) +
                                                         " is missing in " + security.Directory);
        }
        if (const StepStatus sound = CheckIndexSound(index, file); !sound.Ok()) {
            return sound;
        }
        if (bytes != file.Bytes) {
            writes.push_back({file.Name, std::move(bytes), false, file.Bytes, SiblingName(file.Name, "BAK")});
            written.push_back(file.Name);
        }
        return {};
    };
    switch (listed.Index) {
        case qfile::SecurityIndex::Master: {
            // A security listed in the master index may have a second entry in the other one. That
            // entry is updated first, and its absence is no error here, whereas a security listed
            // there alone needs the file. A failure leaves the master index out of the writes.
            if (listed.EmasterRecord != 0 && files.Emaster.Present()) {
                status = add(qfile::SecurityIndex::Emaster,
                             WithEmasterDates(files.Emaster.Bytes, static_cast<std::uint8_t>(number),
                                              qfile::EmasterSymbolOf(listed.Entry), dates));
            }
            if (status.Ok()) {
                // This index takes the days alone; the others are given the whole dates, times
                // included.
                status = add(qfile::SecurityIndex::Master,
                             WithMasterDates(files.Master.Bytes, static_cast<std::uint8_t>(number),
                                             MbfDate(dates.First->Day), MbfDate(dates.Last->Day)));
            }
            break;
        }
        case qfile::SecurityIndex::Emaster:
            status = add(qfile::SecurityIndex::Emaster,
                         WithEmasterDates(files.Emaster.Bytes, static_cast<std::uint8_t>(number),
                                          listed.Symbol, dates));
            break;
        case qfile::SecurityIndex::Xmaster:
            // The file number is passed in full here, while the other two kinds take it narrowed
            // to one byte.
            status = add(qfile::SecurityIndex::Xmaster, WithXmasterDates(files.Xmaster.Bytes, number, dates));
            break;
    }
    return status;
}

}  // namespace

AppendPlan PlanAppend(const std::string& directoryText, const std::string& key, const CsvBars& csv,
                      const AppendRequest& request) {
    AppendPlan plan;
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    // Starting from the CSV's own errors lets a wrong key be reported together with them.
    plan.Errors = csv.Errors;
    const StepStatus located = LocateSecurity(directory, key, plan.Security);
    if (!located.Ok()) {
        plan.Errors.push_back(located.Reason);
        return plan;
    }
    const SecurityFiles& security = plan.Security;
    const qfile::FieldLayout& layout = security.Layout;
    // A CSV that failed at its header has no presence flags set, so comparing its fields would add
    // misleading errors.
    if (csv.Ok()) {
        CheckFields(csv, layout, plan.Errors);
    }
    if (!plan.Ok()) {
        return plan;
    }

    // The data file as it is: header, bars, and whatever follows them.
    qfile::OpenResult opened = qfile::OpenNoCase(security.Directory, security.DataName);
    std::vector<std::uint8_t> old;
    if (opened.File.IsOpen()) {
        old.resize(static_cast<std::size_t>(opened.File.Size()));
    }
    // A file that cannot be opened and one that cannot be read in full end in the same error.
    if (!opened.File.IsOpen() || !opened.File.ReadWholeAt(0, old.data(), old.size())) {
        plan.Errors.push_back("cannot read " + security.Directory + security.DataName);
        return plan;
    }
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    // The header takes up one record, so a shorter file has no complete header to decode and the
    // pointer to the first bar would lie past its end.
    if (old.size() < length) {
        plan.Errors.push_back(security.DataName + " is shorter than its header");
        return plan;
    }
    const qfile::DataFileHeader header = qfile::DecodeDataFileHeader(old.data());
    const std::int32_t present =
        qfile::PresentBars(header, static_cast<std::int64_t>(old.size()), static_cast<int>(length));
    plan.BarsBefore = present;
    const std::uint8_t* records = old.data() + length;
    const bool timed = layout.Has(qfile::FieldTime);

    // emplace ignores later bars of the same key, so where the file repeats a date a replacement
    // goes to the first of them.
    std::map<Key, std::int32_t> held;  // the first bar of each date and time
    for (std::int32_t b = 0; b < present; ++b) {
        held.emplace(RecordKey(records + static_cast<std::size_t>(b) * length, layout), b);
    }
    // The last bar by position, which need not have the latest date in a file that is out of
    // order. With no bars the key is below any real date, so all new bars count as appended.
    const Key lastHeld = present > 0
                             ? RecordKey(records + static_cast<std::size_t>(present - 1) * length, layout)
                             : Key{-1, -1};

    // The bars as they will be: each existing bar (perhaps replaced), with the new ones before the
    // first existing bar that comes after them.
    std::vector<const CsvBar*> replacing(static_cast<std::size_t>(present), nullptr);
    std::vector<const CsvBar*> adding;
    std::vector<std::pair<std::int32_t, std::string>> refused;
    if (request.AsIs && request.Replace) {
        plan.Errors.push_back("bars written as they are replace none: as-is and replace do not go together");
        return plan;
    }
    for (const CsvBar& bar : csv.Bars) {
        const Key when{bar.FileDate, bar.FileTime};
        // As-is bars skip the lookup, so a date the file already holds is added again instead of
        // refused.
        if (request.AsIs) {
            adding.push_back(&bar);
            ++plan.Appended;
            continue;
        }
        const auto found = held.find(when);
        if (found == held.end()) {
            // This decides the counter and nothing else; the position comes from MergeRecords,
            // which compares with the held bars one by one.
            adding.push_back(&bar);
            (when > lastHeld ? plan.Appended : plan.Inserted) += 1;
            continue;
        }
        if (!request.Replace) {
            // The line number comes first in the pair so that sorting goes by line; the CSV bars
            // may have been reordered by date.
            refused.emplace_back(bar.Line, csv.FileName + ", line " + std::to_string(bar.Line) +
                                               ": the security holds a bar " + (timed ? "of " : "dated ") +
                                               BarKeyText(when, timed) +
                                               " already (--replace puts this one in its place)");
            continue;
        }
        // Slots go by position among the held bars: a match with the fourth bar fills slot 3.
        replacing[static_cast<std::size_t>(found->second)] = &bar;
    }
    // The rows refused, in the order of their lines.
    std::sort(refused.begin(), refused.end());
    for (const auto& [line, text] : refused) {
        plan.Errors.push_back(text);
    }
    // Replacements do not change the count: 100 held bars, 5 new ones and 2 replacements make 105.
    plan.BarsAfter = present + static_cast<std::int32_t>(adding.size());
    // Checked before merging, since MergeRecords narrows the count to 16 bits for the header.
    if (plan.BarsAfter > MaxDataFileBars) {
        plan.Errors.push_back("the security would hold " + std::to_string(plan.BarsAfter) +
                              " bars; a data file holds at most " + std::to_string(MaxDataFileBars));
    }
    if (!plan.Ok()) {
        return plan;
    }
    // The new bars and the replaced ones as records of the layout, the bytes a bar does not give
    // from the record it replaces.
    std::vector<std::vector<std::uint8_t>> made;
    // The lists below point into the inner buffers. Those stay in place even when made itself
    // grows past this reserve for the replacements, because growing moves the inner vectors
    // without copying their bytes.
    made.reserve(adding.size());
    std::vector<std::pair<Key, const std::uint8_t*>> added;
    added.reserve(adding.size());
    for (const CsvBar* bar : adding) {
        // A new bar has no earlier record to start from, so bytes outside the layout's fields are
        // zero.
        made.emplace_back(length, 0);
        PutBar(*bar, layout, made.back().data());
        added.emplace_back(Key{bar->FileDate, bar->FileTime}, made.back().data());
    }
    std::vector<const std::uint8_t*> instead(static_cast<std::size_t>(present), nullptr);
    for (std::int32_t b = 0; b < present; ++b) {
        if (const CsvBar* bar = replacing[static_cast<std::size_t>(b)]) {
            const std::uint8_t* existing = records + static_cast<std::size_t>(b) * length;
            // Starting from a copy of the held record means that the comparison below can differ
            // in field bytes alone.
            made.emplace_back(existing, existing + length);
            PutBar(*bar, layout, made.back().data());
            (std::memcmp(made.back().data(), existing, length) == 0 ? plan.Unchanged : plan.Replaced) += 1;
            instead[static_cast<std::size_t>(b)] = made.back().data();
        }
    }
    // MergeRecords copies the records it is pointed to, so the result does not depend on made
    // afterwards.
    MergedRecords merged = MergeRecords(old, length, present, layout, added, instead, request.AsIs);
    std::vector<std::uint8_t> replacement = std::move(merged.Bytes);
    const Key first = merged.First;
    const Key last = merged.Last;
    // Set before the early return, so a plan that changes nothing still reports the dates.
    plan.FirstDate = first.first;
    plan.LastDate = last.first;
    // This happens, for example, when all the bars replace held ones with identical values.
    if (replacement == old) {
        return plan;  // nothing to change: nothing written, and the backup an undo restores stays
    }

    // Both buffers are moved into the write and must not be used from here on. The data file goes
    // in ahead of the indexes.
    plan.Writes.push_back(
        {security.DataName, std::move(replacement), false, std::move(old), security.BackupName});
    IndexDates dates;
    // These come from the first and last record by position, not from the smallest and largest
    // date: as-is bars that end on an earlier date make that date the last one.
    dates.First = StampOf(first, timed);
    dates.Last = StampOf(last, timed);
    const StepStatus indexes = IndexWrites(security, dates, plan.Writes, plan.IndexesWritten);
    SortIndexNames(plan.IndexesWritten);
    if (!indexes.Ok()) {
        plan.Errors.push_back(indexes.Reason);
        // IndexWrites may have queued one index before failing at the next; dropping all writes
        // keeps the data file and its indexes from being changed apart.
        plan.Writes.clear();
    }
    return plan;
}

AppendOutcome AppendBars(const std::string& directory, const std::string& key, const CsvBars& csv,
                         const AppendRequest& request, FileLayer& files) {
    AppendOutcome outcome;
    outcome.Plan = PlanAppend(directory, key, csv, request);
    // Neither errors nor an empty plan needs the lock.
    if (!outcome.Plan.Ok() || outcome.Plan.ChangesNothing()) {
        return outcome;
    }
    // Planned again under the lock of the security's directory, on the files as they are then.
    const std::string entryDirectory = outcome.Plan.Security.Directory;
    // entryDirectory is a copy because the callback assigns a new plan, which would change the
    // directory under a reference.
    const ChangeOutcome change = ApplyPlannedChange(
        entryDirectory,
        [&](std::vector<FileWrite>& writes) {
            outcome.Plan = PlanAppend(directory, key, csv, request);
            // The key may lead to another directory by now, and the lock is held for the first
            // one.
            if (outcome.Plan.Ok() && outcome.Plan.Security.Directory != entryDirectory) {
                return ChangedByAnotherProgram(key.empty() ? directory : directory + " " + key);
            }
            if (outcome.Plan.Ok()) {
                writes = outcome.Plan.Writes;
            }
            // A plan with errors leaves writes empty and still reports success here; the errors
            // stay in outcome.Plan and are looked at after the call.
            return StepStatus{};
        },
        files, directory);
    // Comes before the check of the change itself, so that planning errors are not also given as a
    // failed write.
    if (!outcome.Plan.Ok()) {
        return outcome;
    }
    if (!change.Ok()) {
        outcome.Reason = change.Status.Reason;
        return outcome;
    }
    // A warning accompanies a change that was made, so it does not affect Ok.
    outcome.Warning = change.Warning;
    return outcome;
}

}  // namespace editing
