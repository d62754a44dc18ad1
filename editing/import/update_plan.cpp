/*
 * Turns the rows of daily files into an UpdatePlan, the list of file writes that brings a
 * portfolio tree up to date. Planner groups the rows into targets, finds the folder and listed
 * security of each, merges the listed ones on several threads, and then makes new securities from
 * file numbers still free. Index changes are made to bytes held in each FolderState and compared
 * at the end with the bytes first read, so only what differs becomes a write. The steps share
 * m_plan and m_folders, which are changed on the calling thread alone. Order matters throughout:
 * folders before symbols, merges before new securities, and a folder's data files before its
 * indexes.
 */
#include "editing/import/update_plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "editing/engine/index_dates.h"
#include "editing/engine/index_files.h"
#include "editing/engine/master_date.h"
#include "editing/import/new_portfolio.h"
#include "editing/import/security_import.h"
#include "editing/import/update_bars.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/portfolio_tree.h"

namespace editing {
namespace {

constexpr std::size_t MasterRecord = qfile::MasterRecordSize;
// The most bytes of bars an update adds where the files lie. Their journal holds them, and is kept
// as the record of the states before (a day for thousands of securities is some 80 KB); an update
// past this writes the rest of its securities anew, as any other change, and needs no record of them.
constexpr std::size_t MaxBytesInPlace = 4U << 20;
// The longest sub-directory name a MASTER entry holds.
constexpr std::size_t MaxFolderName = 8;

// Changes ASCII letters only, whatever the locale. Symbols are grouped and looked up by this form,
// so both the stored key and the one searched for must pass through it.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return text;
}

// "." for the top, else the names joined by "/" without "." parts or a trailing "/".
std::string NormalFolder(const std::string& text) {
    std::string joined;
    std::size_t start = 0;
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    // The bound includes path.size() so that the last part, which no slash follows, is handled
    // too; start then moves past the end and the loop stops. "\Stocks\.\US\" becomes "Stocks/US";
    // a ".." part is kept, and so is the letter case.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            joined += (joined.empty() ? "" : "/") + part;
        }
        start = end + 1;
    }
    return joined.empty() ? "." : joined;
}

// "A/B" gives "A"; a name without a slash lies right below the top, so "A" gives ".".
std::string ParentOf(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? "." : relative.substr(0, slash);
}

std::string LastPart(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// work(0) to work(count - 1), on a few threads when there is enough of it.
void ForEachAtOnce(std::size_t count, const std::function<void(std::size_t)>& work) {
    // One thread for each 16 items, 8 at most: 31 items stay on the calling thread, 40 get two
    // threads. hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
    const std::size_t threads =
        std::min<std::size_t>({8, std::max(1U, std::thread::hardware_concurrency()), count / 16});
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    // Threads take the next index from this counter as they finish, so each index is handed out
    // once and long items do not hold up the rest. No order of calls follows from it, and work
    // must bear being called from several threads at once.
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread runs the same loop as one of the workers.
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(run);
    }
    run();
    // The threads use next and work by reference, so they have to end before this function
    // returns.
    for (std::thread& thread : pool) {
        thread.join();
    }
}

// The rows of one security as the files name it.
struct Target {
    // The normalized name in the letter case of the rows; FolderFor matches it to a folder on
    // disk.
    std::string Folder;
    std::string Symbol;  // as the first row writes it
    // 0 when the rows name no number; it is needed only to choose between securities listed under
    // one symbol.
    std::uint16_t FileNumber = 0;
    // Points into the DailyFile vectors given to Planner, which must stay unchanged while the plan
    // is made.
    std::vector<const DailyRow*> Rows;
};

// A folder of the tree as planned: its indexes as they will be, and its securities.
struct FolderState {
    // Has to end with a slash, as NewFolder appends the sub-directory name straight to it.
    std::string Directory;
    std::string Relative;
    // True for a folder read from disk, and set back when its index files cannot be read. A folder
    // with neither Exists nor New set keeps its place in the map but takes no rows.
    bool Exists = false;
    bool New = false;
    IndexFiles Files;     // as they will be
    IndexFiles Original;  // as read
    // The symbol lookup and Pending::Listed point at its Securities, so it is left as read while
    // the plan is made; changes go into Files.
    qfile::PortfolioIndex Index;
    // Indexed by file number. An entry becomes true as soon as a new security takes that number,
    // so two never share one.
    std::vector<bool> Used;
    std::vector<std::string> NewFolders;  // sub-directory entries to add to MASTER
    std::vector<FileWrite> DataWrites;
    std::int32_t Securities = 0;
    // XMASTER's records by file number, made at the first security of it the update dates.
    std::optional<std::unordered_map<std::uint16_t, std::vector<std::size_t>>> XmasterRecords;
};

