#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"

// The securities of a portfolio's own MASTER file as the symbols list shows them, read record by
// record in file order (sub-directory entries included).
namespace browser {

// The view's tables hold this many securities.
inline constexpr int kMaxSymbols = 255;

struct SymbolRow {
    std::string Symbol;  // the whole of DataServiceUse, as SymbolText gives it
    std::string Name;    // IssueName as stored (trailing blanks kept), up to a NUL; or the long name
    qfile::MasterEntry Entry;
    qfile::SecurityEntry Security;  // the row as the portfolio's list holds it (Entry is its entry)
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
// negative EntryCount, or fewer whole records than that, fails. Each row's Security is its MASTER
// entry (no long name).
MasterSymbols ReadMasterSymbols(const std::string& masterPath);

// The securities of a portfolio directory with EMASTER or XMASTER beside (or in place of) its
// MASTER, from qfile::ReadPortfolioIndex: MASTER's entries (the first kMaxSymbols of them, as
// ReadMasterSymbols takes them) with EMASTER's long names as their names, then XMASTER's securities;
// EMASTER's own where there is no usable MASTER. Damage is read as far as it is sound and told in
// Warnings. NotOpened when the directory has none of the three indexes.
struct PortfolioSymbols {
    SymbolsRead Outcome = SymbolsRead::NotOpened;
    std::int32_t MasterEntryCount = 0;  // MASTER's header count (0 without a usable MASTER)
    std::vector<SymbolRow> Rows;
    std::vector<std::string> Warnings;
};
PortfolioSymbols ReadPortfolioSymbols(const std::string& directory);

// Whether the directory holds EMASTER or XMASTER (in any letter case): its list is then read with
// ReadPortfolioSymbols.
bool HasExtendedIndexes(const std::string& directory);

}  // namespace browser
