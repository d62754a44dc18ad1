/*
 * Takes a security's records out of the portfolio indexes and can put them back byte for byte. A
 * removal leaves the data file alone and saves the raw records, with their positions, in F<n>.RMV;
 * a restore parses that file and inserts the records again. PlanRemove and PlanRestore only read,
 * and collect errors and writes, while RemoveSecurity and RestoreRemovedSecurity run those plans
 * inside ApplyPlannedChange. In both directions MASTER is the last index in the list of writes.
 */
#include "editing/upkeep/security_remove.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "editing/engine/index_files.h"
#include "editing/engine/master_date.h"
#include "editing/import/security_import.h"
#include "editing/upkeep/index_records.h"
#include "editing/upkeep/security_source.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"

namespace editing {
namespace {

constexpr std::string_view KeptHeading = "BARVANE REMOVED 1";

// Two upper-case digits a byte, high half first: 0x4F gives "4F". FromHex reads upper case only,
// so the two must stay alike.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// An odd count of digits or a character outside 0-9 and A-F refuses the whole text. "4F" gives 4 *
// 16 + 15 = 79; a bad character counts as -1, which no digit can be.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
    const auto value = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// F<n>.RMV: a heading line, then one line per record taken out: "RECORD MASTER 3 <hex bytes>".
std::string KeptText(const std::vector<IndexRecord>& records) {
    std::string text = std::string(KeptHeading) + "\n";
    for (const IndexRecord& record : records) {
        text += std::string("RECORD ") + qfile::IndexFileName(record.Index) + " " +
                std::to_string(record.Position) + " " + Hex(record.Bytes) + "\n";
    }
    return text;
}

// The records of a whole F<n>.RMV of file number number; nullopt for anything else.
std::optional<std::vector<IndexRecord>> ParseKept(std::string_view text, std::uint16_t number) {
    std::vector<IndexRecord> records;
    bool heading = true;
    while (!text.empty()) {
        // A last line without its line break means the file was cut short, and the whole of it is
        // refused rather than restored in part.
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (heading) {
            if (line != KeptHeading) {
                return std::nullopt;
            }
            heading = false;
            continue;
        }
        IndexRecord record;
        std::string_view rest = line;
        if (!rest.starts_with("RECORD ")) {
            return std::nullopt;
        }
        rest.remove_prefix(7);
        bool known = false;
        for (const qfile::SecurityIndex index :
             {qfile::SecurityIndex::Master, qfile::SecurityIndex::Emaster, qfile::SecurityIndex::Xmaster}) {
            // The space belongs to the match, so the word in the line has to end where the index's
            // name does.
            const std::string name = std::string(qfile::IndexFileName(index)) + " ";
            if (rest.starts_with(name)) {
                record.Index = index;
                rest.remove_prefix(name.size());
                known = true;
                break;
            }
        }
        const std::size_t space = rest.find(' ');
        // One to five digits are let through, so the position is at most 99999 and the sum below
        // cannot overflow.
        if (!known || space == 0 || space == std::string_view::npos || space > 5) {
            return std::nullopt;
        }
        for (const char c : rest.substr(0, space)) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            record.Position = record.Position * 10 + static_cast<std::size_t>(c - '0');
        }
        std::optional<std::vector<std::uint8_t>> bytes = FromHex(rest.substr(space + 1));
        // The record must have its index's exact size and carry this file number, so an F<n>.RMV
        // renamed from another number is refused. Positions count from 1.
        if (!bytes || bytes->size() != IndexRecordSize(record.Index) || record.Position < 1 ||
            RecordFileNumber(record.Index, bytes->data()) != number) {
            return std::nullopt;
        }
        record.Bytes = std::move(*bytes);
        records.push_back(std::move(record));
    }
    if (heading || records.empty()) {
        return std::nullopt;
    }
    return records;
}

// The symbol and name a record of an index holds.
void TextsOf(const IndexRecord& record, std::string& symbol, std::string& name) {
    // Offsets and widths differ by index and presume a record of full size, which ParseKept has
    // checked.
    const std::uint8_t* bytes = record.Bytes.data();
    switch (record.Index) {
        case qfile::SecurityIndex::Master:
            symbol = qfile::IndexText(bytes + 36, 14);
            name = qfile::IndexText(bytes + 7, 16);
            break;
        case qfile::SecurityIndex::Emaster: {
            symbol = qfile::IndexText(bytes + 11, 14);
            // The 53-byte name is preferred; when it is empty, the 16-byte one stands in.
            const std::string longName = qfile::IndexText(bytes + 139, 53);
            name = longName.empty() ? qfile::IndexText(bytes + 32, 16) : longName;
            break;
        }
        case qfile::SecurityIndex::Xmaster:
            symbol = qfile::IndexText(bytes + 1, 14);
            name = qfile::IndexText(bytes + 16, 45);
            break;
    }
}

// The writes of the indexes in turn: EMASTER and XMASTER first, MASTER last.
void AddIndexWrites(const IndexFiles& files, const std::vector<qfile::SecurityIndex>& order,
                    const std::vector<std::vector<std::uint8_t>>& bytes, std::vector<FileWrite>& writes,
                    std::vector<std::string>& written) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        // order and bytes run in parallel. The bytes the index had when it was read go along as
        // the basis of the write, with the name of its BAK sibling.
        const IndexFile& file = files.Of(order[i]);
        writes.push_back({file.Name, bytes[i], false, file.Bytes, SiblingName(file.Name, "BAK")});
        written.push_back(file.Name);
    }
    SortIndexNames(written);
}

}  // namespace