class Planner {
  public:
    Planner(const std::string& directory, const std::vector<DailyFile>& files, const UpdateRequest& request)
        : m_files(files), m_request(request) {
        m_plan.Directory = qfile::WithTrailingSlash(directory);
        m_plan.SkipBad = request.SkipBad;
    }

    UpdatePlan Run();

  private:
    void GroupRows(std::map<std::tuple<std::string, std::string, std::uint16_t>, Target>& targets);
    void FindFolders(bool walk);
    FolderState* FolderFor(const Target& target);
    FolderState* NewFolder(const std::string& relative, std::string& why);
    // A target of a listed security, and what was told of it before its rows are merged.
    struct Pending {
        const Target* Of = nullptr;
        FolderState* Folder = nullptr;
        // Stays null when the target has nothing to merge: it was skipped, is in conflict or waits
        // to be created. MergeListed then only passes on its texts.
        const qfile::SecurityEntry* Listed = nullptr;
        std::vector<std::string> Skipped;
        std::vector<std::string> Conflicts;
    };
    void Resolve(
        const Target& target, Pending& pending, std::vector<const Target*>& creating,
        std::map<std::string, std::map<std::string, std::vector<const qfile::SecurityEntry*>>>& listed);
    void MergeListed(std::vector<Pending>& pending);
    void UpdateListed(FolderState& folder, const Target& target, const qfile::SecurityEntry& listed,
                      SecurityMerge merge);
    void CreateSecurity(FolderState& folder, const Target& target);
    void FinishFolder(FolderState& folder);
    std::string Where(const DailyRow& row) const {
        return m_files[static_cast<std::size_t>(row.File)].FileName + ", line " +
               std::to_string(row.Bar.Line);
    }
    std::string Shown(const FolderState& folder, const std::string& symbol) const {
        return symbol + (folder.Relative == "." ? std::string() : " (in " + folder.Relative + ")");
    }
    // One text may stand for many rows, so the row count is kept apart from the number of texts.
    void Skip(const std::string& text, std::size_t rows) {
        m_plan.Skipped.push_back(text);
        m_plan.SkippedRows += static_cast<std::int32_t>(rows);
    }

    const std::vector<DailyFile>& m_files;
    UpdateRequest m_request;
    UpdatePlan m_plan;
    // A std::map leaves its elements where they are when others are added, so the FolderState
    // pointers held by Pending and NewFolder stay valid while folders are planned.
    std::map<std::string, FolderState> m_folders;  // by relative name
    std::size_t m_inPlace = 0;                     // bytes of bars added where the files lie
};

// The key holds the folder, the upper-case symbol and the file number, so "ibm" and "IBM" of one
// folder share a target, while rows with different file numbers get targets of their own. Rows
// keep the order of the files and of the lines in them.
void Planner::GroupRows(std::map<std::tuple<std::string, std::string, std::uint16_t>, Target>& targets) {
    for (const DailyFile& file : m_files) {
        if (!file.FileError.empty()) {
            m_plan.Refused.push_back(file.FileError);
            // A file error counts as one refused row, whatever the file holds.
            ++m_plan.RefusedRows;
        }
        m_plan.Refused.insert(m_plan.Refused.end(), file.Refused.begin(), file.Refused.end());
        m_plan.RefusedRows += static_cast<std::int32_t>(file.Refused.size());
        for (const DailyRow& row : file.Rows) {
            ++m_plan.Rows;
            const std::string folder = NormalFolder(row.Portfolio);
            Target& target = targets[{folder, Upper(row.Symbol), row.FileNumber}];
            // The first row of a key sets the names, which keeps the symbol as it was written; the
            // key has it only in upper case.
            if (target.Rows.empty()) {
                target.Folder = folder;
                target.Symbol = row.Symbol;
                target.FileNumber = row.FileNumber;
            }
            target.Rows.push_back(&row);
        }
    }
}

// Without walk only the top folder's index is read, which spares going through the whole tree when
// no row names a sub-folder. Either way the index files of each folder found are then read into
// memory.
void Planner::FindFolders(bool walk) {
    const auto add = [this](const std::string& directory, const std::string& relative,
                            const qfile::PortfolioIndex& index) {
        FolderState& folder = m_folders[relative];
        folder.Directory = directory;
        folder.Relative = relative;
        folder.Exists = true;
        folder.Index = index;
    };
    if (walk) {
        qfile::WalkPortfolioTree(
            m_plan.Directory, [&](const qfile::PortfolioFolder& found, const qfile::PortfolioIndex& index) {
                if (!qfile::Failed(found.Status)) {
                    add(found.Directory, found.Relative, index);
                }
            });
    } else {
        qfile::PortfolioIndex index;
        if (!qfile::Failed(qfile::ReadPortfolioIndex(m_plan.Directory, index))) {
            add(m_plan.Directory, ".", index);
        }
    }
    for (auto& [relative, folder] : m_folders) {
        const StepStatus read = ReadIndexFiles(folder.Directory, folder.Files);
        if (!read.Ok()) {
            // The folder stays in the map but is closed to rows, so nothing is planned from
            // indexes that could not be read.
            folder.Exists = false;
            m_plan.Refused.push_back(read.Reason);
            continue;
        }
        // The copy is taken before any change; FinishFolder compares with it to tell which index
        // files need writing.
        folder.Original = folder.Files;
        folder.Used = UsedFileNumbers(folder.Files);
    }
}

// Plans a folder that is not there yet, its missing parents first. For "A/B" with neither present,
// A is planned and entered for the top's MASTER, then B for A's. A folder is put into the map only
// after its name, its parent and the disk have been checked.
FolderState* Planner::NewFolder(const std::string& relative, std::string& why) {
    if (const auto found = m_folders.find(relative); found != m_folders.end()) {
        // A folder planned for an earlier target is returned again, so its parent gets one entry
        // for it, not one for each target.
        return found->second.Exists || found->second.New ? &found->second : nullptr;
    }
    const std::string name = LastPart(relative);
    // WithFolderEntries pads the name with blanks and puts "<DIR>" behind it, so blanks and angle
    // brackets cannot be part of the name; ".." would lead out of the parent.
    if (name.size() > MaxFolderName || name == ".." || !IsIndexText(name) ||
        name.find_first_of(" <>") != std::string::npos) {
        why = "the folder name " + name + " cannot stand in a MASTER entry (1 to 8 characters, no blanks)";
        return nullptr;
    }
    FolderState* parent = NewFolder(ParentOf(relative), why);
    if (parent == nullptr) {
        return nullptr;
    }
    if (!parent->Files.Master.Present()) {
        why = "the folder " + ParentOf(relative) + " has no MASTER to list the sub-directory " + name;
        return nullptr;
    }
    const std::string directory = parent->Directory + name + "/";
    // A directory or file of that name in any letter case stops the plan here, since a new
    // folder's files are all planned as new ones.
    if (qfile::FindDirectoryNoCase(parent->Directory, name) ||
        qfile::FindFileNoCase(parent->Directory, name)) {
        why = directory + " exists, but no MASTER entry lists it as a sub-directory";
        return nullptr;
    }
    // The insertion does not move other map elements, so parent can still be used below.
    FolderState& folder = m_folders[relative];
    folder.Directory = directory;
    folder.Relative = relative;
    folder.New = true;
    folder.Files.Directory = directory;
    // The three indexes start out empty and take the letter case of the parent's MASTER. Original
    // stays blank, as nothing was read.
    folder.Files.Master = {qfile::FollowCase(parent->Files.Master.Name, "MASTER"), EmptyMasterBytes()};
    folder.Files.Emaster = {qfile::FollowCase(parent->Files.Master.Name, "EMASTER"), EmptyEmasterBytes()};
    folder.Files.Xmaster = {qfile::FollowCase(parent->Files.Master.Name, "XMASTER"), EmptyXmasterBytes()};
    // One slot for each value of a 16-bit file number. Number 0 is marked as used because it means
    // "none given" in the rows.
    folder.Used.assign(65536, false);
    folder.Used[0] = true;
    // Only noted here; the entry itself is put into the parent's MASTER by FinishFolder, after the
    // parent's new securities.
    parent->NewFolders.push_back(name);
    return &folder;
}

