#include "qfile/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace qfile {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class EntryType { File, Directory };

std::int64_t g_listings = 0;

std::string LowerText(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

bool ValidName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos;
}

bool HasType(const std::string& path, EntryType type) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    return type == EntryType::File ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode);
}

std::optional<std::string> FindNoCase(std::string_view directory, std::string_view name, EntryType type) {
    if (!ValidName(name)) {
        return std::nullopt;
    }
    const std::string prefix = WithTrailingSlash(directory);
    std::string exact = prefix + std::string(name);
    if (HasType(exact, type)) {
        return exact;
    }
    DIR* listing = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (listing == nullptr) {
        return std::nullopt;
    }
    ++g_listings;
    std::optional<std::string> best;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view itemName = item->d_name;
        if (!EqualsNoCase(itemName, name) || (best && itemName >= *best)) {
            continue;
        }
        if (HasType(prefix + std::string(itemName), type)) {
            best = std::string(itemName);
        }
    }
    ::closedir(listing);
    if (!best) {
        return std::nullopt;
    }
    return prefix + *best;
}

}  // namespace

std::int64_t DirectoryListingsTaken() {
    return g_listings;
}

const NameIndex::Listing& NameIndex::List(const std::string& directory) {
    if (const auto found = m_listings.find(directory); found != m_listings.end()) {
        return found->second;
    }
    Listing& listing = m_listings[directory];
    if (DIR* stream = ::opendir(directory.empty() ? "." : directory.c_str())) {
        ++g_listings;
        while (const dirent* item = ::readdir(stream)) {
            listing.ByName[LowerText(item->d_name)].push_back({item->d_name, item->d_type});
        }
        ::closedir(stream);
        for (auto& [lower, items] : listing.ByName) {
            std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.Name < b.Name; });
        }
    }
    return listing;
}

bool NameIndex::IsListed(std::string_view directory) const {
    return m_listings.find(WithTrailingSlash(directory)) != m_listings.end();
}

std::optional<std::string> NameIndex::FindListed(std::string_view directory, std::string_view name,
                                                 bool directoryWanted) {
    if (!ValidName(name)) {
        return std::nullopt;
    }
    const std::string prefix = WithTrailingSlash(directory);
    const Listing& listing = List(prefix);
    const auto group = listing.ByName.find(LowerText(name));
    if (group == listing.ByName.end()) {
        return std::nullopt;
    }
    const EntryType type = directoryWanted ? EntryType::Directory : EntryType::File;
    // The listing's type where it is sure; a link, or a file system that does not say, asks the file.
    auto hasType = [&](const Item& item) {
        if (item.Type == DT_REG) {
            return type == EntryType::File;
        }
        if (item.Type == DT_DIR) {
            return type == EntryType::Directory;
        }
        return HasType(prefix + item.Name, type);
    };
    for (const Item& item : group->second) {
        if (item.Name == name && hasType(item)) {
            return prefix + item.Name;
        }
    }
    for (const Item& item : group->second) {
        if (hasType(item)) {
            return prefix + item.Name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> NameIndex::FindFile(std::string_view directory, std::string_view name) {
    if (!IsListed(directory) && ValidName(name)) {
        std::string exact = WithTrailingSlash(directory) + std::string(name);
        if (HasType(exact, EntryType::File)) {
            return exact;
        }
    }
    return FindListed(directory, name, false);
}

std::optional<std::string> NameIndex::FindDirectory(std::string_view directory, std::string_view name) {
    if (!IsListed(directory) && ValidName(name)) {
        std::string exact = WithTrailingSlash(directory) + std::string(name);
        if (HasType(exact, EntryType::Directory)) {
            return exact;
        }
    }
    return FindListed(directory, name, true);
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
