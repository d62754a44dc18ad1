#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_steps.h"
#include "editing/engine/index_files.h"
#include "qfile/portfolio_index.h"

// Whole records of MASTER, EMASTER and XMASTER as bytes, for the changes that take a security into an
// index or out of it (copy, remove and the undo of a removal). The header's counts follow the records;
// no other byte of an index changes, so taking a record out and putting it back at the same place gives
// the index's bytes as they were.
namespace editing {

// A record of one index, as its bytes.
struct IndexRecord {
    qfile::SecurityIndex Index = qfile::SecurityIndex::Master;
    std::size_t Position = 0;  // its record number, from 1
    std::vector<std::uint8_t> Bytes;
};

// The records of an index file that list security (MASTER: its entry; EMASTER: its paired record;
// XMASTER: its record). Empty when the file does not list it.
std::vector<IndexRecord> RecordsListing(const IndexFiles& files, const qfile::SecurityEntry& security);

// The file number an index record holds.
std::uint16_t RecordFileNumber(qfile::SecurityIndex index, const std::uint8_t* record);
void SetRecordFileNumber(qfile::SecurityIndex index, std::uint16_t number, std::uint8_t* record);

// The index's bytes with the record at position (1..count) taken out: the records after it move up
// one place and the file is one record shorter; the count goes down by one.
std::vector<std::uint8_t> WithoutRecord(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                        std::size_t position);

// The index's bytes with record put at position (1..count + 1; past the end it goes last): the records
// from there on move down one place; the count goes up by one.
std::vector<std::uint8_t> WithRecord(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                     std::size_t position, const std::vector<std::uint8_t>& record);
// A new last record, as an import adds one: it takes the place of a record left past the count (no
// part of the index) rather than pushing it on, and the highest file number the header records (MASTER
// and EMASTER @2, XMASTER's next number @18) is raised when the record's is higher.
std::vector<std::uint8_t> WithLastRecord(qfile::SecurityIndex index, std::vector<std::uint8_t> bytes,
                                         const std::vector<std::uint8_t>& record);

}  // namespace editing
