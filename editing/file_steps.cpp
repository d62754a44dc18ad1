#include "editing/file_steps.h"

#include <cerrno>
#include <cstring>

#include "editing/edit_request.h"
#include "qfile/status.h"

namespace editing {
namespace {

constexpr std::size_t WriteBufferSize = 64 * 1024;

constexpr std::int16_t Code(qfile::QfStatus status) {
    return static_cast<std::int16_t>(status);
}

}  // namespace

StepStatus StepFailed(std::int16_t status, std::string what) {
    return StepStatus{status, std::move(what)};
}

StepStatus StepFailedErrno(std::int16_t status, const std::string& what) {
    const int error = errno;
    return StepStatus{status, what + ": " + std::strerror(error)};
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
        return StepFailedErrno(Code(qfile::QfStatus::FileOpen), "cannot open the directory " + path);
    }
    return {};
}

StepStatus DirectoryHandle::Sync() {
    if (m_files.Sync(m_fd) != 0) {
        return StepFailedErrno(Code(qfile::QfStatus::FileWrite), "cannot flush the directory " + m_path);
    }
    return {};
}

InputFile::~InputFile() {
    Close();
}

StepStatus InputFile::Open() {
    m_fd = m_files.OpenRead(m_directory.Fd(), m_name);
    if (m_fd < 0) {
        return StepFailedErrno(Code(qfile::QfStatus::FileOpen), "cannot open " + m_name);
    }
    return {};
}

StepStatus InputFile::Stat(struct stat& info) {
    if (m_files.Stat(m_fd, info) != 0) {
        return StepFailedErrno(Code(qfile::QfStatus::FileRead), "cannot examine " + m_name);
    }
    return {};
}

StepStatus InputFile::Read(std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = m_files.Read(m_fd, buffer + got, size - got);
        if (n < 0) {
            return StepFailedErrno(Code(qfile::QfStatus::FileRead), "cannot read " + m_name);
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
        return StepFailedErrno(Code(qfile::QfStatus::FileOpen), "cannot create " + m_name);
    }
    m_created = true;
    m_buffer.reserve(WriteBufferSize);
    return {};
}

StepStatus ReplacementFile::WriteOut(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = m_files.Write(m_fd, data, size);
        if (n < 0) {
            return StepFailedErrno(Code(qfile::QfStatus::FileWrite), "cannot write " + m_name);
        }
        if (n == 0) {
            return StepFailed(Code(qfile::QfStatus::FileWrite),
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
    StepStatus status = Flush();
    if (!status.Ok()) {
        return status;
    }
    while (size > 0) {
        const ssize_t n = m_files.WriteAt(m_fd, data, size, offset);
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return StepFailedErrno(Code(qfile::QfStatus::FileWrite), "cannot write " + m_name);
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
    if (m_files.Sync(m_fd) != 0) {
        return StepFailedErrno(Code(qfile::QfStatus::FileWrite), "cannot flush " + m_name + " to disk");
    }
    const int fd = m_fd;
    m_fd = -1;
    if (m_files.Close(fd) != 0) {
        return StepFailedErrno(Code(qfile::QfStatus::FileWrite), "cannot close " + m_name);
    }
    return {};
}

StepStatus ReplacementFile::PutInPlaceOf(const std::string& target) {
    if (m_files.Rename(m_directory.Fd(), m_name, target) != 0) {
        return StepFailedErrno(RewriteRenameFailed, "cannot rename " + m_name + " to " + target);
    }
    m_inPlace = true;
    return {};
}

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

StepStatus ReplaceFileContents(FileLayer& files, const DirectoryHandle& directory,
                               const std::string& temporary, const std::string& target, mode_t mode,
                               const std::vector<std::uint8_t>& bytes) {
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
