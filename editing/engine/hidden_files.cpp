/*
 * Small helpers on plain descriptors, where a failure comes back as -1, false, an empty list or
 * nullopt, without a reason in words. A caller opens a folder with OpenFolderIn, and names are
 * then resolved relative to that descriptor with O_NOFOLLOW, so a link at the name itself makes
 * the open fail. DigestOfFileIn and ReadSmallFile accept regular files only and hold their
 * descriptor in a ScopedFd, which closes it on every return.
 */
#include "editing/engine/hidden_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace editing {

ScopedFd::~ScopedFd() {
    if (Value >= 0) {
        ::close(Value);
    }
}

int OpenFolderIn(int parent, const std::string& name, bool make) {
    // An existing entry counts as made; if it is not a folder, O_DIRECTORY makes the open below
    // fail.
    if (make && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
        return -1;
    }
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the listing runs on a duplicate and the
    // caller's folder stays open.
    const int copy = ::dup(folder);
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (listing == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        return names;
    }
    // The copy shares the descriptor's position: from the start, however often it was listed.
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

std::optional<std::uint64_t> SequenceNumberOf(std::string_view name, std::string_view extension) {
    // The length test comes first and keeps the reads at 8 and 9 in range: "00000012.BAK" has 9 +
    // 3 characters.
    if (name.size() != 9 + extension.size() || name[8] != '.' || name.substr(9) != extension) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return number;
}

std::string SequenceName(std::uint64_t number, std::string_view extension) {
    const std::string digits = std::to_string(number);
    // 12 gets six zeros. The min stops the subtraction wrapping for nine digits or more; such a
    // name is unpadded and SequenceNumberOf rejects it.
    return std::string(8 - std::min<std::size_t>(8, digits.size()), '0') + digits + "." +
           std::string(extension);
}

bool WriteAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write of nothing is a failure too, or the loop might never end.
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before size bytes were read.
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<ContentDigest> DigestOfFileIn(int folder, const std::string& name) {
    // Never waiting on a FIFO at the name.
    const ScopedFd file{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.Value < 0 || ::fstat(file.Value, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    ContentDigest digest;
    std::vector<std::uint8_t> block(64 * 1024);
    // Reads to the end actually met, not to the size fstat gave.
    for (std::uint64_t offset = 0;;) {
        const ssize_t got = ::pread(file.Value, block.data(), block.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return digest;
        }
        digest.Add(block.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
}

std::optional<std::string> ReadSmallFile(int folder, const std::string& name, std::uint64_t most) {
    const ScopedFd file{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    // The limit is checked before the buffer is allocated. An empty file gives an empty string,
    // not nullopt.
    if (file.Value < 0 || ::fstat(file.Value, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > most) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    if (!ReadExactly(file.Value, reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace editing
