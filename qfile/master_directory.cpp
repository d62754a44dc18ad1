/*
 * Decodes and encodes MASTER records and searches a tree of directories, each with its own MASTER,
 * for the entry matching a key. WalkMasterTree reads through a MasterReader, checks the entries of
 * one directory first and then goes down into the sub-directories they name, keeping its place at
 * each level on an explicit stack. ReadMasterFile loads a single file whole instead. The record
 * codecs share DecodeCommon and EncodeCommon and differ only in how the two dates are stored. The
 * trace set by SetMasterTrace is global and is told of each file a MasterReader opens and closes.
 */
#include "qfile/master_directory.h"

#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/posix_file.h"

namespace qfile {
namespace {

MasterTrace g_trace;

// The bytes of a text field up to its first NUL.
std::string_view UpToNul(const std::array<char, 16>& field) {
    const void* nul = std::memchr(field.data(), '\0', field.size());
    const std::size_t length = nul == nullptr
                                   ? field.size()
                                   : static_cast<std::size_t>(static_cast<const char*>(nul) - field.data());
    return {field.data(), length};
}

std::string TrimTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

void CopyText(const std::uint8_t* from, std::array<char, 16>& to) {
    for (std::size_t i = 0; i < to.size(); ++i) {
        to[i] = static_cast<char>(from[i]);
    }
}

void StoreText(const std::array<char, 16>& from, std::uint8_t* to) {
    for (std::size_t i = 0; i < from.size(); ++i) {
        to[i] = static_cast<std::uint8_t>(from[i]);
    }
}

// Leaves out bytes 25 to 32, the two dates, which each caller decodes in its own format. The
// reserved bytes are carried along so that a decoded entry can be encoded again without losing
// them.
MasterEntry DecodeCommon(const std::uint8_t* r) {
    MasterEntry entry;
    entry.FileNumber = r[0];
    entry.Reserved1 = {r[1], r[2]};
    // Read as signed, so a byte above 127 gives a negative length, and the field count below
    // behaves the same way.
    entry.RecordLength = static_cast<std::int8_t>(r[3]);
    entry.FieldCount = static_cast<std::int8_t>(r[4]);
    entry.Reserved5 = {r[5], r[6]};
    CopyText(r + 7, entry.IssueName);
    entry.Reserved23 = {r[23], r[24]};
    entry.DataFormat = static_cast<char>(r[33]);
    entry.Reserved34 = {r[34], r[35]};
    CopyText(r + 36, entry.DataServiceUse);
    entry.Reserved52 = r[52];
    return entry;
}

// Mirror of DecodeCommon and must be kept in step with it. It does not touch bytes 25 to 32, so a
// caller has to store the dates as well to get a complete record.
void EncodeCommon(const MasterEntry& entry, std::uint8_t* r) {
    r[0] = static_cast<std::uint8_t>(entry.FileNumber);
    r[1] = entry.Reserved1[0];
    r[2] = entry.Reserved1[1];
    r[3] = static_cast<std::uint8_t>(entry.RecordLength);
    r[4] = static_cast<std::uint8_t>(entry.FieldCount);
    r[5] = entry.Reserved5[0];
    r[6] = entry.Reserved5[1];
    StoreText(entry.IssueName, r + 7);
    r[23] = entry.Reserved23[0];
    r[24] = entry.Reserved23[1];
    r[33] = static_cast<std::uint8_t>(entry.DataFormat);
    r[34] = entry.Reserved34[0];
    r[35] = entry.Reserved34[1];
    StoreText(entry.DataServiceUse, r + 36);
    r[52] = entry.Reserved52;
}

// One open MASTER file, read record by record through a small buffer; closed (and reported to the
// trace) when it goes.
class MasterReader {
  public:
    explicit MasterReader(std::string_view directory) {
        OpenResult opened = OpenNoCase(directory, "MASTER");
        if (opened.File.IsOpen()) {
            m_file = std::move(opened.File);
            m_path = std::move(opened.Path);
            if (g_trace) {
                g_trace(m_path, true);
            }
        }
    }
    ~MasterReader() { Close(); }
    MasterReader(const MasterReader&) = delete;
    MasterReader& operator=(const MasterReader&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }

    // Does nothing on a file already closed, so an explicit call followed by the destructor
    // reports a single close to the trace.
    void Close() {
        if (m_file.IsOpen()) {
            m_file.Close();
            if (g_trace) {
                g_trace(m_path, false);
            }
        }
    }

