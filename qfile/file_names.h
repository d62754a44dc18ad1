#pragma once

#include <optional>
#include <string>
#include <string_view>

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