// Tries the exact name, then the folders on disk without regard to letter case, and plans a new
// folder only when Create is set. Run calls it a second time for targets to be created; a folder
// planned the first time is then found by its exact name.
FolderState* Planner::FolderFor(const Target& target) {
    if (const auto found = m_folders.find(target.Folder);
        found != m_folders.end() && (found->second.Exists || found->second.New)) {
        return &found->second;
    }
    // The walk names folders as they are on disk; a row may name one in another letter case.
    for (auto& [relative, folder] : m_folders) {
        if (folder.Exists && qfile::EqualsNoCase(relative, target.Folder)) {
            return &folder;
        }
    }
    // The top has no parent whose MASTER could list it, so it is not made new even with Create
    // set.
    if (target.Folder == ".") {
        Skip(m_plan.Directory + " is no portfolio: the rows of " + target.Symbol + " are skipped",
             target.Rows.size());
        return nullptr;
    }
    if (!m_request.Create) {
        Skip("the folder " + target.Folder + " is no portfolio of " + m_plan.Directory + ": the " +
                 std::to_string(target.Rows.size()) + " rows of " + target.Symbol +
                 " there are skipped (--create makes it a new one)",
             target.Rows.size());
        return nullptr;
    }
    std::string why;
    FolderState* folder = NewFolder(target.Folder, why);
    if (folder == nullptr) {
        Skip(why + ": the rows of " + target.Symbol + " in " + target.Folder + " are skipped",
             target.Rows.size());
    }
    return folder;
}

// Takes one finished merge into the plan and the folder's index bytes. It changes shared state, so
// MergeListed calls it for one security after another, once the threads have ended.
void Planner::UpdateListed(FolderState& folder, const Target& target, const qfile::SecurityEntry& listed,
                           SecurityMerge merge) {
    // Each merge was held to the limit by itself, so the sum is checked here. With 4,194,000 bytes
    // taken of 4,194,304, a tail of 448 is turned into a write of the whole file, while a later
    // tail of 200 still fits.
    if (merge.Append && m_inPlace + merge.Append->Tail.size() > MaxBytesInPlace) {
        WriteWholeInstead(folder.Directory, merge);
    }
    m_inPlace += merge.Append ? merge.Append->Tail.size() : 0;
    const std::string who = Shown(folder, target.Symbol);
    // Looked at only after WriteWholeInstead, which can set a Problem itself when the file has
    // changed since the merge read it.
    if (!merge.Problem.empty()) {
        Skip(who + ": " + merge.Problem + "; its " + std::to_string(target.Rows.size()) + " rows are skipped",
             target.Rows.size());
        return;
    }
    m_plan.Refused.insert(m_plan.Refused.end(), merge.Refused.begin(), merge.Refused.end());
    m_plan.RefusedRows += static_cast<std::int32_t>(merge.Refused.size());
    for (const std::string& conflict : merge.Conflicts) {
        m_plan.Conflicts.push_back(conflict);
    }
    m_plan.ConflictRows += merge.ConflictRows;
    for (const std::string& skipped : merge.Skipped) {
        Skip(skipped, 1);
    }
    m_plan.Held += merge.Held;
    // Nothing changes in the data file: the held, refused and conflicting rows are counted by now,
    // and neither a write nor new index dates are needed.
    if (merge.Bytes.empty() && !merge.Append) {
        return;
    }
    m_plan.Added += merge.Added;
    m_plan.Replaced += merge.Replaced;
    UpdatedSecurity updated;
    updated.Folder = folder.Relative;
    updated.Symbol = listed.Symbol;
    updated.Name = listed.ListName();
    updated.FileNumber = listed.FileNumber();
    updated.DataName = merge.DataName;
    updated.Added = merge.Added;
    updated.Replaced = merge.Replaced;
    updated.Held = merge.Held;
    m_plan.Securities.push_back(updated);
    if (merge.Append) {
        FileWrite write;
        write.Name = merge.DataName;
        write.Append = std::move(merge.Append);
        folder.DataWrites.push_back(std::move(write));
    } else {
        // A file written whole carries its bytes as read along with the BAK name for them; the
        // append above needs neither.
        folder.DataWrites.push_back({merge.DataName, std::move(merge.Bytes), false, std::move(merge.Old),
                                     SiblingName(merge.DataName, "BAK")});
    }
    ++folder.Securities;

    const std::uint16_t number = listed.FileNumber();
    IndexDates dates;
    dates.First = merge.First;
    dates.Last = merge.Last;
    // The index has to show the first and last bar of the merged file, so the dates are set in
    // whichever index lists the security.
    switch (listed.Index) {
        case qfile::SecurityIndex::Master:
            // A security of MASTER may have a record in EMASTER too; both get the dates so that
            // they agree. The record is looked for by file number and by the symbol EMASTER has
            // for it.
            if (listed.EmasterRecord != 0 && folder.Files.Emaster.Present()) {
                SetEmasterDates(folder.Files.Emaster.Bytes, static_cast<std::uint8_t>(number),
                                qfile::EmasterSymbolOf(listed.Entry), dates);
            }
            // MASTER gets the days alone, without the times of the bars.
            folder.Files.Master.Bytes =
                WithMasterDates(folder.Files.Master.Bytes, static_cast<std::uint8_t>(number),
                                MbfDate(merge.First.Day), MbfDate(merge.Last.Day));
            break;
        case qfile::SecurityIndex::Emaster:
            SetEmasterDates(folder.Files.Emaster.Bytes, static_cast<std::uint8_t>(number), listed.Symbol,
                            dates);
            break;
        case qfile::SecurityIndex::Xmaster:
            // Made once for each folder, so that dating many securities does not search XMASTER
            // for each. Setting dates leaves the records where they are, so the positions stay
            // good until CreateSecurity adds a record.
            if (!folder.XmasterRecords) {
                folder.XmasterRecords = XmasterRecordsByNumber(folder.Files.Xmaster.Bytes);
            }
            if (const auto found = folder.XmasterRecords->find(number);
                found != folder.XmasterRecords->end()) {
                SetXmasterRecordDates(folder.Files.Xmaster.Bytes, found->second, dates);
            }
            break;
    }
}

