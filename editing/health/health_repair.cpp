/*
 * Plans and carries out repairs of a security's data file and of the first and last dates its
 * indexes hold. The new data file is built wholly in memory from the bytes read. Its end dates are
 * then compared with those each index holds, and what differs is written to working files that one
 * ReplacementSet commits together. The digest taken while reading ties that commit to the bytes
 * the repair was worked out from. Findings are first grouped by security, so each security gets
 * one session and one change, however many of its checks need repair.
 */
#include "editing/health/health_repair.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>

#include "editing/engine/change_session.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/file_steps.h"
#include "editing/engine/index_dates.h"
#include "editing/engine/master_date.h"
#include "editing/engine/replacement_set.h"
#include "editing/engine/security_files.h"
#include "qfile/data_file.h"
#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// A data file too large for any count to describe is not read into memory whole.
constexpr std::uint64_t MaxDataFileSize = 64ULL * 1024 * 1024;

// Falls back to the bare number when the value is no date a finding can hold, so a message about a
// damaged date still shows what was stored.
std::string DateText(float fileDate) {
    if (fileDate == 0.0F) {
        return "none";
    }
    HealthFinding probe;
    probe.FileDate = FindingFileDate(fileDate);
    if (probe.FileDate) {
        return FindingDateText(probe);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", fileDate);
    return text;
}

std::string Bars(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " bar" : " bars");
}

