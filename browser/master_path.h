#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace browser {

// The longest path the platform opens, its terminator included.
inline constexpr std::size_t kMaxPathLength = 4096;

struct MasterPathParts {
    std::string MasterPath;    // the path as given
    std::string PortfolioDir;  // the directory that holds it, without a trailing "/" except for "/"
};

// A portfolio list entry followed by "/MASTER" made into the current master path and portfolio
// directory: accepted only when it ends in "MASTER" and fits the platform's path limit (a longer
// path is refused, never cut). The directory is the path cut at its last "/", with the slashes
// there removed, but "/" itself when only the root would remain; a path without "/" gives an empty
// directory.
std::optional<MasterPathParts> DeriveMasterPath(std::string_view path);

}  // namespace browser
