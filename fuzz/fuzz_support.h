#pragma once

// Shared by the fuzz targets and the seed generator: the container format of a fuzz input (chunks of
// bytes, each led by its length) and a scratch directory where each input's portfolio is written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// Reads chunks out of a fuzz input: a 16-bit little-endian length, then that many bytes. The last
// chunk may be cut short by the end of the input; after the end every chunk is empty.
class ChunkReader {
  public:
    ChunkReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_offset >= m_size; }
    std::span<const std::uint8_t> Next();
    std::string NextText();

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

// The inverse, for the seed generator.
void AppendChunk(std::vector<std::uint8_t>& input, std::span<const std::uint8_t> chunk);
void AppendChunk(std::vector<std::uint8_t>& input, std::string_view chunk);

// A directory of this process's own below $FUZZ_SCRATCH, /dev/shm or the temporary directory;
// Fresh() empties it and hands it out for the next input. Removed when the process ends normally.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Fresh();
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_root;
    std::filesystem::path m_path;
};

// Directory text as the library takes it: ends with "/".
std::string DirectoryText(const std::filesystem::path& directory);

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// Every regular file below directory with its bytes, by path relative to it (symbolic links are not
// followed), for comparing a tree before and after an operation.
struct TreeFile {
    std::string RelativePath;
    std::vector<std::uint8_t> Bytes;
    bool operator==(const TreeFile&) const = default;
};
std::vector<TreeFile> SnapshotTree(const std::filesystem::path& directory);

// MASTER bytes read without the library, so the targets check it against an independent reading.
inline constexpr std::size_t MasterRecordBytes = 53;
// A text field up to its first NUL, trailing blanks removed.
std::string FieldText(const std::uint8_t* field, std::size_t width = 16);
// The plain sub-directory name an entry names ("<DIR>" at bytes 18..22, a first character that is not
// a blank; not empty, ".", ".." or holding "/").
std::optional<std::string> SubdirectoryOf(const std::uint8_t* entry);
// Entry count of a MASTER's header as the records it claims (a negative count claims 65535 of them),
// 0 when the header is cut short.
int MasterEntryCount(std::span<const std::uint8_t> master);
// Sub-directory names in entry order, each once, leaving out names a MASTER file would collide with:
// the order in which the tree target hands out its directory chunks.
std::vector<std::string> SubdirectoryNames(std::span<const std::uint8_t> master);
bool SameNoCase(std::string_view a, std::string_view b);

// A failed check: prints what and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool condition, const char* what) {
    if (!condition) {
        Fail(what);
    }
}

}  // namespace fuzzing
