/*
 * Carries out the single steps a change of files is made of, reporting failures as a StepStatus.
 * DirectoryHandle holds the directory that names are looked up in, OpenFile reads a source,
 * ReplacementFile builds new contents under a working name, and CopyRange carries bytes from one
 * to the other. A ReplacementFile is used in the order Create, then appends and patches, then
 * Finish, which flushes and digests it; Discard, also called by the destructor, cleans up.
 * Messages are worded from errno, so it is read or saved before another call can change it.
 */
#include "editing/engine/file_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace editing {
namespace {

constexpr std::size_t WriteBufferSize = 64 * 1024;
constexpr std::size_t ReadBlockSize = 64 * 1024;

std::string ErrnoText() {
    return std::strerror(errno);
}

// Returns where data next begins at or after offset, at most end. With a hole from 4096 to 12288,
// offset 4096 gives 12288, and 12288 gives itself. Getting offset back means that the caller has
// to read there.
std::uint64_t NextDataOf(FileLayer& files, int fd, std::uint64_t offset, std::uint64_t end) {
    if (offset >= end) {
        return end;
    }
    const off_t data = files.Seek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but a hole up to the end of the file. Anything else: no help from the file
        // system, read on.
        return errno == ENXIO ? end : offset;
    }
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(data), end);
}

// The digest of the first size bytes of fd, its holes not read.
StepStatus DigestDescriptor(FileLayer& files, int fd, const std::string& name, std::uint64_t size,
                            ContentDigest& digest) {
    digest = ContentDigest{};
    std::vector<std::uint8_t> block(ReadBlockSize);
    std::uint64_t offset = 0;
    while (offset < size) {
        const std::uint64_t data = NextDataOf(files, fd, offset, size);
        if (data > offset) {
            digest.AddZeros(data - offset);
            offset = data;
            continue;
        }
        // For a size of 100000 without holes, full reads take 65536 and then 34464 bytes, so
        // nothing past size enters the digest.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset));
        const ssize_t got = files.ReadAt(fd, block.data(), want, static_cast<off_t>(offset));
        if (got < 0) {
            return StepFailed(StepError::ReadFailed, "cannot read " + name + ": " + ErrnoText());
        }
        if (got == 0) {
            break;
        }
        digest.Add(block.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return {};
}

}  // namespace

StepStatus StepFailed(StepError error, std::string what) {
    return StepStatus{error, std::move(what)};
}

// To be called straight after the failed call, because errno is read only here.
StepStatus StepFailedErrno(StepError error, const std::string& what) {
    return StepStatus{error, what + ": " + ErrnoText()};
}

DirectoryHandle::~DirectoryHandle() {
    Close();
}

void DirectoryHandle::Close() {
    if (m_fd >= 0) {
        (void)m_files.Close(m_fd);
        m_fd = -1;
    }
}

StepStatus DirectoryHandle::Open(const std::string& path) {
    Close();
    // Unless it is empty, m_path ends in a slash: names are put right behind it, and OpenBelow
    // compares against it.
    m_path = path.empty() || path.back() == '/' ? path : path + "/";
    m_fd = m_files.OpenDirectory(path.empty() ? "." : path);
    if (m_fd < 0) {
        return StepFailedErrno(StepError::OpenFailed, "cannot open the directory " + path);
    }
    return {};
}

// Walks down one name at a time, because O_NOFOLLOW covers only the last part of a path: opening
// a/b/c at once would follow a link at a or b. With top /data and entryDirectory /data/a/b, rest
// is a/b and two directories are opened in turn. After a failure midway the handle stays on the
// last directory reached.
StepStatus DirectoryHandle::OpenBelow(const std::string& top, const std::string& entryDirectory) {
    StepStatus status = Open(top);
    if (!status.Ok()) {
        return status;
    }
    // The slash that ends m_path keeps /database from passing as lying below /data.
    if (entryDirectory.compare(0, m_path.size(), m_path) != 0) {
        return StepFailed(StepError::Unsafe, entryDirectory + " does not lie below " + top);
    }
    std::string rest = entryDirectory.substr(m_path.size());
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (name.empty()) {
            continue;
        }
        const int below = m_files.OpenSubdirectory(m_fd, name);
        if (below < 0) {
            const int error = errno;
            struct stat info {};
            if (m_files.StatAt(m_fd, name, info) == 0 && S_ISLNK(info.st_mode)) {
                return StepFailed(StepError::Unsafe, m_path + name +
                                                         " is a symbolic link: a change does not write "
                                                         "through links");
            }
            errno = error;
            return StepFailedErrno(StepError::OpenFailed, "cannot open the directory " + m_path + name);
        }
        // The parent is closed only now, because the child was opened relative to it.
        Close();
        m_fd = below;
        m_path += name + "/";
    }
    return {};
}

