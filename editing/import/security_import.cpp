/*
 * Adds a security made from CSV bars to a portfolio: it picks a file number, builds the data
 * file's bytes and appends a record to each index that must list it. PlanImport does the thinking
 * and writes nothing; it gathers refusals in the plan's Errors and finished byte images in its
 * Writes. ImportSecurity runs that plan inside ApplyPlannedChange, so number and images come from
 * the indexes as they are under the lock. The With...Record functions take an index's bytes by
 * value and return the grown copy. The symbol and name checks are shared with renaming.
 */
#include "editing/import/security_import.h"

#include <algorithm>
#include <array>

#include "editing/engine/index_files.h"
#include "editing/engine/master_date.h"
#include "editing/import/new_portfolio.h"
#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// One bit for each field kind, found by the kind's integer value. DataFileBytes walks the table
// from the front, so kind order, not bit order, sets the columns of a record: the time bit is the
// highest but stands second.
constexpr std::array<std::uint8_t, qfile::FieldKindCount> KindBits = {0x01, 0x80, 0x20, 0x02,
                                                                      0x04, 0x08, 0x10, 0x40};
constexpr std::uint8_t TimeBit = 0x80;
// The file type MASTER records carry for the CompuTrac data files.
constexpr std::uint16_t DataFileType = 101;

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        // Text of blanks only becomes empty, which CheckSymbol and CheckName then refuse. Without
        // this return substr would get npos as its start and throw.
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Cuts first and strips blanks second, because the cut itself can expose a blank: "Consolidated Ag
// Company" cut to 16 characters ends in a blank and becomes "Consolidated Ag".
std::string FirstChars(const std::string& text, std::size_t count) {
    std::string cut = text.substr(0, std::min(count, text.size()));
    while (!cut.empty() && cut.back() == ' ') {
        cut.pop_back();
    }
    return cut;
}

// The field has no terminator: shorter text is padded with blanks, and text beyond 16 characters
// is dropped.
void PadInto(const std::string& text, std::array<char, 16>& field) {
    field.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

// The index's bytes with room for one more record after its counted ones, and that record's offset.
std::size_t MakeRoom(qfile::SecurityIndex index, std::vector<std::uint8_t>& bytes) {
    const std::size_t size = IndexRecordSize(index);
    // Record 0 is the header, hence the + 1: with 3 counted records the new one starts at 4 *
    // size. The offset depends on the header's count, so callers must raise that count only after
    // this call. The resize can move the bytes, so pointers into them have to be taken afterwards
    // as well.
    const std::size_t at = (IndexRecordCount(index, bytes) + 1) * size;
    if (bytes.size() < at + size) {
        bytes.resize(at + size, 0);
    }
    // A record left over past the count is no part of the index: the new one replaces it whole.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + size), 0);
    return at;
}

}  // namespace

std::uint16_t TimeFrameOf(const std::vector<CsvBar>& bars) {
    const auto seconds = [](std::int32_t hhmmss) {
        // Splits the digits of the time: 93015 gives 9 * 3600 + 30 * 60 + 15 = 34215 seconds.
        // Subtracting the raw numbers would be wrong across an hour, where 95900 to 100000 is one
        // minute.
        return hhmmss / 10000 * 3600 + (hhmmss / 100) % 100 * 60 + hhmmss % 100;
    };
    int shortest = 0;
    for (std::size_t i = 1; i < bars.size(); ++i) {
        if (bars[i].FileDate != bars[i - 1].FileDate) {
            continue;
        }
        const int step = seconds(bars[i].FileTime) - seconds(bars[i - 1].FileTime);
        // Steps of zero or less, from repeated or unordered times, are passed over. Bars at 93000,
        // 93500 and 94500 give steps of 300 and 600 seconds, so the result is 5; a shortest step
        // of 90 seconds is no whole minute and gives 1.
        if (step > 0 && (shortest == 0 || step < shortest)) {
            shortest = step;
        }
    }
    return shortest > 0 && shortest % 60 == 0 ? static_cast<std::uint16_t>(shortest / 60) : 1;
}

