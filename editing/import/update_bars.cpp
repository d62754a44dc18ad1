/*
 * Merges rows read from text files into a security's data file, or gathers them into the bars of a
 * security that has no file yet, all in memory and without writing to disk. For a listed security,
 * OpenForMerge yields the open file and its field layout, and MergeOpened reads it, sorts and
 * groups the rows by date and time, and compares each group with the held bar of that key. The
 * result is a short append, the whole new file next to the old bytes, or just counts and messages
 * when there is nothing to write. WriteWholeInstead later turns an append into the whole-file
 * form, after checking the file against what the append recorded. CollectNewBars has no layout to
 * follow, so it derives fields, periodicity and time use from the rows themselves. Refusals and
 * conflicts concern single rows or groups and let the rest go on, while a Problem concerns the
 * security as a whole.
 */
#include "editing/import/update_bars.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <tuple>
#include <utility>

#include "editing/engine/file_steps.h"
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

// The value fields in the order messages name them, with their bit in an index's field bitset.
constexpr struct {
    qfile::FieldKind Kind;
    // CollectNewBars ORs these bits together. Rows giving HIGH, LOW, CLOSE and VOLUME, with the
    // date bit 0x01, make 0x1F; OPEN as well makes 0x3F.
    std::uint8_t Bit;
    // The table's order also decides which missing field a refusal names: the checks keep the
    // first reason found, so a row lacking both OPEN and VOLUME is refused for OPEN.
    const char* Word;
} ValueFields[] = {{qfile::FieldOpen, 0x20, "OPEN"},  {qfile::FieldHigh, 0x02, "HIGH"},
                   {qfile::FieldLow, 0x04, "LOW"},    {qfile::FieldClose, 0x08, "CLOSE"},
                   {qfile::FieldVol, 0x10, "VOLUME"}, {qfile::FieldOI, 0x40, "OPENINT"}};
// Date and time stay out of ValueFields because they form a bar's key: they are handled apart from
// the values a row may leave out, and are not compared as values.
constexpr std::uint8_t DateBit = 0x01;
constexpr std::uint8_t TimeBit = 0x80;

// The latest date of the records, rounded as RecordKey rounds it (INT32_MIN for none), found from the
// stored bytes: an MBF number that is not negative, read as a little-endian integer, orders as the
// numbers do. nullopt when a date is negative: then only decoding each one tells.
std::optional<std::int32_t> LatestDay(const std::uint8_t* records, std::int32_t count, std::size_t length,
                                      std::size_t dateAt) {
    // Zero is below every stored non-negative number, so it is a neutral start; the case of no
    // records is told apart by count, after the loop.
    std::uint32_t latest = 0;
    for (std::int32_t b = 0; b < count; ++b) {
        const std::uint32_t stored =
            qfile::LoadU32Le(records + static_cast<std::size_t>(b) * length + dateAt);
        // Bit 23 is the sign and the top byte the exponent. An exponent of 0 means the number is
        // zero whatever the sign bit says, so only a set sign with a nonzero exponent counts as
        // negative.
        if ((stored & 0x00800000U) != 0 && (stored >> 24) != 0) {
            return std::nullopt;
        }
        // The exponent sits in the highest byte and the mantissa below it, so integer order is
        // numeric order: 1.0 is stored as 0x81000000, 1.5 as 0x81400000 and 2.0 as 0x82000000.
        latest = std::max(latest, stored);
    }
    if (count == 0) {
        // The lowest possible day makes any row's date later than "every held bar" of an empty
        // file, so MergeOpened takes its quick path there too.
        return std::numeric_limits<std::int32_t>::min();
    }
    // Only the winning number is decoded, once, instead of one conversion for each record.
    std::uint8_t bytes[4];
    qfile::StoreU32Le(bytes, latest);
    return WholeNumber(qfile::MbfToFloat(bytes));
}

// The row's date, time and the values it gives into a record of the layout; other bytes stay.
void PutRow(const DailyRow& row, const qfile::FieldLayout& layout, std::uint8_t* record) {
    // A field the layout lacks is dropped silently, so a row's OPEN does no harm to a security
    // without that field. Columns count from 1 and take 4 bytes each: column 5 starts at byte 16.
    const auto put = [&](qfile::FieldKind kind, float value) {
        if (layout.Has(kind)) {
            qfile::FloatToMbf(value, record + 4 * (layout.Column[kind] - 1));
        }
    };
    put(qfile::FieldDate, static_cast<float>(row.Bar.FileDate));
    put(qfile::FieldTime, static_cast<float>(row.Bar.FileTime));
    for (const auto& field : ValueFields) {
        // A value the row does not give is left as the caller prepared it: the held bar's value,
        // or zero in a new record.
        if (row.Has(field.Kind)) {
            put(field.Kind, row.Bar.Value(field.Kind));
        }
    }
}

const char* PeriodWord(char periodicity) {
    switch (periodicity) {
        case 'D':
            return "daily";
        case 'W':
            return "weekly";
        case 'M':
            return "monthly";
        case 'I':
            return "intraday";
        default:
            return "of another periodicity";
    }
}

// The rows in date and time order, rows of one date in the order of their files and lines.
std::vector<const DailyRow*> InOrder(std::vector<const DailyRow*> rows, bool timed) {
    // Without times the time counts as 0, so rows of one date end up adjacent, as the grouping
    // loops need. File and line break the ties, which makes the last row of a group the one from
    // the last file, and the latest line within it.
    std::stable_sort(rows.begin(), rows.end(), [timed](const DailyRow* a, const DailyRow* b) {
        return std::make_tuple(a->Bar.FileDate, timed ? a->Bar.FileTime : 0, a->File, a->Bar.Line) <
               std::make_tuple(b->Bar.FileDate, timed ? b->Bar.FileTime : 0, b->File, b->Bar.Line);
    });
    return rows;
}

// The group of rows of one date and time starting at begin, as one record: the same record from all
// (the repeats are counted held), the last one's when replacing, else none (a conflict, told).
struct Group {
    std::size_t End = 0;
    bool Agreed = true;
};

std::string Places(const std::vector<DailyFile>& files, const std::vector<const DailyRow*>& rows,
                   std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
        text += (i == begin ? "" : "; ") + files[static_cast<std::size_t>(rows[i]->File)].FileName +
                ", line " + std::to_string(rows[i]->Bar.Line);
    }
    return text;
}

std::string Where(const std::vector<DailyFile>& files, const DailyRow& row) {
    return files[static_cast<std::size_t>(row.File)].FileName + ", line " + std::to_string(row.Bar.Line);
}

}  // namespace

// Opens the data file without reading its bars. Failure is told through Problem, which MergeOpened
// passes on, so a caller may hand over the result unchecked. DataName stays empty when the layout
// fails or the file is missing.
OpenedData OpenForMerge(const std::string& directory, const qfile::SecurityEntry& listed) {
    OpenedData data;
    const std::string shown = qfile::SecurityFileName(listed.FileNumber(), listed.DataExtension());
    // MergeOpened steps through the file by RecordLength and finds fields by the layout's columns,
    // so the two must fit each other; a date column is needed because it is part of every key.
    if (qfile::Failed(qfile::LoadSecurityLayout(directory, listed, data.Layout)) ||
        qfile::Failed(qfile::CheckRecordShape(listed.Entry, data.Layout)) ||
        !data.Layout.Has(qfile::FieldDate)) {
        data.Problem = "the field layout of " + shown + " cannot be read or does not fit its records";
        return data;
    }
    qfile::OpenResult opened = qfile::OpenNoCase(directory, shown);
    if (!opened.Present) {
        data.Problem = shown + " is missing";
        return data;
    }
    // The name as found on disk, whose letter case may differ from the one built from the file
    // number; later messages and the append's Target use it.
    data.DataName = FileNameOf(opened.Path);
    data.File = std::move(opened.File);
    if (!data.File.IsOpen()) {
        data.Problem = "cannot read " + data.DataName;
    }
    return data;
}

