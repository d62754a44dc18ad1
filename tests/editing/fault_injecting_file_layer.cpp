/*
 * Forwards file calls to the real layer, but first passes each one through Fails, which counts it
 * by kind and decides whether it returns -1 with a chosen errno instead of its real result. FailAt
 * arms one such failure, and the write limit shortens writes that go through. Calls that take a
 * file name inside a directory are logged before that decision, so a failed attempt is in the log
 * too.
 */
#include "tests/editing/fault_injecting_file_layer.h"

#include <algorithm>

namespace editing_test {

const char* FileCallName(FileCall call) {
    // Indexed by the enum value, so the order must match FileCall.
    static constexpr std::array<const char*, FileCallKinds> Names = {
        "OpenDirectory", "OpenRead", "Create", "Stat",   "Read",  "Write",
        "WriteAt",       "Sync",     "Close",  "Rename", "Unlink"};
    return Names[static_cast<std::size_t>(call)];
}

// Counting starts at construction, not here: after two Write calls, nth 3 hits the next one. A
// second FailAt replaces the first.
void FaultInjectingFileLayer::FailAt(FileCall call, int nth, int error) {
    m_armed = true;
    m_failCall = call;
    m_failNth = nth;
    m_error = error;
}

bool FaultInjectingFileLayer::Fails(FileCall call) {
    const int count = ++m_calls[static_cast<std::size_t>(call)];
    // Equality makes the failure happen once per arming; later calls of the kind go through.
    if (m_armed && call == m_failCall && count == m_failNth) {
        m_injected = true;
        errno = m_error;
        return true;
    }
    return false;
}

int FaultInjectingFileLayer::OpenDirectory(const std::string& path) {
    return Fails(FileCall::OpenDirectory) ? -1 : m_real.OpenDirectory(path);
}

int FaultInjectingFileLayer::OpenRead(int directoryFd, const std::string& name) {
    m_log.push_back("OpenRead " + name);
    return Fails(FileCall::OpenRead) ? -1 : m_real.OpenRead(directoryFd, name);
}

int FaultInjectingFileLayer::Create(int directoryFd, const std::string& name, mode_t mode) {
    m_log.push_back("Create " + name);
    return Fails(FileCall::Create) ? -1 : m_real.Create(directoryFd, name, mode);
}

int FaultInjectingFileLayer::Stat(int fd, struct stat& info) {
    return Fails(FileCall::Stat) ? -1 : m_real.Stat(fd, info);
}

ssize_t FaultInjectingFileLayer::Read(int fd, void* buffer, std::size_t size) {
    return Fails(FileCall::Read) ? -1 : m_real.Read(fd, buffer, size);
}

ssize_t FaultInjectingFileLayer::Write(int fd, const void* buffer, std::size_t size) {
    if (Fails(FileCall::Write)) {
        return -1;
    }
    // A limit of 4 turns a 10-byte request into a 4-byte one, so a caller that loops makes more
    // counted Write calls.
    return m_real.Write(fd, buffer, m_writeLimit > 0 ? std::min(size, m_writeLimit) : size);
}

ssize_t FaultInjectingFileLayer::WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) {
    if (Fails(FileCall::WriteAt)) {
        return -1;
    }
    return m_real.WriteAt(fd, buffer, m_writeLimit > 0 ? std::min(size, m_writeLimit) : size, offset);
}

int FaultInjectingFileLayer::Sync(int fd) {
    return Fails(FileCall::Sync) ? -1 : m_real.Sync(fd);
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

int FaultInjectingFileLayer::Unlink(int directoryFd, const std::string& name) {
    m_log.push_back("Unlink " + name);
    return Fails(FileCall::Unlink) ? -1 : m_real.Unlink(directoryFd, name);
}

}  // namespace editing_test