// Makes bars, a data file and index records for a symbol its folder does not list. The checks come
// first and their errors are gathered, so that one text gives all the reasons.
void Planner::CreateSecurity(FolderState& folder, const Target& target) {
    const std::string who = Shown(folder, target.Symbol);
    NewBars bars = CollectNewBars(target.Rows, m_files);
    m_plan.Refused.insert(m_plan.Refused.end(), bars.Refused.begin(), bars.Refused.end());
    m_plan.RefusedRows += static_cast<std::int32_t>(bars.Refused.size());
    m_plan.Conflicts.insert(m_plan.Conflicts.end(), bars.Conflicts.begin(), bars.Conflicts.end());
    m_plan.ConflictRows += bars.ConflictRows;
    m_plan.Held += bars.Held;
    std::vector<std::string> errors;
    CheckSymbol(target.Symbol, errors);
    if (!bars.Problem.empty()) {
        errors.push_back(bars.Problem);
    }
    if (!folder.Files.Master.Present()) {
        errors.push_back(folder.Directory + " has no MASTER to list a new security in");
    }
    // The lowest free number; its place in Used is the file number itself. With 1 to 3 and 5 in
    // use, the next new security gets 4 and the one after it 6.
    const auto free = std::find(folder.Used.begin(), folder.Used.end(), false);
    if (free == folder.Used.end()) {
        errors.push_back("every file number of " + folder.Directory + " is in use");
    }
    // The rows left no bar, and what became of them is already counted above, so no security is
    // made and no further text is needed.
    if (bars.Bars.empty() && errors.empty()) {
        return;
    }
    if (!errors.empty()) {
        std::string text = who + ": no new security: " + errors.front();
        for (std::size_t i = 1; i < errors.size(); ++i) {
            text += "; " + errors[i];
        }
        Skip(text + "; its " + std::to_string(target.Rows.size()) + " rows are skipped", target.Rows.size());
        return;
    }

    ImportPlan record;
    record.FileNumber = static_cast<std::uint16_t>(free - folder.Used.begin());
    // Taken only after all the checks, so a refused security uses up no number.
    folder.Used[record.FileNumber] = true;
    // The file number in MASTER and EMASTER is one byte. Number 255 still goes there, with an
    // F255.DAT; 256 goes to XMASTER, with an F256.MWD.
    record.Index = record.FileNumber <= 255 ? qfile::SecurityIndex::Master : qfile::SecurityIndex::Xmaster;
    const bool extended = record.Index == qfile::SecurityIndex::Xmaster;
    record.Periodicity = bars.Periodicity;
    record.Minutes = bars.Minutes;
    record.FieldBits = bars.FieldBits;
    record.FieldCount = qfile::FieldCountOfBits(bars.FieldBits);
    NewSecurity security;
    security.Symbol = TrimmedText(target.Symbol);
    // A longer name than the index holds is cut to fit rather than losing the security.
    const std::size_t longest = extended                         ? MaxXmasterNameLength
                                : folder.Files.Emaster.Present() ? MaxEmasterNameLength
                                                                 : MaxMasterNameLength;
    std::string name = TrimmedText(bars.Name.empty() ? target.Symbol : bars.Name);
    std::vector<std::string> nameErrors;
    // A name that does not pass is replaced by the symbol, so a bad name does not cost the
    // security its rows.
    CheckName(name, nameErrors);
    if (!nameErrors.empty()) {
        name = security.Symbol;
    }
    // Trimmed once more because the cut can leave a blank at the end: "ABC DEF" cut to four
    // characters is "ABC " and becomes "ABC".
    security.Name = TrimmedText(name.substr(0, std::min(name.size(), longest)));
    // Bars cannot be empty here, as both ways of having none have returned above. The first and
    // last elements serve as the date range, so this relies on the bars being in date order.
    const BarSpan span{bars.Bars.front().FileDate, bars.Bars.front().FileTime, bars.Bars.back().FileDate,
                       bars.Bars.back().FileTime};
    const std::string dataName = qfile::FollowCase(
        folder.Files.Master.Name, qfile::SecurityFileName(record.FileNumber, extended ? "MWD" : "DAT"));
    folder.DataWrites.push_back({dataName, DataFileBytes(bars.Bars, bars.FieldBits), true, std::nullopt, {}});
    if (extended) {
        if (!folder.Files.Xmaster.Present()) {
            // The serial MASTER carries ties the new XMASTER to it.
            folder.Files.Xmaster = {qfile::FollowCase(folder.Files.Master.Name, "XMASTER"),
                                    EmptyXmasterBytes()};
            // The four bytes at 49 to 52 need a MASTER of at least 53 bytes; with a shorter one
            // the new XMASTER keeps what EmptyXmasterBytes gave it.
            if (folder.Files.Master.Bytes.size() >= 53) {
                std::copy_n(folder.Files.Master.Bytes.begin() + 49, 4,
                            folder.Files.Xmaster.Bytes.begin() + 6);
            }
        }
        folder.Files.Xmaster.Bytes = WithXmasterRecord(folder.Files.Xmaster.Bytes, security, record, span);
        // The record positions belong to the bytes before this record was added; the next use
        // makes them anew.
        folder.XmasterRecords.reset();
    } else {
        // EMASTER gets the security only if the folder has one; none is made for it.
        if (folder.Files.Emaster.Present()) {
            folder.Files.Emaster.Bytes =
                WithEmasterRecord(folder.Files.Emaster.Bytes, security, record, span);
        }
        folder.Files.Master.Bytes = WithMasterRecord(folder.Files.Master.Bytes, security, record, span);
    }
    ++folder.Securities;
    UpdatedSecurity created;
    created.Folder = folder.Relative;
    created.Symbol = security.Symbol;
    created.Name = security.Name;
    created.FileNumber = record.FileNumber;
    created.DataName = dataName;
    created.New = true;
    created.Added = static_cast<std::int32_t>(bars.Bars.size());
    created.Held = bars.Held;
    m_plan.Added += created.Added;
    m_plan.Securities.push_back(created);
}

