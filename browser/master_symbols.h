#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qfile/master_directory.h"

// The securities of a portfolio's own MASTER file as the symbols list shows them, read record by
// record in file order (sub-directory entries included).
namespace browser {

// The view's tables hold this many securities.
inline constexpr int kMaxSymbols = 255;

struct SymbolRow {
    std::string Symbol;  // the whole of DataServiceUse, as SymbolText gives it
    std::string Name;    // IssueName as stored (trailing blanks kept), up to a NUL
    qfile::MasterEntry Entry;
};

enum class SymbolsRead {
    Ok,
    NotOpened,   // the file cannot be opened: no message
    ReadFailed,  // the header or a promised record cannot be read whole
};

struct MasterSymbols {
    SymbolsRead Outcome = SymbolsRead::NotOpened;
    std::int16_t EntryCount = 0;  // the header's count, as signed 16-bit
    std::vector<SymbolRow> Rows;  // at most kMaxSymbols; empty unless Outcome is Ok
};

// The symbol text of a DataServiceUse field: the whole field up to a NUL or other control byte,
// without the blanks around it ("BRK A"); bytes of the files' code page are kept as they are.
std::string SymbolText(const std::array<char, 16>& dataServiceUse);
std::string NameText(const std::array<char, 16>& issueName);

// Reads the MASTER file at masterPath: the header, then min(EntryCount, kMaxSymbols) records. A
// negative EntryCount, or fewer whole records than that, fails.
MasterSymbols ReadMasterSymbols(const std::string& masterPath);

}  // namespace browser