// A new or renamed entry is sure to survive a power cut only once its directory is flushed;
// flushing the file alone does not promise that.
StepStatus DirectoryHandle::Sync() const {
    if (m_files.Sync(m_fd) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot flush the directory " + m_path);
    }
    return {};
}

StepStatus DirectoryHandle::List(std::vector<std::string>& names) const {
    if (m_files.List(m_fd, names) != 0) {
        return StepFailedErrno(StepError::ReadFailed, "cannot list the directory " + m_path);
    }
    return {};
}

// Returns no status, as it also runs from a destructor by way of Discard; a failure is noted in
// m_leftovers instead. A name already gone counts as removed.
void DirectoryHandle::RemoveWorkingFile(const std::string& name) const {
    if (m_files.Unlink(m_fd, name) != 0 && errno != ENOENT) {
        m_leftovers.emplace_back(name, ErrnoText());
    }
}

std::string LeftoversText(const std::vector<std::pair<std::string, std::string>>& leftovers) {
    if (leftovers.empty()) {
        return {};
    }
    if (leftovers.size() == 1) {
        return "the working file " + leftovers[0].first + " could not be removed: " + leftovers[0].second +
               "; the next change clears it";
    }
    std::string names;
    for (const auto& [name, reason] : leftovers) {
        names += (names.empty() ? "" : ", ") + name + " (" + reason + ")";
    }
    return "the working files " + names + " could not be removed; the next change clears them";
}

void AppendNote(std::string& text, const std::string& note) {
    if (!note.empty()) {
        text += (text.empty() ? "" : "; ") + note;
    }
}

OpenFile::~OpenFile() {
    Close();
}

// A lock taken on the descriptor ends here too, so opening the file again gives the lock up.
void OpenFile::Close() {
    if (m_fd >= 0) {
        // Nothing was written through this descriptor: a failing close loses nothing.
        (void)m_files.Close(m_fd);
        m_fd = -1;
    }
}

// Takes over the descriptor or turns the failed open into a message. A link is looked for first,
// since the errno of a refused link would tell the user little. Lacking permission is NotPermitted
// only for an open that asked to write; for reading it stays OpenFailed.
StepStatus OpenFile::Opened(int fd, bool forChange) {
    if (fd >= 0) {
        m_fd = fd;
        return {};
    }
    const int error = errno;
    struct stat info {};
    if (m_files.StatAt(m_directory.Fd(), m_name, info) == 0 && S_ISLNK(info.st_mode)) {
        return StepFailed(StepError::Unsafe,
                          m_name + " is a symbolic link: a change does not write through links");
    }
    errno = error;
    if (error == ENOENT) {
        return StepFailed(StepError::OpenFailed, m_name + " is missing in " + m_directory.Path());
    }
    // Opening a directory for writing fails this way. Opened for reading it succeeds, and
    // StatRegular is what turns it down.
    if (error == EISDIR) {
        return StepFailed(StepError::OpenFailed, m_name + " is not a regular file");
    }
    if (forChange && (error == EACCES || error == EPERM || error == EROFS)) {
        return StepFailedErrno(StepError::NotPermitted, "you may not change " + m_name);
    }
    return StepFailedErrno(StepError::OpenFailed, "cannot open " + m_name);
}

StepStatus OpenFile::OpenRead() {
    Close();
    return Opened(m_files.OpenRead(m_directory.Fd(), m_name), false);
}

StepStatus OpenFile::OpenReadWrite() {
    Close();
    return Opened(m_files.OpenReadWrite(m_directory.Fd(), m_name), true);
}

StepStatus OpenFile::StatRegular(struct stat& info) {
    if (m_files.Stat(m_fd, info) != 0) {
        return StepFailedErrno(StepError::ReadFailed, "cannot examine " + m_name);
    }
    if (!S_ISREG(info.st_mode)) {
        return StepFailed(StepError::OpenFailed, m_name + " is not a regular file");
    }
    return {};
}

