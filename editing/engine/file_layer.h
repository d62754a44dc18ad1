#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The file-system calls of every change to a portfolio's files. They go through this one interface so
// that tests can make any call fail (disk full, no permission, a file vanishing, the power going) and
// check that no file was harmed. Each call behaves like its POSIX counterpart: -1 and errno on failure.
// Names are names within the directory of directoryFd; nothing here follows a symbolic link.
namespace editing {

class FileLayer {
  public:
    virtual ~FileLayer() = default;

    // A directory by its path, as the user named it (a link to a directory is followed).
    virtual int OpenDirectory(const std::string& path) = 0;
    // A directory within a directory; a symbolic link is refused (ELOOP or ENOTDIR).
    virtual int OpenSubdirectory(int directoryFd, const std::string& name) = 0;
    // An existing file for reading, never blocking on a FIFO; a symbolic link is refused (ELOOP).
    virtual int OpenRead(int directoryFd, const std::string& name) = 0;
    // The same for reading and writing: the descriptor a lock is taken on. Nothing is ever written
    // through it; opening it is the kernel's own check that the caller may change the file.
    virtual int OpenReadWrite(int directoryFd, const std::string& name) = 0;
    // A new file for reading and writing, created exclusively with the given permission bits; fails
    // with EEXIST when anything (a file, a link, a FIFO) has the name.
    virtual int Create(int directoryFd, const std::string& name, mode_t mode) = 0;
    virtual int Stat(int fd, struct stat& info) = 0;
    // The name itself, not what a link points at.
    virtual int StatAt(int directoryFd, const std::string& name, struct stat& info) = 0;
    // Whether the process may access the name as mode asks (W_OK, ...), by the kernel's check.
    virtual int Access(int directoryFd, const std::string& name, int mode) = 0;
    // An exclusive lock over the whole file, held by the open file (open-file-description lock) until
    // it is closed; fails at once with EAGAIN or EACCES when another holds one.
    virtual int Lock(int fd) = 0;
    virtual ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) = 0;
    virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) = 0;
    // lseek, for SEEK_DATA and SEEK_HOLE.
    virtual off_t Seek(int fd, off_t offset, int whence) = 0;
    virtual int Truncate(int fd, off_t size) = 0;
    virtual int SetOwner(int fd, uid_t owner, gid_t group) = 0;
    virtual int SetMode(int fd, mode_t mode) = 0;
    // Flushes a file's data, or a directory's entries, to the disk.
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    // Replaces `to` atomically when it exists.
    virtual int Rename(int directoryFd, const std::string& from, const std::string& to) = 0;
    // A second name for the file `existing` (not following a link); fails with EEXIST when `name`
    // exists.
    virtual int Link(int directoryFd, const std::string& existing, const std::string& name) = 0;
    virtual int Unlink(int directoryFd, const std::string& name) = 0;
    // The names in the directory, "." and ".." left out.
    virtual int List(int directoryFd, std::vector<std::string>& names) = 0;
    // Flushes everything written to the file system that holds fd (the files written in place by a
    // change, at once rather than one by one).
    virtual int SyncFileSystem(int fd) = 0;
};

// The real file system.
FileLayer& SystemFileLayer();

// A change holds every file it replaces open (and locked) until it is made, so an update of a few
// thousand securities needs more descriptors than the 1,024 a desktop session allows by default: the
// programs raise their own limit to the most the system lets them have, once at start.
void AllowEveryOpenFile();

}  // namespace editing
