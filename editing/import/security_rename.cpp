/*
 * Gives a listed security a new symbol, a new name or both by patching its records in the index
 * files; its data file and file number stay as they are. PlanRename finds the entry, checks the
 * trimmed texts and builds the changed index bytes without writing. RenameSecurity calls it twice:
 * first to learn the directory and stop early, then inside ApplyPlannedChange, whose callback
 * hands over the writes. The Renamed... functions work on copies and alter only matching records.
 */
#include "editing/import/security_rename.h"

#include <algorithm>

#include "editing/engine/index_files.h"
#include "editing/engine/master_date.h"
#include "editing/import/security_import.h"
#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

void PadInto(const std::string& text, std::array<char, 16>& field, std::size_t width) {
    // Blanks go in first so that nothing of a longer old text remains. Bytes from width on are
    // left alone, which is how the chart flag outlives a new symbol; width may be at most 16.
    std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(width), ' ');
    std::copy_n(text.begin(), std::min(text.size(), width), field.begin());
}

// Every MASTER record of the file number with the new name and symbol: the name in its 16 bytes, the
// symbol in 14 and a blank after it; the flag at 51 stays unless it is a left-over of a longer symbol.
std::vector<std::uint8_t> RenamedInMaster(std::vector<std::uint8_t> bytes, std::uint16_t number,
                                          const RenameRequest& given) {
    const std::size_t size = qfile::MasterRecordSize;
    // The smaller of the header's count and the records really there, the header taken off: a
    // count of 10 in bytes for 8 records gives 7. PlanRename calls CheckIndexSound before this.
    const std::size_t records =
        std::min(IndexRecordCount(qfile::SecurityIndex::Master, bytes), bytes.size() / size - 1);
    for (std::size_t r = 1; r <= records; ++r) {
        std::uint8_t* record = bytes.data() + r * size;
        qfile::MasterEntry entry = qfile::DecodeMasterEntry(record);
        // A sub-directory entry may carry the same number without being the security, so the
        // number alone is not enough.
        if (entry.FileNumber != number || qfile::IsSubdirectoryEntry(entry)) {
            continue;
        }
        if (given.Name) {
            PadInto(MasterName(*given.Name), entry.IssueName, 16);
        }
        if (given.Symbol) {
            const char flag = entry.DataServiceUse[15];
            PadInto(*given.Symbol, entry.DataServiceUse, 15);
            // The flag sits at index 15, outside the 15 characters just padded. Only '*' counts as
            // one; anything else there is cleared, or it would read as the end of the new symbol.
            entry.DataServiceUse[15] = flag == '*' ? '*' : ' ';
        }
        // The dates go back as the bytes they were, not through a conversion.
        std::uint8_t dates[8];
        std::copy_n(record + 25, 8, dates);
        // Encoding rewrites the record from the decoded entry, dates included, so their bytes must
        // be saved before it and put back after.
        qfile::EncodeMasterEntry(entry, record);
        std::copy_n(dates, 8, record + 25);
    }
    return bytes;
}

std::vector<std::uint8_t> RenamedInEmaster(std::vector<std::uint8_t> bytes, std::uint16_t number,
                                           const std::string& oldSymbol, const RenameRequest& given) {
    const std::size_t size = qfile::EmasterRecordSize;
    const std::size_t records =
        std::min(IndexRecordCount(qfile::SecurityIndex::Emaster, bytes), bytes.size() / size - 1);
    for (std::size_t r = 1; r <= records; ++r) {
        std::uint8_t* at = bytes.data() + r * size;
        qfile::EmasterRecord record = qfile::DecodeEmasterRecord(at);
        // The old symbol has to match as well as the number, so another record with the same
        // number keeps its texts. It is compared with the stored bytes, so callers must pass the
        // symbol from before the rename.
        if (record.FileNumber != number || qfile::IndexText(at + 11, 14) != oldSymbol) {
            continue;
        }
        if (given.Symbol) {
            record.Symbol = *given.Symbol;
        }
        if (given.Name) {
            record.ShortName = MasterName(*given.Name);
            // A new name of 16 characters or fewer empties the long name. Otherwise the old long
            // name would stay in the record beside the new short one.
            record.LongName = given.Name->size() > MaxMasterNameLength ? *given.Name : std::string();
        }
        // Only the texts given change; every other byte goes back as it was.
        std::array<std::uint8_t, qfile::EmasterRecordSize> texts{};
        // Encoded into a scratch record, from which only the symbol's and the names' byte ranges
        // are copied. Encoding straight into the index could alter bytes the decoded record does
        // not carry.
        qfile::EncodeEmasterRecord(record, texts.data());
        if (given.Symbol) {
            std::copy_n(texts.begin() + 11, qfile::EmasterSymbolWidth, at + 11);
        }
        if (given.Name) {
            std::copy_n(texts.begin() + 32, qfile::EmasterShortNameWidth, at + 32);
            std::copy_n(texts.begin() + 139, qfile::EmasterLongNameWidth, at + 139);
        }
    }
    return bytes;
}