RemoveOutcome PlanRemove(const std::string& directoryText, const std::string& key) {
    RemoveOutcome outcome;
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    qfile::SecurityEntry listed;
    // The security may be listed in a folder below the one given; outcome.Directory takes the
    // folder that does list it, and the later steps work there.
    const qfile::QfStatus found = qfile::FindSecurity(directory, key, listed, outcome.Directory);
    if (found == qfile::QfStatus::FileNotFound) {
        outcome.Errors.push_back("no index below " + directory + " lists " + key);
        return outcome;
    }
    if (qfile::Failed(found)) {
        outcome.Errors.push_back("an index below " + directory + " cannot be read while looking for " + key);
        return outcome;
    }
    outcome.FileNumber = listed.FileNumber();
    outcome.Symbol = listed.Symbol;
    outcome.Name = listed.ListName();
    IndexFiles files;
    if (const StepStatus read = ReadIndexFiles(outcome.Directory, files); !read.Ok()) {
        outcome.Errors.push_back(read.Reason);
        return outcome;
    }
    std::vector<IndexRecord> records = RecordsListing(files, listed);
    // The indexes are read again here after FindSecurity looked at them, so they can have changed
    // in between. The record has to be found once more, in the index that listed it, or the
    // removal is refused.
    if (records.empty() || records.front().Index != listed.Index) {
        outcome.Errors.push_back(std::string(qfile::IndexFileName(listed.Index)) + " of " +
                                 outcome.Directory + " no longer lists " + key + " where it did");
        return outcome;
    }
    // Each index that would be rewritten is checked before any write is planned, and the unsound
    // ones are reported together.
    for (const IndexRecord& record : records) {
        if (const StepStatus sound = CheckIndexSound(record.Index, files.Of(record.Index)); !sound.Ok()) {
            outcome.Errors.push_back(sound.Reason);
        }
    }
    if (!outcome.Errors.empty()) {
        return outcome;
    }
    // The F<n>.RMV beside the data file, in its letter case; an earlier removal's is replaced.
    const std::optional<std::string> data =
        qfile::FindSecurityFile(outcome.Directory, outcome.FileNumber, listed.DataExtension());
    // The name whose letter case F<n>.RMV follows: the data file's, else MASTER's, else a capital
    // F.
    const std::string reference = data ? FileNameOf(*data) : files.Master.Present() ? files.Master.Name : "F";
    const std::optional<std::string> earlier =
        qfile::FindSecurityFile(outcome.Directory, outcome.FileNumber, "RMV");
    outcome.KeptName = earlier
                           ? FileNameOf(*earlier)
                           : qfile::FollowCase(reference, qfile::SecurityFileName(outcome.FileNumber, "RMV"));
    // Made before the sort below, so F<n>.RMV keeps the order of RecordsListing, with the record
    // of the listing index first. PlanRestore takes the symbol, the name and the kind of data file
    // from that first record.
    const std::string text = KeptText(records);
    FileWrite kept{
        outcome.KeptName, std::vector<std::uint8_t>(text.begin(), text.end()), !earlier, std::nullopt, {}};
    if (earlier) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(*earlier, bytes)) {
            outcome.Errors.push_back("cannot read " + *earlier);
            return outcome;
        }
        // An F<n>.RMV that exists is replaced on the basis of its present bytes, as the indexes
        // are; a new one has no basis.
        kept.Basis = std::move(bytes);
    }
    outcome.Writes.push_back(std::move(kept));

    // Each index without its record; EMASTER's record was found after MASTER's.
    std::sort(records.begin(), records.end(), [](const IndexRecord& a, const IndexRecord& b) {
        // Only MASTER is told apart: it sorts before nothing, and the other indexes sort before
        // it, so MASTER, EMASTER becomes EMASTER, MASTER.
        return a.Index == qfile::SecurityIndex::Master ? false : b.Index == qfile::SecurityIndex::Master;
    });
    std::vector<qfile::SecurityIndex> order;
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const IndexRecord& record : records) {
        order.push_back(record.Index);
        bytes.push_back(WithoutRecord(record.Index, files.Of(record.Index).Bytes, record.Position));
    }
    AddIndexWrites(files, order, bytes, outcome.Writes, outcome.IndexesWritten);
    return outcome;
}

