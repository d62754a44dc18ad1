/*
 * Passes file operations to their POSIX calls, which mostly name files relative to an open
 * directory, so a directory renamed meanwhile does not redirect them. Retried repeats a call that
 * a signal interrupted. The class holds no state, so SystemFileLayer can hand the same object to
 * every caller. AllowEveryOpenFile stands apart and raises the process's own descriptor limit.
 */
#include "editing/engine/file_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace editing {
namespace {

// A read or write interrupted after moving some bytes returns their count instead of EINTR, so a
// repeat does not move them twice.
template <typename Call>
auto Retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

class PosixFileLayer final : public FileLayer {
  public:
    int OpenDirectory(const std::string& path) override {
        // No O_NOFOLLOW here, unlike the opens by name below: the user's own path may end in a
        // link.
        return Retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    }

    int OpenSubdirectory(int directoryFd, const std::string& name) override {
        return Retried([&] {
            return ::openat(directoryFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
    }

    int OpenRead(int directoryFd, const std::string& name) override {
        return Retried([&] {
            return ::openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        });
    }

    int OpenReadWrite(int directoryFd, const std::string& name) override {
        return Retried([&] {
            return ::openat(directoryFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        });
    }

    int Create(int directoryFd, const std::string& name, mode_t mode) override {
        const int fd = Retried([&] {
            return ::openat(directoryFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode);
        });
        if (fd >= 0) {
            // The umask narrowed the bits; the caller asked for these. Some file systems (FAT) keep
            // no such bits, which is no reason to fail.
            (void)::fchmod(fd, mode);
        }
        return fd;
    }

    int Stat(int fd, struct stat& info) override { return ::fstat(fd, &info); }

    int StatAt(int directoryFd, const std::string& name, struct stat& info) override {
        return ::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    }

    int Access(int directoryFd, const std::string& name, int mode) override {
        return ::faccessat(directoryFd, name.c_str(), mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
    }

    int Lock(int fd) override {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        // A length of 0 reaches to the end of the file, however far it grows. A write lock needs a
        // descriptor open for writing, so one from OpenRead will not do.
        lock.l_len = 0;
        // F_OFD_SETLK does not wait. Unlike a lock owned by the process, this one survives the
        // closing of another descriptor the process has opened on the same file.
        return Retried([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
    }

    ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) override {
        return Retried([&] { return ::pread(fd, buffer, size, offset); });
    }

    ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) override {
        return Retried([&] { return ::pwrite(fd, buffer, size, offset); });
    }

    off_t Seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }

    int Truncate(int fd, off_t size) override {
        return Retried([&] { return ::ftruncate(fd, size); });
    }

    int SetOwner(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }

    int SetMode(int fd, mode_t mode) override { return ::fchmod(fd, mode); }

    int Sync(int fd) override {
        return Retried([&] { return ::fsync(fd); });
    }

    int SyncFileSystem(int fd) override {
        return Retried([&] { return ::syncfs(fd); });
    }

    // Not repeated on EINTR: Linux has freed the descriptor by then, and a second close could hit
    // one that another thread has just opened.
    int Close(int fd) override { return ::close(fd); }

    int Rename(int directoryFd, const std::string& from, const std::string& to) override {
        return ::renameat(directoryFd, from.c_str(), directoryFd, to.c_str());
    }

    int Link(int directoryFd, const std::string& existing, const std::string& name) override {
        return ::linkat(directoryFd, existing.c_str(), directoryFd, name.c_str(), 0);
    }

    int Unlink(int directoryFd, const std::string& name) override {
        return ::unlinkat(directoryFd, name.c_str(), 0);
    }

    int List(int directoryFd, std::vector<std::string>& names) override {
        names.clear();
        // closedir closes the descriptor it was given, so the listing gets its own. Opening the
        // directory anew also starts at the first entry, where a dup would share the read
        // position.
        const int copy = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (copy < 0) {
            return -1;
        }
        DIR* listing = ::fdopendir(copy);
        if (listing == nullptr) {
            const int error = errno;
            ::close(copy);
            errno = error;
            return -1;
        }
        // readdir returns null both at the end and on an error; only an errno that is still 0
        // marks the end.
        errno = 0;
        while (const dirent* item = ::readdir(listing)) {
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
                names.emplace_back(item->d_name);
            }
            errno = 0;
        }
        const int error = errno;
        ::closedir(listing);
        errno = error;
        return error == 0 ? 0 : -1;
    }
};

}  // namespace

void AllowEveryOpenFile() {
    struct rlimit limit {};
    // Only the soft limit is raised, up to the hard one, which needs no privilege. On failure the
    // program goes on with the limit it has.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

FileLayer& SystemFileLayer() {
    static PosixFileLayer layer;
    return layer;
}

}  // namespace editing
