/*
 * Copies a security into a portfolio under a file number that is free there. PlanCopy reads the
 * source and the target and builds the complete list of file writes without writing anything;
 * problems are gathered in the plan's Errors, and a plan with errors has no writes. CopySecurity
 * has ApplyPlannedChange call PlanCopy and then carry out the writes. An index record is the
 * source's own, renumbered, where the source has one of that kind, and otherwise made from
 * SourceFacts.
 */
#include "editing/upkeep/security_copy.h"

#include <algorithm>
#include <array>

#include "editing/engine/index_files.h"
#include "editing/engine/master_date.h"
#include "editing/import/new_portfolio.h"
#include "editing/import/security_import.h"
#include "editing/upkeep/index_records.h"
#include "editing/upkeep/security_source.h"
#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// The file type MASTER records carry for the CompuTrac data files.
constexpr std::uint16_t DataFileType = 101;
// Set in a record's field bits when the data has times; MadeEmasterRecord fills in the bar times
// only then.
constexpr std::uint8_t TimeBit = 0x80;

// text cut to width and padded with pad.
void PutText(const std::string& text, std::uint8_t* field, std::size_t width, std::uint8_t pad) {
    // The whole field is padded first, so nothing of a longer earlier text is left behind: "ABC"
    // in a field of 5 padded with blanks becomes "ABC" and two blanks. A text that fills the field
    // has no terminator.
    std::fill_n(field, width, pad);
    std::copy_n(text.begin(), std::min(text.size(), width), field);
}

// What a record of another index is made from.
struct SourceFacts {
    // PlanCopy puts the copy's name and symbol in here, while the file number stays the source's
    // until MadeMasterRecord replaces it.
    qfile::MasterEntry Entry;  // in MASTER's terms
    std::uint8_t FieldBits = 0;
    std::uint16_t Minutes = 0;
    float FirstTime = 0.0F;  // HHMMSS of the first and last bar, for a file with times
    float LastTime = 0.0F;
};

// The time field of the data file's first and last record.
void ReadBarTimes(const std::vector<std::uint8_t>& data, const qfile::FieldLayout& layout, int recordLength,
                  SourceFacts& facts) {
    // Each early return leaves both times at 0. The size test covers the header's last record
    // number, read from bytes 2 and 3.
    if (!layout.Has(qfile::FieldTime) || recordLength <= 0 || data.size() < 4) {
        return;
    }
    const auto length = static_cast<std::size_t>(recordLength);
    // The smaller of the header's last record and the records the file has room for, so a file cut
    // short is not read past its end.
    const std::size_t last = std::min<std::size_t>(qfile::LoadU16Le(data.data() + 2), data.size() / length);
    // Columns count from 1 and are 4 bytes wide, so column 2 starts at byte 4 of a record.
    const auto offset = static_cast<std::size_t>(4 * (layout.Column[qfile::FieldTime] - 1));
    // Record 1 is the header, so fewer than two records means there is no bar.
    if (last < 2 || offset + 4 > length) {
        return;
    }
    // The first bar is record 2. With a record length of 32 and last at 10, the two bars start at
    // bytes 32 and 9 * 32 = 288.
    facts.FirstTime = qfile::MbfToFloat(data.data() + length + offset);
    facts.LastTime = qfile::MbfToFloat(data.data() + (last - 1) * length + offset);
}

// Serves a source without a MASTER record of its own. The name and symbol are already in
// facts.Entry, which is why they are not parameters here.
std::vector<std::uint8_t> MadeMasterRecord(const SourceFacts& facts, std::uint16_t number) {
    qfile::MasterEntry entry = facts.Entry;
    entry.FileNumber = number;
    // A file type the source already carries is kept; only a zero is replaced.
    if (qfile::LoadU16Le(entry.Reserved1.data()) == 0) {
        qfile::StoreU16Le(entry.Reserved1.data(), DataFileType);
    }
    qfile::StoreU16Le(entry.Reserved34.data(), facts.Minutes);
    std::vector<std::uint8_t> bytes(qfile::MasterRecordSize, 0);
    qfile::EncodeMasterEntry(entry, bytes.data());
    return bytes;
}