std::vector<std::uint8_t> RenamedInXmaster(std::vector<std::uint8_t> bytes, std::uint16_t number,
                                           const RenameRequest& given) {
    const std::size_t size = qfile::XmasterRecordSize;
    const std::size_t records =
        std::min(IndexRecordCount(qfile::SecurityIndex::Xmaster, bytes), bytes.size() / size - 1);
    for (std::size_t r = 1; r <= records; ++r) {
        std::uint8_t* at = bytes.data() + r * size;
        qfile::XmasterRecord record = qfile::DecodeXmasterRecord(at);
        // Matched by number alone, unlike EMASTER. The name has a single field here, so there is
        // no short form to keep in step.
        if (record.FileNumber != number) {
            continue;
        }
        record.Symbol = given.Symbol.value_or(record.Symbol);
        record.Name = given.Name.value_or(record.Name);
        std::array<std::uint8_t, qfile::XmasterRecordSize> texts{};
        qfile::EncodeXmasterRecord(record, texts.data());
        if (given.Symbol) {
            std::copy_n(texts.begin() + 1, qfile::XmasterSymbolWidth, at + 1);
        }
        if (given.Name) {
            std::copy_n(texts.begin() + 16, qfile::XmasterNameWidth, at + 16);
        }
    }
    return bytes;
}

}  // namespace

