#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/master_directory.h"

// Which key opens a row of a portfolio's own MASTER. A symbol's first word can be shared (BRK A and
// BRK B) or empty, and a lookup with it would then open another security; every command, the browser
// and the split search name and open a row by the key chosen here.
namespace editing {

// The symbol as the symbols list shows it: DataServiceUse up to its first blank, control or
// non-ASCII byte.
std::string EntrySymbolText(const qfile::MasterEntry& entry);

// The key of a row (an entry of the MASTER of portfolioDirectory): its symbol text when the lookup
// with it finds this very entry (the same file number, listed in portfolioDirectory itself), else its
// issue name without trailing blanks when that does; nullopt when neither does and the row cannot be
// opened. An empty symbol text or name is never a key.
std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::MasterEntry& row);

// The keys of many rows at once, each as ChooseSecurityKey decides it, from one read of the MASTER:
// a lookup from the portfolio's own directory finds the first entry of that MASTER that the key
// matches (a damaged MASTER: of the entries it holds), or none there, so the answers follow from the
// MASTER's entries alone.
std::vector<std::optional<std::string>> ChooseSecurityKeys(std::string_view portfolioDirectory,
                                                           const std::vector<qfile::MasterEntry>& rows);

}  // namespace editing
