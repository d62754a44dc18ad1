/*
 * Cuts the path of a master file into the path itself and its directory, by string work alone,
 * without touching the disk.
 */
#include "browser/master_path.h"

namespace browser {

std::optional<MasterPathParts> DeriveMasterPath(std::string_view path) {
    // The + 1 counts the terminator: 4095 characters pass, 4096 are refused.
    if (path.size() + 1 > kMaxPathLength || !path.ends_with("MASTER")) return std::nullopt;
    MasterPathParts parts;
    parts.MasterPath = std::string(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return parts;
    std::string_view directory = path.substr(0, slash);
    // "/data//MASTER" names /data; the root entry "/" gives "//MASTER".
    while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
    parts.PortfolioDir = directory.empty() ? std::string("/") : std::string(directory);
    return parts;
}

}  // namespace browser