// MASTER with a sub-directory entry for each new folder below it.
std::vector<std::uint8_t> WithFolderEntries(std::vector<std::uint8_t> master,
                                            const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::size_t count = IndexRecordCount(qfile::SecurityIndex::Master, master);
        // The header takes the first slot, so with 2 records in place the new one starts at 3 *
        // MasterRecord.
        const std::size_t at = (count + 1) * MasterRecord;
        if (master.size() < at + MasterRecord) {
            master.resize(at + MasterRecord, 0);
        }
        // The file may already reach past its last counted record; clearing the slot keeps old
        // bytes out of the new entry.
        std::fill(master.begin() + static_cast<std::ptrdiff_t>(at),
                  master.begin() + static_cast<std::ptrdiff_t>(at + MasterRecord), 0);
        // Eleven characters of name and five of "<DIR>" make the 16 bytes copied: "US" is followed
        // by nine blanks. NewFolder allows 8 characters at most, so resize does not cut the name.
        std::string issue = name;
        issue.resize(11, ' ');
        issue += "<DIR>";
        std::memcpy(master.data() + at + 7, issue.data(), 16);
        std::memset(master.data() + at + 36, ' ', 16);
        // Stored inside the loop because the next pass reads the count back from these bytes to
        // find its slot.
        qfile::StoreU16Le(master.data(), static_cast<std::uint16_t>(count + 1));
    }
    return master;
}

