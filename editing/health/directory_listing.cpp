/*
 * Lists a directory once into a map keyed by lower-case name, so later lookups cost no further
 * directory access, and adds helpers that load a file and parse data file names. The map does not
 * change after the constructor, so the pointers Find returns stay valid as long as the listing,
 * and a Read mark set through one shows up in Files().
 */
#include "editing/health/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "editing/health/health_text.h"
#include "qfile/posix_file.h"

namespace editing::health {

DirectoryListing::DirectoryListing(const std::string& directory) {
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool regular = item->d_type == DT_REG;
        // Some file systems report no type, and a link's own type says nothing of its target; stat
        // follows the link. The directory must end with a slash, as the name is appended directly.
        if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular = ::stat((directory + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (regular) {
            m_byLowerName[Lower(name)].push_back({name, false});
        }
    }
    ::closedir(listing);
    for (auto& [lower, files] : m_byLowerName) {
        // readdir promises no order, so Find's fallback to front() would otherwise vary.
        std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.Name < b.Name; });
    }
}

DirectoryListing::File* DirectoryListing::Find(const std::string& name) {
    const auto found = m_byLowerName.find(Lower(name));
    if (found == m_byLowerName.end()) {
        return nullptr;
    }
    for (File& file : found->second) {
        if (file.Name == name) {
            return &file;
        }
    }
    return &found->second.front();
}

bool ReadWhole(const std::string& directory, const std::string& name, std::vector<std::uint8_t>& bytes,
               std::uint64_t limit, std::int64_t* size) {
    const qfile::OpenResult opened = qfile::OpenNoCase(directory, name);
    if (!opened.File.IsOpen()) {
        bytes.clear();
        return false;
    }
    const auto whole = static_cast<std::uint64_t>(std::max<std::int64_t>(0, opened.File.Size()));
    if (size != nullptr) {
        *size = static_cast<std::int64_t>(whole);
    }
    bytes.resize(static_cast<std::size_t>(std::min(whole, limit)));
    // Trims the buffer to the count ReadAt returns, leaving no zero filling after a short read.
    bytes.resize(opened.File.ReadAt(0, bytes.data(), bytes.size()));
    return true;
}

std::optional<std::uint32_t> DataFileNumber(std::string_view lowerName) {
    if (lowerName.size() < 6 || lowerName[0] != 'f') {
        return std::nullopt;
    }
    const std::string_view extension = lowerName.substr(lowerName.size() - 4);
    if (extension != ".dat" && extension != ".mwd") {
        return std::nullopt;
    }
    const std::string_view digits = lowerName.substr(1, lowerName.size() - 5);
    std::uint32_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // The cap stops a long run of digits from wrapping round to a small number:
        // F4294967297.DAT gives 1000000, not 1.
        number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(c - '0'), 1000000);
    }
    return number;
}

}  // namespace editing::health