std::vector<std::uint8_t> WithMasterRecord(std::vector<std::uint8_t> master, const NewSecurity& request,
                                           const ImportPlan& plan, const BarSpan& span) {
    const std::size_t at = MakeRoom(qfile::SecurityIndex::Master, master);
    qfile::MasterEntry entry;
    entry.FileNumber = plan.FileNumber;
    qfile::StoreU16Le(entry.Reserved1.data(), DataFileType);
    // Each field takes 4 bytes in the data file, so this must agree with the record length
    // DataFileBytes uses: 7 fields make 28.
    entry.RecordLength = static_cast<std::int8_t>(4 * plan.FieldCount);
    entry.FieldCount = static_cast<std::int8_t>(plan.FieldCount);
    PadInto(FirstChars(request.Name, MaxMasterNameLength), entry.IssueName);
    // Dates count years from 1900, so 5 January 2024 is 1240105. Such numbers stay below 2^24 and
    // a float holds them exactly; the eight-digit form 20240105 would not be sure to survive.
    entry.FirstDate = static_cast<float>(span.FirstDate);
    entry.LastDate = static_cast<float>(span.LastDate);
    entry.DataFormat = plan.Periodicity;
    qfile::StoreU16Le(entry.Reserved34.data(), plan.Minutes);
    // The symbol's 14 bytes, then a blank and the flag (blank: no chart flag).
    PadInto(request.Symbol, entry.DataServiceUse);
    qfile::EncodeMasterEntry(entry, master.data() + at);

    qfile::MasterHeader header = qfile::DecodeMasterHeader(master.data());
    header.EntryCount = static_cast<std::int16_t>(header.EntryCount + 1);
    // The first two bytes of Rest keep the highest file number. A new security may fill a gap, so
    // the maximum is taken: with 12 stored and 5 added, 12 stays.
    const std::uint16_t highest = qfile::LoadU16Le(header.Rest.data());
    qfile::StoreU16Le(header.Rest.data(), std::max(highest, plan.FileNumber));
    qfile::EncodeMasterHeader(header, master.data());
    return master;
}

std::vector<std::uint8_t> WithEmasterRecord(std::vector<std::uint8_t> emaster, const NewSecurity& request,
                                            const ImportPlan& plan, const BarSpan& span) {
    const std::size_t at = MakeRoom(qfile::SecurityIndex::Emaster, emaster);
    qfile::EmasterRecord record;
    record.Signature = {'6', '6'};
    // One byte is enough here because PlanImport sends only numbers up to 255 to MASTER and
    // EMASTER; a larger one would be cut.
    record.FileNumber = static_cast<std::uint8_t>(plan.FileNumber);
    record.FieldCount = static_cast<std::uint8_t>(plan.FieldCount);
    record.FieldBits = plan.FieldBits;
    record.Flag = ' ';
    record.Symbol = request.Symbol;
    record.ShortName = FirstChars(request.Name, MaxMasterNameLength);
    record.Periodicity = plan.Periodicity;
    record.IntradayMinutes = plan.Minutes;
    record.FirstDate = static_cast<float>(span.FirstDate);
    record.LastDate = static_cast<float>(span.LastDate);
    // Without a time field the record's times keep their defaults, even though the span carries
    // values.
    if ((plan.FieldBits & TimeBit) != 0) {
        record.FirstTime = static_cast<float>(span.FirstTime);
        record.LastTime = static_cast<float>(span.LastTime);
    }
    record.FirstDateCopy = span.FirstDate + 19000000;
    // The long name is filled only when the short one had to cut something. A name of exactly 16
    // characters leaves it empty, one of 17 is stored in both places, cut in the first.
    record.LongName = request.Name.size() > MaxMasterNameLength ? request.Name : std::string();
    qfile::EncodeEmasterRecord(record, emaster.data() + at);

    qfile::EmasterHeader header = qfile::DecodeEmasterHeader(emaster.data());
    header.RecordCount = static_cast<std::uint16_t>(header.RecordCount + 1);
    header.LastFileNumber = std::max(header.LastFileNumber, plan.FileNumber);
    qfile::EncodeEmasterHeader(header, emaster.data());
    return emaster;
}

