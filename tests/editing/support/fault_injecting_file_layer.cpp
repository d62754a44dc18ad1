/*
 * Passes calls on to the real file layer after asking Fails, which counts the call, runs a planned
 * action and decides whether it fails. A call failed here does not reach the disk, except Close.
 * Successful syncs feed a model of what would survive a power loss: contents kept by inode, names
 * kept by directory flush. A test calls TrackDurability before the change, lets StopAt cut the
 * change off, then has LoseUnflushed rewrite the directory from that model.
 */
#include "tests/editing/support/fault_injecting_file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/portfolio_fixture.h"

namespace editing_test {
namespace {

namespace fs = std::filesystem;

// Opening through /proc/self/fd reaches the file behind the descriptor, even if it has been
// renamed or unlinked since. It is a new open, so the offset of fd does not move and fd itself
// need not be readable.
std::vector<std::uint8_t> ContentsOf(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return fixtures::ReadFileBytes(path);
}

}  // namespace

const char* FileCallName(FileCall call) {
    // The enum value is the index, so the names must keep the order of FileCall; a new kind needs
    // its name at the same place and FileCallKinds raised.
    static constexpr std::array<const char*, FileCallKinds> Names = {
        "OpenDirectory", "OpenSubdirectory", "OpenRead", "OpenReadWrite", "Create",  "Stat",
        "StatAt",        "Access",           "Lock",     "ReadAt",        "WriteAt", "Seek",
        "Truncate",      "SetOwner",         "SetMode",  "Sync",          "Close",   "Rename",
        "Link",          "Unlink",           "List",     "SyncFileSystem"};
    return Names[static_cast<std::size_t>(call)];
}

// A second plan replaces the first. The counts are not reset here, so nth counts from the layer's
// first call: after two WriteAt calls, nth 3 is the next one.
void FaultInjectingFileLayer::FailAt(FileCall call, int nth, int error) {
    m_armed = true;
    m_failCall = call;
    m_failNth = nth;
    m_error = error;
}

void FaultInjectingFileLayer::Before(FileCall call, int nth, std::function<void()> action) {
    m_beforeCall = call;
    m_beforeNth = nth;
    m_before = std::move(action);
}

bool FaultInjectingFileLayer::Fails(FileCall call) {
    const int count = ++m_calls[static_cast<std::size_t>(call)];
    ++m_total;
    m_sequence.push_back(call);
    // Runs ahead of both failure checks, so the action takes place even when this very call then
    // fails. The count passes nth once, so one plan runs its action at most once.
    if (m_before && call == m_beforeCall && count == m_beforeNth) {
        m_before();
    }
    // m_total already includes this call, so with StopAt(5) the fifth call is the first to fail.
    // Checked before the single planned fault, so after the stop the error is EIO and Injected is
    // not set by it.
    if (Stopped()) {
        errno = EIO;
        return true;
    }
    if (m_armed && call == m_failCall && count == m_failNth) {
        m_injected = true;
        errno = m_error;
        return true;
    }
    return false;
}

void FaultInjectingFileLayer::TrackDurability(const fs::path& directory) {
    m_tracked = directory;
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
        throw std::runtime_error("cannot examine " + directory.string());
    }
    m_trackedDevice = info.st_dev;
    m_trackedInode = info.st_ino;
    m_durableNames.clear();
    m_durableContents.clear();
    // Whatever regular files stand here now count as fully on the disk, names and contents, which
    // is why this must run before the change.
    for (const auto& item : fs::directory_iterator(directory)) {
        struct stat file {};
        // lstat, so that a symbolic link is not taken for the file it points to.
        if (::lstat(item.path().c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
            m_durableNames[item.path().filename().string()] = file.st_ino;
            m_durableContents[file.st_ino] = fixtures::ReadFileBytes(item.path());
        }
    }
}

void FaultInjectingFileLayer::Flushed(int fd) {
    if (m_tracked.empty()) {
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        // Compared by device and inode, since a descriptor does not tell its path. The flush of
        // another directory makes none of the tracked names durable.
        if (info.st_dev == m_trackedDevice && info.st_ino == m_trackedInode) {
            NamesFlushed(false);
        }
    } else if (S_ISREG(info.st_mode) && info.st_dev == m_trackedDevice) {
        // Kept by inode, whether or not the file has a durable name yet: a temporary file synced
        // before its rename has its bytes here when a later directory flush records the new name.
        m_durableContents[info.st_ino] = ContentsOf(fd);
    }
}

void FaultInjectingFileLayer::NamesFlushed(bool contentsToo) {
    if (m_tracked.empty()) {
        return;
    }
    // Emptied first, so that names unlinked or renamed away since the last flush drop out. Without
    // contentsToo a name can become durable while its bytes are still old or absent, as after a
    // directory sync without a file sync.
    m_durableNames.clear();
    for (const auto& item : fs::directory_iterator(m_tracked)) {
        struct stat file {};
        if (::lstat(item.path().c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
            m_durableNames[item.path().filename().string()] = file.st_ino;
            if (contentsToo) {
                m_durableContents[file.st_ino] = fixtures::ReadFileBytes(item.path());
            }
        }
    }
}

// Say F1.TMP was synced and renamed over F1.DAT, but the directory was not flushed. m_durableNames
// still gives F1.DAT its old inode, so the new file is removed and F1.DAT is written again with
// the old contents.
void FaultInjectingFileLayer::LoseUnflushed() {
    struct Kept {
        ino_t Inode = 0;
        std::vector<std::uint8_t> Bytes;
    };
    std::map<std::string, Kept> kept;
    for (const auto& [name, inode] : m_durableNames) {
        const auto contents = m_durableContents.find(inode);
        kept[name] = {inode,
                      contents == m_durableContents.end() ? std::vector<std::uint8_t>{} : contents->second};
    }
    for (const auto& item : fs::directory_iterator(m_tracked)) {
        // is_directory follows symbolic links, hence the second test: real subdirectories stay,
        // while a link to a directory is removed like any other entry without a durable name.
        if (item.is_directory() && !item.is_symlink()) {
            continue;
        }
        struct stat file {};
        const auto found = kept.find(item.path().filename().string());
        // The name alone is not enough: a file with another inode at a durable name is a later
        // replacement, and its bytes must not survive.
        if (found != kept.end() && ::lstat(item.path().c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            file.st_ino == found->second.Inode) {
            continue;  // rewritten where it is below
        }
        fs::remove(item.path());
    }
    for (const auto& [name, file] : kept) {
        const fs::path path = m_tracked / name;
        struct stat info {};
        // Opening with O_TRUNC and writing in place keeps the inode, whereas removing and creating
        // the file could change it. A file with no bytes needs only the truncation. A short write
        // counts as a failure, so no half-restored file goes unnoticed.
        if (::lstat(path.c_str(), &info) == 0 && info.st_ino == file.Inode) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0 || (!file.Bytes.empty() && ::write(fd, file.Bytes.data(), file.Bytes.size()) !=
                                                      static_cast<ssize_t>(file.Bytes.size()))) {
                throw std::runtime_error("cannot put back " + path.string());
            }
            ::close(fd);
        } else {
            fixtures::WriteFileBytes(path, file.Bytes);
        }
    }
}

int FaultInjectingFileLayer::OpenDirectory(const std::string& path) {
    return Fails(FileCall::OpenDirectory) ? -1 : m_real.OpenDirectory(path);
}

int FaultInjectingFileLayer::OpenSubdirectory(int directoryFd, const std::string& name) {
    return Fails(FileCall::OpenSubdirectory) ? -1 : m_real.OpenSubdirectory(directoryFd, name);
}

int FaultInjectingFileLayer::OpenRead(int directoryFd, const std::string& name) {
    // Logged before Fails is asked, here and in the other logging calls, so the log shows
    // attempts, including those that failed.
    m_log.push_back("OpenRead " + name);
    return Fails(FileCall::OpenRead) ? -1 : m_real.OpenRead(directoryFd, name);
}

int FaultInjectingFileLayer::OpenReadWrite(int directoryFd, const std::string& name) {
    m_log.push_back("OpenReadWrite " + name);
    return Fails(FileCall::OpenReadWrite) ? -1 : m_real.OpenReadWrite(directoryFd, name);
}

int FaultInjectingFileLayer::Create(int directoryFd, const std::string& name, mode_t mode) {
    m_log.push_back("Create " + name);
    return Fails(FileCall::Create) ? -1 : m_real.Create(directoryFd, name, mode);
}

int FaultInjectingFileLayer::Stat(int fd, struct stat& info) {
    return Fails(FileCall::Stat) ? -1 : m_real.Stat(fd, info);
}

int FaultInjectingFileLayer::StatAt(int directoryFd, const std::string& name, struct stat& info) {
    return Fails(FileCall::StatAt) ? -1 : m_real.StatAt(directoryFd, name, info);
}

int FaultInjectingFileLayer::Access(int directoryFd, const std::string& name, int mode) {
    return Fails(FileCall::Access) ? -1 : m_real.Access(directoryFd, name, mode);
}

int FaultInjectingFileLayer::Lock(int fd) {
    return Fails(FileCall::Lock) ? -1 : m_real.Lock(fd);
}

ssize_t FaultInjectingFileLayer::ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
    if (Fails(FileCall::ReadAt)) {
        return -1;
    }
    const ssize_t got = m_real.ReadAt(fd, buffer, size, offset);
    // Only a positive result is added; -1 cast to an unsigned type would spoil the total.
    m_bytesRead += got > 0 ? static_cast<std::uint64_t>(got) : 0;
    return got;
}

