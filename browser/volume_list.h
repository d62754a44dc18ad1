#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Volumes stand in for drives: the mounted real file systems by mount path, and the user's home
// folder when it is not a mount point itself. The list comes through one seam, so tests use a
// temporary folder as a drive.
namespace browser {

struct MountRecord {
    std::string MountPath;
    std::string FsType;
};

// The mounts of /proc/self/mountinfo text (octal escapes in paths decoded); malformed lines are
// skipped.
std::vector<MountRecord> ParseMountInfo(std::string_view text);

// Kernel and desktop file systems that hold no user data: proc, sysfs, cgroups, tmpfs, devpts and
// the like, and anything mounted below /proc, /sys or /dev, and snap package images.
bool IsPseudoMount(const MountRecord& mount);

struct VolumeList {
    std::vector<std::string> Volumes;  // sorted, each once
    std::string Current;               // the volume searched at start-up; one of Volumes
};

// The volume list from the mounts, the home folder and the current working directory: the real
// mounts that are directories, the home folder unless it is one of them, sorted. The current volume
// is the longest listed volume holding the working directory; when none does, the mount point that
// holds it is added and taken.
VolumeList MakeVolumeList(const std::vector<MountRecord>& mounts, const std::string& home,
                          const std::string& workingDirectory);

// The longest of volumes that is path itself or a directory above it; empty when none is.
std::string VolumeOf(const std::string& path, const std::vector<std::string>& volumes);

// The volume list of this machine: /proc/self/mountinfo, $HOME and the working directory.
VolumeList SystemVolumeList();

// The seam: the list the program uses. An empty source restores SystemVolumeList.
using VolumeSource = std::function<VolumeList()>;
void SetVolumeSource(VolumeSource source);
VolumeList ListVolumes();

}  // namespace browser
