/*
 * Walks the tree by recursion. Enter reads a folder's index, hands it to the visitor, then
 * resolves each sub-directory entry to a directory on disk and enters that in turn. The set of
 * device and inode pairs is shared by the whole recursion, so the top has to be marked before it
 * is entered. An entry that leads to no directory is still reported to the visitor, but not
 * descended into.
 */
#include "qfile/portfolio_tree.h"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <utility>

#include "qfile/file_names.h"
#include "qfile/master_directory.h"

namespace qfile {
namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

// stat follows symbolic links, so a link and its target give the same pair. An empty path stands
// for the current directory.
std::optional<DirectoryId> IdentifyDirectory(const std::string& path) {
    struct stat info {};
    if (::stat(path.empty() ? "." : path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return DirectoryId{info.st_dev, info.st_ino};
}

// Trailing slashes go first, so "data/TECH/" gives "TECH"; a path of slashes alone gives an empty
// string.
std::string LastName(const std::string& path) {
    std::string text = path;
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

class TreeWalk {
  public:
    explicit TreeWalk(const PortfolioFolderVisit& visit) : m_visit(visit) {}

    void Enter(PortfolioFolder folder) {
        PortfolioIndex index;
        folder.Status = ReadPortfolioIndex(folder.Directory, index);
        if (Failed(folder.Status)) {
            // Drops whatever a failed read left behind, so the visitor gets an empty index and the
            // loop below has nothing to descend into.
            index = PortfolioIndex{};
        }
        m_visit(folder, index);
        // The top has depth 0, so folders at depth MaxMasterDepth are still visited but their
        // entries are not followed.
        if (folder.Depth >= MaxMasterDepth) {
            return;
        }
        for (const SecurityEntry& security : index.Securities) {
            if (!security.IsSubdirectory()) {
                continue;
            }
            const std::string name = *SubdirectoryName(security.Entry);
            const std::optional<std::string> found = FindDirectoryNoCase(folder.Directory, name);
            PortfolioFolder below;
            below.Depth = folder.Depth + 1;
            // Without a match on disk the listed name is used, so the report of a missing folder
            // still has a path.
            below.Directory = WithTrailingSlash(found.value_or(folder.Directory + name));
            const std::string diskName = found ? LastName(*found) : name;
            // The top's "." is not used as a prefix: its children are "TECH", and theirs
            // "TECH/OLD".
            if (folder.Depth > 0) {
                below.Relative = folder.Relative;
                below.Relative.push_back('/');
            }
            below.Relative.append(diskName);
            const std::optional<DirectoryId> id = IdentifyDirectory(below.Directory);
            if (!id) {
                below.Status = QfStatus::FileNotFound;
                m_visit(below, PortfolioIndex{});
                continue;
            }
            // A directory listed twice, or a link back up, has been walked already.
            if (!m_visited.insert(*id).second) {
                continue;
            }
            Enter(std::move(below));
        }
    }

    void MarkVisited(const std::string& directory) {
        if (const std::optional<DirectoryId> id = IdentifyDirectory(directory)) {
            m_visited.insert(*id);
        }
    }

  private:
    // Held by reference, so the visitor must outlive the walk.
    const PortfolioFolderVisit& m_visit;
    std::set<DirectoryId> m_visited;
};

}  // namespace

void WalkPortfolioTree(std::string_view directory, const PortfolioFolderVisit& visit) {
    const DirectoryListingScope listings;
    TreeWalk walk(visit);
    PortfolioFolder top{WithTrailingSlash(directory), std::string(1, '.'), 0, QfStatus::Success};
    walk.MarkVisited(top.Directory);
    walk.Enter(std::move(top));
}

}  // namespace qfile