// One read may return less than asked, so the loop goes on to size or the end of the file.
// Reaching the end early is no failure: the caller has to compare got with size, as CopyRange
// does.
StepStatus OpenFile::ReadAt(std::uint8_t* buffer, std::size_t size, std::uint64_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = m_files.ReadAt(m_fd, buffer + got, size - got, static_cast<off_t>(offset + got));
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

std::uint64_t OpenFile::NextData(std::uint64_t offset, std::uint64_t end) {
    return NextDataOf(m_files, m_fd, offset, end);
}

StepStatus OpenFile::Digest(std::uint64_t size, ContentDigest& digest) {
    return DigestDescriptor(m_files, m_fd, m_name, size, digest);
}

// The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes
// 0644.
FileOwnership OwnershipOf(const struct stat& info) {
    return {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
}

// Frees a working name without opening what holds it. A link is removed itself and its target left
// alone; a directory is refused. A name that vanishes between the look and the removal counts as
// cleared.
StepStatus ClearWorkingName(const DirectoryHandle& directory, const std::string& name) {
    FileLayer& files = directory.Files();
    struct stat info {};
    if (files.StatAt(directory.Fd(), name, info) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        return StepFailedErrno(StepError::Unsafe, "cannot examine " + name + ", left by an earlier run");
    }
    if (S_ISDIR(info.st_mode)) {
        return StepFailed(StepError::Unsafe, name +
                                                 " is a directory; it stands where a change writes its "
                                                 "working file: remove it");
    }
    if (files.Unlink(directory.Fd(), name) != 0 && errno != ENOENT) {
        return StepFailedErrno(StepError::Unsafe, name +
                                                      ", left by an earlier run or another user, cannot "
                                                      "be removed");
    }
    return {};
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

StepStatus ReplacementFile::Create() {
    // Private until it is finished; it takes its final owner and mode then.
    m_fd = m_files.Create(m_directory.Fd(), m_name, 0600);
    // A leftover is cleared and the creation tried once more. If the name is taken again in
    // between, that is a failure, so two programs cannot keep clearing each other's files here in
    // a loop.
    if (m_fd < 0 && errno == EEXIST) {
        StepStatus cleared = ClearWorkingName(m_directory, m_name);
        if (!cleared.Ok()) {
            return cleared;
        }
        m_fd = m_files.Create(m_directory.Fd(), m_name, 0600);
    }
    if (m_fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            return StepFailedErrno(StepError::NotPermitted, "cannot create " + m_name);
        }
        return StepFailedErrno(StepError::WriteFailed, "cannot create " + m_name);
    }
    // Set only after the creation succeeded, so Discard leaves alone a name this object did not
    // create.
    m_created = true;
    m_buffer.reserve(WriteBufferSize);
    return {};
}

// Writes the buffer at m_written, its place in the file, going on after partial writes. After each
// successful step m_size equals m_written plus the bytes still buffered.
StepStatus ReplacementFile::WriteOut() {
    const std::uint8_t* data = m_buffer.data();
    std::size_t size = m_buffer.size();
    while (size > 0) {
        const ssize_t n = m_files.WriteAt(m_fd, data, size, static_cast<off_t>(m_written));
        if (n < 0) {
            return StepFailedErrno(StepError::WriteFailed, "cannot write " + m_name);
        }
        if (n == 0) {
            return StepFailed(StepError::WriteFailed, "cannot write " + m_name + ": nothing written");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        m_written += static_cast<std::uint64_t>(n);
    }
    m_buffer.clear();
    return {};
}

// Given 70000 bytes and an empty buffer, this writes 65536 and keeps 4464 until more bytes fill
// the buffer or another step calls WriteOut.
StepStatus ReplacementFile::Append(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, WriteBufferSize - m_buffer.size());
        m_buffer.insert(m_buffer.end(), data, data + take);
        data += take;
        size -= take;
        m_size += take;
        if (m_buffer.size() == WriteBufferSize) {
            StepStatus status = WriteOut();
            if (!status.Ok()) {
                return status;
            }
        }
    }
    return {};
}

StepStatus ReplacementFile::AppendZeros(std::uint64_t count) {
    // Short runs are buffered like other bytes; from 4096 on they become a gap. After 10 bytes,
    // 8192 zeros first send out the 10, then move m_size and m_written to 8202, where the next
    // write lands.
    if (count < ContentDigest::BlockSize) {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(count), 0);
        return Append(zeros.data(), zeros.size());
    }
    StepStatus status = WriteOut();
    if (status.Ok()) {
        // Nothing written there: the file ends up with a hole, or its size is set at Finish.
        m_size += count;
        m_written = m_size;
    }
    return status;
}

