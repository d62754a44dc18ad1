#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editing/engine/content_digest.h"
#include "editing/engine/file_layer.h"

// The steps of a safe change on disk, over the FileLayer: open a directory without following links,
// read a file (holes and all), write its replacement under a working name of its own beside it.
// Each step reports what failed in words.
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
    RenameFailed,      // a file could not be put in place (the change may be completed later)
    DeleteRejected,    // a delete refused before anything changed
    ValueOutOfRange,   // a new value an MBF field cannot hold
    NotPermitted,      // the user may not change a file or write in its directory
    Unsafe,            // a symbolic link, or something at a working name that cannot be cleared
    Busy,              // another change of the same files is in progress
    ChangedElsewhere,  // another program changed the files while the change was made
    Cancelled,         // the user stopped the change before it was made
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

    // The directory as named (a link to it is followed).
    StepStatus Open(const std::string& path);
    // entryDirectory, which lies at or below top (both ending with "/"): top as named, then each
    // directory below it without following a link, so that a link in the MASTER tree cannot lead a
    // change into another directory.
    StepStatus OpenBelow(const std::string& top, const std::string& entryDirectory);
    // Makes the directory's entries (new names, renames) durable.
    StepStatus Sync() const;
    StepStatus List(std::vector<std::string>& names) const;
    // Removes a working file of the change. One that cannot be removed is noted for the change to
    // report; it stays, never used, until the next change clears its name.
    void RemoveWorkingFile(const std::string& name) const;
    // The working files that could not be removed, with the reason (name, "Input/output error"); kept
    // when the directory is opened again.
    const std::vector<std::pair<std::string, std::string>>& Leftovers() const { return m_leftovers; }
    void Close();
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }  // ends with "/"
    FileLayer& Files() const { return m_files; }

  private:
    FileLayer& m_files;
    int m_fd = -1;
    std::string m_path;
    mutable std::vector<std::pair<std::string, std::string>> m_leftovers;
};

// The sentence a change adds to its reason or warning for the working files it could not remove
// ("the working file F7.TMP could not be removed: ...; the next change clears it"); empty when there
// are none.
std::string LeftoversText(const std::vector<std::pair<std::string, std::string>>& leftovers);
// Adds note to text, after a "; " when both have words.
void AppendNote(std::string& text, const std::string& note);

// A file of the directory, open by descriptor; closed when it goes.
class OpenFile {
  public:
    OpenFile(const DirectoryHandle& directory, std::string name)
        : m_files(directory.Files()), m_directory(directory), m_name(std::move(name)) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // For reading. A symbolic link is refused (Unsafe), a missing file is OpenFailed; neither waits on
    // a FIFO.
    StepStatus OpenRead();
    // For reading and writing, to be locked: the kernel's own check that the user may change the
    // file (NotPermitted when not). Nothing is ever written through this descriptor.
    StepStatus OpenReadWrite();
    // Its status, which must be that of a regular file.
    StepStatus StatRegular(struct stat& info);
    // Up to size bytes from offset; got < size only at the end of the file.
    StepStatus ReadAt(std::uint8_t* buffer, std::size_t size, std::uint64_t offset, std::size_t& got);
    // The first offset at or after offset (and below end) that may hold data; end when only a hole
    // follows. A file system that cannot tell gives offset itself.
    std::uint64_t NextData(std::uint64_t offset, std::uint64_t end);
    // The digest of the whole file (size bytes), its holes not read.
    StepStatus Digest(std::uint64_t size, ContentDigest& digest);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Name() const { return m_name; }
    const DirectoryHandle& Directory() const { return m_directory; }

  private:
    StepStatus Opened(int fd, bool forChange);

    FileLayer& m_files;
    const DirectoryHandle& m_directory;
    std::string m_name;
    int m_fd = -1;
};

// Owner, group and permission bits a new file takes from the file it replaces.
struct FileOwnership {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0644;
};
FileOwnership OwnershipOf(const struct stat& info);

// Removes what stands at a working name from an earlier run (a file, a link, a FIFO), never opening
// it; Unsafe, naming it, when it cannot be removed (a directory, another user's file).
StepStatus ClearWorkingName(const DirectoryHandle& directory, const std::string& name);

// A file written under a working name of its own: created new and exclusively (whatever stood at the
// name before is removed, never opened), written, flushed, and given the owner, group and mode of the
// file it will replace. Until the change takes it over (Keep) it is removed when the object goes.
class ReplacementFile {
  public:
    ReplacementFile(const DirectoryHandle& directory, std::string name)
        : m_files(directory.Files()), m_directory(directory), m_name(std::move(name)) {}
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    StepStatus Create();
    // Buffered; written at the file's end.
    StepStatus Append(const std::uint8_t* data, std::size_t size);
    // Zeros at the end, left as a hole where the file system keeps holes.
    StepStatus AppendZeros(std::uint64_t count);
    // Overwrites bytes already appended, from offset on.
    StepStatus Patch(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    // Writes what is buffered, sets the owner, group and mode, flushes the file to disk, takes its
    // digest and closes it.
    StepStatus Finish(const FileOwnership& like);
    // The name now belongs to the change that will rename it: it is no longer removed here.
    void Keep() { m_kept = true; }
    // Closes and removes the file, unless kept.
    void Discard();

    const std::string& Name() const { return m_name; }
    bool Created() const { return m_created; }
    std::uint64_t Size() const { return m_size; }
    const ContentDigest& Digest() const { return m_digest; }
    // Device and inode, to know the file again by its name.
    const struct stat& Info() const { return m_info; }

  private:
    StepStatus WriteOut();

    FileLayer& m_files;
    const DirectoryHandle& m_directory;
    std::string m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_kept = false;
    std::uint64_t m_size = 0;     // bytes appended, holes included
    std::uint64_t m_written = 0;  // bytes of them on the file (the buffer holds the rest)
    std::vector<std::uint8_t> m_buffer;
    ContentDigest m_digest;
    struct stat m_info {};
};

// Appends source's bytes from..to to output, a hole where source has one.
StepStatus CopyRange(OpenFile& source, std::uint64_t from, std::uint64_t to, ReplacementFile& output);

// The last component of a path ("/q/F7.DAT" gives "F7.DAT").
std::string FileNameOf(const std::string& path);

// Whether two statuses name the same file.
bool SameFile(const struct stat& a, const struct stat& b);

// Whether the open file is still what its name stands for, with the size and modification time it
// had when before was taken.
bool StillSameFile(OpenFile& file, const struct stat& before);
// ChangedElsewhere, naming the file.
StepStatus ChangedByAnotherProgram(const std::string& name);

}  // namespace editing
