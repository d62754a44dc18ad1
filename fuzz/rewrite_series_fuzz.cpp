// RewriteSeries on a generated portfolio in a temporary folder. After every run:
// - a failed rewrite left F<n>.DAT, MASTER and both backups byte for byte as they were, unless it
//   failed after the change was recorded, when the next open completes it; a successful one wrote
//   exactly what the request asks for; one that changes no byte writes no file at all;
// - every file the rewrite has no business with (the DOP, other securities, files outside the
//   portfolio that links point at) is unchanged; leftovers at its working names are cleared or left,
//   never used;
// - the rewrite fails exactly when the files or the request give it a reason to, or a file-system
//   call fails (the input may make any one fail, and writes come up short).
//
// The input format is in rewrite_input.h.

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/rewrite_input.h"
#include "qfile/data_file.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "tests/editing/support/fault_injecting_file_layer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The symbol is written into the entry by a copy of exactly four characters, so a longer or
// shorter text here needs that length changed as well.
constexpr const char* Key = "FUZZ";
// The header and the entries of a MASTER share this size, so entry r starts at byte r * 53,
// counting from 1.
constexpr std::size_t RecordSize = 53;

std::string Lower(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

Bytes TextBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A copy of the entry under another name and symbol. Record shape, field count and dates stay
// those of the original, so a security listed this way fits the same DOP and DAT bytes. The entry
// passed in may hold at most RecordSize bytes and the name at most 16, since neither length is
// checked.
std::array<std::uint8_t, RecordSize> NamedEntry(const Bytes& like, const char* name,
                                                std::uint8_t fileNumber) {
    std::array<std::uint8_t, RecordSize> entry{};
    std::copy(like.begin(), like.end(), entry.begin());
    entry[0] = fileNumber;
    // Blanks go in first because the name is shorter than its 16-byte field; without them the tail
    // of the original name would show behind the new one. The symbol at 36 is treated the same
    // way, so the copy no longer carries FUZZ there.
    std::memset(entry.data() + 7, ' ', 16);
    std::memcpy(entry.data() + 7, name, std::strlen(name));
    std::memset(entry.data() + 36, ' ', 16);
    std::memcpy(entry.data() + 36, name, std::strlen(name));
    return entry;
}

// Builds a MASTER from a zeroed header record, whose first two bytes take the entry count,
// followed by the entries in the order given. Two entries make 3 * 53 = 159 bytes beginning 02 00.
Bytes MasterOf(const std::vector<std::array<std::uint8_t, RecordSize>>& entries) {
    Bytes master(RecordSize, 0);
    qfile::StoreU16Le(master.data(), static_cast<std::uint16_t>(entries.size()));
    for (const auto& entry : entries) {
        master.insert(master.end(), entry.begin(), entry.end());
    }
    return master;
}

// The files of the portfolio, by path relative to the top in lower case (names are written in one
// letter case only), symbolic links left out.
using Tree = std::map<std::string, Bytes>;

Tree Snapshot(const fs::path& top) {
    Tree tree;
    for (const fuzzing::TreeFile& file : fuzzing::SnapshotTree(top)) {
        tree[Lower(file.RelativePath)] = file.Bytes;
    }
    return tree;
}

// Null means the file is absent; an empty file gives a pointer to empty bytes, so the two can be
// told apart. The pointer leads into the tree, which must outlive it.
const Bytes* Find(const Tree& tree, const std::string& path) {
    const auto found = tree.find(path);
    return found == tree.end() ? nullptr : &found->second;
}

// These strings are keys into a Snapshot tree, so they are in lower case even when the files on
// disk have upper-case names.
struct Paths {
    std::string Prefix;  // of the entry's directory, relative to the top, lower case: "" or "sub/"
    std::string Dat, Bak, Tmp, Tmb, Master, MasterBak, MasterNew;  // Tmb: the new backup until it is BAK
    std::string MasterTmb, Jnl, Jnt;  // the old MASTER until it is MASTER.BAK; the journal
};

// What the rewrite must do, worked out from the input alone.
struct Prediction {
    bool Success = false;
    std::string Why;  // the reason it must fail
    // Dat and Master are whole expected file contents and count only when Success is true. A
    // failure found while the records are being walked leaves Dat half built.
    Bytes Dat;
    Bytes Master;
    bool MasterUpdated = false;    // MASTER rewritten (its dates may come out the same)
    bool NothingToChange = false;  // no byte would change: no file is written
};

// A value an MBF field holds: it comes back from the field unchanged. Infinity comes back too (as
// MBF exponent 1), but any other reader of the file sees a tiny number there, so it does not count.
bool Representable(float value) {
    // The value is encoded and decoded, and the bits are compared. Zero passes before that,
    // because a bit comparison would tell -0 from +0. NaN and infinity are refused by isfinite.
    std::uint8_t mbf[4];
    qfile::FloatToMbf(value, mbf);
    return value == 0.0F || (std::isfinite(value) && std::bit_cast<std::uint32_t>(qfile::MbfToFloat(mbf)) ==
                                                         std::bit_cast<std::uint32_t>(value));
}

// Columns count from 1 and are four bytes wide, so column 3 starts at byte 8. The layout must have
// a DATE field: column 0 would point in front of the record.
qfile::DayNumber DayOf(const std::uint8_t* record, const qfile::FieldLayout& layout) {
    return qfile::DayNumberFromFileDate(
        qfile::MbfToFloat(record + 4 * (layout.Column[qfile::FieldDate] - 1)));
}

// Works out the result without calling the rewrite: first the reasons to refuse, then the new data
// file record by record, then the dates in MASTER. When several reasons apply, the first one met
// is reported, but only the fact of failure is compared with the outcome.
Prediction Predict(const fuzzing::RewriteInput& input, const editing::EditRequest& request,
                   std::int32_t shown, const Bytes& master) {
    Prediction p;
    auto fail = [&p](std::string why) {
        p.Success = false;
        p.Why = std::move(why);
        return p;
    };
    const qfile::MasterEntry entry = qfile::DecodeMasterEntry(input.Entry.data());
    if (fuzzing::SubdirectoryOf(input.Entry.data())) {
        return fail("the entry names a directory");
    }
    std::optional<qfile::FieldLayout> layout;
    if ((input.Flags & fuzzing::RewriteNoDop) == 0) {
        layout = qfile::ParseFieldLayout(input.Dop);
    } else {
        layout = qfile::StandardFieldLayout(entry);
    }
    if (!layout) {
        return fail("no layout");
    }
    // This has to come before the record walk, which divides by the record length and uses the
    // layout's columns as offsets into each record.
    if (qfile::Failed(qfile::CheckRecordShape(entry, *layout)) || !layout->Has(qfile::FieldDate)) {
        return fail("a record shape the layout does not fit, or no DATE");
    }
    if ((input.Flags & fuzzing::RewriteDataIsLink) != 0) {
        return fail("F<n>.DAT is a symbolic link");
    }
    // A change never writes through a link, whether it would replace MASTER or not.
    if ((input.Flags & fuzzing::RewriteMasterIsLink) != 0) {
        return fail("MASTER is a symbolic link");
    }
    // The kernel decides: root may change a read-only file.
    if ((input.Flags & fuzzing::RewriteReadOnlyData) != 0 && ::geteuid() != 0) {
        return fail("F<n>.DAT is read-only");
    }
    const bool deleting = request.Action == editing::EditAction::DeleteBars;
    // Two bars shown refuse a delete and three allow it. The other actions do not look at the
    // shown count.
    if (deleting && shown < 3) {
        return fail("a delete with fewer than three bars shown");
    }
    const auto length = static_cast<std::size_t>(entry.RecordLength);
    const Bytes& dat = input.Dat;
    // The header takes up a full record at the start of the file, so a file of exactly one record
    // length passes and simply has no bars.
    if (dat.size() < length) {
        return fail("F<n>.DAT is shorter than its header");
    }

    // The header stores the number of the last record with the header itself counted, so a value
    // of 5 means that records 1 to 4 are bars.
    const std::uint16_t lastRecord = qfile::LoadU16Le(dat.data() + 2);
    p.Dat.assign(dat.begin(), dat.begin() + static_cast<std::ptrdiff_t>(length));
    bool dayFound = false;
    bool firstRemoved = false;
    bool lastRemoved = false;
    std::int32_t kept = 0;
    std::int32_t removed = 0;
    qfile::DayNumber firstKept = 0;
    qfile::DayNumber lastKept = 0;
    const std::size_t whole = dat.size() / length;
    // Starts at 1 to pass over the header, and covers only whole records. With 28-byte records a
    // file of 100 bytes has whole = 3: records 1 and 2 are walked and the last 16 bytes are left
    // for the tail.
    for (std::size_t r = 1; r < whole; ++r) {
        Bytes record(dat.begin() + static_cast<std::ptrdiff_t>(r * length),
                     dat.begin() + static_cast<std::ptrdiff_t>((r + 1) * length));
        // Records beyond the header's count may still lie in the file. The requested range applies
        // to them too, but they affect neither the bar counts nor the first and last dates.
        const bool isBar = r < lastRecord;
        const qfile::DayNumber day = DayOf(record.data(), *layout);
        // Both ends of the range are included. A record without a date is never in range, and a
        // FromDay after ToDay matches nothing.
        const bool inRange = day != qfile::NoDate && request.FromDay <= day && day <= request.ToDay;
        if (deleting) {
            if (inRange) {
                if (isBar) {
                    ++removed;
                    // Only a bar on FromDay itself counts. Deleting days 10 to 12 from bars on 11
                    // and 12 removes both here, yet is refused after the loop.
                    dayFound = dayFound || day == request.FromDay;
                    firstRemoved = firstRemoved || r == 1;
                    // Set by each removed bar and cleared by each kept one, so after the loop it
                    // tells whether the final bar went. Of four bars, removing 2 and 3 ends with
                    // false because bar 4 clears it; removing 3 and 4 ends with true.
                    lastRemoved = true;
                }
                continue;
            }
            if (isBar) {
                lastRemoved = false;
                // Must run before kept is incremented, since kept == 0 is what marks the first bar
                // that stays.
                firstKept = kept == 0 ? day : firstKept;
                lastKept = day;
                ++kept;
            }
        } else if (inRange && (request.Action == editing::EditAction::ReplaceValues ||
                               request.Action == editing::EditAction::ScaleValues)) {
            for (int kind = qfile::FieldOpen; kind <= qfile::FieldOI; ++kind) {
                const std::int16_t column = layout->Column[static_cast<std::size_t>(kind)];
                const float value = request.Values[static_cast<std::size_t>(kind - qfile::FieldOpen)];
                // Column 0 means that the file has no such field, and NaN in the request means
                // that the field is to be left alone.
                if (column == 0 || std::isnan(value)) {
                    continue;
                }
                std::uint8_t* field = record.data() + 4 * (column - 1);
                float updated = value;
                if (request.Action == editing::EditAction::ScaleValues) {
                    // A factor of 1 skips the field altogether. Going on would put the stored
                    // value through Representable, and a field that decodes to something it
                    // refuses would fail a request that changes nothing.
                    if (value == 1.0F) {
                        continue;
                    }
                    updated = qfile::MbfToFloat(field) * value;
                }
                // One value that does not fit fails the whole request, even when earlier records
                // took theirs.
                if (!Representable(updated)) {
                    return fail("a new value the data file cannot hold");
                }
                qfile::FloatToMbf(updated, field);
            }
        }
        // Kept and edited records arrive here; deleted ones have already left through continue. An
        // action code outside the three known ones copies each record as it is, and so ends as a
        // change of nothing.
        p.Dat.insert(p.Dat.end(), record.begin(), record.end());
    }
    // Bytes after the last whole record are carried over unchanged. Without them an untouched file
    // would not compare equal to the old one.
    p.Dat.insert(p.Dat.end(), dat.begin() + static_cast<std::ptrdiff_t>(whole * length), dat.end());
    if (deleting && removed > 0) {
        // Only removed bars lower the count, not removed records beyond it. With a last record of
        // 5 and two bars removed, 3 is stored, leaving records 1 and 2.
        qfile::StoreU16Le(p.Dat.data() + 2, static_cast<std::uint16_t>(lastRecord - removed));
    }
    if (deleting && !dayFound) {
        return fail("no bar carries the day to delete");
    }
    // Also guards the dates below: with no bar kept, firstKept and lastKept would still be their
    // initial zeros.
    if (deleting && kept == 0) {
        return fail("the delete would leave no bar");
    }
    p.Master = master;
    // Decided by comparing bytes, not by the kind of request, so replacing a value with the one
    // already stored counts as no change.
    p.NothingToChange = p.Dat == dat;
    // Removing bars from the middle leaves the first and last dates as they were, so MASTER is
    // touched only when an end bar goes.
    if (deleting && (firstRemoved || lastRemoved)) {
        const int count = fuzzing::MasterEntryCount(master);
        for (int r = 1; r <= count && (r + 1) * RecordSize <= master.size(); ++r) {
            std::uint8_t* e = p.Master.data() + r * RecordSize;
            // Each entry with this file number takes the new dates, not just the one found by its
            // symbol, because such entries describe the same data file. Directory entries are
            // passed over.
            if (e[0] != entry.FileNumber || fuzzing::SubdirectoryOf(e)) {
                continue;
            }
            if (firstRemoved) {
                // Only the end that moved is rewritten. With bars on days 100, 101 and 102,
                // deleting day 100 stores 101 at byte 25 and leaves the last date at byte 29
                // alone.
                qfile::FloatToMbf(qfile::FileDateFromDayNumber(firstKept), e + 25);
            }
            if (lastRemoved) {
                qfile::FloatToMbf(qfile::FileDateFromDayNumber(lastKept), e + 29);
            }
        }
        p.MasterUpdated = true;
    }
    p.Success = true;
    return p;
}

editing::EditRequest RequestOf(const fuzzing::RewriteInput& input) {
    editing::EditRequest request;
    for (std::size_t i = 0; i < request.Values.size(); ++i) {
        // Taken over bit by bit, so NaN and infinity reach the request as the input gives them.
        request.Values[i] = std::bit_cast<float>(input.ValueBits[i]);
    }
    request.FromDay = input.FromDay;
    request.ToDay = input.ToDay;
    // Codes that name no action pass through the cast: an input Action of 207 gives code 7.
    request.Action = static_cast<editing::EditAction>(input.ActionCode());
    return request;
}

// A missing file fails the check even when the expected content is empty.
void CheckSame(const Bytes* after, const Bytes& expected, const std::string& what) {
    fuzzing::Check(after != nullptr && *after == expected, what.c_str());
}

}  // namespace

