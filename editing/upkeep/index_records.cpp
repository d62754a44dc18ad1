/*
 * Takes whole records out of the bytes of an index file or puts them in, and keeps the header's
 * counts in step. It works in memory: the functions take the bytes by value and return the changed
 * ones, and writing them is up to the caller. The header fills the place of one record, so record
 * p starts at p times the record size. WithRecord and WithLastRecord share Placed, which differs
 * between them in overwriting leftovers and raising the highest file number.
 */
#include "editing/upkeep/index_records.h"

#include <algorithm>
#include <utility>

#include "qfile/emaster.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// XMASTER holds the count twice, at 10 and at 14, and both must be set together. The bytes must
// already contain the header.
void SetCount(qfile::SecurityIndex index, std::vector<std::uint8_t>& bytes, std::size_t count) {
    const auto value = static_cast<std::uint16_t>(count);
    switch (index) {
        case qfile::SecurityIndex::Master:
        case qfile::SecurityIndex::Emaster:
            qfile::StoreU16Le(bytes.data(), value);
            break;
        case qfile::SecurityIndex::Xmaster:
            qfile::StoreU16Le(bytes.data() + 10, value);
            qfile::StoreU16Le(bytes.data() + 14, value);
            break;
    }
}

}  // namespace

// record points at the record's first byte, not the file's. MASTER and EMASTER have one byte for
// the number, XMASTER has two.
std::uint16_t RecordFileNumber(qfile::SecurityIndex index, const std::uint8_t* record) {
    switch (index) {
        case qfile::SecurityIndex::Master:
            return record[0];
        case qfile::SecurityIndex::Emaster:
            return record[2];
        case qfile::SecurityIndex::Xmaster:
            return qfile::LoadU16Le(record + 65);
    }
    return 0;
}

// In MASTER and EMASTER only the low byte is kept, so 300 would be stored as 44. Callers must send
// numbers above 255 to XMASTER.
void SetRecordFileNumber(qfile::SecurityIndex index, std::uint16_t number, std::uint8_t* record) {
    switch (index) {
        case qfile::SecurityIndex::Master:
            record[0] = static_cast<std::uint8_t>(number);
            break;
        case qfile::SecurityIndex::Emaster:
            record[2] = static_cast<std::uint8_t>(number);
            break;
        case qfile::SecurityIndex::Xmaster:
            qfile::StoreU16Le(record + 65, number);
            break;
    }
}

std::vector<IndexRecord> RecordsListing(const IndexFiles& files, const qfile::SecurityEntry& security) {
    std::vector<IndexRecord> records;
    const auto take = [&](qfile::SecurityIndex index, std::int32_t position) {
        const IndexFile& file = files.Of(index);
        const std::size_t size = IndexRecordSize(index);
        const auto at = static_cast<std::size_t>(position) * size;
        // The order of the tests matters: the record's bytes are read only once the position is
        // known to lie within the file and the count. The file number comes last and drops a
        // position that now belongs to another security.
        if (!file.Present() || position < 1 || at + size > file.Bytes.size() ||
            static_cast<std::size_t>(position) > IndexRecordCount(index, file.Bytes) ||
            RecordFileNumber(index, file.Bytes.data() + at) != security.FileNumber()) {
            return;
        }
        records.push_back(
            {index, static_cast<std::size_t>(position),
             std::vector<std::uint8_t>(file.Bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                       file.Bytes.begin() + static_cast<std::ptrdiff_t>(at + size))});
    };
    // A security listed in MASTER can give two records, MASTER's first; the others give at most
    // one.
    switch (security.Index) {
        case qfile::SecurityIndex::Master:
            take(qfile::SecurityIndex::Master, security.Record);
            take(qfile::SecurityIndex::Emaster, security.EmasterRecord);
            break;
        case qfile::SecurityIndex::Emaster:
            take(qfile::SecurityIndex::Emaster, security.Record);
            break;
        case qfile::SecurityIndex::Xmaster:
            take(qfile::SecurityIndex::Xmaster, security.Record);
            break;
    }
    return records;
}

std::vector<std::uint8_t> WithoutRecord(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                        std::size_t position) {
    const std::size_t size = IndexRecordSize(index);
    const std::size_t count = IndexRecordCount(index, bytes);
    // A position outside the count, or a record not there in full, leaves the bytes as they are.
    if (position < 1 || position > count || (position + 1) * size > bytes.size()) {
        return bytes;
    }
    // With five records and position 2, the bytes from 2 * size to 3 * size go, records 3 to 5
    // become 2 to 4, and the count becomes 4. The header's highest file number is not lowered.
    const auto at = static_cast<std::ptrdiff_t>(position * size);
    bytes.erase(bytes.begin() + at, bytes.begin() + at + static_cast<std::ptrdiff_t>(size));
    SetCount(index, bytes, count - 1);
    return bytes;
}

namespace {

std::vector<std::uint8_t> Placed(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                 std::size_t position, const std::vector<std::uint8_t>& record,
                                 bool replace) {
    const std::size_t size = IndexRecordSize(index);
    const std::size_t count = IndexRecordCount(index, bytes);
    position = std::clamp<std::size_t>(position, 1, count + 1);
    const std::size_t at = position * size;
    // A file that ends too early is filled with zeros up to the record's place, since inserting
    // past the end of a vector is undefined.
    if (bytes.size() < at) {
        bytes.resize(at, 0);
    }
    // Overwriting needs a full record's room; with less behind the count, the record is inserted
    // instead.
    if (replace && bytes.size() >= at + size) {
        std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.begin(), record.end());
    }
    SetCount(index, bytes, count + 1);
    // WithRecord stops here, so putting a removed record back leaves the header's highest number
    // untouched.
    if (!replace) {
        return bytes;
    }
    const std::uint16_t number = RecordFileNumber(index, record.data());
    if (index == qfile::SecurityIndex::Xmaster) {
        // XMASTER holds the next number to give, not the highest in use: with 301 there, record
        // 300 changes nothing and record 301 raises it to 302.
        const std::uint16_t next = qfile::LoadU16Le(bytes.data() + 18);
        if (number >= next) {
            qfile::StoreU16Le(bytes.data() + 18, static_cast<std::uint16_t>(number + 1));
        }
    } else if (qfile::LoadU16Le(bytes.data() + 2) < number) {
        qfile::StoreU16Le(bytes.data() + 2, number);
    }
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> WithRecord(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                     std::size_t position, const std::vector<std::uint8_t>& record) {
    return Placed(index, std::move(bytes), position, record, false);
}

std::vector<std::uint8_t> WithLastRecord(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                         const std::vector<std::uint8_t>& record) {
    // Counted in a statement of its own, because within the call below the bytes might be moved
    // away before they are counted.
    const std::size_t count = IndexRecordCount(index, bytes);
    return Placed(index, std::move(bytes), count + 1, record, true);
}

}  // namespace editing
