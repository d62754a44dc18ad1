#include "browser/portfolio_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace browser {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsNamed(const char* name, const char* lowerName) {
    std::size_t i = 0;
    for (; lowerName[i] != '\0'; ++i) {
        if (LowerAscii(name[i]) != lowerName[i]) return false;
    }
    return name[i] == '\0';
}

// A portfolio's index: MASTER, or EMASTER or XMASTER of a portfolio without one.
bool IsMasterName(const char* name) {
    return IsNamed(name, "master") || IsNamed(name, "emaster") || IsNamed(name, "xmaster");
}

std::string JoinPath(const std::string& directory, const char* name) {
    std::string path;
    path.reserve(directory.size() + std::strlen(name) + 1);
    path = directory;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// Closes a directory stream on every way out.
class DirStream {
  public:
    explicit DirStream(const std::string& path) : m_dir(opendir(path.c_str())) {}
    ~DirStream() {
        if (m_dir) closedir(m_dir);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* Get() const { return m_dir; }

  private:
    DIR* m_dir;
};

}  // namespace

std::vector<std::string> PortfolioWalk::Run(const std::string& root) {
    m_found.clear();
    m_visited.clear();
    m_stopped = false;
    struct stat rootStat {};
    // The root itself may be reached through a link (a folder given on the command line); below it
    // nothing is.
    if (stat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        if (m_progress) m_progress(root, 0);
        return {};
    }
    m_device = static_cast<unsigned long long>(rootStat.st_dev);
    m_visited.insert(static_cast<unsigned long long>(rootStat.st_ino));

    // Depth first with an explicit stack, so a deep tree cannot exhaust the call stack: a
    // directory's subdirectories are pushed last first, so the first is scanned next.
    std::vector<std::string> stack{root};
    std::vector<std::string> subdirectories;
    while (!stack.empty()) {
        if (m_stopRequested && m_stopRequested()) {
            m_stopped = true;
            break;
        }
        std::string directory = std::move(stack.back());
        stack.pop_back();
        subdirectories.clear();
        ScanDirectory(directory, subdirectories);
        for (auto it = subdirectories.rbegin(); it != subdirectories.rend(); ++it)
            stack.push_back(std::move(*it));
    }
    return std::move(m_found);
}

void PortfolioWalk::ScanDirectory(const std::string& directory, std::vector<std::string>& subdirectories) {
    if (m_progress) m_progress(directory, static_cast<int>(m_found.size()));

    DirStream stream(directory);
    if (!stream.Get()) return;  // unreadable: no master file, no subdirectories
    const int fd = dirfd(stream.Get());

    bool hasMaster = false;
    while (const dirent* entry = readdir(stream.Get())) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;  // ".", ".." and hidden names
        unsigned char type = entry->d_type;
        const bool masterName = !hasMaster && IsMasterName(name);
        if (type != DT_DIR && type != DT_UNKNOWN && !(masterName && type == DT_REG)) continue;

        struct stat st {};
        if (type == DT_DIR || type == DT_UNKNOWN) {
            if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode))
                type = DT_DIR;
            else if (S_ISREG(st.st_mode))
                type = DT_REG;
            else
                continue;
        }
        if (type == DT_REG) {
            if (masterName) hasMaster = true;
            continue;
        }
        // A directory: entered only when it is on the same file system and not seen before.
        if (static_cast<unsigned long long>(st.st_dev) != m_device) continue;
        if (!m_visited.insert(static_cast<unsigned long long>(st.st_ino)).second) continue;
        subdirectories.push_back(JoinPath(directory, name));
    }

    if (hasMaster) {
        m_found.push_back(directory);
        if (m_progress) m_progress(directory, static_cast<int>(m_found.size()));
    }
}

bool PortfolioPathLess(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char ca = LowerAscii(a[i]);
        const char cb = LowerAscii(b[i]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace browser