std::vector<std::uint8_t> WithXmasterRecord(std::vector<std::uint8_t> xmaster, const NewSecurity& request,
                                            const ImportPlan& plan, const BarSpan& span) {
    const std::size_t at = MakeRoom(qfile::SecurityIndex::Xmaster, xmaster);
    qfile::XmasterRecord record;
    record.RecordType = 1;
    record.Symbol = request.Symbol;
    record.Name = request.Name;
    record.Periodicity = plan.Periodicity;
    record.IntradayMinutes = plan.Minutes;
    record.FileNumber = plan.FileNumber;
    record.FieldBits = plan.FieldBits;
    record.FirstDateCopy = span.FirstDate + 19000000;
    record.FirstDate = span.FirstDate + 19000000;
    record.LastDate = span.LastDate + 19000000;
    qfile::EncodeXmasterRecord(record, xmaster.data() + at);

    qfile::XmasterHeader header = qfile::DecodeXmasterHeader(xmaster.data());
    header.HasMagic = true;
    header.RecordCount = static_cast<std::uint16_t>(header.RecordCount + 1);
    header.RecordCountCopy = header.RecordCount;
    // Unlike the other two headers this one holds the number after the highest: adding file 256
    // raises it to at least 257. The maximum keeps a larger value already there when a gap is
    // filled.
    header.NextFileNumber = std::max<std::uint16_t>(header.NextFileNumber, plan.FileNumber + 1);
    qfile::EncodeXmasterHeader(header, xmaster.data());
    return xmaster;
}

namespace {

// The request's own problems, and those of the CSV's fields against it.
void CheckRequest(const NewSecurity& request, const CsvBars& csv, ImportPlan& plan) {
    std::vector<std::string>& errors = plan.Errors;
    CheckSymbol(request.Symbol, errors);
    CheckName(request.Name, errors);
    const bool timed = csv.Has(qfile::FieldTime);
    // A periodicity that was given is kept even when it contradicts the bars, so that the checks
    // below can refuse it rather than silently change it.
    plan.Periodicity = request.Periodicity.value_or(timed ? 'I' : 'D');
    if (std::string("DWMQYI").find(plan.Periodicity) == std::string::npos || plan.Periodicity == '\0') {
        errors.push_back(std::string("the periodicity must be D, W, M, Q, Y or I, not ") + plan.Periodicity);
    } else if (timed && plan.Periodicity != 'I') {
        errors.push_back(csv.FileName +
                         ": the bars have times, so the security must be intraday (periodicity I)");
    } else if (!timed && plan.Periodicity == 'I' && csv.Ok()) {
        // Reported only when the CSV itself was sound, since a failed CSV has its own errors in
        // the plan already and its missing times may follow from them.
        errors.push_back(csv.FileName +
                         ": an intraday security needs the time of each bar, and there is no Time "
                         "column with times");
    }
    if (request.Minutes && plan.Periodicity != 'I') {
        errors.push_back("a time frame in minutes is for intraday securities (periodicity I) only");
    } else if (request.Minutes && (*request.Minutes < 1 || *request.Minutes > 1440)) {
        errors.push_back("the time frame must be 1 to 1440 minutes");
    }
    // The derived time frame is used only when none was given, and other periodicities store 0.
    // Without bars TimeFrameOf returns 1, so this line also works for a CSV that failed.
    plan.Minutes = plan.Periodicity == 'I' ? request.Minutes.value_or(TimeFrameOf(csv.Bars)) : 0;
    if (!csv.Ok()) {
        return;
    }
    plan.FieldBits = csv.FieldBits();
    if (!IsStandardFieldSet(plan.FieldBits)) {
        errors.push_back(csv.FileName + ": its fields (" + csv.FieldList() +
                         ") make no standard record layout, and no F<n>.DOP is written to describe another; "
                         "the bars need Date, High, Low and Close, then Volume, then Open, then "
                         "OpenInterest, each only with those before it (and Time for intraday bars)");
    }
    // The header of a data file counts itself as a record, so 65534 bars are stored as 65535, the
    // largest 16-bit value. One bar more would wrap the count to 0.
    if (csv.Bars.size() > static_cast<std::size_t>(MaxDataFileBars)) {
        errors.push_back(csv.FileName + ": holds " + std::to_string(csv.Bars.size()) +
                         " bars; a data file holds at most " + std::to_string(MaxDataFileBars));
    }
}

}  // namespace