// Turns a folder's state into its list of writes. It runs after all securities are in, so the
// index bytes compared here are final apart from the sub-directory entries it adds itself.
void Planner::FinishFolder(FolderState& folder) {
    if (!folder.NewFolders.empty()) {
        folder.Files.Master.Bytes = WithFolderEntries(folder.Files.Master.Bytes, folder.NewFolders);
    }
    FolderUpdate update;
    update.Directory = folder.Directory;
    update.Relative = folder.Relative;
    update.NewPortfolio = folder.New;
    update.Securities = folder.Securities;
    std::sort(folder.DataWrites.begin(), folder.DataWrites.end(),
              [](const FileWrite& a, const FileWrite& b) { return a.Name < b.Name; });
    update.Writes = std::move(folder.DataWrites);
    // MASTER last: once it lists a security, every file of it is in place.
    for (const qfile::SecurityIndex index :
         {qfile::SecurityIndex::Emaster, qfile::SecurityIndex::Xmaster, qfile::SecurityIndex::Master}) {
        const IndexFile& now = folder.Files.Of(index);
        const IndexFile& before = folder.Original.Of(index);
        if (!now.Present()) {
            continue;
        }
        // An index not there when the folder was read, such as an XMASTER made for file number
        // 256, is written as a new file, without old bytes or a BAK.
        if (folder.New || !before.Present()) {
            update.Writes.push_back({now.Name, now.Bytes, true, std::nullopt, {}});
        } else if (now.Bytes != before.Bytes) {
            update.Writes.push_back({now.Name, now.Bytes, false, before.Bytes, SiblingName(now.Name, "BAK")});
        }
    }
    // A folder where nothing changed stays out of the plan.
    if (!update.Writes.empty()) {
        m_plan.Folders.push_back(std::move(update));
    }
}

// Decides what becomes of a target: it fills Folder and Listed for a merge, adds the target to
// creating, or leaves a text in the plan with the rows counted. Pending stays without a Listed in
// the last two cases.
void Planner::Resolve(
    const Target& target, Pending& pending, std::vector<const Target*>& creating,
    std::map<std::string, std::map<std::string, std::vector<const qfile::SecurityEntry*>>>& listedBySymbol) {
    FolderState* folder = FolderFor(target);
    if (folder == nullptr) {
        return;
    }
    // The lookup by [] gives a folder planned just now an empty set of symbols, so each of its
    // targets counts as not listed.
    const auto& symbols = listedBySymbol[folder->Relative];
    const auto found = symbols.find(Upper(TrimmedText(target.Symbol)));
    if (found == symbols.end()) {
        if (m_request.Create) {
            creating.push_back(&target);
        } else {
            Skip(Shown(*folder, target.Symbol) + ": not listed; its " + std::to_string(target.Rows.size()) +
                     (target.Rows.size() == 1 ? " row is" : " rows are") +
                     " skipped (--create makes it a new security)",
                 target.Rows.size());
        }
        return;
    }
    // A single match is taken whatever the file number. For a symbol listed as F3.DAT and F9.DAT,
    // rows with number 9 go to F9.DAT, while rows with 0 or 4 find none and become a conflict.
    const qfile::SecurityEntry* listed = found->second.size() == 1 ? found->second.front() : nullptr;
    for (const qfile::SecurityEntry* candidate : found->second) {
        if (found->second.size() > 1 && target.FileNumber != 0 &&
            candidate->FileNumber() == target.FileNumber) {
            listed = candidate;
        }
    }
    if (listed == nullptr) {
        std::string numbers;
        for (const qfile::SecurityEntry* candidate : found->second) {
            numbers += (numbers.empty() ? "" : ", ") +
                       qfile::SecurityFileName(candidate->FileNumber(), candidate->DataExtension());
        }
        m_plan.Conflicts.push_back(Shown(*folder, target.Symbol) + ": listed " +
                                   std::to_string(found->second.size()) + " times (" + numbers + "); its " +
                                   std::to_string(target.Rows.size()) +
                                   " rows are not written (a FileNumber column names the security)");
        m_plan.ConflictRows += static_cast<std::int32_t>(target.Rows.size());
        return;
    }
    pending.Folder = folder;
    pending.Listed = listed;
}

// The listed securities' rows merged with the bars they hold, many at once: each data file is opened
// in turn (through the directory's listing), then read and merged on threads of its own, and the
// results taken in the targets' order.
void Planner::MergeListed(std::vector<Pending>& pending) {
    // Limits how many data files are open together: 600 targets are handled as 256, 256 and 88.
    constexpr std::size_t Batch = 256;  // files open at once
    for (std::size_t start = 0; start < pending.size(); start += Batch) {
        const std::size_t count = std::min(Batch, pending.size() - start);
        std::vector<OpenedData> opened(count);
        std::vector<SecurityMerge> merged(count);
        for (std::size_t k = 0; k < count; ++k) {
            const Pending& one = pending[start + k];
            if (one.Listed != nullptr) {
                opened[k] = OpenForMerge(one.Folder->Directory, *one.Listed);
            }
        }
        // Each call touches only its own elements of opened and merged and reads the rest, so no
        // lock is needed. The plan itself is changed in the loop after this one, when all threads
        // have ended.
        ForEachAtOnce(count, [&](std::size_t k) {
            const Pending& one = pending[start + k];
            if (one.Listed != nullptr) {
                merged[k] = MergeOpened(std::move(opened[k]), *one.Listed, one.Of->Rows, m_files,
                                        m_request.Replace, MaxBytesInPlace);
            }
        });
        for (std::size_t k = 0; k < count; ++k) {
            Pending& one = pending[start + k];
            // Only the texts are put back; their rows were counted when Resolve told of them.
            m_plan.Skipped.insert(m_plan.Skipped.end(), one.Skipped.begin(), one.Skipped.end());
            m_plan.Conflicts.insert(m_plan.Conflicts.end(), one.Conflicts.begin(), one.Conflicts.end());
            if (one.Listed != nullptr) {
                UpdateListed(*one.Folder, *one.Of, *one.Listed, std::move(merged[k]));
            }
        }
    }
}