    bool ReadRecord(std::uint8_t* record) {
        const std::int64_t offset = m_record * MasterRecordSize;
        // Refills unless the whole record lies inside the buffered range. The buffer then starts
        // at the wanted record, so consecutive reads go to the file once in 64 records.
        if (offset < m_bufferStart || offset + MasterRecordSize > m_bufferStart + m_bufferLength) {
            m_bufferStart = offset;
            m_bufferLength = static_cast<std::int64_t>(m_file.ReadAt(offset, m_buffer, sizeof m_buffer));
            // Less than one whole record left means the end of the file or a failed read. The
            // position is not advanced.
            if (m_bufferLength < MasterRecordSize) {
                return false;
            }
        }
        std::memcpy(record, m_buffer + (offset - m_bufferStart), MasterRecordSize);
        ++m_record;
        return true;
    }

    // Only sets the number of the next record, counting the header as 0; a buffer that already
    // holds that record is used again.
    void Seek(std::int32_t recordNumber) { m_record = recordNumber; }

  private:
    PosixFile m_file;
    std::string m_path;
    std::int64_t m_record = 0;
    std::uint8_t m_buffer[MasterRecordSize * 64];
    std::int64_t m_bufferStart = 0;
    std::int64_t m_bufferLength = 0;
};

struct DirectoryId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool Known = false;
};

// Device and inode identify a directory whatever path leads to it, so links and different
// spellings are recognised as the same place. An empty path stands for the current directory.
DirectoryId IdentifyDirectory(const std::string& path) {
    struct stat info {};
    if (::stat(path.empty() ? "." : path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {};
    }
    return {info.st_dev, info.st_ino, true};
}

}  // namespace

void SetMasterTrace(MasterTrace trace) {
    g_trace = std::move(trace);
}

MasterHeader DecodeMasterHeader(const std::uint8_t* record) {
    MasterHeader header;
    header.EntryCount = LoadI16Le(record);
    // Keeps the bytes after the count as they are, so EncodeMasterHeader can write them back
    // unchanged.
    std::memcpy(header.Rest.data(), record + 2, header.Rest.size());
    return header;
}

void EncodeMasterHeader(const MasterHeader& header, std::uint8_t* record) {
    StoreI16Le(record, header.EntryCount);
    std::memcpy(record + 2, header.Rest.data(), header.Rest.size());
}

MasterEntry DecodeMasterEntry(const std::uint8_t* record) {
    MasterEntry entry = DecodeCommon(record);
    entry.FirstDate = MbfToFloat(record + 25);
    entry.LastDate = MbfToFloat(record + 29);
    return entry;
}

void EncodeMasterEntry(const MasterEntry& entry, std::uint8_t* record) {
    EncodeCommon(entry, record);
    FloatToMbf(entry.FirstDate, record + 25);
    FloatToMbf(entry.LastDate, record + 29);
}

// Same record as EncodeMasterEntry writes, but with the dates as little-endian IEEE bits. The two
// forms are not marked in the record, so it has to be read back with
// DecodeMasterEntryMachineDates.
void EncodeMasterEntryMachineDates(const MasterEntry& entry, std::uint8_t* record) {
    EncodeCommon(entry, record);
    StoreU32Le(record + 25, std::bit_cast<std::uint32_t>(entry.FirstDate));
    StoreU32Le(record + 29, std::bit_cast<std::uint32_t>(entry.LastDate));
}

MasterEntry DecodeMasterEntryMachineDates(const std::uint8_t* record) {
    MasterEntry entry = DecodeCommon(record);
    entry.FirstDate = std::bit_cast<float>(LoadU32Le(record + 25));
    entry.LastDate = std::bit_cast<float>(LoadU32Le(record + 29));
    return entry;
}

std::string FieldText(const std::array<char, 16>& field) {
    return TrimTrailingSpaces(UpToNul(field));
}

std::string EntryIssueName(const MasterEntry& entry) {
    return FieldText(entry.IssueName);
}

std::string EntrySymbol(const MasterEntry& entry) {
    return FieldText(entry.DataServiceUse);
}

bool HasDirectoryMark(const MasterEntry& entry) {
    // The mark fills the last five of the 16 name bytes, as in "STOCKS     <DIR>".
    return std::memcmp(entry.IssueName.data() + 11, "<DIR>", 5) == 0 && entry.IssueName[0] != ' ';
}

std::optional<std::string> SubdirectoryName(const MasterEntry& entry) {
    if (!HasDirectoryMark(entry)) {
        return std::nullopt;
    }
    // The directory name is in the first 8 bytes. The zeroed remainder ends the text there even
    // when all 8 are used, and FieldText then trims the blanks: "STOCKS  " gives "STOCKS".
    std::array<char, 16> first8{};
    std::memcpy(first8.data(), entry.IssueName.data(), 8);
    const std::string name = FieldText(first8);
    // These names would lead back to the same directory, up to its parent or several levels away.
    // An entry refused here counts as an ordinary security, although it carries the mark.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

bool IsSubdirectoryEntry(const MasterEntry& entry) {
    return SubdirectoryName(entry).has_value();
}

bool NameOrSymbolMatchesKey(std::string_view name, std::string_view symbol, std::string_view key) {
    // An empty key names nothing; it would otherwise match every blank name or symbol.
    if (key.empty()) {
        return false;
    }
    if (EqualsNoCase(name, key)) {
        return true;
    }
    std::size_t spaces = 0;
    for (char c : key) {
        // The key's blanks decide how many words of the symbol are compared. For the symbol "IBM
        // US", the key "IBM" has none, so the symbol is cut at its first blank and matches; "IBM
        // US" has one, so the cut would come at the second blank and both words are compared.
        spaces += c == ' ' ? 1 : 0;
    }
    std::size_t end = 0;
    std::size_t seen = 0;
    for (; end < symbol.size(); ++end) {
        if (symbol[end] == ' ' && ++seen == spaces + 1) {
            break;
        }
    }
    return EqualsNoCase(symbol.substr(0, end), key);
}

bool EntryMatchesKey(const MasterEntry& entry, std::string_view key) {
    // The symbol is passed with its trailing blanks, unlike the name; the comparison itself stops
    // at the blank that ends the last word it needs.
    return NameOrSymbolMatchesKey(EntryIssueName(entry), UpToNul(entry.DataServiceUse), key);
}

QfStatus ReadMasterFile(const std::string& masterPath, MasterFile& file) {
    // Cleared first, so a failed call leaves no entries from an earlier file.
    file = MasterFile{};
    // A regular file only: a FIFO or device of that name must not block or feed the read.
    const PosixFile master = OpenRegularFile(masterPath);
    if (!master.IsOpen()) {
        return QfStatus::FileOpen;
    }
    std::uint8_t record[MasterRecordSize];
    if (!master.ReadWholeAt(0, record, MasterRecordSize)) {
        return QfStatus::FileRead;
    }
    file.Header = DecodeMasterHeader(record);
    // Whole records after the header; a partial one at the end is dropped by the division. The
    // smaller of this and the header's count is read: a file of four records whose header lists
    // ten gives three entries.
    const std::int64_t whole = master.Size() / MasterRecordSize - 1;
    const std::int64_t wanted =
        std::min<std::int64_t>(file.Header.ListedCount(), std::max<std::int64_t>(0, whole));
    file.Entries.reserve(static_cast<std::size_t>(wanted));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(MasterRecordSize) * 256);
    for (std::int64_t done = 0; done < wanted;) {
        const std::int64_t records = std::min<std::int64_t>(256, wanted - done);
        const std::size_t bytes = static_cast<std::size_t>(records) * MasterRecordSize;
        const std::size_t got = master.ReadAt((done + 1) * MasterRecordSize, block.data(), bytes);
        // Decodes the whole records that arrived even when the read came up short. The loop then
        // stops, and the call still succeeds with the entries it has.
        for (std::size_t offset = 0; offset + MasterRecordSize <= got; offset += MasterRecordSize) {
            file.Entries.push_back(DecodeMasterEntry(block.data() + offset));
        }
        if (got < bytes) {
            break;
        }
        done += records;
    }
    return QfStatus::Success;
}

QfStatus FindMasterEntry(std::string_view directory, std::string_view key, MasterEntry& entry,
                         std::string& entryDirectory) {
    // The empty scan switches off the further search, leaving the MASTER entries as the only thing
    // compared.
    return WalkMasterTree(directory, key, DirectoryScan{}, entry, entryDirectory);
}

// Goes through the tree depth first, but compares all entries of a directory before entering any
// below it, so a match higher on the path wins. A scan that returns true also ends the walk with
// Success; then only entryDirectory is set, and entry and entryRecord stay as they were.
QfStatus WalkMasterTree(std::string_view directory, std::string_view key, const DirectoryScan& scan,
                        MasterEntry& entry, std::string& entryDirectory, std::int32_t* entryRecord) {
    // Per level of the current path: its directory text and the record number at which to look for the
    // next sub-directory (0: not scanned yet).
    struct Level {
        std::string Path;
        std::int32_t Position = 0;
    };
    // Covers the whole walk, so a directory in which several names are looked up is listed at most
    // once.
    const DirectoryListingScope listings;
    std::vector<Level> levels;
    // Never reallocated: the loop holds a reference to the last level while it may add one below.
    levels.reserve(MaxMasterDepth + 2);
    levels.push_back({WithTrailingSlash(directory), 0});
    // Every directory the walk has entered, by device and inode.
    std::set<std::pair<dev_t, ino_t>> visited;
    if (const DirectoryId top = IdentifyDirectory(levels[0].Path); top.Known) {
        visited.insert({top.Device, top.Inode});
    }

    std::uint8_t record[MasterRecordSize];
    for (;;) {
        Level& level = levels.back();
        const bool firstVisit = level.Position == 0;
        std::int32_t count = 0;
        // Opened anew in each round and closed before the walk goes down, so only one MASTER is
        // open at a time however deep the tree is. A parent is reopened when the walk comes back
        // to it.
        MasterReader master(level.Path);
        bool descended = false;
        bool masterRead = false;
        if (!master.IsOpen() || !master.ReadRecord(record)) {
            // Position 1 with a count of 0 passes the test for a finished directory below, so a
            // missing or unreadable MASTER ends this level without ending the walk.
            level.Position = 1;
            count = 0;
        } else {
            masterRead = true;
            count = DecodeMasterHeader(record).ListedCount();
            if (level.Position == 0) {
                for (std::int32_t r = 1; r <= count; ++r) {
                    if (!master.ReadRecord(record)) {
                        // A file shorter than its header says ends this level quietly: with the
                        // count at 0 no sub-directory is entered, even one seen before the break.
                        level.Position = 1;
                        count = 0;
                        break;
                    }
                    const MasterEntry candidate = DecodeMasterEntry(record);
                    if (IsSubdirectoryEntry(candidate)) {
                        if (level.Position == 0) {
                            // Remembers the first sub-directory only; the later ones are found by
                            // reading on from there. With five entries of which records 2 and 4
                            // are sub-directories, Position starts at 2, is 3 while the walk is
                            // below record 2, 5 while below record 4, and ends at 6.
                            level.Position = r;
                        }
                    } else if (EntryMatchesKey(candidate, key)) {
                        master.Close();
                        entry = candidate;
                        entryDirectory = level.Path;
                        if (entryRecord != nullptr) {
                            *entryRecord = r;
                        }
                        return QfStatus::Success;
                    }
                }
                if (level.Position == 0) {
                    // One past the last record marks a level with nothing to enter, and it also
                    // stops a later round from taking the level for an unscanned one.
                    level.Position = count + 1;
                }
            }
            if (firstVisit && scan) {
                // The further scan runs with no MASTER open; when sub-directories remain, the next
                // round opens this MASTER again and, the scan being done, goes on to them.
                master.Close();
                if (scan(level.Path, true)) {
                    entryDirectory = level.Path;
                    return QfStatus::Success;
                }
                if (level.Position <= count) {
                    continue;
                }
            }
            if (master.IsOpen() && level.Position <= count) {
                master.Seek(level.Position);
                while (level.Position <= count) {
                    if (!master.ReadRecord(record)) {
                        // Here the header promised the record, and the search of the remaining
                        // sub-directories would be incomplete, so the walk reports the failure.
                        return QfStatus::FileRead;
                    }
                    const std::optional<std::string> name = SubdirectoryName(DecodeMasterEntry(record));
                    // Moved on before going down, so that the return to this level resumes behind
                    // the directory just searched and does not enter it again.
                    ++level.Position;
                    // The top directory counts as one level, so the stack holds at most
                    // MaxMasterDepth + 1 of them; deeper sub-directories are passed over. Ordinary
                    // securities between the sub-directories have no name here and are skipped
                    // too.
                    if (!name || static_cast<int>(levels.size()) > MaxMasterDepth) {
                        continue;
                    }
                    // Directories copied from DOS volumes may have changed letter case.
                    const std::string below = WithTrailingSlash(
                        FindDirectoryNoCase(level.Path, *name).value_or(level.Path + *name));
                    const DirectoryId id = IdentifyDirectory(below);
                    // A missing directory is skipped like one without MASTER. One already visited (on
                    // the path, or listed again) has been searched: entering it again finds nothing new,
                    // and a tree that lists its directories several times would cost exponential time.
                    if (!id.Known || !visited.insert({id.Device, id.Inode}).second) {
                        continue;
                    }
                    levels.push_back({below, 0});
                    descended = true;
                    break;
                }
            }
        }
        master.Close();
        if (descended) {
            continue;
        }
        // A directory without a readable MASTER header still gets its one scan, with false as the
        // second argument. The first-visit test keeps a parent whose MASTER has gone meanwhile
        // from being scanned twice.
        if (firstVisit && !masterRead && scan && scan(levels.back().Path, false)) {
            entryDirectory = levels.back().Path;
            return QfStatus::Success;
        }
        // This directory is finished (a parent's MASTER that shrank meanwhile counts as finished too).
        if (levels.back().Position >= count + 1) {
            // With the top level finished, no directory is left to resume.
            if (levels.size() == 1) {
                return QfStatus::FileNotFound;
            }
            // The next round continues with the parent at its stored Position.
            levels.pop_back();
        }
    }
}

}  // namespace qfile