void CheckSymbol(const std::string& symbol, std::vector<std::string>& errors) {
    if (symbol.empty()) {
        errors.push_back("the symbol is empty");
    } else if (symbol.size() > MaxSymbolLength) {
        errors.push_back("the symbol \"" + symbol + "\" is longer than " + std::to_string(MaxSymbolLength) +
                         " characters");
    }
    // Tested apart from the length, so a symbol that is both too long and holds a control
    // character gets both messages. An empty symbol passes here and is reported once.
    if (!IsIndexText(symbol)) {
        errors.push_back("the symbol may not hold control characters");
    }
}

void CheckName(const std::string& name, std::vector<std::string>& errors) {
    if (name.empty()) {
        errors.push_back("the name is empty");
    }
    if (!IsIndexText(name)) {
        errors.push_back("the name may not hold control characters");
    }
    const std::string shortName = FirstChars(name, MaxMasterNameLength);
    // The marker must fill the last 5 of the 16 characters MASTER holds, as in "ABCDEFGHIJK<DIR>".
    // The size test comes first because compare throws when its start lies beyond the end of the
    // text.
    if (shortName.size() >= 16 && shortName.compare(11, 5, "<DIR>") == 0) {
        errors.push_back("a name with <DIR> as its characters 12 to 16 would read as a sub-directory");
    }
}

void CheckNameLength(const std::string& name, qfile::SecurityIndex index, bool hasEmaster,
                     std::vector<std::string>& errors) {
    // XMASTER is decided first: its limit holds even when the portfolio has an EMASTER. A name of
    // 50 characters therefore passes for a security in EMASTER but is refused for one in XMASTER,
    // and with MASTER alone the limit is 16.
    const bool extended = index == qfile::SecurityIndex::Xmaster;
    const bool emaster = hasEmaster || index == qfile::SecurityIndex::Emaster;
    const std::size_t limit = extended  ? MaxXmasterNameLength
                              : emaster ? MaxEmasterNameLength
                                        : MaxMasterNameLength;
    if (name.size() > limit) {
        errors.push_back("the name is longer than " + std::to_string(limit) + " characters" +
                         (extended ? ", the most XMASTER holds"
                          : emaster
                              ? ", the most EMASTER holds"
                              : ", and the portfolio has no EMASTER to hold a longer name than MASTER"));
    }
}

std::optional<std::string> SymbolListedAlready(const std::string& directory, const std::string& symbol,
                                               std::uint16_t except) {
    qfile::PortfolioIndex index;
    // An index that cannot be read also gives no reason, so an empty result does not prove the
    // symbol free. PlanImport and PlanRename call ReadIndexFiles before this and report its
    // failure themselves.
    if (symbol.empty() || qfile::Failed(qfile::ReadPortfolioIndex(directory, index))) {
        return std::nullopt;
    }
    for (const qfile::SecurityEntry& listed : index.Securities) {
        // Sub-directory entries are no securities and are skipped, as is the security being
        // renamed, which would otherwise clash with itself.
        if (!listed.IsSubdirectory() && listed.FileNumber() != except &&
            qfile::EqualsNoCase(listed.Symbol, symbol)) {
            return "the symbol " + symbol + " is listed already (" +
                   qfile::SecurityFileName(listed.FileNumber(), listed.DataExtension()) + ", " +
                   listed.ListName() + ")";
        }
    }
    return std::nullopt;
}

std::string TrimmedText(const std::string& text) {
    return Trimmed(text);
}

std::string MasterName(const std::string& name) {
    return FirstChars(name, MaxMasterNameLength);
}

bool IsStandardFieldSet(std::uint8_t fieldBits) {
    const auto withoutTime = static_cast<std::uint8_t>(fieldBits & ~TimeBit);
    // Each set adds one field to the one before, so a gap is refused: 0x1F (with volume) passes,
    // 0x2F (open without volume) does not. The time bit is taken off first, so 0x9F passes like
    // 0x1F.
    return withoutTime == 0x0F || withoutTime == 0x1F || withoutTime == 0x3F || withoutTime == 0x7F;
}

bool IsIndexText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, letters beyond ASCII are negative and would fail the test for 32
        // or more; the cast keeps them allowed.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte != 127;
    });
}