RemoveOutcome RemoveSecurity(const std::string& directory, const std::string& key, FileLayer& files) {
    // Planned under the lock of the directory that lists it, on its indexes as they are then.
    RemoveOutcome outcome = PlanRemove(directory, key);
    if (!outcome.Ok()) {
        return outcome;
    }
    // A copy, because the function below assigns outcome anew.
    const std::string entryDirectory = outcome.Directory;
    const ChangeOutcome change = ApplyPlannedChange(
        entryDirectory,
        [&](std::vector<FileWrite>& writes) {
            // The first plan served to learn which folder to change. Here the plan is made again,
            // and its writes count only when it still ends in that folder; otherwise writes stays
            // empty and the reason is in Errors.
            outcome = PlanRemove(directory, key);
            if (outcome.Ok() && outcome.Directory == entryDirectory) {
                writes = outcome.Writes;
            } else if (outcome.Ok()) {
                outcome.Errors.push_back(key + " is listed in another folder by now");
            }
            return StepStatus{};
        },
        files, qfile::WithTrailingSlash(directory));
    // The planning function returns success even when the plan refused, so Errors is looked at
    // before change.
    if (!outcome.Errors.empty()) {
        return outcome;
    }
    if (!change.Ok()) {
        outcome.Reason = change.Status.Reason;
        return outcome;
    }
    outcome.Warning = change.Warning;
    return outcome;
}

// True when F<n>.RMV exists and no index of this folder lists the number. Both are needed: a
// restore writes only the indexes and leaves F<n>.RMV in place, so the file alone would make a
// restored security look removed. A key that does not parse, or indexes that cannot be read, give
// false.
bool IsRemovedSecurity(const std::string& directoryText, const std::string& key) {
    const std::optional<std::uint16_t> number = qfile::FileNumberKey(key);
    if (!number) {
        return false;
    }
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    qfile::PortfolioIndex index;
    if (qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
        return false;
    }
    for (const qfile::SecurityEntry& listed : index.Securities) {
        if (!listed.IsSubdirectory() && listed.FileNumber() == *number) {
            return false;
        }
    }
    return qfile::FindSecurityFile(directory, *number, "RMV").has_value();
}

