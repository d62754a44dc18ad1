#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

// The file-system calls of every change to a portfolio's files. They go through this one interface so
// that tests can make any call fail (disk full, no permission, a file vanishing) and check that no
// file was harmed. Each call behaves like its POSIX counterpart: -1 and errno on failure.
namespace editing {

class FileLayer {
  public:
    virtual ~FileLayer() = default;

    // A directory, for the calls below that take a directory descriptor.
    virtual int OpenDirectory(const std::string& path) = 0;
    // An existing file for reading; a symbolic link is refused.
    virtual int OpenRead(int directoryFd, const std::string& name) = 0;
    // A new or emptied file for writing with the given permission bits (umask not applied); a
    // symbolic link is refused.
    virtual int Create(int directoryFd, const std::string& name, mode_t mode) = 0;
    virtual int Stat(int fd, struct stat& info) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t Write(int fd, const void* buffer, std::size_t size) = 0;
    virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) = 0;
    // Flushes a file's data, or a directory's entries, to the disk.
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    // Within one directory; replaces `to` atomically when it exists.
    virtual int Rename(int directoryFd, const std::string& from, const std::string& to) = 0;
    virtual int Unlink(int directoryFd, const std::string& name) = 0;
};

// The real file system.
FileLayer& SystemFileLayer();

}  // namespace editing