std::vector<std::uint8_t> DataFileBytes(const std::vector<CsvBar>& bars, std::uint8_t fieldBits) {
    std::vector<qfile::FieldKind> kinds;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        if ((fieldBits & KindBits[static_cast<std::size_t>(kind)]) != 0) {
            kinds.push_back(static_cast<qfile::FieldKind>(kind));
        }
    }
    const std::size_t length = 4 * kinds.size();
    // Record 0 is the header, as long as a bar's record, with the count of records including
    // itself in bytes 2 and 3. Ten bars of 7 fields take 28 * 11 = 308 bytes and a count of 11. At
    // least one field must be set, or there is no room for that count.
    std::vector<std::uint8_t> bytes(length * (bars.size() + 1), 0);
    qfile::StoreU16Le(bytes.data() + 2, static_cast<std::uint16_t>(bars.size() + 1));
    std::uint8_t* record = bytes.data() + length;
    for (const CsvBar& bar : bars) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const float value = kinds[k] == qfile::FieldDate   ? static_cast<float>(bar.FileDate)
                                : kinds[k] == qfile::FieldTime ? static_cast<float>(bar.FileTime)
                                                               : bar.Value(kinds[k]);
            qfile::FloatToMbf(value, record + 4 * k);
        }
        record += length;
    }
    return bytes;
}

// Problems are collected so that the user sees several at once; an early return is made only where
// the later steps have nothing to work on. The order matters: the file number decides the index,
// and the index decides the name limit and the file name.
ImportPlan PlanImport(const std::string& directoryText, const NewSecurity& given, const CsvBars& csv) {
    ImportPlan plan;
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    NewSecurity request = given;
    request.Symbol = Trimmed(request.Symbol);
    request.Name = Trimmed(request.Name);
    plan.Errors = csv.Errors;
    CheckRequest(request, csv, plan);

    IndexFiles files;
    const StepStatus read = ReadIndexFiles(directory, files);
    if (!read.Ok()) {
        plan.Errors.push_back(read.Reason);
        return plan;
    }
    if (!files.Master.Present()) {
        plan.Errors.push_back(directory + " holds no MASTER: it is no portfolio (barvane-cli new makes one)");
        return plan;
    }
    if (const StepStatus sound = CheckIndexSound(qfile::SecurityIndex::Master, files.Master); !sound.Ok()) {
        plan.Errors.push_back(sound.Reason);
        return plan;
    }
    if (std::optional<std::string> listed = SymbolListedAlready(directory, request.Symbol, 0)) {
        plan.Errors.push_back(*listed);
    }

    const std::vector<bool> used = UsedFileNumbers(files);
    // MASTER holds 255 records, its sub-directory entries among them; when they are all taken the
    // security goes to XMASTER, whatever number below 256 is free.
    const bool masterFull =
        IndexRecordCount(qfile::SecurityIndex::Master, files.Master.Bytes) >= MaxMasterRecords;
    // The position in used is the file number, so the vector must reach past 255 and have entry 0
    // marked as taken. With 1 to 4 in use the result is 5. When 1 to 255 are all in use the search
    // runs on to 256 and so to XMASTER, even if MASTER has room for records.
    const auto free = std::find(used.begin() + (masterFull ? 256 : 0), used.end(), false);
    if (free == used.end()) {
        plan.Errors.push_back("every file number of the portfolio is in use");
        return plan;
    }
    plan.FileNumber = static_cast<std::uint16_t>(free - used.begin());
    plan.Index = plan.FileNumber <= 255 ? qfile::SecurityIndex::Master : qfile::SecurityIndex::Xmaster;
    const bool extended = plan.Index == qfile::SecurityIndex::Xmaster;
    // Only an index that will get the new record has to be sound: a damaged EMASTER does not stop
    // an import into XMASTER.
    if (!extended && files.Emaster.Present()) {
        if (const StepStatus sound = CheckIndexSound(qfile::SecurityIndex::Emaster, files.Emaster);
            !sound.Ok()) {
            plan.Errors.push_back(sound.Reason);
        }
    }
    if (extended && files.Xmaster.Present()) {
        if (const StepStatus sound = CheckIndexSound(qfile::SecurityIndex::Xmaster, files.Xmaster);
            !sound.Ok()) {
            plan.Errors.push_back(sound.Reason);
        }
    }
    CheckNameLength(request.Name, plan.Index, files.Emaster.Present(), plan.Errors);
    plan.DataName = qfile::FollowCase(files.Master.Name,
                                      qfile::SecurityFileName(plan.FileNumber, extended ? "MWD" : "DAT"));
    if (!plan.Ok()) {
        return plan;
    }

    plan.FieldCount = qfile::FieldCountOfBits(plan.FieldBits);
    plan.Bars = static_cast<std::int32_t>(csv.Bars.size());
    // The span is read from the ends, not searched for, so the bars must be in date order and
    // there must be at least one.
    const BarSpan span{csv.Bars.front().FileDate, csv.Bars.front().FileTime, csv.Bars.back().FileDate,
                       csv.Bars.back().FileTime};
    // The data file comes before any index, so an index never lists a security whose file has yet
    // to be written.
    plan.Writes.push_back({plan.DataName, DataFileBytes(csv.Bars, plan.FieldBits), true, std::nullopt, {}});
    const auto changed = [&plan](const IndexFile& file, std::vector<std::uint8_t> bytes) {
        plan.Writes.push_back(
            {file.Name, std::move(bytes), false, file.Bytes, SiblingName(file.Name, "BAK")});
    };
    if (extended) {
        if (files.Xmaster.Present()) {
            changed(files.Xmaster, WithXmasterRecord(files.Xmaster.Bytes, request, plan, span));
            plan.IndexesWritten.push_back(files.Xmaster.Name);
        } else {
            // The serial MASTER carries ties the new XMASTER to it.
            std::vector<std::uint8_t> empty = EmptyXmasterBytes();
            std::copy_n(files.Master.Bytes.begin() + 49, 4, empty.begin() + 6);
            const std::string name = qfile::FollowCase(files.Master.Name, "XMASTER");
            plan.Writes.push_back(
                {name, WithXmasterRecord(empty, request, plan, span), true, std::nullopt, {}});
            plan.IndexesWritten.push_back(name);
            plan.CreatesXmaster = true;
        }
    } else {
        if (files.Emaster.Present()) {
            changed(files.Emaster, WithEmasterRecord(files.Emaster.Bytes, request, plan, span));
        }
        // MASTER last: once it lists the security, every file of it is in place.
        changed(files.Master, WithMasterRecord(files.Master.Bytes, request, plan, span));
        // Names for the report, MASTER first. This is not the order of the writes, which is data
        // file, EMASTER, MASTER.
        plan.IndexesWritten.push_back(files.Master.Name);
        if (files.Emaster.Present()) {
            plan.IndexesWritten.push_back(files.Emaster.Name);
        }
    }
    return plan;
}