ssize_t FaultInjectingFileLayer::WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) {
    if (Fails(FileCall::WriteAt)) {
        return -1;
    }
    // With a limit of 3, a write of 10 bytes asks the real layer for 3, and the caller sees the
    // short count and has to write the other 7 itself.
    return m_real.WriteAt(fd, buffer, m_writeLimit > 0 ? std::min(size, m_writeLimit) : size, offset);
}

off_t FaultInjectingFileLayer::Seek(int fd, off_t offset, int whence) {
    return Fails(FileCall::Seek) ? -1 : m_real.Seek(fd, offset, whence);
}

int FaultInjectingFileLayer::Truncate(int fd, off_t size) {
    return Fails(FileCall::Truncate) ? -1 : m_real.Truncate(fd, size);
}

int FaultInjectingFileLayer::SetOwner(int fd, uid_t owner, gid_t group) {
    return Fails(FileCall::SetOwner) ? -1 : m_real.SetOwner(fd, owner, group);
}

int FaultInjectingFileLayer::SetMode(int fd, mode_t mode) {
    return Fails(FileCall::SetMode) ? -1 : m_real.SetMode(fd, mode);
}

int FaultInjectingFileLayer::SyncFileSystem(int fd) {
    if (Fails(FileCall::SyncFileSystem)) {
        return -1;
    }
    const int result = m_real.SyncFileSystem(fd);
    // A flush of the file system covers names and contents together, so files survive
    // LoseUnflushed without a Sync of their own. A failed flush records nothing.
    if (result == 0) {
        NamesFlushed(true);
    }
    return result;
}