RestoreOutcome PlanRestore(const std::string& directoryText, const std::string& key) {
    RestoreOutcome outcome;
    outcome.Directory = qfile::WithTrailingSlash(directoryText);
    const std::optional<std::uint16_t> number = qfile::FileNumberKey(key);
    if (!number || !IsRemovedSecurity(outcome.Directory, key)) {
        outcome.Errors.push_back(key + " is no removed security of " + outcome.Directory);
        return outcome;
    }
    outcome.FileNumber = *number;
    const std::optional<std::string> keptPath = qfile::FindSecurityFile(outcome.Directory, *number, "RMV");
    std::vector<std::uint8_t> keptBytes;
    if (!keptPath || !ReadWholeFile(*keptPath, keptBytes)) {
        outcome.Errors.push_back("cannot read " + outcome.Directory +
                                 qfile::SecurityFileName(*number, "RMV"));
        return outcome;
    }
    const std::optional<std::vector<IndexRecord>> records = ParseKept(
        std::string_view(reinterpret_cast<const char*>(keptBytes.data()), keptBytes.size()), *number);
    if (!records) {
        outcome.Errors.push_back(*keptPath + " is damaged: it does not say which records to put back");
        return outcome;
    }
    TextsOf(records->front(), outcome.Symbol, outcome.Name);
    // Securities of XMASTER have their data in F<n>.MWD, the others in F<n>.DAT. The removal left
    // that file, but it can have gone since, and then the records would point at nothing.
    const bool extended = records->front().Index == qfile::SecurityIndex::Xmaster;
    if (!qfile::FindSecurityFile(outcome.Directory, *number, extended ? "MWD" : "DAT")) {
        outcome.Errors.push_back("the data file " +
                                 qfile::SecurityFileName(*number, extended ? "MWD" : "DAT") +
                                 " of the removed security is gone from " + outcome.Directory +
                                 ": there is nothing to bring back");
        return outcome;
    }
    IndexFiles files;
    if (const StepStatus read = ReadIndexFiles(outcome.Directory, files); !read.Ok()) {
        outcome.Errors.push_back(read.Reason);
        return outcome;
    }
    std::vector<qfile::SecurityIndex> order;
    std::vector<std::vector<std::uint8_t>> bytes;
    // MASTER comes last here as in a removal. An index without a kept record is passed over; a
    // missing or unsound one is noted and the loop goes on, so one run names the obstacles of all
    // three.
    for (const qfile::SecurityIndex index :
         {qfile::SecurityIndex::Emaster, qfile::SecurityIndex::Xmaster, qfile::SecurityIndex::Master}) {
        const auto record = std::find_if(records->begin(), records->end(),
                                         [index](const IndexRecord& r) { return r.Index == index; });
        if (record == records->end()) {
            continue;
        }
        if (!files.Of(index).Present()) {
            outcome.Errors.push_back(outcome.Directory + " has no " + qfile::IndexFileName(index) +
                                     " any more to put the security's record back into");
            continue;
        }
        if (const StepStatus sound = CheckIndexSound(index, files.Of(index)); !sound.Ok()) {
            outcome.Errors.push_back(sound.Reason);
            continue;
        }
        order.push_back(index);
        bytes.push_back(WithRecord(index, files.Of(index).Bytes, record->Position, record->Bytes));
    }
    if (!outcome.Errors.empty()) {
        return outcome;
    }
    // A symbol taken in the meantime is a warning and no refusal; the securities still differ by
    // file number.
    if (std::optional<std::string> taken = SymbolListedAlready(outcome.Directory, outcome.Symbol, 0)) {
        outcome.Warning = *taken + "; two securities now have it";
    }
    AddIndexWrites(files, order, bytes, outcome.Writes, outcome.IndexesWritten);
    return outcome;
}

RestoreOutcome RestoreRemovedSecurity(const std::string& directory, const std::string& key,
                                      FileLayer& files) {
    RestoreOutcome outcome;
    // No plan is needed before the change, as a restore looks only in the folder it is given,
    // which is therefore the one to change.
    const ChangeOutcome change = ApplyPlannedChange(
        qfile::WithTrailingSlash(directory),
        [&](std::vector<FileWrite>& writes) {
            outcome = PlanRestore(directory, key);
            if (outcome.Ok()) {
                writes = outcome.Writes;
            }
            return StepStatus{};
        },
        files);
    // Neither errors nor writes means the change failed before it ran the planning function. The
    // plan is made here just to fill in the outcome and to give any refusal of its own; nothing of
    // it is applied.
    if (outcome.Errors.empty() && outcome.Writes.empty() && !change.Ok()) {
        outcome = PlanRestore(directory, key);
    }
    if (!outcome.Errors.empty()) {
        return outcome;
    }
    if (!change.Ok()) {
        outcome.Reason = change.Status.Reason;
        return outcome;
    }
    // Appended, not assigned, since PlanRestore may have left its warning about the symbol there.
    AppendNote(outcome.Warning, change.Warning);
    return outcome;
}

}  // namespace editing