SecurityMerge MergeRows(const std::string& directory, const qfile::SecurityEntry& listed,
                        const std::vector<const DailyRow*>& given, const std::vector<DailyFile>& files,
                        bool replace, std::size_t inPlace) {
    return MergeOpened(OpenForMerge(directory, listed), listed, given, files, replace, inPlace);
}

// Works out what the file would become. At most one form of change comes back: Append, or Old with
// Bytes; neither is set when a Problem stops it or nothing is to be added or replaced. inPlace is
// the largest number of new bytes that may go as an append, and 0 rules appends out.
SecurityMerge MergeOpened(OpenedData data, const qfile::SecurityEntry& listed,
                          const std::vector<const DailyRow*>& given, const std::vector<DailyFile>& files,
                          bool replace, std::size_t inPlace) {
    SecurityMerge merge;
    merge.Problem = std::move(data.Problem);
    merge.DataName = std::move(data.DataName);
    if (!merge.Problem.empty()) {
        return merge;
    }
    const qfile::FieldLayout& layout = data.Layout;
    // One for each thread, reused from security to security and never cleared: an update reads
    // thousands of files.
    thread_local std::vector<std::uint8_t> buffer;
    const auto size = static_cast<std::size_t>(data.File.Size());
    // The buffer only grows, so after a larger file it still holds that file's bytes past size;
    // everything below goes through the span old, which ends at size. The next merge on this
    // thread overwrites it, so whatever is returned must be copied out.
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    const std::span<const std::uint8_t> old(buffer.data(), size);
    const auto length = static_cast<std::size_t>(listed.Entry.RecordLength);
    const bool read = data.File.ReadWholeAt(0, buffer.data(), size);
    data.File.Close();
    // The header takes up one whole record, so a file shorter than that cannot be decoded.
    if (!read || old.size() < length) {
        merge.Problem = "cannot read " + merge.DataName;
        return merge;
    }
    const qfile::DataFileHeader header = qfile::DecodeDataFileHeader(old.data());
    const std::int32_t present =
        qfile::PresentBars(header, static_cast<std::int64_t>(old.size()), static_cast<int>(length));
    // Bar b lies at records + b * length, since the header fills the first record of the file.
    const std::uint8_t* records = old.data() + length;
    const bool timed = layout.Has(qfile::FieldTime);
    const std::string symbol = listed.Symbol;

    const std::optional<std::int32_t> latestDay = LatestDay(
        records, present, length, 4 * static_cast<std::size_t>(layout.Column[qfile::FieldDate] - 1));

    // The rows the security can take.
    std::vector<const DailyRow*> rows;
    for (const DailyRow* row : given) {
        const char format = listed.Entry.DataFormat;
        // Compared only when the row states a periodicity and the index holds one of the four
        // known letters; otherwise the row is taken as fitting. A mismatch counts as skipped, not
        // refused: a weekly row for a daily security does not end up in Refused.
        if (row->Periodicity != 0 && std::string("DWMI").find(format) != std::string::npos &&
            row->Periodicity != format) {
            merge.Skipped.push_back(Where(files, *row) + ": " + symbol + " is " + PeriodWord(format) +
                                    ", the row " + PeriodWord(row->Periodicity));
            continue;
        }
        std::string why;
        if (timed && !row->Timed) {
            // A row with a time of 0 passes for a security without times, as nothing is lost by
            // dropping it; any other time would be.
            why = "no time, and the bars of " + symbol + " have times";
        } else if (!timed && row->Timed && row->Bar.FileTime != 0) {
            why = "a time, and the bars of " + symbol + " have none";
        }
        for (const auto& field : ValueFields) {
            // Open interest, which stocks lack, is 0 where a file leaves it out.
            if (why.empty() && layout.Has(field.Kind) && !row->Has(field.Kind) &&
                field.Kind != qfile::FieldOI) {
                why = std::string("no ") + field.Word + " value, a field " + symbol + " has";
            }
        }
        if (!why.empty()) {
            merge.Refused.push_back(Where(files, *row) + ": " + why);
            continue;
        }
        rows.push_back(row);
    }
    rows = InOrder(std::move(rows), timed);

    // The held bars by date and time (the first of a repeated one); none can match when every row
    // is of a later day than every held bar.
    const bool beyondHeld = latestDay && (rows.empty() || rows.front()->Bar.FileDate > *latestDay);
    std::vector<std::pair<Key, std::int32_t>> held;
    if (!beyondHeld) {
        held.reserve(static_cast<std::size_t>(present));
        for (std::int32_t b = 0; b < present; ++b) {
            held.emplace_back(RecordKey(records + static_cast<std::size_t>(b) * length, layout), b);
        }
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        // Files are usually in order already, and checking is cheaper than sorting. The sort must
        // be stable so that, among bars of the same key, the lookup finds the one that comes first
        // in the file.
        if (!std::is_sorted(held.begin(), held.end(), byKey)) {
            std::stable_sort(held.begin(), held.end(), byKey);
        }
    }
    // Gives the record number of the held bar, or -1. With beyondHeld the list is empty, so every
    // key comes back as -1 and is treated as new.
    const auto findHeld = [&held](const Key& key) -> std::int32_t {
        const auto at = std::lower_bound(held.begin(), held.end(), key,
                                         [](const auto& entry, const Key& k) { return entry.first < k; });
        return at != held.end() && at->first == key ? at->second : -1;
    };

    // Each date and time the rows give, as the record it will hold, or nothing.
    std::vector<std::pair<Key, std::vector<std::uint8_t>>> adding;
    // Indexed by held bar; an empty entry means the bar stays. It may have no entries at all with
    // beyondHeld, because no key then matches a held bar.
    std::vector<std::vector<std::uint8_t>> replacing(beyondHeld ? 0 : static_cast<std::size_t>(present));
    std::vector<std::uint8_t> record(length);
    std::vector<std::uint8_t> other(length);
    for (std::size_t begin = 0; begin < rows.size();) {
        const Key key{rows[begin]->Bar.FileDate, timed ? rows[begin]->Bar.FileTime : 0};
        std::size_t end = begin + 1;
        while (end < rows.size() &&
               Key{rows[end]->Bar.FileDate, timed ? rows[end]->Bar.FileTime : 0} == key) {
            ++end;
        }
        const std::int32_t at = findHeld(key);
        const std::uint8_t* base = at >= 0 ? records + static_cast<std::size_t>(at) * length : nullptr;
        // Starting from the held bar keeps what the row leaves out: a row without OPENINT for a
        // bar holding 500 there builds a record with 500, and so can still equal the held one. For
        // a new bar the missing value becomes 0.
        const auto recordOf = [&](const DailyRow& row, std::vector<std::uint8_t>& out) {
            if (base != nullptr) {
                std::memcpy(out.data(), base, length);
            } else {
                std::fill(out.begin(), out.end(), 0);
            }
            PutRow(row, layout, out.data());
        };
        recordOf(*rows[begin], record);
        bool agreed = true;
        for (std::size_t i = begin + 1; i < end; ++i) {
            recordOf(*rows[i], other);
            // Whole records are compared, so rows agree when they would be stored as the same
            // bytes, even if their text differed.
            agreed = agreed && other == record;
        }
        // Without replace no row of a disagreeing group is preferred: all of them count as
        // conflict rows, and a held bar of that key stays as it is.
        if (!agreed && !replace) {
            merge.Conflicts.push_back(symbol + ": the rows for " + BarKeyText(key, timed) + " disagree (" +
                                      Places(files, rows, begin, end) + "); none is written");
            merge.ConflictRows += static_cast<std::int32_t>(end - begin);
            begin = end;
            continue;
        }
        if (!agreed) {
            recordOf(*rows[end - 1], record);  // the last file's row wins
        }
        // All rows but one of a group count as held. Three equal rows for a new date give 2 held
        // and 1 added; if the file already has that very bar, the line below makes it 3 held and
        // none added.
        merge.Held += static_cast<std::int32_t>(end - begin - 1);
        if (base == nullptr) {
            // Groups come in key order, so adding is sorted without further work; its front and
            // back are used below as the earliest and latest new bar.
            adding.emplace_back(key, record);
        } else if (std::memcmp(base, record.data(), length) == 0) {
            ++merge.Held;
        } else if (replace) {
            replacing[static_cast<std::size_t>(at)] = record;
            ++merge.Replaced;
        } else {
            merge.Conflicts.push_back(Where(files, *rows[end - 1]) + ": " + symbol + " holds a bar " +
                                      (timed ? "of " : "dated ") + BarKeyText(key, timed) +
                                      " with other values (--replace puts this one in its place)");
            ++merge.ConflictRows;
        }
        begin = end;
    }
    merge.Added = static_cast<std::int32_t>(adding.size());
    // Conflicts and held counts are still reported, but with neither Append nor Bytes set there is
    // no change to make.
    if (adding.empty() && merge.Replaced == 0) {
        return merge;
    }
    // Replaced bars keep their places and do not count; the limit is checked before the count is
    // stored in the header's 16 bits.
    const std::int32_t after = present + merge.Added;
    if (after > MaxDataFileBars) {
        merge.Problem = "it would hold " + std::to_string(after) + " bars; a data file holds at most " +
                        std::to_string(MaxDataFileBars);
        return merge;
    }

    // Only new bars, all after every held one, in a file just as long as its count says: they are
    // added where the file lies, and nothing else of it is read again or copied.
    const bool exact =
        old.size() == length * static_cast<std::size_t>(present + 1) && header.HeaderBars() == present;
    // The second half catches new intraday bars later on the same day as the last held one. The
    // front of adding exists when it is read: with no bar replaced, an empty adding has already
    // returned above.
    const bool afterAll =
        beyondHeld || (merge.Replaced == 0 && std::all_of(held.begin(), held.end(), [&](const auto& entry) {
                           return entry.first < adding.front().first;
                       }));
    // With 28-byte records and an inPlace of 4096, 146 new bars (4088 bytes) go as an append and
    // 147 (4116 bytes) do not.
    if (exact && afterAll && adding.size() * length <= inPlace) {
        JournalAppend append;
        append.Target = merge.DataName;
        append.OldSize = old.size();
        // The old size, header and last record let WriteWholeInstead recognise the file this
        // append was made for. In a file without bars the last record is the header itself.
        append.OldHead.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(length));
        append.NewHead = append.OldHead;
        // The number stored at byte 2 counts the header record too: 100 bars and 3 new ones make
        // 103, stored as 104.
        qfile::StoreU16Le(append.NewHead.data() + 2, static_cast<std::uint16_t>(after + 1));
        append.OldLast.assign(old.end() - static_cast<std::ptrdiff_t>(length), old.end());
        append.Tail.reserve(adding.size() * length);
        for (const auto& [key, bytes] : adding) {
            append.Tail.insert(append.Tail.end(), bytes.begin(), bytes.end());
        }
        // An empty file has no first record to read, so the first new bar gives the start.
        merge.First = StampOf(present > 0 ? RecordKey(records, layout) : adding.front().first, timed);
        merge.Last = StampOf(adding.back().first, timed);
        merge.Append = std::move(append);
        return merge;
    }

    // The bars as they will be: each held bar (perhaps replaced), the new ones before the first held
    // bar that comes after them; whatever follows the bars stays as it was.
    merge.Old.assign(old.begin(), old.end());
    // These point into the records that adding owns, so adding must stay untouched until
    // MergeRecords has returned.
    std::vector<std::pair<Key, const std::uint8_t*>> added;
    added.reserve(adding.size());
    for (const auto& [key, bytes] : adding) {
        added.emplace_back(key, bytes.data());
    }
    // One entry for each held bar even when replacing has none; a null pointer keeps the held
    // record.
    std::vector<const std::uint8_t*> instead(static_cast<std::size_t>(present), nullptr);
    for (std::size_t b = 0; b < replacing.size(); ++b) {
        instead[b] = replacing[b].empty() ? nullptr : replacing[b].data();
    }
    MergedRecords merged = MergeRecords(old, length, present, layout, added, instead, false);
    merge.Bytes = std::move(merged.Bytes);
    const Key first = merged.First;
    const Key last = merged.Last;
    merge.First = StampOf(first, timed);
    merge.Last = StampOf(last, timed);
    return merge;
}

