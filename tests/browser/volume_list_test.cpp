/*
 * Checks how mount table text becomes a sorted list of volumes with one marked current. Parsed
 * records lose the pseudo file systems, gain the home folder, and the longest entry above the
 * working directory becomes current. Most tests feed made-up text, records or paths to these
 * steps, while one asks the running machine. The last swaps the source of the list, which is state
 * shared by the whole process.
 */
#include "browser/volume_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/portfolio_fixture.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(VolumeList, ParsesMountInfoLines) {
    // The optional fields before the lone dash vary (none for /proc, one for /, two for the disk),
    // so the type is found by looking past the dash, not by counting columns. The garbage line
    // yields no record, and the last line counts without a newline.
    const std::string text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "61 28 8:17 / /media/My\\040Disk rw,nosuid shared:30 master:2 - vfat /dev/sdb1 rw\n"
        "garbage line\n"
        "70 28 0:50 / /home/u/remote rw - fuse.sshfs host:/ rw";
    const std::vector<browser::MountRecord> mounts = browser::ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].MountPath, "/proc");
    EXPECT_EQ(mounts[0].FsType, "proc");
    EXPECT_EQ(mounts[1].MountPath, "/");
    EXPECT_EQ(mounts[1].FsType, "ext4");
    // A space in a mount path is written as a backslash and octal 040, which is 32, and the parser
    // turns it back.
    EXPECT_EQ(mounts[2].MountPath, "/media/My Disk");
    EXPECT_EQ(mounts[2].FsType, "vfat");
    EXPECT_EQ(mounts[3].FsType, "fuse.sshfs");
}

TEST(VolumeList, LeavesOutPseudoFileSystems) {
    // Type alone does not decide: ext4 passes at / but not under /dev, and fuse.sshfs passes where
    // fuse.portal does not.
    const struct {
        browser::MountRecord Mount;
        bool Pseudo;
    } cases[] = {
        {{"/", "ext4"}, false},
        {{"/", "overlay"}, false},
        {{"/boot/efi", "vfat"}, false},
        {{"/media/usb", "exfat"}, false},
        {{"/srv/nfs", "nfs4"}, false},
        {{"/home/u/remote", "fuse.sshfs"}, false},
        {{"/proc", "proc"}, true},
        {{"/sys", "sysfs"}, true},
        {{"/sys/fs/cgroup/cpu", "cgroup"}, true},
        {{"/sys/fs/cgroup/unified", "cgroup2"}, true},
        {{"/tmp", "tmpfs"}, true},
        {{"/run/user/1000", "tmpfs"}, true},
        {{"/dev", "devtmpfs"}, true},
        {{"/dev/pts", "devpts"}, true},
        {{"/dev/mqueue", "mqueue"}, true},
        {{"/proc/sys/fs/binfmt_misc", "binfmt_misc"}, true},
        {{"/run/user/1000/doc", "fuse.portal"}, true},
        {{"/snap/core/1", "squashfs"}, true},
        {{"/dev/sda-something", "ext4"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser::IsPseudoMount(c.Mount), c.Pseudo) << c.Mount.MountPath << " " << c.Mount.FsType;
}

TEST(VolumeList, RealMountsAndTheHomeFolderSortedWithTheWorkingDirectorysVolumeCurrent) {
    fixtures::TempDir temp;
    const std::string root = temp.Path().string();
    for (const char* dir : {"disk", "Data", "ram", "home/user/work", "disk/sub"})
        fs::create_directories(temp / dir);
    std::ofstream(temp / "hostname") << "x";  // a bind-mounted file is no volume
    // Two of the six records survive: Data without its trailing slash and disk once. Then ram is
    // tmpfs, hostname a file and missing was never created. The home folder makes three.
    const std::vector<browser::MountRecord> mounts = {
        {root + "/disk", "ext4"},     {root + "/Data/", "xfs"}, {root + "/ram", "tmpfs"},
        {root + "/hostname", "ext4"}, {root + "/disk", "ext4"}, {root + "/missing", "ext4"},
    };
    const std::string home = root + "/home/user";

    const browser::VolumeList underDisk = browser::MakeVolumeList(mounts, home, root + "/disk/sub");
    EXPECT_EQ(underDisk.Volumes, (std::vector<std::string>{root + "/Data", root + "/disk", home}));
    EXPECT_EQ(underDisk.Current, root + "/disk");

    EXPECT_EQ(browser::MakeVolumeList(mounts, home, home + "/work").Current, home);
    EXPECT_EQ(browser::MakeVolumeList(mounts, home + "/", home).Volumes.size(), 3u);

    // On a file system left out of the list, the working directory's mount point is searched.
    const browser::VolumeList underRam = browser::MakeVolumeList(mounts, home, root + "/ram");
    EXPECT_EQ(underRam.Current, root + "/ram");
    // Current has to be an entry of the list, so ram joins it although its type kept it out above.
    EXPECT_TRUE(Contains(underRam.Volumes, root + "/ram"));

    // A home folder that is a mount point is listed once.
    const browser::VolumeList homeMounted = browser::MakeVolumeList(mounts, root + "/disk", root + "/disk");
    EXPECT_EQ(std::count(homeMounted.Volumes.begin(), homeMounted.Volumes.end(), root + "/disk"), 1);
}

TEST(VolumeList, VolumeOfIsTheLongestVolumeAboveThePath) {
    // A match has to end at a path separator: /home/user2 starts with the letters of /home/u but
    // falls to /. A relative path is under no volume, not even /.
    const std::vector<std::string> volumes = {"/", "/home/u", "/mnt/data", "/mnt/data2"};
    EXPECT_EQ(browser::VolumeOf("/home/u/quotes", volumes), "/home/u");
    EXPECT_EQ(browser::VolumeOf("/home/u", volumes), "/home/u");
    EXPECT_EQ(browser::VolumeOf("/home/user2", volumes), "/");
    EXPECT_EQ(browser::VolumeOf("/mnt/data2/x", volumes), "/mnt/data2");
    EXPECT_EQ(browser::VolumeOf("/mnt/data", volumes), "/mnt/data");
    EXPECT_EQ(browser::VolumeOf("relative", volumes), "");
}

TEST(VolumeList, ThisMachinesListHoldsRealFileSystemsOnly) {
    // Mounts differ by machine, so the checks are on properties of the list, not its exact
    // entries.
    const browser::VolumeList list = browser::SystemVolumeList();
    ASSERT_FALSE(list.Volumes.empty());
    EXPECT_TRUE(Contains(list.Volumes, list.Current));
    for (const char* pseudo : {"/proc", "/sys", "/dev", "/dev/pts", "/sys/fs/cgroup"})
        EXPECT_FALSE(Contains(list.Volumes, pseudo)) << pseudo;
    for (const std::string& volume : list.Volumes) EXPECT_TRUE(fs::is_directory(volume)) << volume;
    EXPECT_EQ(browser::VolumeOf(fs::current_path().string(), list.Volumes), list.Current);
}

TEST(VolumeList, TheSourceCanBeReplaced) {
    browser::SetVolumeSource([] { return browser::VolumeList{{"/a", "/b"}, "/b"}; });
    const browser::VolumeList list = browser::ListVolumes();
    EXPECT_EQ(list.Volumes, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(list.Current, "/b");
    // Without this the fake source would reach later tests in the same process. The checks above
    // are EXPECT, so this runs even when they fail.
    browser::SetVolumeSource({});
    EXPECT_NE(browser::ListVolumes().Current, "/b");
}

}  // namespace
