/*
 * Holds a portfolio directory's index files in memory and answers questions about their layout
 * before an entry is written. ReadIndexFiles fills an IndexFiles; the other functions work on
 * those bytes and, apart from the directory scan in UsedFileNumbers, do not touch the disk.
 * IndexRecordSize and IndexRecordCount hold what differs between the three formats, and both
 * CheckIndexSound and UsedFileNumbers are built on them. CheckIndexSound refuses an index whose
 * header and length disagree, while UsedFileNumbers tolerates one and reads only the records that
 * are really there.
 */
#include "editing/engine/index_files.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// Also the last slot of the table UsedFileNumbers builds, so a number that passes this bound can
// index the table directly.
constexpr std::size_t MaxFileNumber = 65535;

// "F123.DAT" in any case gives 123.
std::optional<std::size_t> FileNumberOfName(const std::string& name) {
    if (name.size() < 4 || (name[0] != 'F' && name[0] != 'f')) {
        return std::nullopt;
    }
    std::size_t i = 1;
    std::size_t number = 0;
    // Stopping at i == 7 takes six digits at most, so number cannot pass 999999 before the range
    // check. A seventh digit then stands where the dot should be and the name is refused. Leading
    // zeros are accepted: F007.DAT gives 7.
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 7) {
        number = number * 10 + static_cast<std::size_t>(name[i] - '0');
        ++i;
    }
    if (i == 1 || i >= name.size() || name[i] != '.' || number == 0 || number > MaxFileNumber) {
        return std::nullopt;
    }
    // A working file a failed change could not remove holds nothing of a security: the next change
    // that writes the number clears it.
    const std::string_view extension = std::string_view(name).substr(i + 1);
    // The whole rest of the name is compared, so F12.TMP is passed over but F12.TMP.OLD still
    // counts as 12.
    for (const char* working : {"TMP", "TMB", "NEW", "JNT"}) {
        if (qfile::EqualsNoCase(extension, working)) {
            return std::nullopt;
        }
    }
    return number;
}

}  // namespace

// Whatever is neither Master nor Emaster falls to Xmaster, so a further index kind would need its
// own branch here.
IndexFile& IndexFiles::Of(qfile::SecurityIndex index) {
    return index == qfile::SecurityIndex::Master    ? Master
           : index == qfile::SecurityIndex::Emaster ? Emaster
                                                    : Xmaster;
}

// The cast is only there to share the choice above, which writes nothing; the caller gets a const
// reference back.
const IndexFile& IndexFiles::Of(qfile::SecurityIndex index) const {
    return const_cast<IndexFiles*>(this)->Of(index);
}

StepStatus ReadIndexFiles(const std::string& directory, IndexFiles& files) {
    // Starting from empty means an index that is not found keeps an empty Name, which is what
    // Present() tests. After a failure, files may hold only the indexes read so far.
    files = IndexFiles{};
    files.Directory = qfile::WithTrailingSlash(directory);
    for (const qfile::SecurityIndex index :
         {qfile::SecurityIndex::Master, qfile::SecurityIndex::Emaster, qfile::SecurityIndex::Xmaster}) {
        qfile::OpenResult opened = qfile::OpenNoCase(files.Directory, qfile::IndexFileName(index));
        if (!opened.Present) {
            continue;
        }
        IndexFile& file = files.Of(index);
        // The name is set before the open is checked, so Present() is true for a file that exists
        // but could not be opened or read.
        file.Name = FileNameOf(opened.Path);
        if (!opened.File.IsOpen()) {
            return StepFailedErrno(StepError::OpenFailed, "cannot open " + opened.Path);
        }
        file.Bytes.resize(static_cast<std::size_t>(opened.File.Size()));
        if (!opened.File.ReadWholeAt(0, file.Bytes.data(), file.Bytes.size())) {
            return StepFailedErrno(StepError::ReadFailed, "cannot read " + opened.Path);
        }
    }
    return {};
}

std::size_t IndexRecordSize(qfile::SecurityIndex index) {
    switch (index) {
        case qfile::SecurityIndex::Master:
            return qfile::MasterRecordSize;
        case qfile::SecurityIndex::Emaster:
            return qfile::EmasterRecordSize;
        case qfile::SecurityIndex::Xmaster:
            return qfile::XmasterRecordSize;
    }
    // Reached only by a value outside the enum; callers divide by the result, so it must not be 0.
    return 1;
}

