#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Portfolio files are named in upper case by the programs that write them, but copies on Linux are
// often in lower or mixed case: MASTER, F<n>.DAT and F<n>.DOP are found whatever their letter case.
namespace qfile {

// The directory text with a "/" appended unless it is empty or already ends with one.
std::string WithTrailingSlash(std::string_view directory);

// Path of the entry of directory named name, compared without regard to ASCII case. An exact match
// wins; among several case-insensitive matches the first in byte order is taken. Only entries that
// are (or link to) regular files count. nullopt when there is none.
std::optional<std::string> FindFileNoCase(std::string_view directory, std::string_view name);
// The same for sub-directories (entries that are, or link to, directories).
std::optional<std::string> FindDirectoryNoCase(std::string_view directory, std::string_view name);

// The names of directories, each listed at most once, for the length of one operation (a read of a
// security, an export, a split search): a file asked for again, or missing, costs no further listing.
// A name in a directory not listed yet is first tried as it is written (one stat, no listing); only
// when that misses is the directory listed. Answers follow FindFileNoCase's rules. Never kept beyond
// the operation: the directory may change between operations.
class NameIndex {
  public:
    std::optional<std::string> FindFile(std::string_view directory, std::string_view name);
    std::optional<std::string> FindDirectory(std::string_view directory, std::string_view name);
    // Whether directory has been listed; the exact-name attempt is then left out.
    bool IsListed(std::string_view directory) const;
    // The path of an entry found in directory's listing (listing it first when needed).
    std::optional<std::string> FindListed(std::string_view directory, std::string_view name, bool directoryWanted);

  private:
    struct Item {
        std::string Name;
        std::uint8_t Type = 0;  // the listing's entry type (DT_REG, DT_DIR, ...)
    };
    struct Listing {
        // By name in lower case, each group in byte order.
        std::map<std::string, std::vector<Item>, std::less<>> ByName;
    };
    const Listing& List(const std::string& directory);

    std::map<std::string, Listing, std::less<>> m_listings;
};

// Directory listings taken by the library so far (by FindFileNoCase and the name indexes alike); tests
// read it to see that a directory is listed once per operation.
std::int64_t DirectoryListingsTaken();

// "F<n>.DAT", "F<n>.DOP" and so on: n in decimal without leading zeros, extension as given.
std::string SecurityFileName(int fileNumber, std::string_view extension);

std::optional<std::string> FindMasterFile(std::string_view directory);
std::optional<std::string> FindSecurityFile(std::string_view directory, int fileNumber,
                                            std::string_view extension);

// text in the letter case of reference's name: upper case when reference has no lower-case letter,
// lower case when it has no upper-case letter, otherwise as given. For files written beside a found
// one ("f7.dat" gives "f7.bak" for "F7.BAK").
std::string FollowCase(std::string_view reference, std::string_view text);

// ASCII case-insensitive equality.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace qfile
