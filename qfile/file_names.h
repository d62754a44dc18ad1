#pragma once

#include <functional>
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

// While a scope is open, each directory is listed at most once: a name looked up without regard to
// case is then found in an index of the directory's names, made at the first lookup that misses the
// exact name, so a lookup costs the same whether the name is there or not. Scopes nest (the outermost
// one keeps the indexes); without one, each lookup that misses lists the directory afresh. One
// operation (a read of a security, a change) opens one scope. Single-threaded, like the library.
//
// An operation that changes no names (the health check, a read of many securities) may open a scope
// of fixed names: while one is open, a directory already listed is trusted for the names it lacks too,
// so a name absent from it costs no system call.
class DirectoryListingScope {
  public:
    enum class Names { MayChange, Fixed };
    explicit DirectoryListingScope(Names names = Names::MayChange);
    ~DirectoryListingScope();
    DirectoryListingScope(const DirectoryListingScope&) = delete;
    DirectoryListingScope& operator=(const DirectoryListingScope&) = delete;

    // Drops the index of directory, after the operation itself changed its names.
    static void Forget(std::string_view directory);

  private:
    bool m_fixed;
};

// True when a scope of fixed names is open, directory has been listed in it, and none of its entries
// is named name in any letter case.
bool KnownAbsentNoCase(std::string_view directory, std::string_view name);

// The names of directory's entries that equal name without regard to ASCII case, in byte order.
std::vector<std::string> NamesNoCase(std::string_view directory, std::string_view name);

// Told of every listing of a directory the lookups make (the directory text as given), so tests can
// count them. An empty function turns it off.
using ListingTrace = std::function<void(const std::string& directory)>;
void SetListingTrace(ListingTrace trace);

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
