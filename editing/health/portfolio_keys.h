#pragma once

#include <string>
#include <vector>

#include "qfile/portfolio_index.h"

// The key of every security of a portfolio's list at once, without a lookup per security: the key a
// row is opened by (as ChooseSecurityKey chooses it for a MASTER row) is its symbol text when the
// first security of its directory's list that the key names is this one, else its name when that is,
// else "@N". For a list of thousands of securities a lookup each would read every index thousands
// of times.
namespace editing {

// One key per entry of index.Securities, in the same order; empty for a sub-directory entry.
std::vector<std::string> ChoosePortfolioKeys(const qfile::PortfolioIndex& index);

}  // namespace editing