int FaultInjectingFileLayer::Sync(int fd) {
    if (Fails(FileCall::Sync)) {
        return -1;
    }
    const int result = m_real.Sync(fd);
    // Only a sync that succeeded makes anything durable.
    if (result == 0) {
        Flushed(fd);
    }
    return result;
}

int FaultInjectingFileLayer::Close(int fd) {
    if (Fails(FileCall::Close)) {
        // close() releases the descriptor even when it reports an error.
        (void)m_real.Close(fd);
        return -1;
    }
    return m_real.Close(fd);
}

int FaultInjectingFileLayer::Rename(int directoryFd, const std::string& from, const std::string& to) {
    m_log.push_back("Rename " + from + " " + to);
    return Fails(FileCall::Rename) ? -1 : m_real.Rename(directoryFd, from, to);
}

int FaultInjectingFileLayer::Link(int directoryFd, const std::string& existing, const std::string& name) {
    m_log.push_back("Link " + existing + " " + name);
    if (Fails(FileCall::Link)) {
        return -1;
    }
    // Stands after Fails, so a refused link is still counted and a planned fault keeps its own
    // errno instead of EPERM.
    if (m_noLinks) {
        errno = EPERM;
        return -1;
    }
    return m_real.Link(directoryFd, existing, name);
}

int FaultInjectingFileLayer::Unlink(int directoryFd, const std::string& name) {
    m_log.push_back("Unlink " + name);
    return Fails(FileCall::Unlink) ? -1 : m_real.Unlink(directoryFd, name);
}

int FaultInjectingFileLayer::List(int directoryFd, std::vector<std::string>& names) {
    return Fails(FileCall::List) ? -1 : m_real.List(directoryFd, names);
}

}  // namespace editing_test
