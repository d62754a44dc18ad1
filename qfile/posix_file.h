#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qfile {

// A file open for reading by descriptor, closed when the object goes. Reads are positioned (pread),
// so no seek state is shared.
class PosixFile {
  public:
    PosixFile() = default;
    PosixFile(int descriptor, std::int64_t size) : m_descriptor(descriptor), m_size(size) {}
    ~PosixFile() { Close(); }
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool IsOpen() const { return m_descriptor >= 0; }
    // Size when the file was opened.
    std::int64_t Size() const { return m_size; }
    void Close();

    // Reads up to size bytes from offset; returns how many were read (fewer at the end of the file).
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;
    bool ReadWholeAt(std::int64_t offset, void* buffer, std::size_t size) const {
        return ReadAt(offset, buffer, size) == size;
    }

  private:
    int m_descriptor = -1;
    std::int64_t m_size = 0;
};

struct OpenResult {
    PosixFile File;
    bool Present = false;  // a regular file of that name exists, opened or not
    std::string Path;
};

// Opens the file at path for reading if it is a regular file (never blocking on a FIFO); a closed
// PosixFile otherwise.
PosixFile OpenRegularFile(const std::string& path);

// Opens directory's regular file named name (found as FindFileNoCase finds it) for reading. Never
// blocks on a FIFO or device of that name: only regular files are opened.
OpenResult OpenNoCase(std::string_view directory, std::string_view name);

}  // namespace qfile