UpdatePlan Planner::Run() {
    // Planning names no new file: a name a directory listed lacks is not looked for again (thousands
    // of securities without a F<n>.DOP).
    const qfile::DirectoryListingScope listings(qfile::DirectoryListingScope::Names::Fixed);
    // The map's order by folder, symbol and number sets the order of the plan's texts and
    // securities. Pending and creating point at its values, so it must live until the end of Run.
    std::map<std::tuple<std::string, std::string, std::uint16_t>, Target> targets;
    GroupRows(targets);
    bool walk = false;
    for (const auto& [key, target] : targets) {
        walk = walk || target.Folder != ".";
    }
    FindFolders(walk);
    // The symbols of each folder, for the rows to find their security.
    std::map<std::string, std::map<std::string, std::vector<const qfile::SecurityEntry*>>> listedBySymbol;
    for (auto& [relative, folder] : m_folders) {
        for (const qfile::SecurityEntry& listed : folder.Index.Securities) {
            // Sub-directory entries and records without a symbol are no securities that rows could
            // name. A symbol can have several entries, which Resolve tells apart.
            if (!listed.IsSubdirectory() && !listed.Symbol.empty()) {
                listedBySymbol[relative][Upper(listed.Symbol)].push_back(&listed);
            }
        }
    }
    std::vector<const Target*> creating;
    std::vector<Pending> pending;
    pending.reserve(targets.size());
    for (const auto& [key, target] : targets) {
        // What is told of a target before its rows are merged is told in its place among the others.
        const std::size_t skipped = m_plan.Skipped.size();
        const std::size_t conflicts = m_plan.Conflicts.size();
        Pending& one = pending.emplace_back();
        one.Of = &target;
        Resolve(target, one, creating, listedBySymbol);
        const auto take = [](std::vector<std::string>& from, std::size_t before,
                             std::vector<std::string>& to) {
            to.assign(std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(before)),
                      std::make_move_iterator(from.end()));
            from.resize(before);
        };
        take(m_plan.Skipped, skipped, one.Skipped);
        take(m_plan.Conflicts, conflicts, one.Conflicts);
    }
    MergeListed(pending);
    // New securities after the listed ones, so their numbers are those still free.
    for (const Target* target : creating) {
        FolderState* folder = FolderFor(*target);
        if (folder != nullptr) {
            CreateSecurity(*folder, *target);
        }
    }
    // New folders first, deepest first, so that a MASTER lists a sub-directory only once it is whole;
    // the top last.
    std::vector<FolderState*> order;
    for (auto& [relative, folder] : m_folders) {
        order.push_back(&folder);
    }
    // The top has depth 0, "A" has 1 and "A/B" has 2, so "A/B" comes before "A". The stable sort
    // keeps folders of one depth in the order of their names.
    std::stable_sort(order.begin(), order.end(), [](const FolderState* a, const FolderState* b) {
        const auto depth = [](const FolderState* f) {
            return f->Relative == "." ? 0 : 1 + std::count(f->Relative.begin(), f->Relative.end(), '/');
        };
        return depth(a) > depth(b);
    });
    for (FolderState* folder : order) {
        FinishFolder(*folder);
    }
    // The plan is moved out, so a Planner serves for one Run only.
    return std::move(m_plan);
}

}  // namespace

std::int32_t UpdatePlan::NewSecurities() const {
    return static_cast<std::int32_t>(
        std::count_if(Securities.begin(), Securities.end(), [](const UpdatedSecurity& s) { return s.New; }));
}

UpdatePlan PlanUpdate(const std::string& directory, const std::vector<DailyFile>& files,
                      const UpdateRequest& request) {
    return Planner(directory, files, request).Run();
}

}  // namespace editing