// Lays out the portfolio, predicts the result, then takes three snapshots: before the rewrite,
// right after it, and after any recovery. The checks compare the first and the last; the middle
// one only tells whether a journal was left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchDir scratch;
    fuzzing::RewriteInput input = fuzzing::RewriteInput::Parse(data, size);
    // The symbol is set before the entry is used anywhere, so that the MASTER written to disk and
    // the prediction see the same bytes and the lookup by Key has an entry to find.
    std::memset(input.Entry.data() + 36, ' ', 16);
    std::memcpy(input.Entry.data() + 36, Key, 4);
    const std::uint16_t flags = input.Flags;
    const bool lower = (flags & fuzzing::RewriteLowerCase) != 0;
    auto named = [lower](std::string name) { return lower ? Lower(name) : name; };
    const int n = input.Entry[0];
    const std::string stem = "F" + std::to_string(n);

    const fs::path& top = scratch.Fresh();
    // Outside the portfolio as far as its MASTER files go, but below top, so that Snapshot covers
    // the link targets and a write through a link shows up as a changed file.
    const fs::path outside = top / "outside";
    fs::create_directory(outside);
    const bool inSub = (flags & fuzzing::RewriteInSubdirectory) != 0;
    const fs::path entryDir = inSub ? top / "SUB" : top;
    Paths paths;
    paths.Prefix = inSub ? "sub/" : "";
    paths.Dat = paths.Prefix + Lower(stem + ".DAT");
    paths.Bak = paths.Prefix + Lower(stem + ".BAK");
    paths.Tmp = paths.Prefix + Lower(stem + ".TMP");
    paths.Tmb = paths.Prefix + Lower(stem + ".TMB");
    paths.Master = paths.Prefix + "master";
    paths.MasterBak = paths.Prefix + "master.bak";
    paths.MasterNew = paths.Prefix + "master.new";
    paths.MasterTmb = paths.Prefix + "master.tmb";
    paths.Jnl = paths.Prefix + Lower(stem + ".JNL");
    paths.Jnt = paths.Prefix + Lower(stem + ".JNT");

    std::vector<std::array<std::uint8_t, RecordSize>> entries;
    std::array<std::uint8_t, RecordSize> main{};
    std::copy(input.Entry.begin(), input.Entry.end(), main.begin());
    entries.push_back(main);
    // Shares the file number, so a delete that moves a date has to update this entry as well.
    if ((flags & fuzzing::RewriteTwinEntry) != 0) {
        entries.push_back(NamedEntry(input.Entry, "TWIN", static_cast<std::uint8_t>(n)));
    }
    // Computed in one byte, so 255 is followed by 0. The number therefore always differs from n
    // and fits the entry's single byte.
    const auto otherNumber = static_cast<std::uint8_t>(n + 1);
    if ((flags & fuzzing::RewriteOtherSecurity) != 0) {
        entries.push_back(NamedEntry(input.Entry, "OTHER", otherNumber));
    }
    const Bytes master = MasterOf(entries);
    if (inSub) {
        std::array<std::uint8_t, RecordSize> sub{};
        // The text fills the 16-byte name field exactly, so its terminating zero is not copied.
        std::memcpy(sub.data() + 7, "SUB        <DIR>", 16);
        std::memset(sub.data() + 36, ' ', 16);
        fuzzing::WriteBytes(top / named("MASTER"), MasterOf({sub}));
        // The directory has to exist before the entry's own MASTER and data files are written into
        // it below.
        fs::create_directory(entryDir);
    }
    if ((flags & fuzzing::RewriteMasterIsLink) != 0) {
        fuzzing::WriteBytes(outside / "MASTER.real", master);
        fs::create_symlink(outside / "MASTER.real", entryDir / named("MASTER"));
    } else {
        fuzzing::WriteBytes(entryDir / named("MASTER"), master);
    }
    if ((flags & fuzzing::RewriteNoDop) == 0) {
        fuzzing::WriteBytes(entryDir / named(stem + ".DOP"), TextBytes(input.Dop));
    }
    const fs::path datPath = entryDir / named(stem + ".DAT");
    if ((flags & fuzzing::RewriteDataIsLink) != 0) {
        fuzzing::WriteBytes(outside / "real.dat", input.Dat);
        fs::create_symlink(outside / "real.dat", datPath);
    } else {
        fuzzing::WriteBytes(datPath, input.Dat);
    }
    if ((flags & fuzzing::RewriteReadOnlyData) != 0) {
        ::chmod(datPath.c_str(), 0444);
    }
    if ((flags & fuzzing::RewriteStaleTemp) != 0) {
        fuzzing::WriteBytes(entryDir / named(stem + ".TMP"), TextBytes("stale temporary file"));
    }
    if ((flags & fuzzing::RewriteOldBackup) != 0) {
        fuzzing::WriteBytes(entryDir / named(stem + ".BAK"), TextBytes("backup of an earlier run"));
    }
    if ((flags & fuzzing::RewriteOldMasterFiles) != 0) {
        fuzzing::WriteBytes(entryDir / named("MASTER.BAK"), TextBytes("MASTER backup of an earlier run"));
        fuzzing::WriteBytes(entryDir / named("MASTER.NEW"), TextBytes("MASTER.NEW of an earlier run"));
    }
    if ((flags & fuzzing::RewriteOtherSecurity) != 0) {
        const std::string other = "F" + std::to_string(otherNumber);
        // Written even when RewriteNoDop leaves the main security without a DOP. Both files of
        // this security are later compared with their old bytes.
        fuzzing::WriteBytes(entryDir / named(other + ".DOP"), TextBytes(input.Dop));
        fuzzing::WriteBytes(entryDir / named(other + ".DAT"), input.Dat);
    }

    const editing::EditRequest request = RequestOf(input);
    std::int32_t shown = input.ShownCount;
    if ((flags & fuzzing::RewriteRawShownCount) == 0) {
        // The record length is a signed byte in the entry, so values from 128 up come out negative
        // here.
        const std::int32_t length = static_cast<std::int8_t>(input.Entry[3]);
        // The header is decoded only when its four bytes are there; a shorter file shows no bars.
        shown = input.Dat.size() < 4
                    ? 0
                    : qfile::PresentBars(qfile::DecodeDataFileHeader(input.Dat.data()),
                                         static_cast<std::int64_t>(input.Dat.size()), length);
    }
    const Prediction predicted = Predict(input, request, shown, master);

    editing_test::FaultInjectingFileLayer files;
    if (input.FaultCall != 0) {
        // FaultCall counts from 1 because 0 stands for no fault, so 1 selects the first kind.
        // Larger values wrap around the number of kinds.
        const auto call =
            static_cast<editing_test::FileCall>((input.FaultCall - 1) % editing_test::FileCallKinds);
        // A FaultNth of 130 gives 1 + 130 % 16 = 3, so the third call of the chosen kind fails,
        // with ENOSPC because 130 is at least 128.
        files.FailAt(call, 1 + input.FaultNth % 16, input.FaultNth >= 128 ? ENOSPC : EIO);
    }
    if (input.WriteLimit != 0) {
        files.LimitWrites(1 + input.WriteLimit % 512);
    }

    // Taken after the whole setup, stale leftovers included, so each difference found later comes
    // from the rewrite or the recovery.
    const Tree before = Snapshot(top);
    const editing::RewriteOutcome outcome =
        editing::RewriteSeriesDetailed(request, fuzzing::DirectoryText(top), Key, shown, files);
    // Read-only files must not stop the scratch directory from being emptied.
    ::chmod(datPath.c_str(), 0644);
    // Must precede the recovery: the journal's presence at this point decides whether the change
    // counts as made.
    const Tree left = Snapshot(top);
    // The change counts as made once its journal is in place: the next open completes it.
    const bool recorded = Find(left, paths.Jnl) != nullptr;
    // Stands for the next open. It is not handed the fault-injecting layer that the rewrite was
    // given.
    if (recorded) {
        (void)editing::RecoverSecurity(fuzzing::DirectoryText(top), Key);
    }
    const Tree after = Snapshot(top);

    const Bytes oldDat = input.Dat;
    auto isWorkingFile = [&](const std::string& path) {
        return path == paths.Tmp || path == paths.Tmb || path == paths.MasterNew || path == paths.MasterTmb ||
               path == paths.Jnl || path == paths.Jnt;
    };
    auto isRewriteFile = [&](const std::string& path) {
        return isWorkingFile(path) || path == paths.Dat || path == paths.Bak || path == paths.Master ||
               path == paths.MasterBak;
    };
    // Walks the old files, so a deleted one is caught too: Find then returns null. Link targets
    // and the other security's files are covered here.
    for (const auto& [path, bytes] : before) {
        if (!isRewriteFile(path)) {
            CheckSame(Find(after, path), bytes, "a file the rewrite has no business with changed: " + path);
        }
    }
    // A working file the rewrite could not remove may stay when the outcome says so, naming it.
    const std::string said = Lower(outcome.Reason + " " + outcome.Warning);
    // Accepts either wording of the outcome, one file or several. Names are compared without the
    // directory prefix, so sub/f1.tmp is looked for as f1.tmp. The journal is never excused,
    // because a journal found after the rewrite has been through recovery by now.
    auto reportedLeft = [&](const std::string& path) {
        const std::string name = path.substr(paths.Prefix.size());
        return isWorkingFile(path) && path != paths.Jnl &&
               (said.find("the working file " + name + " could not be removed") != std::string::npos ||
                (said.find("the working files ") != std::string::npos &&
                 said.find(name + " (") != std::string::npos));
    };
    // Walks the new files for additions. Only the two backups may appear unannounced; any other
    // new file must be named in the outcome.
    for (const auto& [path, bytes] : after) {
        fuzzing::Check(
            before.contains(path) || path == paths.Bak || path == paths.MasterBak || reportedLeft(path),
            ("the rewrite left a file behind: " + path).c_str());
    }
    // Its working files are gone afterwards, or are the leftovers that were there (cleared or left
    // alone, never used), or are named as left by the outcome.
    for (const std::string& path :
         {paths.Tmp, paths.Tmb, paths.MasterNew, paths.MasterTmb, paths.Jnl, paths.Jnt}) {
        const Bytes* now = Find(after, path);
        const Bytes* then = Find(before, path);
        fuzzing::Check(now == nullptr || (then != nullptr && *now == *then) || reportedLeft(path),
                       ("a working file was left behind: " + path).c_str());
    }

    // The environment is read once per process, not on each input.
    static const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        std::fprintf(stderr, "result %s (%s); predicted %s%s\n", editing::RewriteResultText(outcome.Result),
                     outcome.Reason.c_str(),
                     predicted.Success ? "success" : "failure: ", predicted.Why.c_str());
    }
    const bool datIsFile = (flags & fuzzing::RewriteDataIsLink) == 0;
    const bool masterIsFile = (flags & fuzzing::RewriteMasterIsLink) == 0;
    // A rewrite may report failure and still have left its journal. The change then counts as made
    // and is held to the full result below, not to the rules for a failure.
    const bool made = outcome.Result == editing::RewriteResult::Done || recorded;
    if (outcome.Result == editing::RewriteResult::NothingToChange) {
        fuzzing::Check(predicted.Success && predicted.NothingToChange,
                       ("nothing needed changing, though " + predicted.Why).c_str());
        // Stricter than for other files of the rewrite: data file, MASTER and both backups must
        // all keep their bytes. Working files are exempt because old leftovers may have been
        // cleared.
        for (const auto& [path, bytes] : before) {
            if (!isWorkingFile(path)) {
                CheckSame(Find(after, path), bytes, "a change that changed nothing touched " + path);
            }
        }
        return 0;
    }
    if (!made) {
        // A failure needs a cause: either the prediction gives one or a fault was injected.
        fuzzing::Check(!predicted.Success || files.Injected(),
                       ("the rewrite failed without cause: " + outcome.Reason).c_str());
        // A link is left out of the snapshots, so there would be nothing to find at this path. Its
        // target was already compared among the files outside.
        if (datIsFile) {
            CheckSame(Find(after, paths.Dat), oldDat, "a failed rewrite changed F<n>.DAT");
        }
        if (masterIsFile) {
            CheckSame(Find(after, paths.Master), master, "a failed rewrite changed MASTER");
        }
        // Backups are replaced only when the change is made.
        for (const std::string& path : {paths.Bak, paths.MasterBak}) {
            // A backup that was absent must stay absent, and one that was there must keep its
            // bytes.
            const Bytes* now = Find(after, path);
            const Bytes* then = Find(before, path);
            fuzzing::Check(now == nullptr ? then == nullptr : then != nullptr && *now == *then,
                           ("a failed rewrite replaced a backup: " + path).c_str());
        }
        return 0;
    }
    fuzzing::Check(outcome.Result == editing::RewriteResult::Done || files.Injected(),
                   "the change was recorded but not made, without cause");
    fuzzing::Check(predicted.Success, ("the rewrite succeeded though " + predicted.Why).c_str());
    fuzzing::Check(!predicted.NothingToChange, "a change that changes nothing wrote files");
    // Links at F<n>.DAT or MASTER make the prediction fail, so by this point both are regular
    // files and can be looked up without the checks used above.
    CheckSame(Find(after, paths.Dat), predicted.Dat, "F<n>.DAT does not hold what the request asks for");
    CheckSame(Find(after, paths.Bak), oldDat, "F<n>.BAK is not the old F<n>.DAT");
    CheckSame(Find(after, paths.Master), predicted.Master, "MASTER does not hold the dates it should");
    if (predicted.MasterUpdated) {
        CheckSame(Find(after, paths.MasterBak), master, "MASTER.BAK is not the old MASTER");
    } else if (const Bytes* then = Find(before, paths.MasterBak)) {
        CheckSame(Find(after, paths.MasterBak), *then, "MASTER.BAK changed though MASTER did not");
    }
    return 0;
}