std::size_t IndexRecordCount(qfile::SecurityIndex index, const std::vector<std::uint8_t>& bytes) {
    // The count sits in the header, which fills one record slot. This guards the loads below; it
    // does not prove that the records counted are there.
    if (bytes.size() < IndexRecordSize(index)) {
        return 0;
    }
    switch (index) {
        case qfile::SecurityIndex::Master: {
            // MASTER's count is read as signed, and a negative one becomes 0 here. CheckIndexSound
            // therefore looks at the raw value itself.
            const std::int16_t count = qfile::LoadI16Le(bytes.data());
            return count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        case qfile::SecurityIndex::Emaster:
            return qfile::LoadU16Le(bytes.data());
        case qfile::SecurityIndex::Xmaster:
            return qfile::LoadU16Le(bytes.data() + 10);
    }
    return 0;
}

StepStatus CheckIndexSound(qfile::SecurityIndex index, const IndexFile& file) {
    const std::size_t size = IndexRecordSize(index);
    const std::string refused = "; it is not changed, so nothing is written";
    // Has to come first: the mark, the count and the subtraction further down all rely on one full
    // header slot being present.
    if (file.Bytes.size() < size) {
        return StepFailed(StepError::LayoutRefused, file.Name + " is shorter than its header" + refused);
    }
    if (index == qfile::SecurityIndex::Xmaster &&
        !std::equal(qfile::XmasterMagic.begin(), qfile::XmasterMagic.end(), file.Bytes.begin())) {
        return StepFailed(StepError::LayoutRefused,
                          file.Name + " does not begin with the XMASTER mark" + refused);
    }
    if (index == qfile::SecurityIndex::Master && qfile::LoadI16Le(file.Bytes.data()) < 0) {
        return StepFailed(StepError::LayoutRefused, file.Name + "'s header holds no count" + refused);
    }
    const std::size_t count = IndexRecordCount(index, file.Bytes);
    // The header takes the first slot, and a partial slot at the end is not counted. With 100-byte
    // records, 350 bytes make 3 whole slots and so 2 records. A header listing fewer than held is
    // accepted.
    const std::size_t held = file.Bytes.size() / size - 1;
    if (count > held) {
        return StepFailed(StepError::LayoutRefused, file.Name + "'s header lists " + std::to_string(count) +
                                                        " records but the file holds " +
                                                        std::to_string(held) + refused);
    }
    return {};
}

void SortIndexNames(std::vector<std::string>& names) {
    // Any name that is neither MASTER nor EMASTER ranks last, and the stable sort keeps equal
    // ranks in the order they came.
    const auto rank = [](const std::string& name) {
        return qfile::EqualsNoCase(name, "MASTER") ? 0 : qfile::EqualsNoCase(name, "EMASTER") ? 1 : 2;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
}

std::vector<bool> UsedFileNumbers(const IndexFiles& files) {
    std::vector<bool> used(MaxFileNumber + 1, false);
    // 0 is no valid file number, so it is marked to keep a search for a free one from choosing it.
    used[0] = true;
    const auto listed = [&](qfile::SecurityIndex index, auto numberAt) {
        const IndexFile& file = files.Of(index);
        const std::size_t size = IndexRecordSize(index);
        if (file.Bytes.size() < size) {
            return;
        }
        // The smaller of the header's count and the records present is used, so an index that
        // CheckIndexSound would refuse is still read within its bytes.
        const std::size_t records =
            std::min(IndexRecordCount(index, file.Bytes), file.Bytes.size() / size - 1);
        // Slot 0 is the header, so record r starts at r * size.
        for (std::size_t r = 1; r <= records; ++r) {
            const std::uint8_t* record = file.Bytes.data() + r * size;
            if (index == qfile::SecurityIndex::Master &&
                qfile::IsSubdirectoryEntry(qfile::DecodeMasterEntry(record))) {
                continue;
            }
            used[numberAt(record)] = true;
        }
    };
    // MASTER and EMASTER give the number in one byte, 255 at most; XMASTER gives it in two, 65535
    // at most. Each fits the table without a further check.
    listed(qfile::SecurityIndex::Master, [](const std::uint8_t* record) { return std::size_t{record[0]}; });
    listed(qfile::SecurityIndex::Emaster, [](const std::uint8_t* record) { return std::size_t{record[2]}; });
    listed(qfile::SecurityIndex::Xmaster,
           [](const std::uint8_t* record) { return std::size_t{qfile::LoadU16Le(record + 65)}; });
    // The scan adds numbers whose files lie on disk though no index lists them, so that a new
    // security is not given a number that has old files.
    std::error_code error;
    for (std::filesystem::directory_iterator it(files.Directory, error), end; !error && it != end;
         it.increment(error)) {
        if (const std::optional<std::size_t> number = FileNumberOfName(it->path().filename().string())) {
            used[*number] = true;
        }
    }
    return used;
}

}  // namespace editing
