#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editing/file_layer.h"

// The steps of a safe change on disk, over the FileLayer: read a file, write its replacement under a
// temporary name beside it, flush, and rename it into place. Each step reports what failed in words.
namespace editing {

// What stopped a step. Each operation (rewrite, undo, MASTER date update) turns it into its own result.
enum class StepError {
    None,
    NotListed,         // no MASTER below the directory lists the key
    MasterUnreadable,  // a MASTER of the walk could not be read
    LayoutUnreadable,  // F<n>.DOP present but unreadable, or missing without a standard layout
    LayoutRefused,     // records the layout does not fit, or no DATE field
    OpenFailed,        // a file is missing, cannot be opened, or is not a regular file
    NoBackup,          // no F<n>.BAK to restore
    ReadFailed,
    WriteFailed,
    RenameFailed,
    DeleteRejected,   // a delete refused before anything changed
    ValueOutOfRange,  // a new value an MBF field cannot hold
};

// Success, or what failed and the reason in words ("cannot write F7.TMP: No space left on device").
struct StepStatus {
    StepError Error = StepError::None;
    std::string Reason;

    bool Ok() const { return Error == StepError::None; }
};

StepStatus StepFailed(StepError error, std::string what);
// The same with the text of the current errno appended.
StepStatus StepFailedErrno(StepError error, const std::string& what);

// An open directory; closed when the handle goes.
class DirectoryHandle {
  public:
    explicit DirectoryHandle(FileLayer& files) : m_files(files) {}
    ~DirectoryHandle();
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    StepStatus Open(const std::string& path);
    // Makes the directory's entries (new names, renames) durable.
    StepStatus Sync();
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

  private:
    FileLayer& m_files;
    int m_fd = -1;
    std::string m_path;
};

// A file of the directory opened for reading; closed when it goes.
class InputFile {
  public:
    InputFile(FileLayer& files, const DirectoryHandle& directory, std::string name)
        : m_files(files), m_directory(directory), m_name(std::move(name)) {}
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    StepStatus Open();
    StepStatus Stat(struct stat& info);
    // Fills buffer up to size bytes; got < size only at the end of the file.
    StepStatus Read(std::uint8_t* buffer, std::size_t size, std::size_t& got);
    StepStatus ReadAll(std::vector<std::uint8_t>& bytes);
    void Close();
    const std::string& Name() const { return m_name; }

  private:
    FileLayer& m_files;
    const DirectoryHandle& m_directory;
    std::string m_name;
    int m_fd = -1;
};

// A file written under a temporary name, then flushed and renamed over its target. Until it has been
// put in place it is the rewrite's own: when the object goes it is closed and removed.
class ReplacementFile {
  public:
    ReplacementFile(FileLayer& files, const DirectoryHandle& directory, std::string name)
        : m_files(files), m_directory(directory), m_name(std::move(name)) {}
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates (or empties) the file with the given permission bits.
    StepStatus Create(mode_t mode);
    // Buffered; a full buffer is written out.
    StepStatus Append(const std::uint8_t* data, std::size_t size);
    // Overwrites bytes already appended, from offset on.
    StepStatus Patch(off_t offset, const std::uint8_t* data, std::size_t size);
    // Writes what is buffered, flushes the file to disk and closes it.
    StepStatus Finish();
    // Renames the finished file over target (same directory). The directory is not synced here.
    StepStatus PutInPlaceOf(const std::string& target);
    // Closes and removes the file, unless it has been put in place.
    void Discard();

    const std::string& Name() const { return m_name; }

  private:
    StepStatus WriteOut(const std::uint8_t* data, std::size_t size);
    StepStatus Flush();

    FileLayer& m_files;
    const DirectoryHandle& m_directory;
    std::string m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_inPlace = false;
    std::vector<std::uint8_t> m_buffer;
};

// Opens file and checks that it is a regular file (and, when mustBeWritable, that it may be written);
// mode gets its permission bits.
StepStatus OpenRegularFile(InputFile& file, bool mustBeWritable, mode_t& mode);

// Creates copy with the given permission bits, copies what is left to read of the open source into
// it, and flushes and closes it.
StepStatus CopyRestInto(InputFile& source, ReplacementFile& copy, mode_t mode);

// The last component of a path ("/q/F7.DAT" gives "F7.DAT").
std::string FileNameOf(const std::string& path);

// Writes bytes as the whole replacement of target: temporary file, flush, rename. The directory is
// not synced here.
StepStatus ReplaceFileContents(FileLayer& files, const DirectoryHandle& directory,
                               const std::string& temporary, const std::string& target, mode_t mode,
                               const std::vector<std::uint8_t>& bytes);

}  // namespace editing