// Reads the whole of an open file of size bytes; digest gets its contents.
StepStatus ReadWholeFile(OpenFile& file, std::uint64_t size, std::vector<std::uint8_t>& bytes,
                         ContentDigest& digest) {
    // Checked before the buffer is sized, so that a huge file costs no allocation.
    if (size > MaxDataFileSize) {
        return StepFailed(StepError::ReadFailed, file.Name() + " is too large to repair");
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    StepStatus status = file.ReadAt(bytes.data(), bytes.size(), 0, got);
    // A short read means the file shrank after its size was taken, so it is reported as another
    // program's change and not as a read error.
    if (status.Ok() && got < bytes.size()) {
        status = ChangedByAnotherProgram(file.Name());
    }
    if (status.Ok()) {
        // Only a complete read enters the digest. The commit later compares against it, so it must
        // describe exactly the bytes the repair is based on.
        digest.Add(bytes.data(), bytes.size());
    }
    return status;
}

// The sort key of a record: DATE, then TIME (0 without one); a value that is no number sorts last.
struct RecordKey {
    double Date = 0;
    double Time = 0;
    bool operator<(const RecordKey& other) const {
        return Date != other.Date ? Date < other.Date : Time < other.Time;
    }
};

// A NaN compares false with everything, which would break the strict ordering std::stable_sort
// requires. Infinity gives such values one definite place at the end.
double Sortable(float value) {
    return std::isnan(value) ? HUGE_VAL : static_cast<double>(value);
}

// Columns count from 1 and each field takes 4 bytes, so column 3 is read at offset 8. Column 0
// means the layout lacks the field and reads as 0, which is why callers can ask for TIME without
// testing for it first.
float FieldOf(const std::uint8_t* record, std::int16_t column) {
    return column == 0
               ? 0.0F
               : std::bit_cast<float>(qfile::MbfBitsToIeeeBits(qfile::LoadU32Le(record + 4 * (column - 1))));
}

// The repaired data file, made in memory from the file as read.
struct RepairedData {
    // The complete new file: header, bars and whatever tail is kept.
    std::vector<std::uint8_t> Bytes;
    std::vector<std::string> Changes;
    // The dates and times below hold real values only when this is true; otherwise they stay 0 and
    // must not reach an index.
    bool HasBars = false;
    float OldFirst = 0;  // DATE of the first and last bar, before and after
    float OldLast = 0;
    float NewFirst = 0;
    float NewLast = 0;
    float NewFirstTime = 0;
    float NewLastTime = 0;
};

// Works on a list of record numbers, not on the bytes: the count repair extends the list, sorting
// reorders it and the duplicate repair thins it, and only then are records copied out. The
// sequence matters, because records recovered past the count must be sorted too, and repeats are
// found only between neighbours. The caller must ensure that length is not 0 and that bytes holds
// at least the header.
RepairedData RepairData(const std::vector<std::uint8_t>& bytes, std::size_t length,
                        const qfile::FieldLayout& layout, const HealthCheckSet& repairs) {
    RepairedData repaired;
    // The header takes up one record's length, hence the 1 taken off. A file of 178 bytes with
    // 28-byte records has 6 whole slots, so 5 records, and 10 trailing bytes.
    const std::size_t whole = bytes.size() / length - 1;
    std::uint16_t lastRecord = qfile::LoadU16Le(bytes.data() + 2);
    // The header stores the number of the last record with itself as record 1, so 4 means 3 bars.
    // A stored 0 is taken as no bars, where a plain subtraction would wrap around.
    const std::size_t counted = lastRecord > 0 ? lastRecord - 1U : 0U;
    // The header may claim more bars than the file holds; the smaller number keeps every later
    // access inside the buffer.
    std::size_t bars = std::min(counted, whole);

    auto record = [&](std::size_t r) { return bytes.data() + (r + 1) * length; };
    const std::int16_t dateColumn = layout.Column[qfile::FieldDate];
    const std::int16_t timeColumn = layout.Column[qfile::FieldTime];
    std::vector<std::size_t> order(bars);
    std::iota(order.begin(), order.end(), 0);
    // With the count repaired nothing follows the bars: what followed is kept in the backup.
    bool cutTail = false;
    const std::size_t trailing = bytes.size() % length;
    // The limit of 65534 keeps order.size() + 1 within the header's 16 bits. A file with more
    // whole records keeps its count and its tail.
    if (repairs.Has(HealthCheck::CountMismatch) && (counted != whole || trailing != 0) && whole <= 65534) {
        // Records past the count that hold nothing (all zeros) are no bars: they stay out of it.
        std::size_t empty = 0;
        // Starts after the counted bars, so zero records within the count remain bars. With 3
        // counted, 5 whole and the last one all zeros, record 3 joins the list, record 4 is
        // dropped and the count becomes 4. When the header counts too many, the loop does not run
        // and the count falls to the whole records.
        for (std::size_t r = bars; r < whole; ++r) {
            if (std::all_of(record(r), record(r) + length, [](std::uint8_t byte) { return byte == 0; })) {
                ++empty;
            } else {
                order.push_back(r);
            }
        }
        // The count can turn out right after all, when everything past it is zeros or a partial
        // record. Then only the cuts below are reported.
        if (order.size() != counted) {
            repaired.Changes.push_back(
                "set the header's count from " + Bars(static_cast<std::int64_t>(counted)) + " to the " +
                std::to_string(order.size()) +
                (empty == 0 ? " whole records the file holds" : " records that hold data"));
        }
        if (empty > 0) {
            repaired.Changes.push_back("cut " + std::to_string(empty) +
                                       (empty == 1 ? " record of zeros" : " records of zeros") +
                                       " after the bars (kept in the backup)");
        }
        if (trailing != 0) {
            repaired.Changes.push_back("cut the " + std::to_string(trailing) +
                                       " bytes of a record cut short after the last whole record (kept in "
                                       "the backup)");
        }
        lastRecord = static_cast<std::uint16_t>(order.size() + 1);
        cutTail = true;
    }
    bars = order.size();

    if (repairs.Has(HealthCheck::OutOfOrder) && dateColumn != 0) {
        const std::vector<std::size_t> sortedFrom = order;
        // Indexed by record number and not by position in order, since the list may skip empty
        // records; hence the size of whole.
        std::vector<RecordKey> keys(whole);
        for (std::size_t r : order) {
            keys[r] = {Sortable(FieldOf(record(r), dateColumn)), Sortable(FieldOf(record(r), timeColumn))};
        }
        // Stability keeps bars with equal date and time in their file order, so a file already in
        // order comes out unchanged and no change is reported.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::size_t moved = 0;
        // Counts positions that now hold another record, not bars that were out of place: one late
        // bar moved to the front of three shifts the other two, and all 3 count as moved.
        for (std::size_t i = 0; i < bars; ++i) {
            moved += order[i] != sortedFrom[i] ? 1 : 0;
        }
        if (moved > 0) {
            repaired.Changes.push_back("sorted the bars into date and time order (" +
                                       Bars(static_cast<std::int64_t>(moved)) + " moved)");
        }
    }
    if (repairs.Has(HealthCheck::Duplicate)) {
        std::vector<std::size_t> kept;
        kept.reserve(order.size());
        for (std::size_t r : order) {
            // Compares with the last bar kept, so a run of three equal bars shrinks to its first.
            // Equal bars with a different one between them both stay.
            if (!kept.empty() && std::memcmp(record(r), record(kept.back()), length) == 0) {
                continue;
            }
            kept.push_back(r);
        }
        const std::size_t removed = order.size() - kept.size();
        if (removed > 0) {
            repaired.Changes.push_back(
                "removed " + Bars(static_cast<std::int64_t>(removed)) +
                (removed == 1 ? " that repeated the bar before it" : " that repeated the bar before them") +
                " byte for byte");
            // Subtracts from the header's number and does not recompute it, so a count that
            // disagrees with the file keeps its difference when its own repair was not asked for.
            // It cannot go below 1, because the first bar is kept and order never exceeds the
            // count.
            lastRecord = static_cast<std::uint16_t>(lastRecord - removed);
        }
        order = std::move(kept);
    }

    repaired.Bytes.reserve(bytes.size());
    repaired.Bytes.insert(repaired.Bytes.end(), bytes.begin(),
                          bytes.begin() + static_cast<std::ptrdiff_t>(length));
    // Only these two bytes of the header differ from the file as read; the rest is copied as it
    // was.
    qfile::StoreU16Le(repaired.Bytes.data() + 2, lastRecord);
    for (std::size_t r : order) {
        repaired.Bytes.insert(repaired.Bytes.end(), record(r), record(r) + length);
    }
    // Records past the bars, and bytes after the last whole record, as they are (unless cut).
    if (!cutTail) {
        // The tail starts where the counted bars ended in the old file, not after the bars kept.
        // Were removed duplicates taken into account here, old bars would be written a second time
        // as tail.
        const std::size_t kept = std::min(counted, whole);
        repaired.Bytes.insert(repaired.Bytes.end(),
                              bytes.begin() + static_cast<std::ptrdiff_t>((kept + 1) * length), bytes.end());
    }

    // The old ends come from the bars the header counted, before any repair, so that records
    // gained by the count repair show up as a moved last date.
    const std::size_t oldBars = std::min(counted, whole);
    if (dateColumn != 0 && oldBars > 0 && !order.empty()) {
        repaired.HasBars = true;
        repaired.OldFirst = FieldOf(record(0), dateColumn);
        repaired.OldLast = FieldOf(record(oldBars - 1), dateColumn);
        repaired.NewFirst = FieldOf(record(order.front()), dateColumn);
        repaired.NewLast = FieldOf(record(order.back()), dateColumn);
        repaired.NewFirstTime = FieldOf(record(order.front()), timeColumn);
        repaired.NewLastTime = FieldOf(record(order.back()), timeColumn);
    }
    return repaired;
}

// The first and last date an EMASTER or XMASTER read by the change holds for the security, as
// on-file dates (YYYMMDD); nullopt when it has no record of it.
struct HeldDates {
    float First = 0;
    float Last = 0;
};

// Fixed-width index fields may be padded with spaces or zero bytes; both must go before a symbol
// can be compared.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Both formats begin with a header the size of one record, so records run from 1. The stored count
// is capped by the records the bytes can hold, and the size test before it keeps the subtraction
// from wrapping on an empty or short index.
std::optional<HeldDates> DatesHeld(const IndexSnapshot& snapshot, const qfile::SecurityEntry& security) {
    const std::vector<std::uint8_t>& bytes = snapshot.Bytes;
    if (snapshot.Index == qfile::SecurityIndex::Emaster) {
        const std::size_t size = qfile::EmasterRecordSize;
        if (bytes.size() < size) {
            return std::nullopt;
        }
        const std::size_t count =
            std::min<std::size_t>(qfile::LoadU16Le(bytes.data()), bytes.size() / size - 1);
        for (std::size_t r = 1; r <= count; ++r) {
            const qfile::EmasterRecord record = qfile::DecodeEmasterRecord(bytes.data() + r * size);
            // File number and symbol must both match here, the symbol by its first 14 characters,
            // so a record that carries the same number under another symbol is passed over.
            if (record.FileNumber == security.FileNumber() &&
                Trimmed(record.Symbol) == security.Symbol.substr(0, 14)) {
                return HeldDates{record.FirstDate, record.LastDate};
            }
        }
        return std::nullopt;
    }
    const std::size_t size = qfile::XmasterRecordSize;
    if (bytes.size() < size) {
        return std::nullopt;
    }
    const std::size_t count =
        std::min<std::size_t>(qfile::LoadU16Le(bytes.data() + 10), bytes.size() / size - 1);
    for (std::size_t r = 1; r <= count; ++r) {
        const qfile::XmasterRecord record = qfile::DecodeXmasterRecord(bytes.data() + r * size);
        if (record.FileNumber == security.FileNumber()) {
            // XMASTER stores dates with the full year, so they are converted to the on-file form
            // here and the callers can compare all indexes alike.
            return HeldDates{qfile::FileDateFromYyyymmdd(record.FirstDate),
                             qfile::FileDateFromYyyymmdd(record.LastDate)};
        }
    }
    return std::nullopt;
}

}  // namespace

