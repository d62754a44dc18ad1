#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/file_steps.h"
#include "qfile/portfolio_index.h"

// The index files of one portfolio directory as bytes, for changes that add or rename entries: each
// found whatever its letter case, and checked sound before anything is written into it.
namespace editing {

struct IndexFile {
    std::string Name;  // as found in the directory; empty when there is none
    std::vector<std::uint8_t> Bytes;

    bool Present() const { return !Name.empty(); }
};

struct IndexFiles {
    std::string Directory;  // ends with "/"
    IndexFile Master;
    IndexFile Emaster;
    IndexFile Xmaster;

    IndexFile& Of(qfile::SecurityIndex index);
    const IndexFile& Of(qfile::SecurityIndex index) const;
};

// Reads the three indexes of directory; a file that is there but cannot be read fails.
StepStatus ReadIndexFiles(const std::string& directory, IndexFiles& files);

// Record size and the header's record count of an index.
std::size_t IndexRecordSize(qfile::SecurityIndex index);
std::size_t IndexRecordCount(qfile::SecurityIndex index, const std::vector<std::uint8_t>& bytes);

// Whether an index can take a change: long enough for its header, XMASTER with its mark, and its
// header's count within the records the file holds. Fails with the reason otherwise.
StepStatus CheckIndexSound(qfile::SecurityIndex index, const IndexFile& file);

// Index file names in the order they are told: MASTER, EMASTER, XMASTER (whatever their case).
void SortIndexNames(std::vector<std::string>& names);

// The file numbers the directory uses: listed by any index (MASTER's sub-directory entries aside),
// or named by a file on disk (F<n>.DAT, F<n>.DOP, F<n>.MWD, F<n>.BAK, ...; not a working file such as
// F<n>.TMP, which the change that takes the number clears).
std::vector<bool> UsedFileNumbers(const IndexFiles& files);

}  // namespace editing