// number must fit one byte, which holds because PlanCopy writes EMASTER only for numbers up to
// 255.
std::vector<std::uint8_t> MadeEmasterRecord(const SourceFacts& facts, std::uint16_t number,
                                            const std::string& symbol, const std::string& name) {
    qfile::EmasterRecord record;
    record.Signature = {'6', '6'};
    record.FileNumber = static_cast<std::uint8_t>(number);
    record.FieldCount = static_cast<std::uint8_t>(qfile::FieldCountOfBits(facts.FieldBits));
    record.FieldBits = facts.FieldBits;
    record.Flag = ' ';
    record.Symbol = symbol;
    record.ShortName = MasterName(name);
    record.Periodicity = facts.Entry.DataFormat;
    record.IntradayMinutes = facts.Minutes;
    record.FirstDate = facts.Entry.FirstDate;
    record.LastDate = facts.Entry.LastDate;
    if ((facts.FieldBits & TimeBit) != 0) {
        record.FirstTime = facts.FirstTime;
        record.LastTime = facts.LastTime;
    }
    // The file date counts years from 1900 and the copy has the full year: 1010105 becomes
    // 20010105.
    record.FirstDateCopy = qfile::YyyymmddFromFileDate(facts.Entry.FirstDate);
    // The long name is filled only when the short name cannot hold the whole name; otherwise it
    // stays empty.
    record.LongName = name.size() > MaxMasterNameLength ? name : std::string();
    std::vector<std::uint8_t> bytes(qfile::EmasterRecordSize, 0);
    qfile::EncodeEmasterRecord(record, bytes.data());
    return bytes;
}

// XMASTER takes the name whole and its dates with the full year, so both dates are converted from
// the file form. The bar times are not passed on.
std::vector<std::uint8_t> MadeXmasterRecord(const SourceFacts& facts, std::uint16_t number,
                                            const std::string& symbol, const std::string& name) {
    qfile::XmasterRecord record;
    record.RecordType = 1;
    record.Symbol = symbol;
    record.Name = name;
    record.Periodicity = facts.Entry.DataFormat;
    record.IntradayMinutes = facts.Minutes;
    record.FileNumber = number;
    record.FieldBits = facts.FieldBits;
    record.FirstDateCopy = qfile::YyyymmddFromFileDate(facts.Entry.FirstDate);
    record.FirstDate = record.FirstDateCopy;
    record.LastDate = qfile::YyyymmddFromFileDate(facts.Entry.LastDate);
    std::vector<std::uint8_t> bytes(qfile::XmasterRecordSize, 0);
    qfile::EncodeXmasterRecord(record, bytes.data());
    return bytes;
}

// The source's own record with the new number and, where given, the new texts (no other byte).
void Renumbered(qfile::SecurityIndex index, std::vector<std::uint8_t>& bytes, std::uint16_t number,
                const CopyRequest& request, const std::string& symbol, const std::string& name) {
    // A text the request does not give is left alone, down to its padding, so the record keeps the
    // source's bytes there.
    SetRecordFileNumber(index, number, bytes.data());
    switch (index) {
        case qfile::SecurityIndex::Master:
            // MASTER pads its texts with blanks, the other two indexes with zeros.
            if (request.Name) {
                PutText(MasterName(name), bytes.data() + 7, 16, ' ');
            }
            if (request.Symbol) {
                PutText(symbol, bytes.data() + 36, MaxSymbolLength, ' ');
            }
            break;
        case qfile::SecurityIndex::Emaster:
            if (request.Name) {
                PutText(MasterName(name), bytes.data() + 32, qfile::EmasterShortNameWidth, 0);
                // Written even when the new name is short: the empty text clears a long name left
                // from the source, which would otherwise contradict the short one.
                PutText(name.size() > MaxMasterNameLength ? name : std::string(), bytes.data() + 139,
                        qfile::EmasterLongNameWidth, 0);
            }
            if (request.Symbol) {
                PutText(symbol, bytes.data() + 11, qfile::EmasterSymbolWidth, 0);
            }
            break;
        case qfile::SecurityIndex::Xmaster:
            if (request.Name) {
                PutText(name, bytes.data() + 16, qfile::XmasterNameWidth, 0);
            }
            if (request.Symbol) {
                PutText(symbol, bytes.data() + 1, qfile::XmasterSymbolWidth, 0);
            }
            break;
    }
}

// The pointer leads into records and is valid only while that vector is unchanged; nullptr means
// the source has no record in this index.
const IndexRecord* RecordOf(const std::vector<IndexRecord>& records, qfile::SecurityIndex index) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [index](const IndexRecord& record) { return record.Index == index; });
    return found == records.end() ? nullptr : &*found;
}

}  // namespace

