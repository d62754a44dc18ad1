/*
 * Passes file operations to POSIX calls and hands back their results, leaving errno for the caller
 * to read. Names are resolved against an open directory descriptor, so renaming the directory's
 * path does not redirect them. The layer holds no state: callers own the descriptors and must
 * close them.
 */
#include "editing/file_layer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace editing {
namespace {

class PosixFileLayer final : public FileLayer {
  public:
    int OpenDirectory(const std::string& path) override {
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    int OpenRead(int directoryFd, const std::string& name) override {
        return ::openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }

    int Create(int directoryFd, const std::string& name, mode_t mode) override {
        const int fd =
            ::openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
        // openat applies mode just to a file it creates; one that was already there would keep its
        // old bits.
        if (fd >= 0) {
            // The umask narrowed the bits; the copy takes the original's. Some file systems (FAT)
            // keep no such bits, which is no reason to fail.
            (void)::fchmod(fd, mode);
        }
        return fd;
    }

    int Stat(int fd, struct stat& info) override { return ::fstat(fd, &info); }

    ssize_t Read(int fd, void* buffer, std::size_t size) override {
        ssize_t got = 0;
        // A signal may interrupt the call before any byte arrives, and just that case is repeated.
        // A short count goes back as it is, so callers must loop.
        do {
            got = ::read(fd, buffer, size);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    ssize_t Write(int fd, const void* buffer, std::size_t size) override {
        ssize_t put = 0;
        do {
            put = ::write(fd, buffer, size);
        } while (put < 0 && errno == EINTR);
        return put;
    }

    ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) override {
        ssize_t put = 0;
        // pwrite leaves the descriptor's own position alone, so later Write calls continue where
        // they were.
        do {
            put = ::pwrite(fd, buffer, size, offset);
        } while (put < 0 && errno == EINTR);
        return put;
    }

    int Sync(int fd) override { return ::fsync(fd); }

    // Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
    // belong to another file.
    int Close(int fd) override { return ::close(fd); }

    int Rename(int directoryFd, const std::string& from, const std::string& to) override {
        return ::renameat(directoryFd, from.c_str(), directoryFd, to.c_str());
    }

    int Unlink(int directoryFd, const std::string& name) override {
        return ::unlinkat(directoryFd, name.c_str(), 0);
    }
};

}  // namespace

FileLayer& SystemFileLayer() {
    static PosixFileLayer layer;
    return layer;
}

}  // namespace editing
