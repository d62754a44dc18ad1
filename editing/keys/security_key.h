#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"

// Which key opens a row of a portfolio's own list. A symbol's first word can be shared (BRK A and
// BRK B) or empty, and a lookup with it would then open another security; every command, the browser
// and the split search name and open a row by the key chosen here.
namespace editing {

// The symbol as the symbols list shows it: DataServiceUse up to its first blank, control or
// non-ASCII byte.
std::string EntrySymbolText(const qfile::MasterEntry& entry);

// The key of a row (a security of portfolioDirectory's own list, qfile::ReadPortfolioIndex): its
// symbol text when the lookup with it finds this very security (the same index and file number,
// listed in portfolioDirectory itself), else its name without trailing blanks when that does, else
// "@N" of its file number, which names the first security of the list with that number. nullopt
// only for a sub-directory entry or a row without a file number. An empty symbol text or name is
// never a key.
std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::SecurityEntry& row);

// The same for an entry of portfolioDirectory's MASTER.
std::optional<std::string> ChooseSecurityKey(std::string_view portfolioDirectory,
                                             const qfile::MasterEntry& row);

// The keys of many rows of portfolioDirectory's own list at once, each as ChooseSecurityKey decides
// it, from one read of the MASTER: a lookup from the portfolio's own directory that matches an entry
// of that MASTER finds the first one it matches, so those answers follow from the MASTER's entries
// alone. A row for which a key matches no entry there is decided by ChooseSecurityKey itself.
std::vector<std::optional<std::string>> ChooseSecurityKeys(std::string_view portfolioDirectory,
                                                           const std::vector<qfile::SecurityEntry>& rows);

}  // namespace editing