HealthCheckSet RepairableChecks() {
    HealthCheckSet set;
    for (HealthCheck check : AllHealthChecks) {
        if (HealthCheckRepairable(check)) {
            set.Add(check);
        }
    }
    return set;
}

namespace {

// The repair within session; every working file it made is removed or taken over by its end.
RepairOutcome RepairInSession(ChangeSession& session, std::string_view directory, std::string_view key,
                              const HealthCheckSet& repairs) {
    RepairOutcome outcome;
    // Drops the changes gathered so far, since a failed repair must not list any as made. The file
    // names stay, so the caller can still tell which security it was.
    auto failed = [&outcome](const StepStatus& status) {
        outcome.Result = RewriteResultOf(status.Error);
        outcome.Reason = status.Reason;
        outcome.Changes.clear();
        return outcome;
    };

    StepStatus status = session.Open(directory, key);
    if (!status.Ok()) {
        return failed(status);
    }
    const SecurityFiles& security = session.Security();
    const qfile::MasterEntry& entry = session.Entry();
    outcome.DataFile = security.Directory + security.DataName;
    outcome.BackupFile = security.Directory + security.BackupName;

    const auto length = static_cast<std::size_t>(entry.RecordLength);
    std::vector<std::uint8_t> bytes;
    ContentDigest basis;
    status =
        ReadWholeFile(session.Data(), static_cast<std::uint64_t>(session.DataInfo().st_size), bytes, basis);
    // RepairData subtracts the header from the number of whole records; a file shorter than one
    // record would wrap that to a huge count.
    if (status.Ok() && bytes.size() < length) {
        status = StepFailed(StepError::ReadFailed, security.DataName + " is shorter than its header");
    }
    if (!status.Ok()) {
        return failed(status);
    }
    RepairedData data = RepairData(bytes, length, security.Layout, repairs);
    outcome.Changes = data.Changes;
    // Compares the bytes themselves and not the list of changes, so a sort that found nothing to
    // move writes no new data file.
    const bool dataChanged = data.Bytes != bytes;

    // The dates every index gets: with index-dates the first and last bar's wherever an index holds
    // another; without, those of a first or last bar the repair moved, as a delete sets them.
    const qfile::SecurityEntry& listed = security.Listed;
    const bool setAll = repairs.Has(HealthCheck::IndexDates);
    const bool timed = security.Layout.Has(qfile::FieldTime);
    std::vector<std::pair<std::string, HeldDates>> held;
    // MASTER's dates come from the entry the session already holds; the other indexes are searched
    // in the snapshots it read. An index without a record of the security is left out, so it
    // neither triggers a change nor gets a line of text.
    if (listed.Index == qfile::SecurityIndex::Master) {
        held.emplace_back("MASTER", HeldDates{entry.FirstDate, entry.LastDate});
    }
    for (const IndexRead& index : session.Indexes()) {
        if (const std::optional<HeldDates> dates = DatesHeld(index.Snapshot, listed)) {
            held.emplace_back(qfile::IndexFileName(index.Snapshot.Index), *dates);
        }
    }
    IndexDates dates;
    if (data.HasBars) {
        // Sorting bars dated 3, 1, 2 moves both ends: the first date goes from 3 to 1 and the last
        // from 2 to 3. Removing a repeat moves neither, as the bar it repeats has the same date.
        const bool firstMoved = data.NewFirst != data.OldFirst;
        const bool lastMoved = data.NewLast != data.OldLast;
        bool firstHeldElse = false;
        bool lastHeldElse = false;
        for (const auto& [name, was] : held) {
            firstHeldElse = firstHeldElse || was.First != data.NewFirst;
            lastHeldElse = lastHeldElse || was.Last != data.NewLast;
        }
        auto stamp = [&](float date, float time) {
            BarStamp bar{qfile::DayNumberFromFileDate(date), std::nullopt};
            if (timed) {
                bar.Time = time;
            }
            return bar;
        };
        // Only a real date that the indexes' own forms hold exactly can be set: a bar whose date is
        // none is a fault of the bar, and no index is given a date other than its bar's.
        auto sound = [](float date) {
            // The round trip through a day number must give back the same value. A date that comes
            // back altered would leave the index disagreeing with its bar, so that end is left
            // alone while the other may still be set.
            return FindingFileDate(date).has_value() &&
                   qfile::FileDateFromDayNumber(qfile::DayNumberFromFileDate(date)) == date;
        };
        const bool firstSound = sound(data.NewFirst);
        const bool lastSound = sound(data.NewLast);
        if (firstSound && ((setAll && firstHeldElse) || (dataChanged && firstMoved))) {
            dates.First = stamp(data.NewFirst, data.NewFirstTime);
        }
        if (lastSound && ((setAll && lastHeldElse) || (dataChanged && lastMoved))) {
            dates.Last = stamp(data.NewLast, data.NewLastTime);
        }
    }
    // What each index changes, in words.
    const char* verb = setAll ? "set" : "kept in step:";
    // An index that already holds the new date gets no line, even when dates carries a value
    // because another index differs.
    for (const auto& [name, was] : held) {
        if (dates.First && was.First != data.NewFirst) {
            outcome.Changes.push_back(std::string(verb) + " " + name + "'s first date from " +
                                      DateText(was.First) + " to " + DateText(data.NewFirst));
        }
        if (dates.Last && was.Last != data.NewLast) {
            outcome.Changes.push_back(std::string(verb) + " " + name + "'s last date from " +
                                      DateText(was.Last) + " to " + DateText(data.NewLast));
        }
    }
    const bool masterChanged =
        listed.Index == qfile::SecurityIndex::Master &&
        ((dates.First && entry.FirstDate != data.NewFirst) || (dates.Last && entry.LastDate != data.NewLast));

    // Equal sizes mean that no index line was added above. Returning here, before any replacement
    // file is created, leaves the existing backup as it is.
    if (!dataChanged && outcome.Changes.size() == data.Changes.size()) {
        outcome.Result = RewriteResult::NothingToChange;
        outcome.Changes.clear();
        outcome.Warning = session.Warning();
        return outcome;
    }
    if (masterChanged) {
        // Asked for before the replacement files are created, so a refusal leaves none of them to
        // clean up.
        status = session.RequireMasterChange();
        if (!status.Ok()) {
            return failed(status);
        }
    }

    ReplacementSet set(session.Folder(), security.DataName);
    ReplacementFile newData(session.Folder(), security.TempName);
    if (dataChanged) {
        status = newData.Create();
        if (status.Ok()) {
            status = newData.Append(data.Bytes.data(), data.Bytes.size());
        }
        if (status.Ok()) {
            // The new file takes its ownership from the data file it is to replace.
            status = newData.Finish(OwnershipOf(session.DataInfo()));
        }
        if (!status.Ok()) {
            return failed(status);
        }
        set.AddWritten(newData, security.DataName);
    }
    std::unique_ptr<ReplacementFile> newMaster;
    if (masterChanged) {
        // The bar's own date, bit for bit, as MASTER holds it.
        auto mbf = [](float date) {
            MbfBytes bytes{};
            qfile::FloatToMbf(date, bytes.data());
            return bytes;
        };
        // A date MASTER already holds is passed as nullopt, so only the one that differs is given
        // to be written.
        const std::optional<MbfBytes> first = dates.First && entry.FirstDate != data.NewFirst
                                                  ? std::optional<MbfBytes>(mbf(data.NewFirst))
                                                  : std::nullopt;
        const std::optional<MbfBytes> last = dates.Last && entry.LastDate != data.NewLast
                                                 ? std::optional<MbfBytes>(mbf(data.NewLast))
                                                 : std::nullopt;
        status = AddMasterDates(set, session.Master(), session.MasterRead(), entry.FileNumber, first, last,
                                newMaster);
        if (!status.Ok()) {
            return failed(status);
        }
    }
    // Declared at this level, like newMaster, so that the files put in here still exist when the
    // set commits.
    std::vector<std::unique_ptr<ReplacementFile>> newIndexes;
    std::vector<std::string> indexesChanged;
    if (dates.Any()) {
        status = AddIndexDates(set, session.Indexes(), listed, dates, newIndexes, indexesChanged);
        if (!status.Ok()) {
            return failed(status);
        }
    }
    // The data as it was becomes the backup, also when only the indexes change: an undo then restores
    // what this repair found, never an older state.
    status = set.AddSameAs(session.Data(), session.DataInfo(), security.BackupTempName, security.BackupName,
                           basis);
    std::string warning;
    if (status.Ok()) {
        // Gives the commit a check of the files against the digest taken at the start. The new
        // contents were worked out from those bytes, so replacing a file altered since then would
        // lose the other program's change.
        status = set.Commit([&] { return session.CheckUnchanged(basis); }, warning);
    }
    if (!status.Ok()) {
        return failed(status);
    }
    // The separator goes in only when both warnings have text.
    outcome.Warning = session.Warning().empty() || warning.empty() ? session.Warning() + warning
                                                                   : session.Warning() + "; " + warning;
    return outcome;
}

}  // namespace