// Does nothing for a merge that is already in whole-file form or has no change. On failure it sets
// Problem and drops the append, so no change is left to write.
void WriteWholeInstead(const std::string& directory, SecurityMerge& merge) {
    if (!merge.Append) {
        return;
    }
    const JournalAppend& append = *merge.Append;
    qfile::OpenResult opened = qfile::OpenNoCase(directory, merge.DataName);
    std::vector<std::uint8_t> old(opened.File.IsOpen() ? static_cast<std::size_t>(opened.File.Size()) : 0);
    const auto holds = [&](std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
        return std::equal(bytes.begin(), bytes.end(), old.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    // The order matters: holds does no bounds check of its own, so the size has to be found equal
    // before bytes at the header and at OldSize less one record are compared.
    if (!opened.File.IsOpen() || !opened.File.ReadWholeAt(0, old.data(), old.size()) ||
        old.size() != append.OldSize || !holds(0, append.OldHead) ||
        !holds(append.OldSize - append.OldLast.size(), append.OldLast)) {
        merge.Problem = merge.DataName + " was changed by another program meanwhile";
        merge.Append.reset();
        return;
    }
    // The copy comes first, as old is then moved into merge.Old. The new header overwrites the
    // first record and the tail follows the last: 2828 bytes and three records of 28 make 2912.
    merge.Bytes = old;
    std::copy(append.NewHead.begin(), append.NewHead.end(), merge.Bytes.begin());
    merge.Bytes.insert(merge.Bytes.end(), append.Tail.begin(), append.Tail.end());
    merge.Old = std::move(old);
    // Last, because append refers to the object this destroys.
    merge.Append.reset();
}

// Decides what a new security looks like, then picks the bars that fit. The first pass over the
// rows settles fields, time use and name; only then can the second refuse rows that lack something
// the others have. There is no replace here, so rows that disagree are left out whatever their
// order.
NewBars CollectNewBars(const std::vector<const DailyRow*>& given, const std::vector<DailyFile>& files) {
    NewBars result;
    bool timed = false;
    std::uint8_t union_ = DateBit;
    for (const DailyRow* row : given) {
        timed = timed || row->Timed;
        for (const auto& field : ValueFields) {
            // One row with a field is enough to demand it: if a single row gives OPEN, those
            // without it are refused below, OPENINT being the exception.
            union_ = static_cast<std::uint8_t>(union_ | (row->Has(field.Kind) ? field.Bit : 0));
        }
        if (result.Name.empty()) {
            result.Name = TrimmedText(row->Name);
        }
    }
    const auto periodic =
        std::find_if(given.begin(), given.end(), [](const DailyRow* r) { return r->Periodicity != 0; });
    // The first row that states a periodicity decides for all; if none does, times mean intraday
    // and their absence daily. Intraday in turn demands times, even if no row has one, and those
    // rows are then refused.
    result.Periodicity = periodic != given.end() ? (*periodic)->Periodicity : timed ? 'I' : 'D';
    timed = timed || result.Periodicity == 'I';
    result.FieldBits = static_cast<std::uint8_t>(union_ | (timed ? TimeBit : 0));
    const std::string symbol = given.empty() ? std::string() : given.front()->Symbol;

    std::vector<const DailyRow*> rows;
    for (const DailyRow* row : given) {
        std::string why;
        if (row->Periodicity != 0 && row->Periodicity != result.Periodicity) {
            why = std::string("the row is ") + PeriodWord(row->Periodicity) + ", other rows of " + symbol +
                  " " + PeriodWord(result.Periodicity);
        } else if (timed && !row->Timed) {
            why = "no time, where other rows of " + symbol + " have one";
        }
        for (const auto& field : ValueFields) {
            if (why.empty() && (union_ & field.Bit) != 0 && !row->Has(field.Kind) &&
                field.Kind != qfile::FieldOI) {
                why = std::string("no ") + field.Word + " value, where other rows of " + symbol + " have one";
            }
        }
        if (!why.empty()) {
            result.Refused.push_back(Where(files, *row) + ": " + why);
            continue;
        }
        rows.push_back(row);
    }
    rows = InOrder(std::move(rows), timed);
    // Compares the given values, not stored records as MergeOpened does, and counts presence too:
    // of two rows otherwise alike, one with OPENINT and one without disagree.
    const auto same = [](const DailyRow& a, const DailyRow& b) {
        for (const auto& field : ValueFields) {
            if (a.Has(field.Kind) != b.Has(field.Kind) ||
                (a.Has(field.Kind) && a.Bar.Value(field.Kind) != b.Bar.Value(field.Kind))) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t begin = 0; begin < rows.size();) {
        const Key key{rows[begin]->Bar.FileDate, timed ? rows[begin]->Bar.FileTime : 0};
        std::size_t end = begin + 1;
        bool agreed = true;
        while (end < rows.size() &&
               Key{rows[end]->Bar.FileDate, timed ? rows[end]->Bar.FileTime : 0} == key) {
            agreed = agreed && same(*rows[begin], *rows[end]);
            ++end;
        }
        if (!agreed) {
            result.Conflicts.push_back(symbol + ": the rows for " + BarKeyText(key, timed) + " disagree (" +
                                       Places(files, rows, begin, end) + "); none is written");
            result.ConflictRows += static_cast<std::int32_t>(end - begin);
        } else {
            // Equal rows give one bar, taken from the first; the others count as held.
            CsvBar bar = rows[begin]->Bar;
            bar.FileTime = timed ? bar.FileTime : 0;
            result.Bars.push_back(bar);
            result.Held += static_cast<std::int32_t>(end - begin - 1);
        }
        begin = end;
    }
    // Bars, refusals and conflicts stay filled in beside a Problem, and having no bars left is not
    // itself a Problem, so both are for the caller to look at.
    if (!IsStandardFieldSet(result.FieldBits)) {
        std::string fields = "DATE";
        for (const auto& field : ValueFields) {
            fields += (result.FieldBits & field.Bit) != 0 ? std::string(", ") + field.Word : std::string();
        }
        result.Problem = "its fields (" + fields +
                         ") make no standard record layout: a new security needs HIGH, LOW and CLOSE, then "
                         "VOLUME, then OPEN, then OPENINT, each only with those before it";
    } else if (result.Bars.size() > static_cast<std::size_t>(MaxDataFileBars)) {
        result.Problem = "its " + std::to_string(result.Bars.size()) +
                         " bars are more than a data file holds (" + std::to_string(MaxDataFileBars) + ")";
    }
    if (result.Periodicity == 'I') {
        const auto minutes =
            std::find_if(given.begin(), given.end(), [](const DailyRow* r) { return r->Minutes != 0; });
        // A bar length stated by any row comes before one worked out from the bars; for other
        // periodicities Minutes is not set here.
        result.Minutes = minutes != given.end() ? (*minutes)->Minutes : TimeFrameOf(result.Bars);
    }
    return result;
}

}  // namespace editing
