// A tree of MASTER files: the bytes of a MASTER, with sub-directory entries pointing at further
// MASTERs the input also gives. The walk must stay inside the tree, keep one MASTER open at a time,
// end, and find what a plain recursive walk over the same files finds.
//
// Input: a key chunk, then one chunk per directory in breadth-first order of the sub-directory entries
// met (the top directory first). A directory chunk is a flags byte and the MASTER's bytes:
//   0x01 name the file "master"        0x02 make the directory a symbolic link to the top one
//   0x04 name the directory in lower case on disk   0x08 no MASTER file   0x10 MASTER is a FIFO

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qfile/master_directory.h"
#include "tests/support/portfolio_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t RecordSize = 53;
constexpr int MaxDirectories = 48;
constexpr int MaxDepth = 32;

enum Flags : std::uint8_t {
    LowerCaseMaster = 0x01,
    LinkToTop = 0x02,
    LowerCaseDirectory = 0x04,
    NoMaster = 0x08,
    MasterIsFifo = 0x10,
};

using fuzzing::FieldText;
using fuzzing::SameNoCase;
using fuzzing::SubdirectoryOf;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchesKey(const std::uint8_t* entry, std::string_view key) {
    if (key.empty()) {
        return false;
    }
    if (SameNoCase(FieldText(entry + 7), key)) {
        return true;
    }
    std::size_t words = 1;
    for (char c : key) {
        words += c == ' ' ? 1 : 0;
    }
    std::size_t length = 0;
    std::size_t spaces = 0;
    while (length < 16 && entry[36 + length] != 0) {
        if (entry[36 + length] == ' ' && ++spaces == words) {
            break;
        }
        ++length;
    }
    return SameNoCase(std::string_view(reinterpret_cast<const char*>(entry + 36), length), key);
}