// Problems that later checks do not depend on are collected, so the user sees several at once; the
// plan returns early only where the next step needs what is missing.
CopyPlan PlanCopy(const std::string& directoryText, const std::string& key,
                  const std::string& toDirectoryText, const CopyRequest& request) {
    CopyPlan plan;
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    plan.Directory = qfile::WithTrailingSlash(toDirectoryText);
    SourceSecurity read;
    if (std::optional<std::string> problem = ReadSourceSecurity(directory, key, read)) {
        plan.Errors.push_back(*problem);
        return plan;
    }
    plan.Source = read.Listed;
    plan.SourceDirectory = read.Directory;
    plan.SourceSymbol = read.Symbol;
    const qfile::SecurityEntry& source = plan.Source;
    // Only texts given in the request are trimmed and put through CheckSymbol or CheckName; the
    // source's own are taken as they stand.
    plan.Symbol = request.Symbol ? TrimmedText(*request.Symbol) : plan.SourceSymbol;
    plan.Name = request.Name ? TrimmedText(*request.Name) : source.ListName();
    if (request.Symbol) {
        CheckSymbol(plan.Symbol, plan.Errors);
    }
    if (request.Name) {
        CheckName(plan.Name, plan.Errors);
    }
    const std::vector<IndexRecord>& records = read.Records;
    SourceFacts facts;
    facts.Entry = source.Entry;
    facts.FieldBits = read.FieldBits;
    facts.Minutes = read.Minutes;
    // Has to run before read.Data is moved into the writes below.
    ReadBarTimes(read.Data, read.Layout, source.Entry.RecordLength, facts);
    // facts.Entry is a copy, so plan.Source keeps the source's own texts.
    PutText(MasterName(plan.Name), reinterpret_cast<std::uint8_t*>(facts.Entry.IssueName.data()), 16, ' ');
    PutText(plan.Symbol, reinterpret_cast<std::uint8_t*>(facts.Entry.DataServiceUse.data()), 16, ' ');

    // The target portfolio.
    IndexFiles target;
    // This read is the status of the target's indexes and hides the source's read only inside the
    // if.
    if (const StepStatus read = ReadIndexFiles(plan.Directory, target); !read.Ok()) {
        plan.Errors.push_back(read.Reason);
        return plan;
    }
    if (!target.Master.Present()) {
        plan.Errors.push_back(plan.Directory +
                              " holds no MASTER: it is no portfolio (barvane-cli new makes one)");
        return plan;
    }
    if (const StepStatus sound = CheckIndexSound(qfile::SecurityIndex::Master, target.Master); !sound.Ok()) {
        plan.Errors.push_back(sound.Reason);
        return plan;
    }
    if (std::optional<std::string> listed = SymbolListedAlready(plan.Directory, plan.Symbol, 0)) {
        plan.Errors.push_back(*listed + " in " + plan.Directory + "; give the copy another with --symbol");
    }
    const std::vector<bool> used = UsedFileNumbers(target);
    // The place in the vector is the file number, so this picks the lowest free one.
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end()) {
        plan.Errors.push_back("every file number of " + plan.Directory + " is in use");
        return plan;
    }
    plan.FileNumber = static_cast<std::uint16_t>(free - used.begin());
    // MASTER has one byte for the number: 255 still goes into MASTER, while 256 goes into XMASTER
    // and gets an MWD file.
    plan.Index = plan.FileNumber <= 255 ? qfile::SecurityIndex::Master : qfile::SecurityIndex::Xmaster;
    const bool extended = plan.Index == qfile::SecurityIndex::Xmaster;
    for (const qfile::SecurityIndex index : {qfile::SecurityIndex::Emaster, qfile::SecurityIndex::Xmaster}) {
        // Checks only the further index this copy will change. For number 12, extended is false,
        // so EMASTER is checked and XMASTER passed over; for number 300 it is the other way round.
        if (target.Of(index).Present() && (index == qfile::SecurityIndex::Xmaster) == extended) {
            if (const StepStatus sound = CheckIndexSound(index, target.Of(index)); !sound.Ok()) {
                plan.Errors.push_back(sound.Reason);
            }
        }
    }
    // The count tells whether CheckNameLength added a problem, so the hint about --name is not
    // attached to an earlier one.
    const std::size_t before = plan.Errors.size();
    CheckNameLength(plan.Name, plan.Index, target.Emaster.Present(), plan.Errors);
    if (!request.Name && plan.Errors.size() > before) {
        plan.Errors.back() += "; give the copy a shorter one with --name";
    }
    // Nothing below adds an error, so writes are planned only when there are none. CopySecurity
    // relies on this.
    if (!plan.Ok()) {
        return plan;
    }

    const std::string extension = extended ? "MWD" : "DAT";
    plan.DataName =
        qfile::FollowCase(target.Master.Name, qfile::SecurityFileName(plan.FileNumber, extension));
    // The new data and DOP files come first, before any index that lists them. A new file has no
    // earlier bytes and no backup name, while an index rewrite carries the bytes it was planned
    // from and a BAK name.
    plan.Writes.push_back({plan.DataName, std::move(read.Data), true, std::nullopt, {}});
    if (read.Dop) {
        plan.Writes.push_back(
            {qfile::FollowCase(target.Master.Name, qfile::SecurityFileName(plan.FileNumber, "DOP")),
             std::move(*read.Dop),
             true,
             std::nullopt,
             {}});
    }
    // The source's record of an index, renumbered, or one made from its facts.
    const auto recordFor = [&](qfile::SecurityIndex index) {
        // Starting from the source's own bytes carries over whatever its record holds beyond the
        // facts.
        if (const IndexRecord* own = RecordOf(records, index)) {
            std::vector<std::uint8_t> bytes = own->Bytes;
            Renumbered(index, bytes, plan.FileNumber, request, plan.Symbol, plan.Name);
            return bytes;
        }
        switch (index) {
            case qfile::SecurityIndex::Master:
                return MadeMasterRecord(facts, plan.FileNumber);
            case qfile::SecurityIndex::Emaster:
                return MadeEmasterRecord(facts, plan.FileNumber, plan.Symbol, plan.Name);
            case qfile::SecurityIndex::Xmaster:
                break;
        }
        return MadeXmasterRecord(facts, plan.FileNumber, plan.Symbol, plan.Name);
    };
    const auto changed = [&](qfile::SecurityIndex index) {
        const IndexFile& file = target.Of(index);
        plan.Writes.push_back({file.Name, WithLastRecord(index, file.Bytes, recordFor(index)), false,
                               file.Bytes, SiblingName(file.Name, "BAK")});
        plan.IndexesWritten.push_back(file.Name);
    };
    // A copy with a number above 255 is listed in XMASTER alone; MASTER and EMASTER are not
    // rewritten.
    if (extended) {
        if (target.Xmaster.Present()) {
            changed(qfile::SecurityIndex::Xmaster);
        } else {
            // The serial MASTER carries ties the new XMASTER to it.
            std::vector<std::uint8_t> empty = EmptyXmasterBytes();
            // The four bytes at 49 of MASTER's header go to bytes 6 to 9 of the new XMASTER
            // header.
            std::copy_n(target.Master.Bytes.begin() + 49, 4, empty.begin() + 6);
            const std::string name = qfile::FollowCase(target.Master.Name, "XMASTER");
            plan.Writes.push_back({name,
                                   WithLastRecord(qfile::SecurityIndex::Xmaster, empty,
                                                  recordFor(qfile::SecurityIndex::Xmaster)),
                                   true,
                                   std::nullopt,
                                   {}});
            plan.IndexesWritten.push_back(name);
        }
    } else {
        if (target.Emaster.Present()) {
            changed(qfile::SecurityIndex::Emaster);
        }
        // MASTER last: once it lists the copy, every file of it is in place.
        changed(qfile::SecurityIndex::Master);
    }
    // Only the list of names is sorted; Writes keeps its order, which decides when the copy
    // becomes listed.
    SortIndexNames(plan.IndexesWritten);
    return plan;
}

