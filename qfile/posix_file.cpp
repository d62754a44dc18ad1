#include "qfile/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "qfile/file_names.h"

namespace qfile {
namespace {

// Opens path if it is a regular file; O_NONBLOCK so that a FIFO of that name cannot hang the open.
PosixFile OpenRegular(const std::string& path, bool& present) {
    present = false;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // It exists but cannot be opened: still present (a permission problem, not a missing file).
        struct stat info {};
        present = errno != ENOENT && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        return {};
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return {};
    }
    present = true;
    return PosixFile(descriptor, static_cast<std::int64_t>(info.st_size));
}

}  // namespace

PosixFile::PosixFile(PosixFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_size(std::exchange(other.m_size, 0)) {}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void PosixFile::Close() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

std::size_t PosixFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    if (m_descriptor < 0 || offset < 0) {
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_descriptor, static_cast<char*>(buffer) + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

PosixFile OpenRegularFile(const std::string& path) {
    bool present = false;
    return OpenRegular(path, present);
}

OpenResult OpenNoCase(std::string_view directory, std::string_view name) {
    OpenResult result;
    if (KnownAbsentNoCase(directory, name)) {
        return result;
    }
    // The exact name first: one open instead of a directory listing in the common case.
    result.Path = WithTrailingSlash(directory) + std::string(name);
    result.File = OpenRegular(result.Path, result.Present);
    if (result.Present) {
        return result;
    }
    const std::optional<std::string> found = FindFileNoCase(directory, name);
    if (!found) {
        result.Path.clear();
        return result;
    }
    result.Path = *found;
    result.File = OpenRegular(result.Path, result.Present);
    return result;
}

}  // namespace qfile
