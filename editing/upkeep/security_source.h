#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/upkeep/index_records.h"
#include "qfile/field_layout.h"
#include "qfile/portfolio_index.h"

// A security's files read whole, for the changes that make a new security from one (copy, convert):
// its index entry, the directory whose index lists it, its data file and F<n>.DOP as bytes, its field
// layout, field bitset and intraday time frame.
namespace editing {

struct SourceSecurity {
    std::string Directory;  // ending with "/"
    qfile::SecurityEntry Listed;
    std::string Symbol;  // as EMASTER would hold it (MASTER's chart flag left out)
    std::vector<std::uint8_t> Data;
    std::optional<std::vector<std::uint8_t>> Dop;
    qfile::FieldLayout Layout;
    std::uint8_t FieldBits = 0;  // the index's, else the layout's
    std::uint16_t Minutes = 0;   // the time frame its own index records (0: none)
    // Its records in the indexes of Directory (its own index's first).
    std::vector<IndexRecord> Records;
};

// Why it cannot be read, in words, when it cannot.
std::optional<std::string> ReadSourceSecurity(const std::string& directory, const std::string& key,
                                              SourceSecurity& source);

// The whole of a regular file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// The field bitset of a layout's fields (0x01 DATE, 0x80 TIME, 0x20 OPEN, 0x02 HIGH, ...).
std::uint8_t BitsOfLayout(const qfile::FieldLayout& layout);

}  // namespace editing
