/*
 * Supplies the fuzz targets with input, files and independent decoding of MASTER bytes.
 * ChunkReader cuts an input into pieces, each behind a 16-bit length, and AppendChunk builds such
 * inputs. ScratchDir owns a private directory that Fresh empties before each use, while
 * WriteBytes, ReadBytes and SnapshotTree work on the files in it. The MASTER helpers read raw
 * bytes without the library under test. Errors in setting up or writing files end in Fail, which
 * aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzzing {

std::span<const std::uint8_t> ChunkReader::Next() {
    // A lone last byte cannot hold a length. Moving to the end makes this call and all later ones
    // return an empty chunk.
    if (m_offset + 2 > m_size) {
        m_offset = m_size;
        return {};
    }
    const std::size_t length = static_cast<std::size_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    m_offset += 2;
    // A length beyond the input is cut to what is left: 16 with 5 bytes remaining gives 5. The
    // chunk points into the caller's data and is valid only as long as that is.
    const std::size_t taken = std::min(length, m_size - m_offset);
    const std::span<const std::uint8_t> chunk(m_data + m_offset, taken);
    m_offset += taken;
    return chunk;
}

std::string ChunkReader::NextText() {
    const std::span<const std::uint8_t> chunk = Next();
    return std::string(chunk.begin(), chunk.end());
}

// The inverse of Next. A chunk over 65535 bytes is cut, as its length would not fit the two bytes.
void AppendChunk(std::vector<std::uint8_t>& input, std::span<const std::uint8_t> chunk) {
    const std::size_t length = std::min<std::size_t>(chunk.size(), 0xFFFF);
    input.push_back(static_cast<std::uint8_t>(length & 0xFF));
    input.push_back(static_cast<std::uint8_t>(length >> 8));
    input.insert(input.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(length));
}

void AppendChunk(std::vector<std::uint8_t>& input, std::string_view chunk) {
    AppendChunk(input, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                                     chunk.size()));
}

ScratchDir::ScratchDir() {
    std::filesystem::path base;
    // An empty FUZZ_SCRATCH counts as unset.
    if (const char* chosen = std::getenv("FUZZ_SCRATCH"); chosen != nullptr && *chosen != '\0') {
        base = chosen;
    } else if (std::filesystem::is_directory("/dev/shm")) {
        base = "/dev/shm";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    // mkdtemp replaces the six X in place with a unique ending, so it needs a writable string, and
    // processes running side by side get separate directories.
    std::string pattern = (base / "barvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot create a scratch directory below " + base.string());
    }
    m_root = pattern;
    // Only the root exists so far; the subdirectory is made by the first Fresh.
    m_path = m_root / "p";
}

ScratchDir::~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

const std::filesystem::path& ScratchDir::Fresh() {
    std::error_code error;
    // Removing a path that does not exist is no error, so the first call works like the later
    // ones. What an earlier call's caller put there is gone.
    std::filesystem::remove_all(m_path, error);
    if (error) {
        Fail("cannot empty the scratch directory: " + error.message());
    }
    std::filesystem::create_directory(m_path, error);
    if (error) {
        Fail("cannot create the scratch directory: " + error.message());
    }
    return m_path;
}

std::string DirectoryText(const std::filesystem::path& directory) {
    std::string text = directory.string();
    if (text.empty() || text.back() != '/') {
        text.push_back('/');
    }
    return text;
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        Fail("cannot write " + path.string());
    }
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<TreeFile> SnapshotTree(const std::filesystem::path& directory) {
    std::vector<TreeFile> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(directory)) {
        // is_regular_file follows links, so links need their own test to be left out.
        if (item.is_symlink() || !item.is_regular_file()) {
            continue;
        }
        files.push_back({std::filesystem::relative(item.path(), directory).string(), ReadBytes(item.path())});
    }
    // Directory iteration has no fixed order; sorting lets two snapshots be compared element by
    // element.
    std::sort(files.begin(), files.end(),
              [](const TreeFile& a, const TreeFile& b) { return a.RelativePath < b.RelativePath; });
    return files;
}

std::string FieldText(const std::uint8_t* field, std::size_t width) {
    std::size_t n = 0;
    // Ends at the first NUL or at the width, then drops trailing blanks: "AB", two blanks and a
    // NUL give "AB". Leading blanks stay.
    while (n < width && field[n] != 0) {
        ++n;
    }
    while (n > 0 && field[n - 1] == ' ') {
        --n;
    }
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::optional<std::string> SubdirectoryOf(const std::uint8_t* entry) {
    // Reads up to byte 22, so the caller must pass at least 23 bytes.
    if (std::memcmp(entry + 18, "<DIR>", 5) != 0 || entry[7] == ' ') {
        return std::nullopt;
    }
    std::string name = FieldText(entry + 7, 8);
    // These names would not lead to a directory directly below the current one.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

int MasterEntryCount(std::span<const std::uint8_t> master) {
    // The count is what the header claims; callers must still check it against the size.
    return master.size() < 2 ? 0 : static_cast<std::uint16_t>(master[0] | (master[1] << 8));
}

std::vector<std::string> SubdirectoryNames(std::span<const std::uint8_t> master) {
    std::vector<std::string> names;
    const std::size_t whole = master.size() / MasterRecordBytes;
    // Record 0 is the header. A claimed count of 5 in a file of 3 whole records visits only
    // records 1 and 2.
    for (int r = 1; r <= MasterEntryCount(master) && static_cast<std::size_t>(r) < whole; ++r) {
        const std::optional<std::string> name =
            SubdirectoryOf(master.data() + MasterRecordBytes * static_cast<std::size_t>(r));
        // Repeated names are dropped only when spelled alike, while "master" is left out in any
        // letter case.
        if (name && !SameNoCase(*name, "master") &&
            std::find(names.begin(), names.end(), *name) == names.end()) {
            names.push_back(*name);
        }
    }
    return names;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    // Flushed first because abort need not write out buffered text. It runs no destructors either,
    // so the scratch files stay behind.
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzing
