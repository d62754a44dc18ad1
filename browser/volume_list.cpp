/*
 * Builds the list of folders offered as volumes and picks the one that holds the working
 * directory. SystemVolumeList gathers the mount table, the home folder and the working directory,
 * ParseMountInfo turns the table into records, and MakeVolumeList filters, completes and sorts the
 * result. ListVolumes runs that chain unless SetVolumeSource has put another source in its place.
 * Which volume holds a path is decided by comparing text, so paths lose their trailing slashes
 * before they are compared.
 */
#include "browser/volume_list.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser/portfolio_walk.h"

namespace browser {
namespace {

// Fields of a mountinfo line are separated by single blanks; blanks inside paths are escaped.
std::vector<std::string_view> SplitFields(std::string_view line) {
    // The fields are views into line and last only as long as the text behind it.
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t blank = line.find(' ', start);
        const size_t end = blank == std::string_view::npos ? line.size() : blank;
        if (end > start) fields.push_back(line.substr(start, end - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return fields;
}

// "\040" and the like: three octal digits after a backslash.
std::string DecodeEscapes(std::string_view text) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out.push_back(
                static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsUnder(const std::string& path, const std::string& volume) {
    if (volume.empty()) return false;
    if (path == volume) return true;
    // The root needs its own case: it ends in the very slash that the test below expects after the
    // volume's name.
    if (volume == "/") return !path.empty() && path.front() == '/';
    // The slash after the prefix keeps "/data2" from counting as being under "/data".
    return path.size() > volume.size() && path.compare(0, volume.size(), volume) == 0 &&
           path[volume.size()] == '/';
}

bool IsDirectory(const std::string& path) {
    // With an error code the call does not throw on a path that is gone or unreadable; it returns
    // false and the path counts as no directory.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

VolumeSource& TheSource() {
    static VolumeSource source;
    return source;
}

}  // namespace

std::vector<MountRecord> ParseMountInfo(std::string_view text) {
    std::vector<MountRecord> mounts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> fields = SplitFields(text.substr(start, end - start));
        // Moved on before the line is checked, so that skipping a malformed line still advances
        // the loop.
        start = end + 1;
        // id parent major:minor root mount-point options [optional fields...] - type source options
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // The number of optional fields varies, so the type is found from the dash. In "36 35 98:0
        // / /mnt rw - ext4" the dash has index 6, the lowest allowed, the mount point is field 4
        // and the type follows the dash.
        if (fields.size() < 5 || dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 2)
            continue;
        mounts.push_back(MountRecord{DecodeEscapes(fields[4]), DecodeEscapes(*(dash + 1))});
    }
    return mounts;
}

bool IsPseudoMount(const MountRecord& mount) {
    static constexpr std::array<std::string_view, 30> kPseudoTypes = {
        "proc",        "sysfs",       "cgroup",          "cgroup2",
        "tmpfs",       "devtmpfs",    "devpts",          "mqueue",
        "hugetlbfs",   "debugfs",     "tracefs",         "securityfs",
        "pstore",      "bpf",         "configfs",        "fusectl",
        "autofs",      "binfmt_misc", "rpc_pipefs",      "nfsd",
        "nsfs",        "efivarfs",    "ramfs",           "selinuxfs",
        "fuse.portal", "fuse.lxcfs",  "fuse.gvfsd-fuse", "fuse.gvfs-fuse-daemon",
        "devfs",       "usbfs"};
    if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), mount.FsType) != kPseudoTypes.end()) return true;
    for (const char* top : {"/proc", "/sys", "/dev"}) {
        if (IsUnder(mount.MountPath, top)) return true;
    }
    // A squashfs image mounted elsewhere, say at /mnt, remains a volume.
    return mount.FsType == "squashfs" && IsUnder(mount.MountPath, "/snap");
}

std::string VolumeOf(const std::string& path, const std::vector<std::string>& volumes) {
    std::string best;
    for (const std::string& volume : volumes) {
        // The longest match wins: for "/home/user/x", "/home" beats "/" whatever their order in
        // the list.
        if (IsUnder(path, volume) && volume.size() > best.size()) best = volume;
    }
    return best;
}

VolumeList MakeVolumeList(const std::vector<MountRecord>& mounts, const std::string& home,
                          const std::string& workingDirectory) {
    VolumeList list;
    for (const MountRecord& mount : mounts) {
        const std::string path = WithoutTrailingSlashes(mount.MountPath);
        if (IsPseudoMount(mount) || !IsDirectory(path)) continue;
        // One path can appear in several mount records, as when a file system is mounted over
        // another; it is listed once.
        if (std::find(list.Volumes.begin(), list.Volumes.end(), path) == list.Volumes.end())
            list.Volumes.push_back(path);
    }
    const std::string homePath = WithoutTrailingSlashes(home);
    if (!homePath.empty() && IsDirectory(homePath) &&
        std::find(list.Volumes.begin(), list.Volumes.end(), homePath) == list.Volumes.end())
        list.Volumes.push_back(homePath);

    const std::string cwd = WithoutTrailingSlashes(workingDirectory);
    // The home folder is already in the list here, so a working directory below it selects the
    // home folder rather than the larger volume around it.
    list.Current = VolumeOf(cwd, list.Volumes);
    if (list.Current.empty()) {
        // The working directory lies on a file system left out of the list (a tmpfs, say): search
        // its mount point all the same.
        std::vector<std::string> all;
        for (const MountRecord& mount : mounts) all.push_back(WithoutTrailingSlashes(mount.MountPath));
        list.Current = VolumeOf(cwd, all);
        if (list.Current.empty()) list.Current = cwd.empty() ? std::string("/") : cwd;
        list.Volumes.push_back(list.Current);
    }
    // Sorted last, after the additions above; Current is a copy of the path, not a position, so
    // sorting leaves it valid.
    std::sort(list.Volumes.begin(), list.Volumes.end(),
              [](const std::string& a, const std::string& b) { return PortfolioPathLess(a, b); });
    return list;
}

VolumeList SystemVolumeList() {
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    // If the table cannot be opened the text stays empty, and the list is made from the home
    // folder and working directory alone.
    text << file.rdbuf();

    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        std::error_code error;
        // Resolves links so that the home folder can match the mount paths as text; when that
        // fails, the value of HOME is used as given.
        const std::filesystem::path canonical = std::filesystem::canonical(env, error);
        home = error ? std::string(env) : canonical.string();
    }
    std::string cwd;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) cwd = current.string();
    return MakeVolumeList(ParseMountInfo(text.str()), home, cwd);
}

void SetVolumeSource(VolumeSource source) {
    TheSource() = std::move(source);
}

VolumeList ListVolumes() {
    // The source is called through a reference to the stored function, so it must not call
    // SetVolumeSource, which would replace it while it runs.
    if (const VolumeSource& source = TheSource()) return source();
    return SystemVolumeList();
}

}  // namespace browser