RepairOutcome RepairSecurity(std::string_view directory, std::string_view key, const HealthCheckSet& repairs,
                             FileLayer& files) {
    // Declared before the session, so it is destroyed after it and the scope covers the whole
    // repair, clean-up included.
    const qfile::DirectoryListingScope listings;
    ChangeSession session(files);
    // A separate function, so that its replacement files are destroyed before the leftovers are
    // asked for below. Asked inside it, files still due for removal could not be told from those
    // that failed to go.
    RepairOutcome outcome = RepairInSession(session, directory, key, repairs);
    // A working file that could not be removed stays: the user hears of it.
    const bool made =
        outcome.Result == RewriteResult::Done || outcome.Result == RewriteResult::NothingToChange;
    // The note goes into the text that belongs to the result: the warning when the repair
    // succeeded or had nothing to do, otherwise the reason.
    AppendNote(made ? outcome.Warning : outcome.Reason, LeftoversText(session.Folder().Leftovers()));
    return outcome;
}

// Groups findings by directory, file number and key. An out-of-order finding for F5, a count
// mismatch for F7 and an index-dates finding for F5 give two repairs, F5 first with both of its
// checks. Findings without a file number name no data file to repair and are skipped.
std::vector<SecurityRepair> PlanRepairs(const std::vector<HealthFinding>& findings,
                                        const HealthCheckSet& repairs) {
    std::vector<SecurityRepair> planned;
    for (const HealthFinding& finding : findings) {
        if (!finding.Repairable || !repairs.Has(finding.Check) || finding.FileNumber == 0) {
            continue;
        }
        auto same = [&](const SecurityRepair& repair) {
            return repair.Directory == finding.Directory && repair.FileNumber == finding.FileNumber &&
                   repair.Key == finding.Key;
        };
        auto found = std::find_if(planned.begin(), planned.end(), same);
        if (found == planned.end()) {
            planned.push_back(
                {finding.Directory, finding.FileNumber, finding.Key, HealthCheckSet::None(), {}});
            // push_back may move the vector's storage, so the iterator from the search is replaced
            // before it is used.
            found = planned.end() - 1;
        }
        found->Checks.Add(finding.Check);
        // Sorting brings a bar next to its repeats; those go too when repeats are to be repaired.
        if (finding.Check == HealthCheck::OutOfOrder && repairs.Has(HealthCheck::Duplicate)) {
            found->Checks.Add(HealthCheck::Duplicate);
        }
    }
    return planned;
}

std::vector<SecurityRepair> RepairFindings(const std::vector<HealthFinding>& findings,
                                           const HealthCheckSet& repairs, FileLayer& files) {
    std::vector<SecurityRepair> planned = PlanRepairs(findings, repairs);
    for (SecurityRepair& repair : planned) {
        // Each security has its own session and its own outcome, so one that fails does not stop
        // those after it.
        repair.Outcome = RepairSecurity(repair.Directory, repair.Key, repair.Checks, files);
    }
    return planned;
}

}  // namespace editing