RenameOutcome PlanRename(const std::string& directoryText, const std::string& key,
                         const RenameRequest& request) {
    RenameOutcome outcome;
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    if (!request.Symbol && !request.Name) {
        outcome.Errors.push_back("neither a new symbol nor a new name is given");
        return outcome;
    }
    qfile::SecurityEntry listed;
    // The search also fills outcome.Directory with the place of the index that lists the security,
    // which can lie below the directory given. Everything after this reads and plans there.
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
    // MASTER's 16 symbol bytes end with the chart flag; the symbol is in the first 14.
    const bool flagged =
        listed.Index == qfile::SecurityIndex::Master && listed.Entry.DataServiceUse[15] == '*';
    // OldSymbol is compared with the new symbol below, so it must not contain the flag.
    outcome.OldSymbol = flagged ? qfile::EmasterSymbolOf(listed.Entry) : listed.Symbol;
    outcome.OldName = listed.ListName();
    // Holds trimmed copies of just the texts that were asked for; one left unset tells the later
    // steps to keep what is stored.
    RenameRequest given;
    if (request.Symbol) {
        given.Symbol = TrimmedText(*request.Symbol);
        CheckSymbol(*given.Symbol, outcome.Errors);
    }
    if (request.Name) {
        given.Name = TrimmedText(*request.Name);
        CheckName(*given.Name, outcome.Errors);
    }
    outcome.NewSymbol = given.Symbol.value_or(outcome.OldSymbol);
    outcome.NewName = given.Name.value_or(outcome.OldName);

    IndexFiles files;
    if (const StepStatus read = ReadIndexFiles(outcome.Directory, files); !read.Ok()) {
        outcome.Errors.push_back(read.Reason);
        return outcome;
    }
    // Whether EMASTER also describes this security. An EmasterRecord of 0 means that it has no
    // record there, since record 0 is the header. A paired security may have a name of up to 53
    // characters instead of 16.
    const bool paired = listed.Index == qfile::SecurityIndex::Emaster ||
                        (listed.Index == qfile::SecurityIndex::Master && listed.EmasterRecord != 0);
    if (given.Name) {
        CheckNameLength(*given.Name, listed.Index, paired, outcome.Errors);
    }
    // Changing only the case, as from "abc" to "ABC", skips the search: the symbol is no more
    // taken than before, even if another security already shares it.
    if (given.Symbol && !qfile::EqualsNoCase(*given.Symbol, outcome.OldSymbol)) {
        if (std::optional<std::string> taken =
                SymbolListedAlready(outcome.Directory, outcome.NewSymbol, outcome.FileNumber)) {
            outcome.Errors.push_back(*taken);
        }
    }
    if (!outcome.Errors.empty()) {
        return outcome;
    }

    const auto add = [&](qfile::SecurityIndex index, const std::vector<std::uint8_t>& bytes) {
        const IndexFile& file = files.Of(index);
        // Identical bytes make no write, so a rename to the present texts leaves Writes empty and
        // RenameSecurity returns without taking the lock.
        if (bytes == file.Bytes) {
            return;
        }
        outcome.Writes.push_back({file.Name, bytes, false, file.Bytes, SiblingName(file.Name, "BAK")});
        outcome.IndexesWritten.push_back(file.Name);
    };
    const auto sound = [&](qfile::SecurityIndex index) {
        const StepStatus status = CheckIndexSound(index, files.Of(index));
        if (!status.Ok()) {
            outcome.Errors.push_back(status.Reason);
        }
        return status.Ok();
    };
    switch (listed.Index) {
        case qfile::SecurityIndex::Master:
            // EMASTER is matched by the symbol in MASTER's entry and comes before MASTER in the
            // writes, as in an import. If it is unsound, MASTER is still checked so that both
            // problems are reported.
            if (paired && files.Emaster.Present() && sound(qfile::SecurityIndex::Emaster)) {
                add(qfile::SecurityIndex::Emaster,
                    RenamedInEmaster(files.Emaster.Bytes, outcome.FileNumber,
                                     qfile::EmasterSymbolOf(listed.Entry), given));
            }
            if (sound(qfile::SecurityIndex::Master)) {
                add(qfile::SecurityIndex::Master,
                    RenamedInMaster(files.Master.Bytes, outcome.FileNumber, given));
            }
            break;
        case qfile::SecurityIndex::Emaster:
            if (sound(qfile::SecurityIndex::Emaster)) {
                add(qfile::SecurityIndex::Emaster,
                    RenamedInEmaster(files.Emaster.Bytes, outcome.FileNumber, listed.Symbol, given));
            }
            break;
        case qfile::SecurityIndex::Xmaster:
            if (sound(qfile::SecurityIndex::Xmaster)) {
                add(qfile::SecurityIndex::Xmaster,
                    RenamedInXmaster(files.Xmaster.Bytes, outcome.FileNumber, given));
            }
            break;
    }
    if (!outcome.Errors.empty()) {
        // One index may have been planned before the other proved unsound. Both are dropped, as
        // changing one alone would leave them with different texts for the same security.
        outcome.Writes.clear();
        outcome.IndexesWritten.clear();
    }
    // Sorts only the names for the report; Writes keeps its order.
    SortIndexNames(outcome.IndexesWritten);
    return outcome;
}

RenameOutcome RenameSecurity(const std::string& directory, const std::string& key,
                             const RenameRequest& request, FileLayer& files) {
    RenameOutcome outcome = PlanRename(directory, key, request);
    // No lock is needed when the rename is refused or changes nothing.
    if (!outcome.Ok() || outcome.Writes.empty()) {
        return outcome;
    }
    // Planned again under the lock of the security's directory, on the files as they are then.
    const std::string entryDirectory = outcome.Directory;
    // The callback overwrites outcome, so the directory to lock was copied from it beforehand.
    const ChangeOutcome change = ApplyPlannedChange(
        entryDirectory,
        [&](std::vector<FileWrite>& writes) {
            outcome = PlanRename(directory, key, request);
            // If the key now leads to another directory, the lock held is not the one that
            // protects its indexes, so the change is given up instead of written there.
            if (outcome.Ok() && outcome.Directory != entryDirectory) {
                return ChangedByAnotherProgram(directory + " " + key);
            }
            if (outcome.Ok()) {
                writes = outcome.Writes;
            }
            return StepStatus{};
        },
        files, directory);
    // The plan's errors come before the status of the change. If the callback never ran, outcome
    // is still the first plan, which was sound, and the failure is reported as the Reason below.
    if (!outcome.Ok()) {
        return outcome;
    }
    if (!change.Ok()) {
        outcome.Reason = change.Status.Reason;
        return outcome;
    }
    outcome.Warning = change.Warning;
    return outcome;
}

}  // namespace editing
