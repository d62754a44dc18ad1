#pragma once

#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"

namespace editing_test {

// The kinds of call of the file layer.
enum class FileCall {
    OpenDirectory,
    OpenSubdirectory,
    OpenRead,
    OpenReadWrite,
    Create,
    Stat,
    StatAt,
    Access,
    Lock,
    ReadAt,
    WriteAt,
    Seek,
    Truncate,
    SetOwner,
    SetMode,
    Sync,
    Close,
    Rename,
    Link,
    Unlink,
    List,
    SyncFileSystem,
};
inline constexpr int FileCallKinds = 22;
const char* FileCallName(FileCall call);

// Every kind of call, in order.
inline constexpr std::array<FileCall, FileCallKinds> EveryFileCall = [] {
    std::array<FileCall, FileCallKinds> calls{};
    for (int kind = 0; kind < FileCallKinds; ++kind) {
        calls[static_cast<std::size_t>(kind)] = static_cast<FileCall>(kind);
    }
    return calls;
}();

// The calls a change cannot do without: their failure must stop it (a lock the file system does not
// offer, say, it can).
inline bool MustStopTheChange(FileCall call) {
    return call == FileCall::OpenReadWrite || call == FileCall::Create || call == FileCall::WriteAt ||
           call == FileCall::Truncate || call == FileCall::Access || call == FileCall::Link;
}

// The real file system, with one call of a chosen kind made to fail (the nth of its kind, counted from
// 1) and, if wanted, writes cut short, an action run before a chosen call (another program at work),
// or the power going at a chosen call. It counts every call and logs the names touched.
class FaultInjectingFileLayer : public editing::FileLayer {
  public:
    void FailAt(FileCall call, int nth, int error = EIO);
    // Each write puts at most this many bytes (0: no limit).
    void LimitWrites(std::size_t bytes) { m_writeLimit = bytes; }
    // A file system without second names for a file (FAT): every Link fails with EPERM.
    void WithoutLinks() { m_noLinks = true; }
    // Runs action just before the nth call of that kind.
    void Before(FileCall call, int nth, std::function<void()> action);

    // The power goes at the call-th call of any kind (counted from 1): it and every later call do
    // nothing and fail with EIO (closes still release their descriptors).
    void StopAt(int call) { m_stopAt = call; }
    bool Stopped() const { return m_stopAt > 0 && m_total >= m_stopAt; }
    int TotalCalls() const { return m_total; }
    // The kind of every call so far, in order (the call-th of StopAt is at call - 1).
    const std::vector<FileCall>& Sequence() const { return m_sequence; }
    // Keeps account, for the files of directory, of what is surely on the disk: a file's contents once
    // it is flushed, the directory's names once the directory is flushed. Call before the change.
    void TrackDurability(const std::filesystem::path& directory);
    // Replaces the directory's files by what a power loss leaves: the names last flushed, each with the
    // contents last flushed (nothing for a file never flushed); a file still at its name keeps its
    // inode, as on a disk.
    void LoseUnflushed();

    int Calls(FileCall call) const { return m_calls[static_cast<std::size_t>(call)]; }
    // Bytes the reads gave, all files together.
    std::uint64_t BytesRead() const { return m_bytesRead; }
    bool Injected() const { return m_injected; }
    // "Create F1.TMP", "Rename F1.TMP F1.DAT", ... in call order.
    const std::vector<std::string>& Log() const { return m_log; }

    int OpenDirectory(const std::string& path) override;
    int OpenSubdirectory(int directoryFd, const std::string& name) override;
    int OpenRead(int directoryFd, const std::string& name) override;
    int OpenReadWrite(int directoryFd, const std::string& name) override;
    int Create(int directoryFd, const std::string& name, mode_t mode) override;
    int Stat(int fd, struct stat& info) override;
    int StatAt(int directoryFd, const std::string& name, struct stat& info) override;
    int Access(int directoryFd, const std::string& name, int mode) override;
    int Lock(int fd) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) override;
    ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) override;
    off_t Seek(int fd, off_t offset, int whence) override;
    int Truncate(int fd, off_t size) override;
    int SetOwner(int fd, uid_t owner, gid_t group) override;
    int SetMode(int fd, mode_t mode) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    int Rename(int directoryFd, const std::string& from, const std::string& to) override;
    int Link(int directoryFd, const std::string& existing, const std::string& name) override;
    int Unlink(int directoryFd, const std::string& name) override;
    int List(int directoryFd, std::vector<std::string>& names) override;
    int SyncFileSystem(int fd) override;

  private:
    // Counts the call; true when this one is to fail (errno is then set).
    bool Fails(FileCall call);
    void Flushed(int fd);
    // The directory's names as they are now are on the disk, and with contentsToo every file's bytes.
    void NamesFlushed(bool contentsToo);

    editing::FileLayer& m_real = editing::SystemFileLayer();
    std::array<int, FileCallKinds> m_calls{};
    int m_total = 0;
    std::vector<FileCall> m_sequence;
    bool m_armed = false;
    FileCall m_failCall = FileCall::ReadAt;
    int m_failNth = 0;
    int m_error = EIO;
    bool m_injected = false;
    std::size_t m_writeLimit = 0;
    std::uint64_t m_bytesRead = 0;
    bool m_noLinks = false;
    FileCall m_beforeCall = FileCall::ReadAt;
    int m_beforeNth = 0;
    std::function<void()> m_before;
    int m_stopAt = 0;
    std::vector<std::string> m_log;

    // Durability: the directory watched, by device and inode; names -> inode as last flushed; inode
    // -> contents as last flushed.
    std::filesystem::path m_tracked;
    dev_t m_trackedDevice = 0;
    ino_t m_trackedInode = 0;
    std::map<std::string, ino_t> m_durableNames;
    std::map<ino_t, std::vector<std::uint8_t>> m_durableContents;
};

}  // namespace editing_test
