/*
 * Resolves a name to a path by trying its exact spelling first and then a lower-cased index of the
 * directory. The Find functions all end in FindNoCase, which consults KnownAbsentNoCase before any
 * system call and NamesNoCase after the exact name fails. Indexes are held in one unlocked global
 * cache, filled while a DirectoryListingScope is open and emptied when the outermost one closes.
 * Code that changes names inside a scope has to call Forget, or later lookups work from the old
 * names.
 */
#include "qfile/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace qfile {
namespace {

// Independent of the locale: bytes outside A to Z pass through, so accented letters in UTF-8 names
// must match exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class EntryType { File, Directory };

// stat follows symbolic links, so a link counts as what it points to; a dangling link or any other
// stat failure reads as no match.
bool HasType(const std::string& path, EntryType type) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    return type == EntryType::File ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode);
}

std::string LowerText(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

// One directory's names by their lower-case form, each list in byte order.
using NameIndex = std::unordered_map<std::string, std::vector<std::string>>;

// Indexes is keyed by the text WithTrailingSlash returns, so "data" and "data/" share an index
// while "./data" gets its own.
struct ListingCache {
    int Depth = 0;
    int FixedDepth = 0;  // the scopes of fixed names among them
    std::map<std::string, NameIndex> Indexes;
};

ListingCache g_cache;
ListingTrace g_listingTrace;

// A directory that cannot be opened gives the same empty index as an empty one, and an open scope
// keeps that result too. The trace is told before opendir, so failed listings are counted.
NameIndex ListDirectory(const std::string& prefix) {
    NameIndex index;
    if (g_listingTrace) {
        g_listingTrace(prefix);
    }
    // An empty prefix stands for the current directory, which opendir only accepts as ".".
    DIR* listing = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (listing == nullptr) {
        return index;
    }
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        index[LowerText(name)].emplace_back(name);
    }
    ::closedir(listing);
    // readdir promises no order; sorting makes the pick repeatable, with "F7.DAT" before "F7.dat"
    // before "f7.dat".
    for (auto& [lower, names] : index) {
        std::sort(names.begin(), names.end());
    }
    return index;
}

std::optional<std::string> FindNoCase(std::string_view directory, std::string_view name, EntryType type) {
    // A name has to be a single entry: an empty one would test the directory itself, and one with
    // a slash would reach into another directory.
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    if (KnownAbsentNoCase(directory, name)) {
        return std::nullopt;
    }
    const std::string prefix = WithTrailingSlash(directory);
    std::string exact = prefix + std::string(name);
    if (HasType(exact, type)) {
        return exact;
    }
    // The index holds names without their types, so a directory called "f7.dat" is passed over
    // here and the next spelling tried.
    for (const std::string& candidate : NamesNoCase(directory, name)) {
        if (HasType(prefix + candidate, type)) {
            return prefix + candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

DirectoryListingScope::DirectoryListingScope(Names names) : m_fixed(names == Names::Fixed) {
    ++g_cache.Depth;
    g_cache.FixedDepth += m_fixed ? 1 : 0;
}

DirectoryListingScope::~DirectoryListingScope() {
    g_cache.FixedDepth -= m_fixed ? 1 : 0;
    // Only the outermost scope clears the indexes. Closing an inner fixed scope merely stops
    // absences from being trusted; the listings remain in use.
    if (--g_cache.Depth == 0) {
        g_cache.Indexes.clear();
    }
}

void DirectoryListingScope::Forget(std::string_view directory) {
    g_cache.Indexes.erase(WithTrailingSlash(directory));
}

std::vector<std::string> NamesNoCase(std::string_view directory, std::string_view name) {
    const std::string prefix = WithTrailingSlash(directory);
    const std::string lower = LowerText(name);
    // Without a scope the index is a local about to be destroyed, so its list can be moved out;
    // the cached list below must be copied, as later lookups need it.
    if (g_cache.Depth == 0) {
        NameIndex index = ListDirectory(prefix);
        const auto found = index.find(lower);
        return found == index.end() ? std::vector<std::string>{} : std::move(found->second);
    }
    auto cached = g_cache.Indexes.find(prefix);
    if (cached == g_cache.Indexes.end()) {
        cached = g_cache.Indexes.emplace(prefix, ListDirectory(prefix)).first;
    }
    const auto found = cached->second.find(lower);
    return found == cached->second.end() ? std::vector<std::string>{} : found->second;
}

// False means "not known", not "present". An index cached earlier by an enclosing scope counts as
// well, whichever kind that scope is.
bool KnownAbsentNoCase(std::string_view directory, std::string_view name) {
    if (g_cache.FixedDepth == 0) {
        return false;
    }
    const auto cached = g_cache.Indexes.find(WithTrailingSlash(directory));
    return cached != g_cache.Indexes.end() && !cached->second.contains(LowerText(name));
}

void SetListingTrace(ListingTrace trace) {
    g_listingTrace = std::move(trace);
}

std::string WithTrailingSlash(std::string_view directory) {
    std::string text(directory);
    if (!text.empty() && text.back() != '/') {
        text.push_back('/');
    }
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> FindFileNoCase(std::string_view directory, std::string_view name) {
    return FindNoCase(directory, name, EntryType::File);
}

std::optional<std::string> FindDirectoryNoCase(std::string_view directory, std::string_view name) {
    return FindNoCase(directory, name, EntryType::Directory);
}

std::string SecurityFileName(int fileNumber, std::string_view extension) {
    std::string name = "F" + std::to_string(fileNumber) + ".";
    name.append(extension);
    return name;
}

std::optional<std::string> FindMasterFile(std::string_view directory) {
    return FindFileNoCase(directory, "MASTER");
}

std::optional<std::string> FindSecurityFile(std::string_view directory, int fileNumber,
                                            std::string_view extension) {
    return FindFileNoCase(directory, SecurityFileName(fileNumber, extension));
}

// Only the part after the last slash decides, so "/DATA/f7.dat" gives lower case. A mixed name
// such as "F7.dat" leaves text alone, and a name without letters counts as upper case.
std::string FollowCase(std::string_view reference, std::string_view text) {
    const std::size_t slash = reference.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? reference : reference.substr(slash + 1);
    const bool hasLower = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool hasUpper = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    std::string result(text);
    if (!hasLower) {
        std::transform(result.begin(), result.end(), result.begin(), UpperAscii);
    } else if (!hasUpper) {
        std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
    }
    return result;
}

}  // namespace qfile