struct Identity {
    dev_t Device;
    ino_t Inode;
    auto operator<=>(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const std::string& path, bool wantDirectory) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    if (wantDirectory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return Identity{info.st_dev, info.st_ino};
}

// A name in directory in any letter case: the exact one, else the first in byte order.
std::optional<std::string> FindName(const std::string& directory, const std::string& name,
                                    bool wantDirectory) {
    if (IdentityOf(directory + name, wantDirectory)) {
        return directory + name;
    }
    std::optional<std::string> best;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(directory, error)) {
        const std::string itemName = item.path().filename().string();
        if (SameNoCase(itemName, name) && (!best || itemName < *best) &&
            IdentityOf(directory + itemName, wantDirectory)) {
            best = itemName;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return directory + *best;
}

struct Found {
    std::vector<std::uint8_t> Entry;
    std::string Directory;
};

// The walk as a plain recursion: scan a directory's entries for the key, then visit its
// sub-directories in entry order; no directory twice, at most MaxDepth levels down.
class ReferenceWalk {
  public:
    explicit ReferenceWalk(std::string_view key) : m_key(key) {}

    std::optional<Found> Visit(const std::string& directory, int depth) {
        if (const auto id = IdentityOf(directory, true)) {
            m_visited.insert(*id);
        }
        const std::optional<std::string> masterPath = FindName(directory, "MASTER", false);
        if (!masterPath) {
            return std::nullopt;
        }
        const std::vector<std::uint8_t> master = fuzzing::ReadBytes(*masterPath);
        if (master.size() < RecordSize) {
            return std::nullopt;
        }
        // A negative count claims 65535 records, a count past the records like any other.
        const int count = static_cast<std::uint16_t>(master[0] | (master[1] << 8));
        const auto whole = static_cast<int>(master.size() / RecordSize) - 1;
        int firstSubdirectory = 0;
        for (int r = 1; r <= count; ++r) {
            if (r > whole) {
                return std::nullopt;  // an unreadable entry: the directory counts as empty
            }
            const std::uint8_t* entry = master.data() + RecordSize * static_cast<std::size_t>(r);
            if (SubdirectoryOf(entry)) {
                firstSubdirectory = firstSubdirectory == 0 ? r : firstSubdirectory;
            } else if (MatchesKey(entry, m_key)) {
                return Found{{entry, entry + RecordSize}, directory};
            }
        }
        if (firstSubdirectory == 0 || depth >= MaxDepth) {
            return std::nullopt;
        }
        for (int r = firstSubdirectory; r <= count; ++r) {
            const std::optional<std::string> name =
                SubdirectoryOf(master.data() + RecordSize * static_cast<std::size_t>(r));
            if (!name) {
                continue;
            }
            const std::optional<std::string> below = FindName(directory, *name, true);
            if (!below) {
                continue;
            }
            const auto id = IdentityOf(*below, true);
            if (!id || m_visited.contains(*id)) {
                continue;
            }
            if (auto found = Visit(*below + "/", depth + 1)) {
                return found;
            }
        }
        return std::nullopt;
    }

  private:
    std::string m_key;
    std::set<Identity> m_visited;
};

struct BuiltTree {
    std::vector<fs::path> Masters;  // regular MASTER files written
    std::vector<std::string> Keys;  // names and symbols listed, to look up
    int Directories = 0;
};

BuiltTree BuildTree(const fs::path& top, fuzzing::ChunkReader& input) {
    struct Pending {
        fs::path Parent;
        std::string Name;
    };
    BuiltTree tree;
    std::deque<Pending> pending;
    bool isTop = true;
    while ((isTop || !pending.empty()) && !input.AtEnd() && tree.Directories < MaxDirectories) {
        const std::span<const std::uint8_t> chunk = input.Next();
        const std::uint8_t flags = chunk.empty() ? NoMaster : chunk[0];
        const std::span<const std::uint8_t> master = chunk.empty() ? chunk : chunk.subspan(1);
        fs::path directory = top;
        if (!isTop) {
            const Pending next = pending.front();
            pending.pop_front();
            std::string diskName = next.Name;
            if ((flags & LowerCaseDirectory) != 0) {
                for (char& c : diskName) {
                    c = Lower(c);
                }
            }
            directory = next.Parent / diskName;
            std::error_code error;
            if ((flags & LinkToTop) != 0) {
                fs::create_directory_symlink(top, directory, error);
                continue;
            }
            if (!fs::create_directory(directory, error) || error) {
                continue;  // the name is taken in this letter case
            }
        }
        isTop = false;
        ++tree.Directories;
        const fs::path masterPath = directory / ((flags & LowerCaseMaster) != 0 ? "master" : "MASTER");
        if ((flags & MasterIsFifo) != 0) {
            ::mkfifo(masterPath.c_str(), 0600);
            continue;
        }
        if ((flags & NoMaster) != 0) {
            continue;
        }
        fuzzing::WriteBytes(masterPath, master);
        tree.Masters.push_back(masterPath);

        for (const std::string& name : fuzzing::SubdirectoryNames(master)) {
            pending.push_back({directory, name});
        }
        const std::size_t whole = master.size() / RecordSize;
        for (int r = 1; r <= fuzzing::MasterEntryCount(master) && static_cast<std::size_t>(r) < whole; ++r) {
            const std::uint8_t* entry = master.data() + RecordSize * static_cast<std::size_t>(r);
            if (!SubdirectoryOf(entry) && tree.Keys.size() < 4) {
                tree.Keys.push_back(FieldText(entry + 7));
                std::string symbol = FieldText(entry + 36);
                tree.Keys.push_back(symbol.substr(0, symbol.find(' ')));
            }
        }
    }
    return tree;
}

void CheckReadMasterFile(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = fuzzing::ReadBytes(path);
    qfile::MasterFile file;
    const qfile::QfStatus status = qfile::ReadMasterFile(path.string(), file);
    if (bytes.size() < RecordSize) {
        fuzzing::Check(status == qfile::QfStatus::FileRead, "short MASTER read without FileRead");
        return;
    }
    fuzzing::Check(status == qfile::QfStatus::Success, "ReadMasterFile failed on a whole header");
    // The count as the records it claims: -1 claims 65535, as many as the file holds.
    const int count = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    const std::size_t expected =
        std::min<std::size_t>(static_cast<std::size_t>(count), bytes.size() / RecordSize - 1);
    fuzzing::Check(file.Entries.size() == expected, "ReadMasterFile read a wrong number of entries");
    for (std::size_t i = 0; i < file.Entries.size(); ++i) {
        std::uint8_t encoded[RecordSize];
        qfile::EncodeMasterEntry(file.Entries[i], encoded);
        const std::uint8_t* original = bytes.data() + RecordSize * (i + 1);
        fuzzing::Check(
            std::memcmp(encoded, original, 25) == 0 && std::memcmp(encoded + 33, original + 33, 20) == 0,
            "an entry's uninterpreted bytes were not kept");
    }
}

// The returned entry holds the on-disk bytes, its dates converted.
void CheckReturnedEntry(const qfile::MasterEntry& entry, const std::vector<std::uint8_t>& bytes) {
    std::uint8_t encoded[RecordSize];
    qfile::EncodeMasterEntry(entry, encoded);
    fuzzing::Check(
        std::memcmp(encoded, bytes.data(), 25) == 0 && std::memcmp(encoded + 33, bytes.data() + 33, 20) == 0,
        "the returned entry differs from the MASTER's bytes");
    for (const auto& [offset, value] : {std::pair{25, entry.FirstDate}, std::pair{29, entry.LastDate}}) {
        const std::array<std::uint8_t, 4> mbf = {bytes[offset], bytes[offset + 1], bytes[offset + 2],
                                                 bytes[offset + 3]};
        if (mbf[3] == 0 || mbf[3] >= 3) {
            const float expected = fixtures::DecodeMbf(mbf);
            fuzzing::Check(std::memcmp(&expected, &value, sizeof value) == 0 || (expected == 0 && value == 0),
                           "an entry date was converted wrongly");
        }
    }
}

// directories: how many the tree holds. Each is scanned once, and its parent opened again once
// on the way back, so a walk never opens more MASTERs than that allows.
void Lookup(const std::string& top, std::string_view directoryArgument, std::string_view key,
            int directories) {
    int open = 0;
    long opened = 0;
    qfile::SetMasterTrace([&](const std::string& path, bool isOpen) {
        fuzzing::Check(path.starts_with(top), "the walk opened a MASTER outside the tree");
        fuzzing::Check(path.find("/../") == std::string::npos && path.find("/./") == std::string::npos,
                       "the walk took a path through . or ..");
        open += isOpen ? 1 : -1;
        opened += isOpen ? 1 : 0;
        fuzzing::Check(open == 0 || open == 1, "more than one MASTER open at once");
    });
    qfile::MasterEntry entry;
    std::string where;
    const qfile::QfStatus status = qfile::FindMasterEntry(directoryArgument, key, entry, where);
    qfile::SetMasterTrace({});
    fuzzing::Check(open == 0, "a MASTER was left open");
    fuzzing::Check(opened <= 2L * directories, "the walk opened some MASTER more often than needed");

    ReferenceWalk reference(key);
    const std::optional<Found> expected = reference.Visit(top, 0);
    if (!expected) {
        fuzzing::Check(status == qfile::QfStatus::FileNotFound, "the walk found what the reference did not");
        return;
    }
    fuzzing::Check(status == qfile::QfStatus::Success, "the walk missed what the reference found");
    fuzzing::Check(where == expected->Directory, "the walk found the key in another directory");
    fuzzing::Check(qfile::EntryMatchesKey(entry, key), "the returned entry does not match the key");
    CheckReturnedEntry(entry, expected->Entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchDir scratch;
    const fs::path& top = scratch.Fresh();
    fuzzing::ChunkReader input(data, size);
    const std::string key = input.NextText();
    const BuiltTree tree = BuildTree(top, input);

    for (const fs::path& master : tree.Masters) {
        CheckReadMasterFile(master);
    }
    const std::string topText = fuzzing::DirectoryText(top);
    Lookup(topText, topText, key, tree.Directories);
    // The same directory without its trailing slash.
    Lookup(topText, top.string(), key, tree.Directories);
    for (const std::string& listed : tree.Keys) {
        Lookup(topText, topText, listed, tree.Directories);
    }
    return 0;
}