// The buffer goes out first, because bytes of the range still waiting in it would later be written
// over the patch. m_size is not changed, so the range has to lie within what was appended: Finish
// cuts the file to m_size.
StepStatus ReplacementFile::Patch(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    StepStatus status = WriteOut();
    if (!status.Ok()) {
        return status;
    }
    while (size > 0) {
        const ssize_t n = m_files.WriteAt(m_fd, data, size, static_cast<off_t>(offset));
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return StepFailedErrno(StepError::WriteFailed, "cannot write " + m_name);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

// The order matters: the flush comes after size, owner and mode so that it covers them, and m_info
// is taken after all three so that it describes the finished file.
StepStatus ReplacementFile::Finish(const FileOwnership& like) {
    StepStatus status = WriteOut();
    if (!status.Ok()) {
        return status;
    }
    // A gap at the end does not lengthen the file by itself, so contents ending in skipped zeros
    // get their full size here.
    if (m_files.Truncate(m_fd, static_cast<off_t>(m_size)) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot set the size of " + m_name);
    }
    // The replaced file's owner and group where the process may give them (root may; others may keep
    // their own and set a group they belong to), then its mode, which a change of owner may clear.
    if (m_files.SetOwner(m_fd, like.Owner, like.Group) != 0) {
        (void)m_files.SetOwner(m_fd, static_cast<uid_t>(-1), like.Group);
    }
    (void)m_files.SetMode(m_fd, like.Mode);
    if (m_files.Sync(m_fd) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot flush " + m_name + " to disk");
    }
    if (m_files.Stat(m_fd, m_info) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot examine " + m_name);
    }
    // Read back through the descriptor just written: the digest is of what is on the file.
    status = DigestDescriptor(m_files, m_fd, m_name, m_size, m_digest);
    if (!status.Ok()) {
        return status;
    }
    const int fd = m_fd;
    // Given up before the result is known, so that Discard does not close the same number again
    // after a failure.
    m_fd = -1;
    if (m_files.Close(fd) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot close " + m_name);
    }
    return {};
}

// Removes even a file that Finish completed, unless m_kept is set. Clearing m_created makes a
// second call, such as the destructor's, leave the directory alone.
void ReplacementFile::Discard() {
    if (m_fd >= 0) {
        (void)m_files.Close(m_fd);
        m_fd = -1;
    }
    if (m_created && !m_kept) {
        m_directory.RemoveWorkingFile(m_name);
    }
    m_created = false;
    m_buffer.clear();
}

// Copies from the first offset up to, but not including, the second. The bytes go to the end of
// output, so ranges have to be copied in the order they are to stand in.
StepStatus CopyRange(OpenFile& source, std::uint64_t from, std::uint64_t to, ReplacementFile& output) {
    std::vector<std::uint8_t> block(ReadBlockSize);
    std::uint64_t offset = from;
    while (offset < to) {
        const std::uint64_t data = source.NextData(offset, to);
        if (data > offset) {
            StepStatus status = output.AppendZeros(data - offset);
            if (!status.Ok()) {
                return status;
            }
            offset = data;
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), to - offset));
        std::size_t got = 0;
        StepStatus status = source.ReadAt(block.data(), want, offset, got);
        // ReadAt reports the end of the file as success, so a short count is made a failure here;
        // with got at 0 the loop would otherwise not advance.
        if (status.Ok() && got < want) {
            status = StepFailed(StepError::ReadFailed, source.Name() + " ended early while it was copied");
        }
        if (status.Ok()) {
            status = output.Append(block.data(), got);
        }
        if (!status.Ok()) {
            return status;
        }
        offset += got;
    }
    return {};
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Inode numbers repeat between file systems, so the device has to match as well.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Looks at both the name and the open descriptor. A program that renames a new file into place
// leaves the old one, still open here, with its size and time, so only the name gives it away; one
// that writes in place shows in the descriptor's size or time. A look that fails counts as
// changed, and contents are not compared.
bool StillSameFile(OpenFile& file, const struct stat& before) {
    FileLayer& files = file.Directory().Files();
    struct stat named {};
    struct stat now {};
    return files.StatAt(file.Directory().Fd(), file.Name(), named) == 0 && SameFile(named, before) &&
           files.Stat(file.Fd(), now) == 0 && now.st_size == before.st_size &&
           now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// The text says that nothing was written, so it fits only before the first file has been replaced.
StepStatus ChangedByAnotherProgram(const std::string& name) {
    return StepFailed(StepError::ChangedElsewhere,
                      name +
                          " was changed by another program while this change was made; nothing was "
                          "written and the backup is as it was");
}

}  // namespace editing