ImportOutcome ImportSecurity(const std::string& directory, const NewSecurity& security, const CsvBars& csv,
                             FileLayer& files) {
    ImportOutcome outcome;
    if (!csv.Ok()) {
        // Nothing can be written for a CSV with errors, so no lock is taken; the plan is made only
        // to report the request's and portfolio's problems along with the CSV's.
        outcome.Plan = PlanImport(directory, security, csv);
        return outcome;
    }
    // The file number is chosen under the portfolio's lock: two imports never take the same one.
    const ChangeOutcome change = ApplyPlannedChange(
        qfile::WithTrailingSlash(directory),
        [&](std::vector<FileWrite>& writes) {
            outcome.Plan = PlanImport(directory, security, csv);
            if (outcome.Plan.Ok()) {
                writes = outcome.Plan.Writes;
            }
            // A refused plan is not a failed step: writes stays empty and the reasons travel in
            // outcome.Plan.
            return StepStatus{};
        },
        files);
    // A plan without errors holds at least the data file's write, so no errors and no writes
    // together mean that the callback never ran, for example because the change failed before it.
    // Planning here, outside the lock, lets the request's own problems be reported ahead of that
    // failure.
    if (outcome.Plan.Errors.empty() && outcome.Plan.Writes.empty() && !change.Ok()) {
        outcome.Plan = PlanImport(directory, security, csv);
    }
    if (!outcome.Plan.Ok()) {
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
