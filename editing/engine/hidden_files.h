#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/content_digest.h"

// Files of the portfolio's hidden folder (.barvane/): the history and the records of appends. They
// are written with plain calls beside a change, never through a link, and numbered in the order kept.
namespace editing {

// A descriptor closed when it goes; moved, never copied.
struct ScopedFd {
    int Value = -1;
    explicit ScopedFd(int value) : Value(value) {}
    ScopedFd(ScopedFd&& other) noexcept : Value(other.Value) { other.Value = -1; }
    ScopedFd& operator=(ScopedFd&&) = delete;
    ScopedFd(const ScopedFd&) = delete;
    ~ScopedFd();
};

// A folder inside the one open as parent, made first when make and missing, opened without following
// a link; -1 when it cannot be.
int OpenFolderIn(int parent, const std::string& name, bool make = true);

// The names in the folder open as folder, "." and ".." among them.
std::vector<std::string> NamesIn(int folder);

// "00000012.BAK" is 12 of extension "BAK"; nullopt for any other name.
std::optional<std::uint64_t> SequenceNumberOf(std::string_view name, std::string_view extension);
std::string SequenceName(std::uint64_t number, std::string_view extension);

// Every byte of text to fd; false on a failure.
bool WriteAll(int fd, std::string_view text);
// size bytes at offset; false on a failure or when the file ends first.
bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t size, std::uint64_t offset);
// The digest of a file of folder; nullopt when it cannot be read.
std::optional<ContentDigest> DigestOfFileIn(int folder, const std::string& name);
// A regular file of folder of at most most bytes, whole.
std::optional<std::string> ReadSmallFile(int folder, const std::string& name, std::uint64_t most);

}  // namespace editing
