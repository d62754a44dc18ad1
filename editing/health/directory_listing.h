#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace editing::health {

// The directory listed once: its regular files (or links to them), found by name whatever their
// letter case, as FindFileNoCase finds them: the exact name first, else the first in byte order. Each
// file found can be marked as read.
class DirectoryListing {
  public:
    struct File {
        std::string Name;
        bool Read = false;
    };

    explicit DirectoryListing(const std::string& directory);

    File* Find(const std::string& name);

    // Every file, by lower-case name.
    const std::unordered_map<std::string, std::vector<File>>& Files() const { return m_byLowerName; }

  private:
    std::unordered_map<std::string, std::vector<File>> m_byLowerName;
};

// The most read of an index: what the reader itself would ever read of it.
constexpr std::uint64_t MaxIndexRecords = 65536;  // the header and 65,535 records

// A file of the directory, up to limit bytes; size gets its whole size. False when it cannot be
// opened.
bool ReadWhole(const std::string& directory, const std::string& name, std::vector<std::uint8_t>& bytes,
               std::uint64_t limit, std::int64_t* size = nullptr);

// F<digits>.DAT or F<digits>.MWD, whatever the letter case: the number, when it is one (0 otherwise).
std::optional<std::uint32_t> DataFileNumber(std::string_view lowerName);

}  // namespace editing::health