CopyOutcome CopySecurity(const std::string& directory, const std::string& key, const std::string& toDirectory,
                         const CopyRequest& request, FileLayer& files) {
    CopyOutcome outcome;
    // The number is chosen under the target's lock, so that no other change takes it meanwhile.
    const ChangeOutcome change = ApplyPlannedChange(
        qfile::WithTrailingSlash(toDirectory),
        [&](std::vector<FileWrite>& writes) {
            // A plan with errors leaves writes empty and still returns success, so its problems
            // reach the caller through outcome.Plan and not as a failed change.
            outcome.Plan = PlanCopy(directory, key, toDirectory, request);
            if (outcome.Plan.Ok()) {
                writes = outcome.Plan.Writes;
            }
            return StepStatus{};
        },
        files);
    // No errors and no writes means the planning above never ran, since a plan without errors
    // writes at least the data file. Planning here, outside the change, lets a problem with the
    // request itself be reported ahead of the failure that stopped the change.
    if (outcome.Plan.Errors.empty() && outcome.Plan.Writes.empty() && !change.Ok()) {
        outcome.Plan = PlanCopy(directory, key, toDirectory, request);
    }
    if (!outcome.Plan.Ok()) {
        return outcome;
    }
    // The plan was good but carrying it out failed, so the plan stays in the outcome beside the
    // reason.
    if (!change.Ok()) {
        outcome.Reason = change.Status.Reason;
        return outcome;
    }
    outcome.Warning = change.Warning;
    return outcome;
}

}  // namespace editing
