/*
 * Replaces a file by way of a temporary one in the same directory. The calls must come in the
 * order Create, Append, Finish, PutInPlaceOf; the target's name is touched by the last alone, so a
 * failure before it leaves the old contents. Each step returns a status that the caller checks
 * before going on, and the destructors close what is open and remove a temporary file that was not
 * renamed. The file objects hold references to the layer and the directory, which must outlive
 * them.
 */
#include "editing/file_steps.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>


namespace editing {
namespace {

constexpr std::size_t WriteBufferSize = 64 * 1024;

}  // namespace

StepStatus StepFailed(StepError error, std::string what) {
    return StepStatus{error, std::move(what)};
}

StepStatus StepFailedErrno(StepError error, const std::string& what) {
    // errno is saved first because building the string may change it.
    const int number = errno;
    return StepStatus{error, what + ": " + std::strerror(number)};
}

DirectoryHandle::~DirectoryHandle() {
    if (m_fd >= 0) {
        (void)m_files.Close(m_fd);
    }
}

StepStatus DirectoryHandle::Open(const std::string& path) {
    m_path = path;
    m_fd = m_files.OpenDirectory(path);
    if (m_fd < 0) {
        return StepFailedErrno(StepError::OpenFailed, "cannot open the directory " + path);
    }
    return {};
}

StepStatus DirectoryHandle::Sync() {
    if (m_files.Sync(m_fd) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot flush the directory " + m_path);
    }
    return {};
}

InputFile::~InputFile() {
    Close();
}

StepStatus InputFile::Open() {
    m_fd = m_files.OpenRead(m_directory.Fd(), m_name);
    if (m_fd < 0) {
        return StepFailedErrno(StepError::OpenFailed, "cannot open " + m_name);
    }
    return {};
}

StepStatus InputFile::Stat(struct stat& info) {
    if (m_files.Stat(m_fd, info) != 0) {
        return StepFailedErrno(StepError::ReadFailed, "cannot examine " + m_name);
    }
    return {};
}

StepStatus InputFile::Read(std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    // A read may return fewer bytes than asked before the end of the file, so this goes on until
    // the buffer is full or a read gives 0.
    while (got < size) {
        const ssize_t n = m_files.Read(m_fd, buffer + got, size - got);
        if (n < 0) {
            return StepFailedErrno(StepError::ReadFailed, "cannot read " + m_name);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return {};
}

StepStatus InputFile::ReadAll(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::uint8_t block[WriteBufferSize];
    for (;;) {
        std::size_t got = 0;
        StepStatus status = Read(block, sizeof block, got);
        if (!status.Ok()) {
            return status;
        }
        bytes.insert(bytes.end(), block, block + got);
        // A file of exactly 65536 bytes fills the first block; the second round gets 0 and ends
        // the loop.
        if (got < sizeof block) {
            return {};
        }
    }
}

void InputFile::Close() {
    if (m_fd >= 0) {
        // Nothing was written through this descriptor: a failing close loses nothing.
        (void)m_files.Close(m_fd);
        m_fd = -1;
    }
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

StepStatus ReplacementFile::Create(mode_t mode) {
    m_fd = m_files.Create(m_directory.Fd(), m_name, mode);
    if (m_fd < 0) {
        return StepFailedErrno(StepError::OpenFailed, "cannot create " + m_name);
    }
    // Set only after success: Discard must not unlink a name this object failed to open.
    m_created = true;
    m_buffer.reserve(WriteBufferSize);
    return {};
}

StepStatus ReplacementFile::WriteOut(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = m_files.Write(m_fd, data, size);
        if (n < 0) {
            return StepFailedErrno(StepError::WriteFailed, "cannot write " + m_name);
        }
        // Zero would repeat the loop forever. It sets no errno, so the message carries its own
        // words.
        if (n == 0) {
            return StepFailed(StepError::WriteFailed,
                              "cannot write " + m_name + ": nothing written");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

StepStatus ReplacementFile::Flush() {
    StepStatus status = WriteOut(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return status;
}

StepStatus ReplacementFile::Append(const std::uint8_t* data, std::size_t size) {
    // What is buffered goes out before a large block bypasses the buffer, which keeps the bytes in
    // order. With 10 bytes held, 65536 more flush the 10 and are written directly; with none held,
    // 65536 just fit and are buffered.
    if (m_buffer.size() + size > WriteBufferSize) {
        StepStatus status = Flush();
        if (!status.Ok()) {
            return status;
        }
        if (size >= WriteBufferSize) {
            return WriteOut(data, size);
        }
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    return {};
}

StepStatus ReplacementFile::Patch(off_t offset, const std::uint8_t* data, std::size_t size) {
    // The bytes to overwrite may still be in the buffer. WriteAt does not move the write position,
    // so a later Append still goes to the end.
    StepStatus status = Flush();
    if (!status.Ok()) {
        return status;
    }
    while (size > 0) {
        const ssize_t n = m_files.WriteAt(m_fd, data, size, offset);
        if (n <= 0) {
            if (n == 0) {
                // Zero sets no errno; EIO keeps a stale value out of the message.
                errno = EIO;
            }
            return StepFailedErrno(StepError::WriteFailed, "cannot write " + m_name);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return {};
}

StepStatus ReplacementFile::Finish() {
    StepStatus status = Flush();
    if (!status.Ok()) {
        return status;
    }
    // Synced before the rename, or a crash could leave the target's name on a file whose data
    // never reached the disk.
    if (m_files.Sync(m_fd) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot flush " + m_name + " to disk");
    }
    const int fd = m_fd;
    // Cleared before the close, so that Discard does not close the same number again if this one
    // fails.
    m_fd = -1;
    if (m_files.Close(fd) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot close " + m_name);
    }
    return {};
}

StepStatus ReplacementFile::PutInPlaceOf(const std::string& target) {
    if (m_files.Rename(m_directory.Fd(), m_name, target) != 0) {
        return StepFailedErrno(StepError::RenameFailed, "cannot rename " + m_name + " to " + target);
    }
    m_inPlace = true;
    return {};
}

// May be called again: a second call finds nothing to close or remove.
void ReplacementFile::Discard() {
    if (m_fd >= 0) {
        (void)m_files.Close(m_fd);
        m_fd = -1;
    }
    if (m_created && !m_inPlace) {
        (void)m_files.Unlink(m_directory.Fd(), m_name);
    }
    m_created = false;
    m_buffer.clear();
}

StepStatus OpenRegularFile(InputFile& file, bool mustBeWritable, mode_t& mode) {
    struct stat info {};
    StepStatus status = file.Open();
    if (status.Ok()) {
        // Stat asks the open descriptor, so the answer is about the file that will be read, even
        // if its name is replaced meanwhile.
        status = file.Stat(info);
    }
    if (!status.Ok()) {
        return status;
    }
    if (!S_ISREG(info.st_mode)) {
        return StepFailed(StepError::OpenFailed, file.Name() + " is not a regular file");
    }
    // Renaming over a file needs write permission on the directory, not on the file, so a
    // read-only one would be replaced without this test. 0444 is refused; 0644 passes, as one
    // write bit is enough.
    if (mustBeWritable && (info.st_mode & 0222) == 0) {
        return StepFailed(StepError::OpenFailed, file.Name() + " is read-only");
    }
    mode = info.st_mode & 0777;
    return {};
}

StepStatus CopyRestInto(InputFile& source, ReplacementFile& copy, mode_t mode) {
    StepStatus status = copy.Create(mode);
    std::vector<std::uint8_t> block(WriteBufferSize);
    while (status.Ok()) {
        std::size_t got = 0;
        status = source.Read(block.data(), block.size(), got);
        if (status.Ok()) {
            status = copy.Append(block.data(), got);
        }
        // A short count means the end of the file or a failed read; the status tells which, and a
        // failure skips Finish.
        if (got < block.size()) {
            break;
        }
    }
    if (status.Ok()) {
        status = copy.Finish();
    }
    return status;
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

StepStatus ReplaceFileContents(FileLayer& files, const DirectoryHandle& directory,
                               const std::string& temporary, const std::string& target, mode_t mode,
                               const std::vector<std::uint8_t>& bytes) {
    // On a failure below, the destructor removes the temporary file; after the rename it removes
    // nothing.
    ReplacementFile file(files, directory, temporary);
    StepStatus status = file.Create(mode);
    if (status.Ok()) {
        status = file.Append(bytes.data(), bytes.size());
    }
    if (status.Ok()) {
        status = file.Finish();
    }
    if (status.Ok()) {
        status = file.PutInPlaceOf(target);
    }
    return status;
}

}  // namespace editing
