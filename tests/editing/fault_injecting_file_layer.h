#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "editing/file_layer.h"

namespace editing_test {

// The kinds of call of the file layer.
enum class FileCall {
    OpenDirectory,
    OpenRead,
    Create,
    Stat,
    Read,
    Write,
    WriteAt,
    Sync,
    Close,
    Rename,
    Unlink
};
inline constexpr int FileCallKinds = 11;
const char* FileCallName(FileCall call);

// The real file system, with one call of a chosen kind made to fail (the nth of its kind, counted from
// 1) and, if wanted, writes cut short. It counts every call and logs the names touched.
class FaultInjectingFileLayer : public editing::FileLayer {
  public:
    void FailAt(FileCall call, int nth, int error = EIO);
    // Each write puts at most this many bytes (0: no limit).
    void LimitWrites(std::size_t bytes) { m_writeLimit = bytes; }

    int Calls(FileCall call) const { return m_calls[static_cast<std::size_t>(call)]; }
    bool Injected() const { return m_injected; }
    // "Create F1.TMP", "Rename F1.TMP F1.DAT", ... in call order.
    const std::vector<std::string>& Log() const { return m_log; }

    int OpenDirectory(const std::string& path) override;
    int OpenRead(int directoryFd, const std::string& name) override;
    int Create(int directoryFd, const std::string& name, mode_t mode) override;
    int Stat(int fd, struct stat& info) override;
    ssize_t Read(int fd, void* buffer, std::size_t size) override;
    ssize_t Write(int fd, const void* buffer, std::size_t size) override;
    ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    int Rename(int directoryFd, const std::string& from, const std::string& to) override;
    int Unlink(int directoryFd, const std::string& name) override;

  private:
    // Counts the call; true when this one is to fail (errno is then set).
    bool Fails(FileCall call);

    editing::FileLayer& m_real = editing::SystemFileLayer();
    std::array<int, FileCallKinds> m_calls{};
    bool m_armed = false;
    FileCall m_failCall = FileCall::Read;
    int m_failNth = 0;
    int m_error = EIO;
    bool m_injected = false;
    std::size_t m_writeLimit = 0;
    std::vector<std::string> m_log;
};

}  // namespace editing_test
