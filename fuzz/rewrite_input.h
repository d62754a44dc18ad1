#pragma once

// The input of the RewriteSeries target, shared with the seed generator: one security's files, the
// request, and how the portfolio around them is laid out.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

enum RewriteFlags : std::uint16_t {
    RewriteNoDop = 0x0001,
    RewriteLowerCase = 0x0002,       // master, f<n>.dat, ...
    RewriteStaleTemp = 0x0004,       // an F<n>.TMP left by an earlier run
    RewriteOldBackup = 0x0008,       // an F<n>.BAK of an earlier run
    RewriteOldMasterFiles = 0x0010,  // MASTER.BAK and MASTER.NEW of an earlier run
    RewriteInSubdirectory = 0x0020,  // the security is listed in SUB/MASTER below the top
    RewriteTwinEntry = 0x0040,       // a second entry with the same file number
    RewriteOtherSecurity = 0x0080,   // another security with files of its own
    RewriteDataIsLink = 0x0100,      // F<n>.DAT is a symbolic link to a file outside the portfolio
    RewriteMasterIsLink = 0x0200,    // the entry's MASTER is a symbolic link to a file outside
    RewriteReadOnlyData = 0x0400,    // F<n>.DAT without write permission
    RewriteRawShownCount = 0x0800,   // shown count from the input, not the bars the file holds
};

struct RewriteInput {
    std::vector<std::uint8_t> Entry;  // 53 bytes; the symbol is set to FUZZ
    std::string Dop;
    std::vector<std::uint8_t> Dat;
    std::uint16_t Flags = 0;
    // Below 200: 1 + Action % 3 (replace, scale, delete); otherwise Action - 200, any other code.
    std::uint8_t Action = 0;
    std::int32_t FromDay = 0;
    std::int32_t ToDay = 0;
    std::int32_t ShownCount = 0;
    std::array<std::uint32_t, 6> ValueBits{};  // IEEE bits of the six Values
    // One file-system call made to fail: its kind (1 + the FileCall of the fault-injecting layer; 0 for
    // none) and its number among the calls of that kind (1 + FaultNth % 16). Writes, when WriteLimit
    // is not 0, put at most 1 + WriteLimit % 512 bytes each.
    std::uint8_t FaultCall = 0;
    std::uint8_t FaultNth = 0;
    std::uint16_t WriteLimit = 0;

    static RewriteInput Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Pack() const;
    std::int16_t ActionCode() const { return Action < 200 ? 1 + Action % 3 : Action - 200; }
};

// Seeds built with the fixture writer.
std::vector<std::vector<std::uint8_t>> RewriteSeedInputs();

}  // namespace fuzzing
