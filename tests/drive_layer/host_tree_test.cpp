// Another system's whole tree mounted below a folder: how it is told, and how its mounts are
// judged, in the scan and in the re-check of a letter.
#include "host_tree.h"
#include "drive_letters.h"
#include "kind_name.h"
#include "role_of_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table line for a mount of device at mount_point, seeing root of the filesystem.
std::string Mount(const char *device, const char *root, const char *mount_point, const char *type) {
  static int id = 500;
  ++id;
  return std::to_string(id) + " 1 " + device + " " + root + " " + mount_point + " rw - " + type +
         " src rw";
}

void ScanAll(const std::vector<std::string> &table, VolumeScan *scan) {
  StartScan(scan);
  for (std::string line : table) {
    ScanMountLine({line.data(), line.size()}, scan);
  }
}

// The letters a scan gives, as "C 8:1 disk, D 0:30 memory".
std::string LettersText(const DriveLetters &letters) {
  std::string text;
  for (int i = 0; i < kDriveLetterCount; ++i) {
    if ((letters.mask >> i & 1u) != 0) {
      const Volume &v = letters.of[i].volume;
      text += (text.empty() ? "" : ", ") + std::string(1, static_cast<char>('A' + i)) + " " +
              std::to_string(v.major) + ":" + std::to_string(v.minor) + " " + KindName(v.kind);
    }
  }
  return text;
}

// Not on the stack: a scan and its letters hold a pool of mount points each.
VolumeScan scan;
DriveLetters letters;

std::string LettersOf(const std::vector<std::string> &table) {
  ScanAll(table, &scan);
  LettersOfScan(scan, &letters);
  return LettersText(letters);
}

struct TreeCase {
  const char *name;
  std::vector<std::string> table;
  std::string letters;
};

void PrintTo(const TreeCase &c, std::ostream *os) {
  *os << c.name;
}

const std::string kRoot = Mount("0:40", "/", "/", "overlay");

const TreeCase kTreeCases[] = {
    // The host's "/" bound in at /host: its own runtime folders, RAM disks and EFI partition
    // are its system's, its data disk a drive, and /host itself its system disk.
    {"host_tree",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:5", "/", "/host/dev", "devtmpfs"),
      Mount("0:25", "/", "/host/run", "tmpfs"), Mount("0:51", "/", "/host/run/user/1000", "tmpfs"),
      Mount("0:26", "/", "/host/dev/shm", "tmpfs"), Mount("8:2", "/", "/host/boot/efi", "vfat"),
      Mount("7:0", "/", "/host/snap/core/1", "squashfs"),
      Mount("8:17", "/", "/host/media/ben/HDD", "ext4")},
     "C 0:40 union, D 8:1 unknown, E 8:17 unknown"},
    // Without a kernel interface below it, a folder called /host is only a folder: every
    // mount below it is judged as it is written.
    {"no_kernel_interface",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:25", "/", "/host/run", "tmpfs"),
      Mount("8:17", "/", "/host/media/ben/HDD", "ext4")},
     "C 0:40 union, D 8:1 unknown, E 0:25 memory, F 8:17 unknown"},
    // A folder that only looks like an interface's: a tmpfs at dev (a container's own), a disk
    // at sys, proc's type at another interface's folder, a part of proc, a name ending in proc.
    {"folders_that_only_look_like_interfaces",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:60", "/", "/host/dev", "tmpfs"),
      Mount("8:33", "/", "/host/sys", "ext4"), Mount("0:61", "/", "/host/sys/a", "proc"),
      Mount("0:62", "/sys", "/host/proc", "proc"), Mount("0:63", "/", "/hostproc", "proc"),
      Mount("0:25", "/", "/host/run", "tmpfs")},
     "C 0:40 union, D 8:1 unknown, E 0:60 memory, F 8:33 unknown, G 0:25 memory"},
    // A tree at a system location is that location's, whatever it holds: distrobox's view of
    // its host at /run/host.
    {"tree_at_a_system_location",
     {kRoot, Mount("8:1", "/", "/run/host", "ext4"), Mount("0:5", "/", "/run/host/proc", "proc"),
      Mount("8:17", "/", "/run/host/media/ben/HDD", "ext4")},
     "C 0:40 union"},
    // A chroot's tree on a disk of its own, with the kernel's interfaces set up for it: the
    // same shape, judged the same way.
    {"chroot_tree",
     {Mount("8:1", "/", "/", "ext4"), Mount("8:2", "/", "/srv/chroot", "ext4"),
      Mount("0:3", "/", "/srv/chroot/proc", "proc"), Mount("0:4", "/", "/srv/chroot/sys", "sysfs"),
      Mount("0:26", "/", "/srv/chroot/dev/shm", "tmpfs"),
      Mount("0:27", "/", "/srv/chroot/tmp", "tmpfs")},
     "C 8:1 unknown, D 8:2 unknown"},
    // Mounts below the tree listed before its interface: those kept are judged again once it
    // is known, and those that still take a letter keep their order.
    {"mounts_listed_before_the_interface",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:51", "/", "/host/run/user/1000", "tmpfs"),
      Mount("8:17", "/", "/host/media/ben/HDD", "ext4"),
      Mount("8:2", "/", "/host/boot/efi", "vfat"),
      Mount("0:25", "/", "/host/var/lib/ramdisk", "tmpfs"),
      Mount("8:33", "/", "/host/media/ben/Other", "ext4"),
      Mount("0:22", "/", "/host/sys", "sysfs")},
     "C 0:40 union, D 8:1 unknown, E 8:17 unknown, F 8:33 unknown"},
    // The other system's own physical root is no part of C:, so its disk keeps its letter.
    {"tree_with_its_own_sysroot",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:3", "/", "/host/proc", "proc"),
      Mount("8:1", "/", "/host/sysroot", "ext4")},
     "C 0:40 union, D 8:1 unknown"},
    // The first tree found stays the one: a second elsewhere is judged as it is written (RAM in
    // its state folder is a RAM disk), and the first's mounts still as its system sees them.
    {"second_tree",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:3", "/", "/host/proc", "proc"),
      Mount("8:2", "/", "/chroot", "ext4"), Mount("0:4", "/", "/chroot/proc", "proc"),
      Mount("0:25", "/", "/host/run", "tmpfs"),
      Mount("0:26", "/", "/chroot/var/lib/ramdisk", "tmpfs")},
     "C 0:40 union, D 8:1 unknown, E 8:2 unknown, F 0:26 memory"},
    // A tree inside the first (the host's own chroot) is the host's folder: its mounts are
    // judged as the host's mounts at that folder, and the first tree's still as its own.
    {"tree_inside_the_tree",
     {kRoot, Mount("8:1", "/", "/host", "ext4"), Mount("0:3", "/", "/host/proc", "proc"),
      Mount("8:2", "/", "/host/srv/chroot", "ext4"),
      Mount("0:4", "/", "/host/srv/chroot/proc", "proc"),
      Mount("0:26", "/", "/host/srv/chroot/srv/data", "tmpfs"),
      Mount("0:27", "/", "/host/run/user/1000", "tmpfs")},
     "C 0:40 union, D 8:1 unknown, E 8:2 unknown, F 0:26 memory"},
};

class HostTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(HostTreeTest, JudgesItsMountsAsItsSystemSeesThem) {
  EXPECT_EQ(LettersOf(GetParam().table), GetParam().letters);
}

INSTANTIATE_TEST_SUITE_P(Tables, HostTreeTest, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(HostTree, IsTheFolderAboveTheInterface) {
  ScanAll({kRoot, Mount("8:1", "/", "/mnt/host", "ext4"),
           Mount("0:5", "/", "/mnt/host/dev", "devtmpfs")},
          &scan);
  EXPECT_EQ(HostTreeRoot(scan.host_tree), "/mnt/host");
  // "/" is this system's own, and a new scan has none.
  ScanAll({Mount("8:1", "/", "/", "ext4"), Mount("0:5", "/", "/dev", "devtmpfs")}, &scan);
  EXPECT_EQ(HostTreeRoot(scan.host_tree), "");
}

// A letter given below the tree is shown by its line when the table is checked again, as the
// scan judged it: a RAM disk in the tree of a host bound at a state folder, where RAM as
// written would be the system's state.
TEST(MarkLettersShown, JudgesALetterInTheTreeAsTheScanDid) {
  const std::string ram = Mount("0:70", "/", "/var/host/media/ram", "tmpfs");
  LettersOf({kRoot, Mount("8:1", "/", "/var/host", "ext4"),
             Mount("0:3", "/", "/var/host/proc", "proc"), ram});
  ASSERT_EQ(LettersText(letters), "C 0:40 union, D 8:1 unknown, E 0:70 memory");
  std::string line = ram;
  bool mounted[kDriveLetterCount] = {};
  MarkLettersShown({line.data(), line.size()}, letters, mounted);
  EXPECT_TRUE(mounted['E' - 'A']);
  // The same line, with no tree, is the state's RAM, as it was before.
  EXPECT_EQ(RoleOfLine(ram), MountRole::kNone);
  EXPECT_NE(RoleOfLine(ram, letters.host_tree), MountRole::kNone);
}

}  // namespace
