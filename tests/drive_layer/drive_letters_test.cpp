// Which mounts of a table become volumes, and the letters they get.
#include "drive_letters.h"
#include "entry_points.h"
#include "fixture_system.h"

#include "kind_name.h"
#include "machinery_shape.h"
#include "mount_location.h"
#include "role_of_line.h"
#include "rules/locations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace {

std::string LettersText(const VolumeScan &scan);

// The letters a table gives, as "C 254:0 unknown, D 0:30 memory", with these drives listed.
std::string LettersOf(const std::vector<std::string> &table, const MediaDrives &drives = {}) {
  VolumeScan scan{};
  scan.drives = drives;
  for (const std::string &text : table) {
    std::string copy = text;
    MountEntry mount;
    if (!ParseMountLine({copy.data(), copy.size()}, &mount)) {
      ADD_FAILURE() << "fixture line does not parse: " << text;
      continue;
    }
    // As the drive layer scans: the rest of a line only when its head leaves it wanted.
    std::string line = text;
    ScanMountLine({line.data(), line.size()}, &scan);
  }
  // The table's end, as ScanMountTable ends it, with no sysfs to read: these tables' devices
  // are only numbers.
  const DriveSystem no_sysfs = FixtureSystem("/nonexistent/mountinfo", "/nonexistent/sys");
  UseDriveSystem(&no_sysfs);
  FinishScan(&scan);
  UseDriveSystem(nullptr);
  return LettersText(scan);
}

// The letters of a table the scan's lines gave, as LettersOf writes them.
std::string LettersText(const VolumeScan &scan) {
  DriveLetters letters;
  LettersOfScan(scan, &letters);
  EXPECT_EQ(letters.mask >> kDriveLetterCount, 0u) << "a bit past Z: is set";
  std::string text;
  for (int i = 0; i < kDriveLetterCount; ++i) {
    if ((letters.mask >> i & 1u) == 0) {
      continue;
    }
    const Volume &v = letters.of[i].volume;
    text += (text.empty() ? "" : ", ") + std::string(1, static_cast<char>('A' + i)) + " " +
            std::to_string(v.major) + ":" + std::to_string(v.minor) + " " + KindName(v.kind) +
            (v.device_name[0] != '\0' ? std::string(" on ") + v.device_name : "");
  }
  return text;
}

// A table line for a mount of device at mount_point, seeing root of the filesystem.
std::string Mount(const char *device, const char *root, const char *mount_point, const char *type,
                  const char *super_options = "rw", const char *source = "src") {
  static int id = 100;
  ++id;
  return std::to_string(id) + " 1 " + device + " " + root + " " + mount_point + " rw - " + type +
         " " + source + " " + super_options;
}

// The line with its mount read-only, as Android's system partitions are.
std::string ReadOnly(std::string line) {
  return line.replace(line.find(" rw - "), 6, " ro - ");
}

struct ScanCase {
  const char *name;
  std::vector<std::string> table;
  std::string letters;
  MediaDrives drives{};  // the optical and floppy drives sysfs lists
};

constexpr DriveDevice kSr0{11, 0, true};
constexpr DriveDevice kFd0{2, 0, true};
constexpr DriveDevice kNumberUnread{11, 0, false};  // sr0, its dev file not read

void PrintTo(const ScanCase &c, std::ostream *os) {
  *os << c.name;
}

// count tmpfs mounts, with the device numbers 0:100 onwards, after the lines of table.
std::vector<std::string> WithMemoryMounts(std::vector<std::string> table, int count) {
  for (int i = 0; i < count; ++i) {
    table.push_back(Mount(("0:" + std::to_string(100 + i)).c_str(), "/",
                          ("/mnt/m" + std::to_string(i)).c_str(), "tmpfs"));
  }
  return table;
}

std::string LettersDToZ(int first_minor) {
  std::string text;
  for (int i = 0; i < 23; ++i) {
    text += ", " + std::string(1, static_cast<char>('D' + i)) +
            " 0:" + std::to_string(first_minor + i) + " memory";
  }
  return text;
}

std::vector<std::string> RootFirstSeenElsewhereWithFullLetters() {
  std::vector<std::string> table =
      WithMemoryMounts({Mount("254:0", "/", "/mnt/early", "ext4")}, 23);
  table.push_back(Mount("254:0", "/", "/", "ext4"));
  return table;
}

// A ZFS pool's datasets, under a pool name of length bytes.
std::vector<std::string> PoolOfName(std::size_t length) {
  const std::string pool(length, 'p');
  return {Mount("254:0", "/", "/", "ext4"),
          Mount("0:50", "/", "/srv/a", "zfs", "rw", (pool + "/a").c_str()),
          Mount("0:51", "/", "/srv/b", "zfs", "rw", (pool + "/b").c_str())};
}

// A table whose root is an overlay of these options, then these mounts, then a data disk.
std::vector<std::string> OverlayRoot(const std::string &options, std::vector<std::string> mounts) {
  std::vector<std::string> table = {
      Mount("0:30", "/", "/", "overlay", ("rw," + options).c_str(), "overlay")};
  table.insert(table.end(), mounts.begin(), mounts.end());
  table.push_back(Mount("8:200", "/", "/data", "ext4"));
  return table;
}

// An overlay root of count lower layers, each a tmpfs of its own under /layers.
std::vector<std::string> RootOfLayers(int count) {
  std::string lower;
  std::vector<std::string> mounts;
  for (int i = 0; i < count; ++i) {
    const std::string point = "/layers/" + std::to_string(i);
    lower += (i == 0 ? "" : ":") + point;
    mounts.push_back(Mount(("0:" + std::to_string(1000 + i)).c_str(), "/", point.c_str(), "tmpfs"));
  }
  return OverlayRoot("lowerdir=" + lower + ",upperdir=/u/up,workdir=/u/work", mounts);
}

// The mounts that tell Android 11 on (its packages' tmpfs, a package, the linker's namespaces),
// after the lines of table.
std::vector<std::string> WithAndroidMarks(std::vector<std::string> table) {
  table.push_back(Mount("0:31", "/", "/apex", "tmpfs"));
  table.push_back(Mount("7:8", "/", "/apex/com.android.i18n", "ext4", "ro", "/dev/block/loop1"));
  table.push_back(Mount("0:32", "/", "/linkerconfig", "tmpfs"));
  table.push_back(Mount("8:4", "/", "/metadata", "ext4"));
  return table;
}

// An overlay root and one at /lib/modules whose layers leave the layers' text room for
// short bytes fewer than the layer /srv/disk/usr of an overlay at /usr, then the disk at /srv.
std::vector<std::string> LayersFillingTheTextRoomBut(std::size_t short_by) {
  const std::string layer = "/srv/disk/usr";
  const std::string root_lower = "/l/" + std::string(40000, 'a');
  const std::size_t root_used = root_lower.size() + std::string("/u/up/u/w").size();
  const std::string modules_lower =
      "/m/" + std::string(kMountLineSize - root_used - 3 - layer.size() + short_by, 'b');
  return OverlayRoot(
      "lowerdir=" + root_lower + ",upperdir=/u/up,workdir=/u/w",
      {Mount("0:40", "/", "/lib/modules", "overlay", ("rw,lowerdir=" + modules_lower).c_str(),
             "overlay"),
       Mount("0:41", "/", "/usr", "overlay", ("rw,lowerdir=" + layer).c_str(), "overlay"),
       Mount("8:1", "/", "/srv", "ext4")});
}

const std::vector<ScanCase> kScanCases = {
    {"RootIsC",
     {Mount("0:21", "/", "/proc", "proc"), Mount("0:22", "/", "/sys", "sysfs"),
      Mount("0:6", "/", "/dev", "devtmpfs"), Mount("254:0", "/", "/", "ext4"),
      Mount("0:30", "/", "/scratch", "tmpfs")},
     "C 254:0 unknown, D 0:30 memory"},
    {"RootListedLate",
     {Mount("8:1", "/", "/mnt/data", "xfs"), Mount("254:0", "/", "/", "ext4")},
     "C 254:0 unknown, D 8:1 unknown"},
    {"RootFilesystemMountedElsewhereFirst",
     {Mount("254:0", "/", "/mnt/again", "ext4"), Mount("254:0", "/", "/", "ext4"),
      Mount("8:1", "/", "/data", "ext4")},
     "C 254:0 unknown, D 8:1 unknown"},
    {"LaterMountAtRootCoversEarlier",
     {Mount("254:0", "/", "/", "ext4"), Mount("0:70", "/", "/", "overlay")},
     "C 0:70 union"},
    {"BindMountsShareOneLetter",
     {Mount("254:0", "/", "/", "ext4"), Mount("8:1", "/", "/data", "ext4"),
      Mount("8:1", "/", "/srv/data", "ext4"), Mount("8:1", "/projects", "/projects", "ext4"),
      Mount("8:2", "/", "/backup", "ext4")},
     "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown"},
    {"BtrfsSubvolumesAreOneFilesystem",
     {Mount("0:33", "/@", "/", "btrfs", "rw,subvolid=256,subvol=/@"),
      Mount("0:33", "/@home", "/home", "btrfs", "rw,subvolid=257,subvol=/@home"),
      Mount("0:40", "/@data", "/data", "btrfs", "rw,subvolid=256,subvol=/@data"),
      Mount("0:40", "/@data/sub", "/sub", "btrfs", "rw,subvolid=256,subvol=/@data")},
     "C 0:33 disk, D 0:40 disk"},
    {"BtrfsSeenOnlyThroughAFolder",
     {Mount("254:0", "/", "/", "ext4"),
      Mount("0:41", "/@x/dir", "/srv", "btrfs", "rw,subvolid=300,subvol=/@x")},
     "C 254:0 unknown"},
    {"ContainerFilesBoundFromTheHost",
     {Mount("0:50", "/", "/", "overlay"),
      Mount("254:1", "/var/lib/docker/containers/abc/hosts", "/etc/hosts", "ext4"),
      Mount("254:1", "/var/lib/docker/containers/abc/resolv.conf", "/etc/resolv.conf", "ext4")},
     "C 0:50 union"},
    {"NetworkShareSeenThroughAPart",
     {Mount("254:0", "/", "/", "ext4"), Mount("0:60", "/exports/team", "/mnt/team", "nfs4"),
      Mount("0:60", "/exports/other", "/mnt/other", "nfs4")},
     "C 254:0 unknown, D 0:60 network"},
    // A type no row names is a network one by what its line says of a host, and so counts
    // when only a part of it is seen too; one whose line names none is no volume through a part.
    {"UnnamedTypesSeenThroughAPart",
     {Mount("254:0", "/", "/", "ext4"),
      Mount("0:61", "/exports/team", "/srv/team", "frobfs", "rw", "filer01:/exports"),
      Mount("0:62", "/exports/team", "/srv/local", "frobfs", "rw", "frobfs"),
      Mount("0:63", "/", "/srv/whole", "frobfs", "rw", "frobfs")},
     "C 254:0 unknown, D 0:61 network, E 0:63 unknown"},
    {"KernelTreesHoldNoVolumes",
     {Mount("254:0", "/", "/", "ext4"), Mount("0:24", "/", "/dev/shm", "tmpfs"),
      Mount("0:25", "/", "/run", "tmpfs"), Mount("0:26", "/", "/run/user/1000", "tmpfs"),
      Mount("0:27", "/", "/sys/fs/cgroup", "tmpfs"), Mount("0:28", "/", "/proc/x", "tmpfs"),
      Mount("0:29", "/", "/running", "tmpfs"), Mount("0:31", "/", "/mnt/proc", "proc"),
      Mount("0:32", "/", "/mnt/cg", "cgroup2")},
     "C 254:0 unknown, D 0:29 memory"},
    {"FloppiesTakeAAndB",
     {Mount("8:1", "/", "/data", "ext4"), Mount("2:0", "/", "/media/fd0", "vfat"),
      Mount("254:0", "/", "/", "ext4"), Mount("2:1", "/", "/media/fd1", "vfat"),
      Mount("2:2", "/", "/media/fd2", "vfat")},
     "A 2:0 unknown, B 2:1 unknown, C 254:0 unknown, D 8:1 unknown"},
    // The floppies' letters filling up leave the others' alone.
    {"FloppiesFirstThenData",
     {Mount("2:0", "/", "/media/fd0", "vfat"), Mount("2:1", "/", "/media/fd1", "vfat"),
      Mount("2:2", "/", "/media/fd2", "vfat"), Mount("254:0", "/", "/", "ext4"),
      Mount("8:1", "/", "/data", "ext4")},
     "A 2:0 unknown, B 2:1 unknown, C 254:0 unknown, D 8:1 unknown"},
    {"NoFilesystemAtRoot",
     {Mount("8:1", "/", "/data", "ext4"), Mount("0:30", "/", "/scratch", "tmpfs")},
     "D 8:1 unknown, E 0:30 memory"},
    {"EmptyTable", {}, ""},
    {"RootOnAFloppyTakesOnlyC",
     {Mount("2:0", "/", "/", "vfat"), Mount("2:0", "/", "/media/fd0", "vfat"),
      Mount("2:1", "/", "/media/fd1", "vfat")},
     "A 2:1 unknown, C 2:0 unknown"},
    // A drive answers for the disc or floppy in it, and takes one letter whatever else the
    // drives' list holds.
    {"FloppyDriveWithItsDiskMounted",
     {Mount("254:0", "/", "/", "ext4"), Mount("2:0", "/", "/media/floppy", "vfat")},
     "A 2:0 unknown, C 254:0 unknown",
     {0, {}, 1, {kFd0}}},
    {"FloppyMountedTwiceWithoutSysfs",
     {Mount("254:0", "/", "/", "ext4"), Mount("2:0", "/", "/media/a", "vfat"),
      Mount("2:0", "/", "/media/b", "vfat")},
     "A 2:0 unknown, C 254:0 unknown"},
    {"SystemRunFromItsCd",
     {Mount("11:0", "/", "/", "iso9660"), Mount("8:1", "/", "/data", "ext4")},
     "C 11:0 disc, D 8:1 unknown",
     {1, {kSr0}, 0, {}}},
    {"DiscInTheDrive",
     {Mount("254:0", "/", "/", "ext4"), Mount("11:0", "/", "/media/cd", "iso9660"),
      Mount("8:1", "/", "/data", "ext4")},
     "C 254:0 unknown, D 11:0 disc, E 8:1 unknown",
     {1, {kSr0}, 0, {}}},
    // A drive whose number could not be read keeps its place, its type unknown, and the disc
    // in it still answers through it: the letters after it stay where they were.
    {"DriveWhoseNumberIsUnread",
     {Mount("254:0", "/", "/", "ext4"), Mount("11:0", "/", "/media/cd", "iso9660"),
      Mount("8:1", "/", "/data", "ext4")},
     "C 254:0 unknown, D 0:0 unknown, E 8:1 unknown",
     {1, {kNumberUnread}, 0, {}}},
    // The system's own stores on disks of their own take no letter.
    {"SystemStoresOnDisksOfTheirOwn",
     {Mount("254:0", "/", "/", "ext4"), Mount("8:2", "/", "/var/lib/rancher", "ext4"),
      Mount("8:3", "/", "/gnu/store", "ext4"), Mount("8:4", "/", "/nix", "ext4"),
      Mount("8:5", "/", "/gnu", "ext4")},
     "C 254:0 unknown, D 8:5 unknown"},
    // A pool is one volume whatever the length of its name, up to ZFS's own 255 bytes.
    {"PoolWithTheLongestName", PoolOfName(kPoolNameSize - 1), "C 254:0 unknown, D 0:50 local"},
    {"NoPoolAtTheFirstLengthPastZfsLimit", PoolOfName(kPoolNameSize),
     "C 254:0 unknown, D 0:50 local, E 0:51 local"},
    {"PoolWithAShortName", PoolOfName(1), "C 254:0 unknown, D 0:50 local"},
    {"NoPoolPastZfsLimit", PoolOfName(300), "C 254:0 unknown, D 0:50 local, E 0:51 local"},
    {"EscapedSubvolumeIsWhole",
     {Mount("254:0", "/", "/", "ext4"),
      Mount("0:45", "/my\\040vol", "/data", "btrfs", "rw,subvolid=260,subvol=/my\\040vol")},
     "C 254:0 unknown, D 0:45 disk"},
    {"BlockDeviceNamedByTheSourceOfAStandInNumber",
     {Mount("254:0", "/", "/", "ext4"),
      Mount("0:46", "/", "/media/u/STICK", "btrfs", "rw,subvol=/", "/dev/sdb1"),
      Mount("0:47", "/", "/media/u/IMG", "fuse.ext4", "rw", "/dev/loop8"),
      Mount("0:48", "/", "/media/u/FAT", "fuse.fusefat", "rw", "fusefat"),
      Mount("0:49", "/", "/media/u/SUB", "fuse.ext4", "rw", "/dev/mapper/vg-x"),
      Mount("0:50", "/", "/media/u/UP", "fuse.ext4", "rw", "/dev/../sys"),
      Mount("0:51", "/", "/media/u/ANY", "fuse.someday", "rw", "/dev/sdc"),
      Mount("0:52", "/", "/media/u/UNION", "overlay", "rw", "/dev/sdd"),
      Mount("8:33", "/", "/media/u/OWN", "ext4", "rw", "/dev/sdz"),
      Mount("8:49", "/", "/media/u/NTFS", "fuseblk", "rw", "/dev/sdy")},
     "C 254:0 unknown, D 0:46 disk on sdb1, E 0:47 disk on loop8, F 0:48 disk, G 0:49 disk, "
     "H 0:50 disk, I 0:51 local, J 0:52 union, K 8:33 unknown, L 8:49 disk"},
    // Android's rows apply only to a table that shows it is Android's: elsewhere a disk at
    // /data or /vendor, or a FUSE mount at /storage/emulated, is a drive of its own.
    {"AndroidRowsNeedAnAndroidTable",
     {Mount("254:0", "/", "/", "ext4"), Mount("8:1", "/", "/data", "ext4"),
      Mount("8:2", "/", "/vendor", "ext4"), Mount("179:1", "/", "/mnt/media_rw/AAAA-1111", "vfat"),
      Mount("0:40", "/", "/storage/emulated", "fuse", "rw", "/dev/fuse")},
     "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 179:1 unknown, G 0:40 local"},
    // The family is told once for the whole table: the mounts listed before the one that tells
    // it follow its rows too.
    {"AndroidToldAfterItsPartitions",
     {Mount("253:5", "/", "/", "erofs"), Mount("253:2", "/", "/vendor", "erofs"),
      Mount("253:40", "/", "/data", "f2fs"),
      Mount("0:40", "/", "/storage/emulated", "fuse", "rw", "/dev/fuse"),
      Mount("0:31", "/", "/apex", "tmpfs"),
      Mount("7:8", "/", "/apex/com.android.i18n", "ext4", "ro", "/dev/block/loop1"),
      Mount("0:32", "/", "/linkerconfig", "tmpfs")},
     "C 253:5 local, D 253:40 unknown"},
    {"AndroidToldByItsLinkerConfigAndPackages",
     {Mount("253:5", "/", "/", "erofs"), Mount("0:32", "/", "/linkerconfig", "tmpfs"),
      Mount("253:2", "/", "/vendor", "erofs"), Mount("0:34", "/", "/mnt", "tmpfs"),
      Mount("0:31", "/", "/apex", "tmpfs"),
      Mount("253:41", "/", "/apex/com.android.art@339990000", "erofs", "ro", "/dev/block/dm-41")},
     "C 253:5 local"},
    // Android 9 and 10: the storage's views are sdcardfs copies of /data/media and of the
    // card's folder, and the runtime's per-permission views tell the family.
    {"AndroidToldByItsRuntimeViews",
     {ReadOnly(Mount("259:3", "/", "/", "ext4", "rw", "/dev/root")),
      Mount("259:20", "/", "/data", "ext4"),
      Mount("179:65", "/", "/mnt/media_rw/0C1F-2E3A", "vfat"),
      Mount("0:40", "/", "/mnt/runtime/default/emulated", "sdcardfs", "rw", "/data/media"),
      Mount("0:40", "/", "/storage/emulated", "sdcardfs", "rw", "/data/media"),
      Mount("0:41", "/", "/mnt/runtime/default/0C1F-2E3A", "sdcardfs", "rw",
            "/mnt/media_rw/0C1F-2E3A"),
      Mount("0:41", "/", "/storage/0C1F-2E3A", "sdcardfs", "rw", "/mnt/media_rw/0C1F-2E3A"),
      Mount("0:40", "/", "/mnt/runtime/read/emulated", "sdcardfs", "rw", "/data/media"),
      Mount("0:40", "/", "/mnt/runtime/write/emulated", "sdcardfs", "rw", "/data/media")},
     "C 259:3 unknown, D 259:20 unknown, E 179:65 unknown"},
    // Each card's view answers for its own card, matched by name; a view whose volume is not
    // in the table answers for itself.
    {"AndroidCardsByName",
     {Mount("253:5", "/", "/", "erofs"), Mount("0:31", "/", "/apex", "tmpfs"),
      Mount("7:8", "/", "/apex/com.android.i18n", "ext4", "ro", "/dev/block/loop1"),
      Mount("0:32", "/", "/linkerconfig", "tmpfs"), Mount("8:4", "/", "/metadata", "ext4"),
      Mount("179:1", "/", "/mnt/media_rw/AAAA-1111", "vfat"),
      Mount("8:65", "/", "/mnt/media_rw/BBBB-2222", "exfat"),
      Mount("0:42", "/", "/storage/BBBB-2222", "fuse", "rw", "/dev/fuse"),
      Mount("0:41", "/", "/storage/AAAA-1111", "fuse", "rw", "/dev/fuse"),
      Mount("0:43", "/", "/storage/AAAA-11112", "fuse", "rw", "/dev/fuse"),
      Mount("0:44", "/", "/storage/emulated/0", "fuse", "rw", "/dev/fuse")},
     "C 253:5 local, D 8:65 unknown, E 179:1 unknown, F 0:43 local"},
    // A host's shares lent at a folder of their own: a network filesystem at the folder itself
    // is a drive, the folder's own tmpfs is not, and each share mounted in it is one.
    {"SharesLentAtTheirFolder",
     {Mount("254:0", "/", "/", "ext4"), Mount("0:93", "/", "/mnt/chromeos", "tmpfs"),
      Mount("0:94", "/", "/mnt/chromeos/MyFiles", "9p", "rw", "chromeos"),
      Mount("0:95", "/", "/mnt/chromeos", "9p", "rw", "chromeos"),
      Mount("0:96", "/", "/mnt/chromeos/sub", "tmpfs")},
     "C 254:0 unknown, D 0:94 network, E 0:95 network, F 0:96 memory"},
    // Every folder an overlay at "/" is made of belongs to C:, however many, however long,
    // however escaped, charged to the filesystem that really holds it.
    {"RootOverlayOfThreeLowerDisks",
     OverlayRoot("lowerdir=/l1/x:/l2/x:/l3/x,upperdir=/u/up,workdir=/u/work",
                 {Mount("8:1", "/", "/l1", "ext4"), Mount("8:17", "/", "/l2", "ext4"),
                  Mount("8:33", "/", "/l3", "ext4"), Mount("8:49", "/", "/u", "ext4")}),
     "C 0:30 union, D 8:200 unknown"},
    {"RootOverlayOfFiveHundredLayers", RootOfLayers(500), "C 0:30 union, D 8:200 unknown"},
    {"RootOverlayLayersEscaped",
     OverlayRoot("lowerdir=/a\\134:b/l:/x\\134\\054y/l:/c\\072d/l,upperdir=/u,workdir=/w",
                 {Mount("8:1", "/", "/a:b", "ext4"), Mount("8:17", "/", "/x,y", "ext4"),
                  Mount("8:33", "/", "/c:d", "ext4"), Mount("8:49", "/", "/a\\134", "ext4")}),
     "C 0:30 union, D 8:49 unknown, E 8:200 unknown"},
    {"RootOverlayLayerOfAnyLength",
     OverlayRoot(
         "lowerdir=/srv/"
         "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
         "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
         "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
         "ddddddddddddddddddddddddddddddddd/l,upperdir=/u,workdir=/w",
         {Mount("8:1", "/",
                "/srv/"
                "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
                "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
                "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
                "dddddddddddddddddddddddddddddddddddddddddddddddddddddd",
                "ext4")}),
     "C 0:30 union, D 8:200 unknown"},
    // A disk bound over a folder of a tmpfs holds the layer there: the disk is C:'s, the
    // tmpfs keeps its letter, and so it is for the disk's own mount elsewhere.
    {"RootOverlayLayerThroughABind",
     OverlayRoot("lowerdir=/t/disk/lower,upperdir=/t/disk/up,workdir=/t/disk/work",
                 {Mount("0:50", "/", "/t", "tmpfs"), Mount("8:1", "/", "/srv/disk", "ext4"),
                  Mount("8:1", "/sub", "/t/disk", "ext4")}),
     "C 0:30 union, D 0:50 memory, E 8:200 unknown"},
    {"RootOverlayLayerUnderASecondMount",
     OverlayRoot("lowerdir=/srv/b/lower,upperdir=/srv/b/up,workdir=/srv/b/work",
                 {Mount("8:1", "/", "/srv/a", "ext4"), Mount("8:1", "/", "/srv/b", "ext4")}),
     "C 0:30 union, D 8:200 unknown"},
    // What holds the layers of an overlay at a system location is the system's too, as a
    // diskless Alpine's modules image under /lib/modules is; an overlay of a user's folders
    // is a volume of its own, and its layers' disks keep their letters.
    {"OverlayAtASystemLocation",
     {Mount("254:0", "/", "/", "ext4"), Mount("7:0", "/", "/media/modloop", "squashfs"),
      Mount("0:40", "/", "/lib/modules", "overlay",
            "rw,lowerdir=/media/modloop/modules,upperdir=/run/m/up,workdir=/run/m/work", "overlay"),
      Mount("8:1", "/", "/srv/base", "ext4"),
      Mount("0:41", "/", "/home/u/merged", "overlay",
            "rw,lowerdir=/srv/base/lower,upperdir=/srv/base/up,workdir=/srv/base/work", "overlay")},
     "C 254:0 unknown, D 8:1 unknown, E 0:41 union"},
    {"OverlayAtASystemLocationBeforeItsLayersDisk",
     {Mount("254:0", "/", "/", "ext4"),
      Mount("0:40", "/", "/usr", "overlay", "rw,lowerdir=/media/usr-image/usr", "overlay"),
      Mount("8:1", "/", "/media/usr-image", "ext4"), Mount("8:17", "/", "/data", "ext4")},
     "C 254:0 unknown, D 8:17 unknown"},
    // Past the room for layers (all 502 an overlay at "/" can have), a later overlay's layers
    // are not kept, and the disk that holds them keeps its letter.
    {"SystemLayersPastTheRoom",
     [] {
       std::vector<std::string> table = RootOfLayers(500);
       table.push_back(Mount("0:41", "/", "/usr", "overlay", "rw,lowerdir=/media/x/usr", "overlay"));
       table.push_back(Mount("8:1", "/", "/media/x", "ext4"));
       return table;
     }(),
     "C 0:30 union, D 8:200 unknown, E 8:1 unknown"},
    // The deepest mount above a layer holds it, not the last: a disk bound deeper keeps the
    // layer from the disk mounted above it later.
    {"RootOverlayLayerHeldByTheDeeperOfTwo",
     OverlayRoot("lowerdir=/srv/b/lower,upperdir=/srv/b/up,workdir=/srv/b/work",
                 {Mount("8:1", "/", "/srv/b", "ext4"), Mount("8:17", "/", "/srv", "ext4")}),
     "C 0:30 union, D 8:17 unknown, E 8:200 unknown"},
    // A layer lies in a folder as a whole name: /mnt/data holds nothing of /mnt/data2, which
    // no mount holds here, whether listed after the root or before it.
    {"RootOverlayLayerInASiblingFolder",
     OverlayRoot("lowerdir=/mnt/data2/lower,upperdir=/mnt/data2/up,workdir=/mnt/data2/work",
                 {Mount("8:1", "/", "/mnt/data", "ext4")}),
     "C 0:30 union, D 8:1 unknown, E 8:200 unknown"},
    {"RootOverlayLayerInASiblingFolderListedFirst",
     [] {
       std::vector<std::string> table = OverlayRoot(
           "lowerdir=/mnt/data2/lower,upperdir=/mnt/data2/up,workdir=/mnt/data2/work", {});
       table.insert(table.begin(), Mount("8:1", "/", "/mnt/data", "ext4"));
       return table;
     }(),
     "C 0:30 union, D 8:1 unknown, E 8:200 unknown"},
    // The layers' text has room for a line's worth: a layer that fits to its last byte is
    // kept and charged to its disk; one byte short, none of it is kept, and no folder that
    // holds the part that fitted is charged with it.
    {"SystemLayerThatFillsTheTextRoom", LayersFillingTheTextRoomBut(0),
     "C 0:30 union, D 8:200 unknown"},
    {"SystemLayerOneBytePastTheTextRoom", LayersFillingTheTextRoomBut(1),
     "C 0:30 union, D 8:1 unknown, E 8:200 unknown"},
    // Each card's view answers for the card of its own name only, not one whose name starts
    // as its does; the internal storage's view answers for /data only, not for another mount
    // point of the same length listed before it.
    {"AndroidCardViewAnswersForItsOwnCardOnly",
     WithAndroidMarks({Mount("253:5", "/", "/", "erofs"),
                       Mount("8:65", "/", "/mnt/media_rw/AAAA-11112", "exfat"),
                       Mount("179:1", "/", "/mnt/media_rw/AAAA-1111", "vfat"),
                       Mount("0:41", "/", "/storage/AAAA-1111", "fuse", "rw", "/dev/fuse")}),
     "C 253:5 local, D 179:1 unknown"},
    {"AndroidInternalStorageViewAnswersForData",
     WithAndroidMarks({Mount("253:5", "/", "/", "erofs"), Mount("8:9", "/", "/abcd", "ext4"),
                       Mount("253:40", "/", "/data", "f2fs"),
                       Mount("0:40", "/", "/storage/emulated", "fuse", "rw", "/dev/fuse")}),
     "C 253:5 local, D 8:9 unknown, E 253:40 unknown"},
    // A part of C: listed once every letter is taken still makes its disk C:'s.
    {"RootPartListedLateWithEveryLetterTaken",
     [] {
       std::vector<std::string> table = WithMemoryMounts(
           {Mount("0:30", "/", "/", "erofs", "ro", "composefs"),
            Mount("8:1", "/", "/var/home", "xfs")},
           kOtherCapacity + 5);
       table.push_back(Mount("8:1", "/", "/sysroot", "xfs"));
       return table;
     }(),
     "C 0:30 local" + LettersDToZ(100)},
    {"NoLettersPastZ", WithMemoryMounts({Mount("254:0", "/", "/", "ext4")}, 30),
     "C 254:0 unknown" + LettersDToZ(100)},
    // Exactly one volume more than D: to Z: hold, none of them the root's: the last one has
    // no letter, and no bit past Z: is set.
    {"OneVolumeMoreThanTheLettersWithoutRoot", WithMemoryMounts({}, 24),
     LettersDToZ(100).substr(2)},
    {"RootFilesystemSeenFirstWithEveryLetterTaken", RootFirstSeenElsewhereWithFullLetters(),
     "C 254:0 unknown" + LettersDToZ(100)},
    // Once D: to Z: and the room past them are taken, a floppy's mount still takes A: or B:,
    // told by its major alone.
    {"FloppiesAfterEveryOtherLetterIsTaken",
     [] {
       std::vector<std::string> table =
           WithMemoryMounts({Mount("254:0", "/", "/", "ext4")}, kOtherCapacity + 5);
       table.push_back(Mount("2:0", "/", "/media/fd0", "vfat"));
       table.push_back(Mount("2:1", "/", "/media/fd1", "vfat"));
       table.push_back(Mount("8:1", "/", "/data", "ext4"));
       return table;
     }(),
     "A 2:0 unknown, B 2:1 unknown, C 254:0 unknown" + LettersDToZ(100)},
};

class VolumeScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(VolumeScanTest, GivesEachVolumeOneLetter) {
  EXPECT_EQ(LettersOf(GetParam().table, GetParam().drives), GetParam().letters);
}

INSTANTIATE_TEST_SUITE_P(Tables, VolumeScanTest, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase> &info) {
                           return std::string(info.param.name);
                         });

// Where a mount sits decides whether its filesystem is a user's drive or the system's own: here
// a disk's, which no kind of filesystem keeps from being a drive.
TEST(ParseMountRole, SystemLocationsTakeNoLetter) {
  const struct {
    const char *mount_point;
    bool drive;
  } cases[] = {
      {"/", true},
      {"/home", true},
      {"/data", true},
      {"/mnt/usb", true},
      {"/media/u/STICK", true},
      {"/run/media/u/STICK", true},
      {"/run/media", false},
      {"/run/mediax/u", false},
      {"/run", false},
      {"/run/user/1000", false},
      {"/running", true},
      {"/snap/core22/1033", false},
      {"/snap", false},
      {"/snapshots", true},
      {"/var/lib/snapd/snap/firefox/1", false},
      {"/var/lib/docker/overlay2/0a1b/merged", false},
      {"/var/lib/docker", false},
      {"/var/lib/dockerish", true},
      {"/var/lib/containerd/io.containerd.runtime.v2.task/k8s.io/x/rootfs", false},
      {"/var/lib/containers/storage/overlay/0a1b/merged", false},
      {"/var/lib/kubelet/pods/1-2-3/volumes/kubernetes.io~secret/token", false},
      {"/var/lib/lxc/web/rootfs", false},
      {"/var/lib/lxcfs", false},
      {"/var/lib/lxd/storage-pools/default", false},
      {"/var/lib/incus/storage-pools/default", false},
      {"/var/snap/lxd/common/lxd/storage-pools/default", false},
      {"/var/snap/docker/common/var-lib-docker/overlay2/x/merged", false},
      {"/var/lib/machines/debian", false},
      {"/var/lib/mysql", true},
      {"/tmp", false},
      {"/tmp/.mount_FooBarX1", false},
      {"/tmp/usb", true},
      {"/var/tmp", false},
      {"/var/tmp/image", true},
      {"/boot", false},
      {"/boot/efi", false},
      {"/efi", false},
      {"/bootleg", true},
      {"/proc/sys/fs/binfmt_misc", false},
      {"/sys/fs/cgroup", false},
      {"/dev/shm", false},
      {"/devel", true},
      // The operating system's own tree, which on Windows lives on C:.
      {"/usr", false},
      {"/usr/lib/wsl/drivers", false},
      {"/usr/lib/modules/6.6.36-microsoft-standard-WSL2", false},
      {"/usr/local", false},
      {"/usrdata", true},
      {"/etc", false},
      {"/etc/pve", false},
      {"/lib/modules", false},
      {"/lib/live/mount/rootfs/filesystem.squashfs", false},
      {"/library", true},
      {"/lib64", false},
      {"/bin", false},
      {"/sbin", false},
      {"/nix/store", false},
      // The system's state folders themselves, but not what is mounted below them.
      {"/var", false},
      {"/var/log", false},
      {"/var/cache", false},
      {"/var/spool", false},
      {"/var/volatile", false},
      {"/var/log/archive", true},
      {"/var/lib/postgresql", true},
      {"/var/www", true},
      {"/var/run", false},
      {"/var/run/netns/cni-1", false},
      // WSL's plumbing; its Windows drives are drives.
      {"/mnt/wsl", false},
      {"/mnt/wsl/docker-desktop/cli-tools", false},
      {"/mnt/wslg", false},
      {"/mnt/wslg/distro", false},
      {"/mnt/c", true},
      {"/mnt/wsldata", true},
      // Image-based, live and ChromeOS systems' own layers and tools.
      {"/sysroot/ostree/deploy/fedora/var", false},
      {"/ostree", false},
      {"/rofs", false},
      {"/cow", false},
      {"/live/medium", false},
      {"/rom", false},
      {"/overlay", false},
      {"/overlays", true},
      {"/opt/google/cros-containers", false},
      {"/opt/google", true},
      {"/mnt/chromeos", false},
      {"/mnt/chromeos/MyFiles", true},
      {"/esp", false},
      // Appliances' container machinery.
      {"/var/snap/microk8s/common/var/lib/kubelet", false},
      {"/var/snap/microk8s-extra", true},
      {"/mnt/.ix-apps/docker", false},
      {"/var/lib/rancher", false},
      {"/var/lib/rancher/k3s/agent/containerd", false},
      {"/var/lib/ranchers", true},
      {"/gnu/store", false},
      // The display and input servers' socket folders, as a sandbox mounts them.
      {"/tmp/.X11-unix", false},
      {"/tmp/.ICE-unix", false},
      {"/tmp/.XIM-unix", false},
      {"/tmp/.font-unix", false},
      {"/tmp/.X11-unixes", true},
      {"/.modloop", false},
      {"/.modloops", true},
      {"/tmp/SynologyAuthService", false},
      {"/tmp/SynologyAuthService/cache", false},
      {"/tmp/SynologyAuthServices", true},
      {"/gnu", true},
      {"/mnt/tank", true},
  };
  for (const auto &c : cases) {
    std::string line = Mount("8:17", "/", c.mount_point, "ext4");
    EXPECT_EQ(RoleOfLine(line) != MountRole::kNone, c.drive) << c.mount_point;
  }
}

// Below the system's state folders a disk or a share is a drive (a database's disk), but RAM
// is where the system keeps state (folder2ram, log2ram, a spooler's tmpfs): no RAM disk of a
// user's. Elsewhere RAM is a drive as any filesystem is, and at the state folders themselves
// nothing is.
TEST(ParseMountRole, BelowTheStateFoldersRamIsNoDrive) {
  const struct {
    const char *mount_point;
    bool disk_is_drive;
    bool ram_is_drive;
  } cases[] = {
      {"/var/lib/mysql", true, false},   {"/var/lib/openmediavault/rrd", true, false},
      {"/var/spool/cups", true, false},  {"/var/cache/samba", true, false},
      {"/var/log/archive", true, false}, {"/var/tmp/image", true, false},
      {"/var/www", true, false},         {"/var", false, false},
      {"/var/log", false, false},        {"/var/lib/docker", false, false},
      {"/varnish", true, true},          {"/srv/var/lib/x", true, true},
      {"/mnt/ramdisk", true, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(RoleOfLine(Mount("8:17", "/", c.mount_point, "ext4")) != MountRole::kNone,
              c.disk_is_drive)
        << c.mount_point;
    EXPECT_EQ(RoleOfLine(Mount("0:52", "/", c.mount_point, "nfs4", "rw", "server:/export")) !=
                  MountRole::kNone,
              c.disk_is_drive)
        << c.mount_point;
    for (const char *ram : {"tmpfs", "ramfs"}) {
      EXPECT_EQ(RoleOfLine(Mount("0:90", "/", c.mount_point, ram)) != MountRole::kNone,
                c.ram_is_drive)
          << c.mount_point << " " << ram;
    }
  }
}

}  // namespace

namespace {

// The rooms whose sizes users see: a ZFS pool's name as ZFS bounds it, a mount point as long
// as the kernel's path calls take, an identity of such a path and a source as long, the
// volumes D: to Z: are chosen from, and the pool that holds the identities of a scan.
TEST(Rooms, HoldWhatUsersSee) {
  EXPECT_EQ(kPoolNameSize, std::size_t{256});
  EXPECT_EQ(kKeptPathSize, std::size_t{4096});
  EXPECT_EQ(kIdentitySize, std::size_t{8256});
  EXPECT_EQ(kOtherCapacity, 32);
  EXPECT_EQ(kIdentityPoolSize, std::size_t{16384});
}

// A line with a fifth number before its root is none of the table's: its fields cannot be told.
TEST(ScanMountLine, LineWithAFifthNumberTakesNoLetter) {
  for (std::string line : {std::string("36 1 8:17 extra / /data rw - ext4 /dev/sdb1 rw"),
                           std::string("36 1 8:17 5 / /data rw - ext4 /dev/sdb1 rw")}) {
    VolumeScan scan{};
    ScanMountLine({line.data(), line.size()}, &scan);
    DriveLetters letters;
    LettersOfScan(scan, &letters);
    EXPECT_EQ(letters.mask, 0u) << line;
  }
}

// Lines that lack their filesystem's own fields say nothing of a volume.
TEST(ScanMountLine, LineWithoutItsFilesystemFieldsTakesNoLetter) {
  for (std::string line :
       {std::string("36 1 0:50 / /data rw"), std::string("36 1 0:50 / /data rw -"),
        std::string("36 1 0:50 / /data rw shared:1 - tmpfs")}) {
    VolumeScan scan{};
    ScanMountLine({line.data(), line.size()}, &scan);
    DriveLetters letters;
    LettersOfScan(scan, &letters);
    EXPECT_EQ(letters.mask, 0u) << line;
  }
}

// A filesystem mounted over an automount point takes the point's letter even when every other
// letter is taken, so the scan that stops reading lines once it is full still reads it.
// A direct automount inside another's folder is a mount point of its own, and takes its own
// letter; only what is mounted over an automount point answers through its letter.
TEST(ScanMountLine, AutomountInsideAnotherTakesItsOwnLetter) {
  std::vector<std::string> table = {
      Mount("254:0", "/", "/", "ext4"),
      "40 1 0:40 / /data rw - autofs systemd-1 rw,fd=44,pgrp=1,direct",
      "41 40 0:41 / /data/archive rw - autofs systemd-1 rw,fd=45,pgrp=1,direct",
      "42 40 8:33 / /data/scratch rw - ext4 /dev/sdc1 rw",
      "90 41 8:17 / /data/archive rw - ext4 /dev/sdb1 rw",
  };
  VolumeScan scan{};
  for (std::string &line : table) {
    ScanMountLine({line.data(), line.size()}, &scan);
  }
  DriveLetters letters;
  LettersOfScan(scan, &letters);
  EXPECT_EQ(letters.mask, 0x1Cu | (1u << ('F' - 'A')));  // C:, D:, E: and F:
  EXPECT_EQ(letters.of['D' - 'A'].volume.automount_id, 40u);
  EXPECT_EQ(letters.of['D' - 'A'].volume.major, 0u);  // nothing mounted over /data
  EXPECT_EQ(letters.of['E' - 'A'].volume.automount_id, 41u);
  EXPECT_EQ(letters.of['E' - 'A'].volume.minor, 17u);  // sdb1, over /data/archive
  EXPECT_EQ(letters.of['F' - 'A'].volume.minor, 33u);  // sdc1, inside /data
}

// A mount point is kept as the table names it once decoded: a folder whose own name holds a
// backslash and three digits ("a\101", which the kernel writes as "a\134101") is not decoded a
// second time, so what is mounted over an automount point there still answers through it.
TEST(ScanMountLine, AKeptMountPointIsDecodedOnce) {
  std::vector<std::string> table = {
      Mount("254:0", "/", "/", "ext4"),
      "40 1 0:40 / /srv/a\\134101 rw - autofs systemd-1 rw,fd=44,pgrp=1,direct",
      "90 40 8:17 / /srv/a\\134101 rw - ext4 /dev/sdb1 rw",
  };
  VolumeScan scan{};
  for (std::string &line : table) {
    ScanMountLine({line.data(), line.size()}, &scan);
  }
  DriveLetters letters;
  LettersOfScan(scan, &letters);
  EXPECT_EQ(letters.mask, 0x0Cu);  // C: and D:
  EXPECT_EQ(letters.of['D' - 'A'].volume.minor, 17u);
  EXPECT_EQ(std::string(KeptMountPoint(scan, 0)), "/srv/a\\101");
}

TEST(ScanMountLine, MountOverAnAutomountCountsWithEveryLetterTaken) {
  std::vector<std::string> table = {
      Mount("254:0", "/", "/", "ext4"),
      "40 1 0:40 / /data rw - autofs systemd-1 rw,fd=44,pgrp=1,direct",
  };
  table = WithMemoryMounts(table, kOtherCapacity);
  table.push_back("90 40 8:17 / /data rw - ext4 /dev/sdb1 rw");
  VolumeScan scan{};
  for (std::string &line : table) {
    ScanMountLine({line.data(), line.size()}, &scan);
  }
  DriveLetters letters;
  LettersOfScan(scan, &letters);
  EXPECT_EQ(letters.of['D' - 'A'].volume.major, 8u);
  EXPECT_EQ(letters.of['D' - 'A'].volume.minor, 17u);
  EXPECT_EQ(letters.of['D' - 'A'].volume.automount_id, 40u);
}

// Container runtimes' mounts are known by the shape of their paths wherever their state lives;
// folders that merely look alike are a user's.
TEST(HasMachineryShape, FindsRuntimesWhereverTheirStateLives) {
  const std::string id(64, 'a');
  const std::string short_id = "cafe";
  const struct {
    std::string mount_point;
    bool machinery;
  } cases[] = {
      {"/srv/docker/overlay2/" + id + "/merged", true},
      {"/srv/docker/overlay2/" + id + "-init/merged", true},
      {"/data/containers/storage/overlay/" + id + "/merged", true},
      {"/data/containers/storage/overlay-containers/" + id + "/userdata/shm", true},
      {"/srv/docker/containers/" + id + "/mounts/shm", true},
      {"/data/containerd/io.containerd.runtime.v2.task/k8s.io/" + id + "/rootfs", true},
      {"/data/containerd/io.containerd.runtime.v1.linux/moby/" + id + "/rootfs", true},
      {"/data/containerd/io.containerd.grpc.v1.cri/sandboxes/" + id + "/shm", true},
      {"/data/kubelet/pods/0c2d4e6f-8a1b-4c3d-9e5f-a7b9c1d3e5f7/volumes/x~secret/token", true},
      {"/tmp/secrets/kubernetes.io/serviceaccount", true},
      // Look-alikes: a short or non-hex name, a folder missing, another name at the end.
      {"/srv/docker/overlay2/" + short_id + "/merged", false},
      {"/srv/overlay2/site/merged", false},
      {"/srv/overlay2/" + id, false},
      {"/srv/overlay2/" + id + "/mergedx", false},
      {"/srv/xoverlay2/" + id + "/merged", false},
      {"/home/u/kubelet/pods/notes", false},
      {"/home/u/kubelet/pods/0c2d4e6f-8a1b-4c3d-9e5f-a7b9c1d3e5f7x", false},
      {"/data/io.containerd.runtime.v2.task/k8s.io/rootfs", false},
      {"/srv/containers/" + id + "/mounts", false},
      {"/srv/containers/" + id.substr(0, 31) + "/mounts/shm", false},
      {"/tmp/secrets/kubernetes.io", false},
      {"/tmp/secrets/kubernetes.io/serviceaccounts", false},
      {"/tmp/secrets/kubernetes.io.bak/serviceaccount", false},
      {"/", false},
      {"", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(HasMachineryShape(c.mount_point), c.machinery) << c.mount_point;
  }
}

// What a line is to the letters, from its type, source and options where the place leaves it
// open.
TEST(ParseMountRole, FollowsTheTypeSourceAndOptions) {
  const struct {
    const char *point;
    const char *type;
    const char *source;
    const char *options;
    MountRole role;
  } cases[] = {
      {"/data", "autofs", "systemd-1", "rw,fd=44,pgrp=1,timeout=0,minproto=5,maxproto=5,direct",
       MountRole::kAutomount},
      {"/data", "autofs", "systemd-1", "rw,fd=44,pgrp=1,direct,pipe_ino=15551",
       MountRole::kAutomount},
      {"/home", "autofs", "/etc/auto.home", "rw,fd=7,pgrp=1203,timeout=300,indirect",
       MountRole::kNone},
      {"/net", "autofs", "-hosts", "rw,fd=7,pgrp=1203,timeout=300,directory", MountRole::kNone},
      {"/srv/data", "autofs", "/etc/auto.srv", "rw,fd=9,offset", MountRole::kNone},
      {"/media/base", "squashfs", "/dev/root", "ro", MountRole::kRootPart},
      {"/media/base", "squashfs", "/dev/rootfs", "ro", MountRole::kVolume},
      {"/", "ext4", "/dev/root", "rw", MountRole::kRoot},
      {"/sysroot", "xfs", "/dev/vda4", "ro", MountRole::kRootPart},
      {"/sysroot/ostree/deploy/fcos/var", "xfs", "/dev/vda4", "rw", MountRole::kNone},
      {"/home/u/view", "fuse.bindfs", "/srv/share", "rw", MountRole::kNone},
      {"/mnt/user", "fuse.shfs", "shfs", "rw", MountRole::kVolume},
  };
  for (const auto &c : cases) {
    std::string line = Mount("0:90", "/", c.point, c.type, c.options, c.source);
    EXPECT_EQ(RoleOfLine(line), c.role) << line;
  }
}

// A volume with a stand-in number is told from a newcomer by its type, source and mount point,
// byte for byte; past the room an identity has, by its length and the digest of all its bytes.
TEST(VolumeIdentity, TellsANewcomerByTypeSourceAndMountPoint) {
  const std::string long_point = "/mnt/" + std::string(kIdentitySize, 'p');
  // A source that makes the identity of a tmpfs at /mnt/a as long as its room, and one a byte
  // longer: "/mnt/a", NUL, "tmpfs", NUL, source.
  const std::string filling(kIdentitySize - std::strlen("/mnt/a") - 1 - std::strlen("tmpfs") - 1,
                            's');
  // Mount points too long to keep as paths, still within an identity's room.
  const std::string long_path = "/" + std::string(4498, 'q');
  const struct {
    const char *name;
    std::string kept;
    std::string seen;
    bool same;
  } cases[] = {
      {"the same mount", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"),
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"), true},
      {"options do not count", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw,size=1k", "scratch"),
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw,size=2k", "scratch"), true},
      {"another mount point", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"),
       Mount("0:50", "/", "/mnt/b", "tmpfs", "rw", "scratch"), false},
      {"a longer mount point", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"),
       Mount("0:50", "/", "/mnt/ab", "tmpfs", "rw", "scratch"), false},
      {"a shorter mount point", Mount("0:50", "/", "/mnt/ab", "tmpfs", "rw", "scratch"),
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"), false},
      {"another source", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"),
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratcH"), false},
      {"another type", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "scratch"),
       Mount("0:50", "/", "/mnt/a", "ramfs", "rw", "scratch"), false},
      {"the same bytes split otherwise", Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", "ab"),
       Mount("0:50", "/", "b/mnt/a", "tmpfs", "rw", "a"), false},
      {"a difference within the room",
       Mount("0:50", "/", (long_point.substr(0, kIdentitySize - 20) + "x").c_str(), "tmpfs"),
       Mount("0:50", "/", (long_point.substr(0, kIdentitySize - 20) + "y").c_str(), "tmpfs"),
       false},
      {"a difference past the room", Mount("0:50", "/", (long_point + "x").c_str(), "tmpfs"),
       Mount("0:50", "/", (long_point + "y").c_str(), "tmpfs"), false},
      {"the same mount past the room", Mount("0:50", "/", (long_point + "x").c_str(), "tmpfs"),
       Mount("0:50", "/", (long_point + "x").c_str(), "tmpfs"), true},
      {"another type past the room", Mount("0:50", "/", long_point.c_str(), "tmpfs"),
       Mount("0:50", "/", long_point.c_str(), "ramfs"), false},
      {"a difference in the room's last byte",
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", (filling.substr(1) + "x").c_str()),
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", (filling.substr(1) + "y").c_str()), false},
      {"a difference in the first byte past the room",
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", (filling + "x").c_str()),
       Mount("0:50", "/", "/mnt/a", "tmpfs", "rw", (filling + "y").c_str()), false},
      {"long mount points that differ in their last byte",
       Mount("0:50", "/", (long_path + "x").c_str(), "tmpfs"),
       Mount("0:50", "/", (long_path + "y").c_str(), "tmpfs"), false},
      {"the same long mount point", Mount("0:50", "/", (long_path + "x").c_str(), "tmpfs"),
       Mount("0:50", "/", (long_path + "x").c_str(), "tmpfs"), true},
  };
  for (const auto &c : cases) {
    std::string kept = c.kept;
    std::string seen = c.seen;
    MountEntry kept_mount;
    MountEntry seen_mount;
    ASSERT_TRUE(ParseMountLine({kept.data(), kept.size()}, &kept_mount)) << c.name;
    ASSERT_TRUE(ParseMountLine({seen.data(), seen.size()}, &seen_mount)) << c.name;
    static IdentityPool pool;
    pool.used = 0;
    VolumeIdentity identity;
    KeepIdentity(kept_mount, &pool, &identity);
    EXPECT_EQ(HasIdentity(seen_mount, pool, identity), c.same) << c.name;
    EXPECT_EQ(ShowsVolume(seen_mount, VolumeOfMount(seen_mount), VolumeOfMount(kept_mount), pool,
                          identity),
              c.same)
        << c.name;
  }
}

// The scan of a table's lines, one at a time, as the layer scans them.
void ScanAll(std::vector<std::string> table, VolumeScan *scan) {
  for (std::string &line : table) {
    ScanMountLine({line.data(), line.size()}, scan);
  }
}

// A mount point is kept whole when it fits with its NUL, and one a byte longer is not kept at
// all: an empty kept path stands for "too long to tell". So for the first volume kept and for
// the last the scan has room for, after which a volume is not kept.
TEST(ScanMountLine, KeepsAMountPointOnlyWhenItFitsWithItsNul) {
  for (const int before : {0, kOtherCapacity - 1}) {
    for (const std::size_t length : {kKeptPathSize - 1, kKeptPathSize}) {
      SCOPED_TRACE(std::to_string(length) + " bytes, after " + std::to_string(before) + " volumes");
      const std::string point = "/" + std::string(length - 1, 'a');
      std::vector<std::string> table = WithMemoryMounts({}, before);
      table.push_back(Mount("8:17", "/", point.c_str(), "ext4"));
      table.push_back(Mount("8:33", "/", "/late", "ext4"));
      VolumeScan scan{};
      ScanAll(table, &scan);
      const int kept = before == 0 ? 2 : kOtherCapacity;
      ASSERT_EQ(scan.other_count, kept);
      EXPECT_EQ(scan.others[before].volume.minor, 17u);
      EXPECT_EQ(std::string(KeptMountPoint(scan, before)), length < kKeptPathSize ? point : "");
      EXPECT_EQ(scan.others[kept - 1].volume.minor, before == 0 ? 33u : 17u);
    }
  }
}

// With a root of layers the scan reads on once full, for a holder of a layer may make room;
// with none among the volumes, the last room stays the 32nd volume's.
TEST(ScanMountLine, NoVolumePastTheLastRoomWhenNoneHoldsALayer) {
  std::vector<std::string> table =
      WithMemoryMounts({Mount("0:30", "/", "/", "overlay",
                              "rw,lowerdir=/low,upperdir=/up,workdir=/work", "overlay")},
                       kOtherCapacity);
  table.push_back(Mount("8:17", "/", "/late", "ext4"));
  VolumeScan scan{};
  ScanAll(table, &scan);
  ASSERT_EQ(scan.other_count, kOtherCapacity);
  EXPECT_EQ(scan.others[kOtherCapacity - 1].volume.minor,
            static_cast<unsigned>(100 + kOtherCapacity - 1));
  EXPECT_EQ(KeptMountPoint(scan, kOtherCapacity - 1),
            "/mnt/m" + std::to_string(kOtherCapacity - 1));
}

// The identities of a scan share one pool. Filled to its last byte, the pool holds the last
// identity whole; one byte more, and the last identity keeps the bytes that fit, which decide
// with its length and the digest of all its bytes: its mount point, which comes first, stays
// whole, and so does its letter. A mount point cut by the pool's end is not kept.
TEST(ScanMountLine, IdentitiesFillTheirPoolToItsLastByte) {
  const std::vector<std::string> first = {
      Mount("8:1", "/", "/", "ext4", "rw", "/dev/sda1"),
      Mount("0:51", "/", "/m1", "tmpfs", "rw", std::string(8000, 'a').c_str()),
      Mount("0:52", "/", "/m2", "tmpfs", "rw", std::string(8000, 'b').c_str()),
  };
  VolumeScan scan{};
  ScanAll(first, &scan);
  const std::size_t room = kIdentityPoolSize - scan.identities.used;
  const std::string point = "/last";
  // The identity's bytes beyond its source's: mount point, NUL, type, NUL.
  const std::size_t head = point.size() + 1 + std::strlen("tmpfs") + 1;
  for (const std::size_t length : {room - 1, room, room + 1}) {
    SCOPED_TRACE("an identity of " + std::to_string(length) + " bytes in a room of " +
                 std::to_string(room));
    const std::string source(length - head - 1, 's');
    std::string last = Mount("0:53", "/", point.c_str(), "tmpfs", "rw", (source + "x").c_str());
    std::string other_last =
        Mount("0:53", "/", point.c_str(), "tmpfs", "rw", (source + "y").c_str());
    VolumeScan full{};
    ScanAll(first, &full);
    ScanAll({last}, &full);
    ASSERT_EQ(full.other_count, 3);
    EXPECT_EQ(full.identities.used,
              length <= room ? kIdentityPoolSize - room + length : kIdentityPoolSize);
    EXPECT_EQ(KeptMountPoint(full, 2), point);
    MountEntry mount;
    ASSERT_TRUE(ParseMountLine({last.data(), last.size()}, &mount));
    EXPECT_TRUE(HasIdentity(mount, full.identities, full.others[2].identity));
    MountEntry other;
    ASSERT_TRUE(ParseMountLine({other_last.data(), other_last.size()}, &other));
    EXPECT_FALSE(HasIdentity(other, full.identities, full.others[2].identity));
    // The letters keep a copy of what they take, in a pool of their own.
    DriveLetters letters;
    LettersOfScan(full, &letters);
    EXPECT_EQ(letters.mask, 0x3Cu);  // C: to F:
    EXPECT_EQ(MountPointOfLetter(letters, 'F' - 'A'), point);
    EXPECT_EQ(MountPointOfLetter(letters, 'D' - 'A'), "/m1");
    for (std::string line : {last, other_last}) {
      bool mounted[kDriveLetterCount] = {};
      MarkLettersShown({line.data(), line.size()}, letters, mounted);
      EXPECT_EQ(mounted['F' - 'A'], line == last) << line.substr(0, 20);
    }
  }
  // A mount point that fills the room is kept; one a byte longer is cut, and is not.
  for (const std::size_t length : {room, room + 1}) {
    const std::string long_point = "/" + std::string(length - 1, 'p');
    VolumeScan full{};
    ScanAll(first, &full);
    ScanAll({Mount("0:53", "/", long_point.c_str(), "tmpfs")}, &full);
    ASSERT_EQ(full.other_count, 3);
    EXPECT_EQ(KeptMountPoint(full, 2), length <= room ? long_point : "") << length;
  }
}

// When the scan is full with more volumes holding root layers than their room, the first of
// them makes room, and the volumes after it move down with their mount points whole: a shorter
// one over a longer one reads as itself. With as many as their room, they stay, and the later
// volume is not kept: the others fill the rest of the room.
TEST(ScanMountLine, VolumesMovedDownKeepTheirOwnMountPoints) {
  for (const int holder_count : {kRootLayerVolumeRoom, kRootLayerVolumeRoom + 1}) {
    std::string lower;
    std::vector<std::string> table;
    std::vector<std::string> expected;
    for (int i = 0; i < holder_count; ++i) {
      const std::string point = "/layers" + std::to_string(i);
      lower += (i == 0 ? "" : ":") + point + "/low";
      table.push_back(
          Mount(("8:" + std::to_string(16 * i + 1)).c_str(), "/", point.c_str(), "ext4"));
      expected.push_back(point);
    }
    table.insert(
        table.begin(),
        Mount("0:30", "/", "/", "overlay",
              ("rw,lowerdir=" + lower + ",upperdir=/u/up,workdir=/u/w").c_str(), "overlay"));
    for (int i = holder_count; i < kOtherCapacity; ++i) {
      const std::string point = "/m" + std::to_string(i);
      table.push_back(Mount(("0:" + std::to_string(100 + i)).c_str(), "/", point.c_str(), "tmpfs"));
      expected.push_back(point);
    }
    VolumeScan scan{};
    ScanAll(table, &scan);
    ASSERT_EQ(scan.other_count, kOtherCapacity);
    ASSERT_EQ(std::string(KeptMountPoint(scan, 0)), "/layers0");
    // One more volume: past their room, the first layer's holder leaves, and every other
    // moves down one.
    ScanAll({Mount("0:99", "/", "/late", "tmpfs")}, &scan);
    if (holder_count > kRootLayerVolumeRoom) {
      expected.erase(expected.begin());
      expected.push_back("/late");
    }
    std::vector<std::string> kept;
    for (int i = 0; i < scan.other_count; ++i) {
      kept.emplace_back(KeptMountPoint(scan, i));
    }
    EXPECT_EQ(kept, expected) << holder_count << " holders";
  }
}

// A desktop whose disks sit where the families' rows would make them the system's: on Android
// /data, /mnt/data, /storage, /cache and /vendor, on Bottlerocket /local, on
// Container-Optimized OS /mnt/disks, on Ubuntu Core /writable, on Home Assistant OS
// /mnt/overlay and /mnt/boot, on a QNAP /mnt/ext, on LibreELEC /flash, on Volumio /imgpart
// and /static; each of a type no family marks there.
std::vector<std::string> DesktopWithFamiliesFolders() {
  return {Mount("254:0", "/", "/", "ext4"),        Mount("8:1", "/", "/data", "ext4"),
          Mount("8:2", "/", "/mnt/data", "xfs"),   Mount("8:3", "/", "/storage", "xfs"),
          Mount("8:4", "/", "/cache", "ext4"),     Mount("8:5", "/", "/vendor", "ext4"),
          Mount("8:6", "/", "/local", "xfs"),      Mount("8:7", "/", "/mnt/disks", "ext4"),
          Mount("8:8", "/", "/writable", "ext4"),  Mount("8:9", "/", "/mnt/overlay", "xfs"),
          Mount("8:10", "/", "/mnt/boot", "ext4"), Mount("8:11", "/", "/mnt/ext", "xfs"),
          Mount("8:12", "/", "/flash", "xfs"),     Mount("8:13", "/", "/imgpart", "xfs"),
          Mount("8:14", "/", "/static", "xfs")};
}

// Any one marker of any family mounted alone on that desktop, listed after its disks, as a
// tmpfs, as a bind of one of its disks, or as a new filesystem of each type the family mounts
// there, leaves every disk its letter: no single mount tells a family. The cases are made from
// the markers' table.
TEST(ScanMountLine, ADesktopWithOneMarkKeepsEveryDrive) {
  const std::string desktop = LettersOf(DesktopWithFamiliesFolders());
  ASSERT_EQ(desktop,
            "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 8:3 unknown, G 8:4 unknown, "
            "H 8:5 unknown, I 8:6 unknown, J 8:7 unknown, K 8:8 unknown, L 8:9 unknown, "
            "M 8:10 unknown, N 8:11 unknown, O 8:12 unknown, P 8:13 unknown, Q 8:14 unknown");
  for (const FamilyMarker &marker : kFamilyMarkers) {
    std::string point(marker.mount_point);
    point += marker.reach == Reach::kChild ? "com.android.runtime" : "";
    std::vector<std::string> marks = {Mount("0:90", "/", point.c_str(), "tmpfs"),
                                      Mount("8:1", "/sub", point.c_str(), "ext4")};
    for (const std::string_view type : marker.fs_types) {
      if (!type.empty()) {
        marks.push_back(Mount("7:9", "/", point.c_str(), std::string(type).c_str()));
      }
    }
    for (const std::string &mark : marks) {
      std::vector<std::string> table = DesktopWithFamiliesFolders();
      table.push_back(mark);
      const std::string letters = LettersOf(table);
      EXPECT_EQ(letters.substr(0, desktop.size()), desktop) << mark;
    }
  }
}

// The same desktop with a whole family's marks is no family's: its root is read-write, and
// names alone, however many, take no disk's letter. With its root read-only, a family whose
// marks are more than it needs is told beyond doubt and its rows take the disks at its folders;
// one with no mark to spare (Home Assistant OS, LibreELEC, Volumio) is told, but leaves its
// folders' disks their letters, none being of the system's storage.
TEST(ScanMountLine, ADesktopWithAFamilysMarksIsThatFamilysOnlyBesideAReadOnlyRoot) {
  const std::string every =
      "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 8:3 unknown, G 8:4 unknown, "
      "H 8:5 unknown, I 8:6 unknown, J 8:7 unknown, K 8:8 unknown, L 8:9 unknown, "
      "M 8:10 unknown, N 8:11 unknown, O 8:12 unknown, P 8:13 unknown, Q 8:14 unknown";
  const struct {
    Family family;
    std::string read_only_letters;
  } cases[] = {
      {Family::kAndroid, "C 254:0 unknown, D 8:6 unknown, E 8:8 unknown"},
      {Family::kBottlerocket,
       "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 8:3 unknown, G 8:4 unknown, "
       "H 8:5 unknown, I 8:7 unknown, J 8:8 unknown"},
      {Family::kContainerOptimizedOs,
       "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 8:3 unknown, G 8:4 unknown, "
       "H 8:5 unknown, I 8:6 unknown, J 8:8 unknown"},
      {Family::kUbuntuCore,
       "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 8:3 unknown, G 8:4 unknown, "
       "H 8:5 unknown, I 8:6 unknown, J 8:7 unknown"},
      {Family::kHomeAssistantOs, every},
      {Family::kQnapQts,
       "C 254:0 unknown, D 8:1 unknown, E 8:2 unknown, F 8:3 unknown, G 8:4 unknown, "
       "H 8:5 unknown, I 8:6 unknown, J 8:7 unknown, K 8:8 unknown, L 8:9 unknown, "
       "M 8:10 unknown"},
      {Family::kLibreElec, every},
      {Family::kVolumio, every},
  };
  for (const auto &c : cases) {
    std::vector<std::string> table = DesktopWithFamiliesFolders();
    int minor = 0;
    for (const FamilyMarker &marker : kFamilyMarkers) {
      if (marker.family == c.family && marker.reach != Reach::kChild) {
        // Mounts without a device, so that the marks take no letter themselves where a row
        // for every machine leaves one to them.
        table.push_back(Mount(("0:" + std::to_string(200 + minor++)).c_str(), "/",
                              std::string(marker.mount_point).c_str(),
                              std::string(marker.fs_types[0]).c_str()));
      }
    }
    EXPECT_EQ(LettersOf(table).substr(0, every.size()), every) << static_cast<int>(c.family);
    table.front() = ReadOnly(table.front());
    EXPECT_EQ(LettersOf(table).substr(0, c.read_only_letters.size()), c.read_only_letters)
        << static_cast<int>(c.family) << " read-only";
  }
}

// How the drive system read the table: the passes over it (each starts at a seek to its
// start) and the bytes read in all.
struct TableReads {
  int passes;
  std::size_t bytes;
};
TableReads table_reads;

// The letters of a table as the program scans it: read from a file by ScanMountTable through
// a drive system that counts the reads into table_reads.
std::string LettersOfFile(const std::vector<std::string> &table) {
  char path[] = "/tmp/drive-letters-test-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  std::string text;
  for (const std::string &line : table) {
    text += line + "\n";
  }
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  DriveSystem counting = FixtureSystem("/nonexistent/mountinfo", "/nonexistent/sys");
  counting.read = [](int file, void *buffer, std::size_t size) {
    const ssize_t got = read(file, buffer, size);
    table_reads.bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
    return got;
  };
  counting.lseek = [](int file, off_t offset, int whence) {
    ++table_reads.passes;
    return lseek(file, offset, whence);
  };
  table_reads = TableReads{0, 0};
  UseDriveSystem(&counting);
  static VolumeScan scan;
  StartScan(&scan);
  EXPECT_EQ(ScanMountTable(fd, &scan), 0);
  UseDriveSystem(nullptr);
  close(fd);
  unlink(path);
  // The table is read once, whatever the order of its lines.
  EXPECT_EQ(table_reads.passes, 1);
  EXPECT_EQ(table_reads.bytes, text.size());
  return LettersText(scan);
}

// What a table's letters give, whatever letter each takes: C:'s volume, then the others' in
// sorted order.
std::string VolumesLettered(const std::string &letters) {
  std::vector<std::string> volumes;
  std::string system;
  std::size_t start = 0;
  while (start < letters.size()) {
    std::size_t end = letters.find(", ", start);
    end = end == std::string::npos ? letters.size() : end;
    const std::string entry = letters.substr(start, end - start);
    if (entry.rfind("C ", 0) == 0) {
      system = entry;
    } else {
      volumes.push_back(entry.substr(2));
    }
    start = end + 2;
  }
  std::sort(volumes.begin(), volumes.end());
  std::string text = system;
  for (const std::string &volume : volumes) {
    text += "; " + volume;
  }
  return text;
}

// The deepest mount above each layer of the root's overlay holds it, whatever the order of
// the lines: the root's own, the disks at /srv and /srv/x, a tmpfs at /t with a disk at /t/d
// in it, and a data disk, in every order.
TEST(ScanMountTable, TheDeepestHolderOfALayerInEveryLineOrder) {
  const std::vector<std::string> lines = {
      Mount("0:30", "/", "/", "overlay",
            "rw,lowerdir=/srv/x/lower:/t/d/lower,upperdir=/srv/x/up,workdir=/srv/x/work",
            "overlay"),
      Mount("8:1", "/", "/srv", "ext4"),
      Mount("8:17", "/", "/srv/x", "ext4"),
      Mount("0:50", "/", "/t", "tmpfs"),
      Mount("8:49", "/", "/t/d", "ext4"),
      Mount("8:33", "/", "/data", "ext4"),
  };
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  int orders = 0;
  do {
    std::vector<std::string> table;
    std::string names;
    for (const std::size_t i : order) {
      table.push_back(lines[i]);
      names += " " + std::to_string(i);
    }
    EXPECT_EQ(VolumesLettered(LettersOfFile(table)),
              "C 0:30 union; 0:50 memory; 8:1 unknown; 8:33 unknown")
        << "lines in the order" << names;
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 720);
}

// A disk charged with a layer so far gives up its room once every letter is taken, and gets
// it back when a deeper mount listed later turns out to hold the layer: the same letters as
// when that mount is listed first.
TEST(ScanMountTable, AHolderThatGaveUpItsRoomGetsItBack) {
  const std::string root =
      Mount("0:30", "/", "/", "overlay",
            "rw,lowerdir=/srv/x/lower,upperdir=/srv/x/up,workdir=/srv/x/work", "overlay");
  const std::string srv = Mount("8:1", "/", "/srv", "ext4");
  const std::string deeper = Mount("8:17", "/", "/srv/x", "ext4");
  const std::vector<std::string> filler = WithMemoryMounts({}, kOtherCapacity);
  std::string expected = "C 0:30 union, D 8:1 unknown";
  for (int i = 0; i < kDriveLetterCount - 'E' + 'A'; ++i) {
    expected += ", " + std::string(1, static_cast<char>('E' + i)) +
                " 0:" + std::to_string(100 + i) + " memory";
  }
  const struct {
    const char *name;
    std::vector<std::string> before_filler;
    std::vector<std::string> after_filler;
  } orders[] = {
      {"the deeper mount last", {root, srv}, {deeper}},
      {"the deeper mount after the disk", {root, srv, deeper}, {}},
      {"the deeper mount first", {deeper, root, srv}, {}},
      {"the root last", {srv}, {deeper, root}},
  };
  for (const auto &order : orders) {
    std::vector<std::string> table = order.before_filler;
    table.insert(table.end(), filler.begin(), filler.end());
    table.insert(table.end(), order.after_filler.begin(), order.after_filler.end());
    EXPECT_EQ(LettersOfFile(table), expected) << order.name;
  }
}

// The table is read once, however its lines leave the layers' holders unknown until its end:
// a root listed last whose layer a disk listed first holds so far, and a deeper one listed
// after every letter is taken; each tells its letters from the one read.
TEST(ScanMountTable, ReadsATableWhoseHoldersAreKnownOnlyAtItsEndOnce) {
  std::vector<std::string> table = {Mount("8:1", "/", "/srv", "ext4")};
  const std::vector<std::string> filler = WithMemoryMounts({}, kOtherCapacity);
  table.insert(table.end(), filler.begin(), filler.end());
  table.push_back(Mount("8:17", "/", "/srv/x", "ext4"));
  table.push_back(Mount("0:30", "/", "/", "overlay",
                        "rw,lowerdir=/srv/x/lower,upperdir=/srv/x/up,workdir=/srv/x/work",
                        "overlay"));
  std::size_t size = 0;
  for (const std::string &line : table) {
    size += line.size() + 1;
  }
  std::string expected = "C 0:30 union, D 8:1 unknown";
  for (int i = 0; i < kDriveLetterCount - 'E' + 'A'; ++i) {
    expected += ", " + std::string(1, static_cast<char>('E' + i)) +
                " 0:" + std::to_string(100 + i) + " memory";
  }
  EXPECT_EQ(LettersOfFile(table), expected);
  EXPECT_EQ(table_reads.passes, 1);
  EXPECT_EQ(table_reads.bytes, size);
}

// A mount inside a kept volume's folder, listed once every volume's room is taken and before
// the layer it holds is known, leaves the volume its letter while the early mounts' room holds
// it: as the room's last, not past it. Every volume before it is kept, so that the mounts
// inside are the only early ones.
TEST(ScanMountTable, InnerMountsHoldLayersUpToTheirRoom) {
  for (const int others_inside : {kEarlyMountCapacity - 1, kEarlyMountCapacity}) {
    std::vector<std::string> table =
        WithMemoryMounts({Mount("8:1", "/", "/srv", "ext4")}, kOtherCapacity - 1);
    for (int i = 0; i < others_inside; ++i) {
      table.push_back(Mount(("0:" + std::to_string(300 + i)).c_str(), "/",
                            ("/srv/in" + std::to_string(i)).c_str(), "tmpfs"));
    }
    table.push_back(Mount("8:17", "/", "/srv/x", "ext4"));
    table.push_back(Mount("0:30", "/", "/", "overlay",
                          "rw,lowerdir=/srv/x/lower,upperdir=/srv/x/up,workdir=/srv/x/work",
                          "overlay"));
    std::string expected = "C 0:30 union";
    if (others_inside < kEarlyMountCapacity) {
      expected += ", D 8:1 unknown";
      for (int i = 0; i < kDriveLetterCount - 'E' + 'A'; ++i) {
        expected += ", " + std::string(1, static_cast<char>('E' + i)) +
                    " 0:" + std::to_string(100 + i) + " memory";
      }
    } else {
      expected += LettersDToZ(100);  // the disk at /srv is charged with the layer
    }
    EXPECT_EQ(LettersOfFile(table), expected) << others_inside << " mounts inside first";
  }
}

}  // namespace

namespace {

// A pair of lines whose order is kept: the first is listed before the second (the second
// mounted over the first, say). None when first is past the table.
struct ListedInOrder {
  std::size_t first = ~std::size_t{0};
  std::size_t second = 0;
};

// What a table's letters give (as VolumesLettered writes them) in every order of its lines,
// the root's among them, as the kernel may list a mount moved or propagated anywhere; but with
// pair.first before pair.second, when a pair is given.
void ExpectTheSameInEveryOrder(const std::vector<std::string> &lines, const std::string &expected,
                               ListedInOrder pair = {}) {
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    if (pair.first < lines.size() && std::find(order.begin(), order.end(), pair.first) >
                                         std::find(order.begin(), order.end(), pair.second)) {
      continue;
    }
    std::vector<std::string> table;
    std::string names;
    for (const std::size_t i : order) {
      table.push_back(lines[i]);
      names += " " + std::to_string(i);
    }
    const std::string got = VolumesLettered(LettersOf(table));
    EXPECT_EQ(got, expected) << "lines in the order" << names;
    if (got != expected) {
      return;  // one order that fails says it; the rest would repeat it
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// An overlay at a system location is C:'s part only in the system's own tree; at the system's
// runtime, state or scratch folders it is a program's (a container's rootfs, a build chroot's
// union), and the disk its layers live on keeps its letter.
TEST(ScanMountTable, OnlyTheSystemTreesOverlaysChargeTheirLayersDisk) {
  const std::string id(64, 'a');
  const struct {
    std::string point;
    bool disk_lettered;
  } cases[] = {
      {"/run/containerd/io.containerd.runtime.v2.task/k8s.io/" + id + "/rootfs", true},
      {"/run/schroot/mount/sid-amd64-sbuild-0a1b2c3d", true},
      {"/var/run/x/merged", true},
      {"/var/lib/machines/build", true},
      {"/dev/shm/merged", true},
      {"/usr", false},
      {"/usr/lib/modules/6.1.0", false},
      {"/lib/modules", false},
      {"/etc", false},
      {"/opt/cni/bin", false},
      {"/nix/store", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.point);
    const std::vector<std::string> lines = {
        Mount("259:2", "/", "/", "ext4", "rw", "/dev/nvme0n1p2"),
        Mount("8:17", "/", "/data", "xfs", "rw", "/dev/sdb1"),
        Mount("0:87", "/", c.point.c_str(), "overlay",
              "rw,lowerdir=/data/c/s/12/fs,upperdir=/data/c/s/13/fs,workdir=/data/c/s/13/work",
              "overlay")};
    ExpectTheSameInEveryOrder(
        lines, c.disk_lettered ? "C 259:2 unknown; 8:17 unknown" : "C 259:2 unknown");
  }
}

// The deepest mount above a layer holds it wherever the table lists it, the volume it sits in
// and the root's overlay: a second mount of a disk, listed before or after the disk's first,
// and a bind of a folder inside a stick, listed before or after the stick.
TEST(ScanMountTable, ALayersHolderListedAnywhere) {
  const std::string data = Mount("8:200", "/", "/data", "ext4");
  const struct {
    const char *name;
    std::vector<std::string> lines;
    std::string volumes;
  } cases[] = {
      {"a second mount of the holder",
       {Mount("0:30", "/", "/", "overlay",
              "rw,lowerdir=/mnt/b/low,upperdir=/mnt/b/up,workdir=/mnt/b/work", "overlay"),
        Mount("8:17", "/", "/mnt/b2", "ext4"), Mount("8:17", "/", "/mnt/b", "ext4"), data},
       "C 0:30 union; 8:200 unknown"},
      {"a bind of another disk's folder in a stick",
       {Mount("0:30", "/", "/", "overlay",
              "rw,lowerdir=/mnt/a/view/low,upperdir=/mnt/a/view/up,workdir=/mnt/a/view/w",
              "overlay"),
        Mount("8:17", "/", "/mnt/a", "vfat"), Mount("8:33", "/part", "/mnt/a/view", "ext4"),
        Mount("8:33", "/", "/srv/disk", "ext4"), data},
       "C 0:30 union; 8:17 unknown; 8:200 unknown"},
      {"a bind of the system's RAM in a stick",
       {Mount("0:30", "/", "/", "overlay",
              "rw,lowerdir=/mnt/a/view/low,upperdir=/mnt/a/view/up,workdir=/mnt/a/view/w",
              "overlay"),
        Mount("0:25", "/", "/run", "tmpfs"), Mount("8:17", "/", "/mnt/a", "vfat"),
        Mount("0:25", "/live", "/mnt/a/view", "tmpfs"), data},
       "C 0:30 union; 8:17 unknown; 8:200 unknown"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheSameInEveryOrder(c.lines, c.volumes);
  }
}

// Of two mounts at one folder above a layer, the later covers the earlier and holds the layer,
// wherever the root's overlay and the volume around them are listed: the earlier keeps its
// letter, whether the later is a disk's own mount or a bind of a folder of one.
TEST(ScanMountTable, TheLaterOfTwoMountsAtOneFolderHoldsTheLayer) {
  const std::string root =
      Mount("0:30", "/", "/", "overlay",
            "rw,lowerdir=/srv/b/low,upperdir=/srv/b/up,workdir=/srv/b/work", "overlay");
  const std::string data = Mount("8:200", "/", "/data", "ext4");
  const struct {
    const char *name;
    std::string earlier;
    std::string later;
    std::vector<std::string> others;
    std::string volumes;
  } cases[] = {
      {"two disks",
       Mount("8:1", "/", "/srv/b", "ext4"),
       Mount("8:17", "/", "/srv/b", "ext4"),
       {},
       "C 0:30 union; 8:1 unknown; 8:200 unknown"},
      {"a disk, then a bind of a folder of another",
       Mount("8:1", "/", "/srv/b", "ext4"),
       Mount("8:17", "/sub", "/srv/b", "ext4"),
       {Mount("8:17", "/", "/srv/c", "ext4")},
       "C 0:30 union; 8:1 unknown; 8:200 unknown"},
      {"a bind of a folder of a disk, then another disk",
       Mount("8:1", "/sub", "/srv/b", "ext4"),
       Mount("8:17", "/", "/srv/b", "ext4"),
       {Mount("8:1", "/", "/srv/a", "ext4")},
       "C 0:30 union; 8:1 unknown; 8:200 unknown"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {c.earlier, c.later, root, data};
    lines.insert(lines.end(), c.others.begin(), c.others.end());
    ExpectTheSameInEveryOrder(lines, c.volumes, {0, 1});
  }
}

// RAM first mounted at the system's locations is the system's: a later mount of it takes no
// letter wherever it is (a bind of /dev/shm, /run/lock or /tmp beside a chroot), while the
// system's RAM listed after a user's own mount of it leaves that mount its letter, and a disk
// first seen at a system location (a host's tree at a runtime's folder) stays a drive.
TEST(ScanMountTable, TheSystemsRamTakesNoLetterWhereverItIsBound) {
  const std::string root = Mount("259:2", "/", "/", "ext4");
  const std::string ramdisk = Mount("0:60", "/", "/mnt/ramdisk", "tmpfs");
  const struct {
    const char *name;
    std::string first;
    std::string later;
    std::string volumes;
  } cases[] = {
      {"/dev/shm bound into a folder", Mount("0:24", "/", "/dev/shm", "tmpfs"),
       Mount("0:24", "/", "/srv/build/root/dev/shm", "tmpfs"), "C 259:2 unknown; 0:60 memory"},
      {"/run/lock bound in a user's folder", Mount("0:26", "/", "/run/lock", "tmpfs"),
       Mount("0:26", "/", "/home/u/lock", "tmpfs"), "C 259:2 unknown; 0:60 memory"},
      {"/tmp bound below /mnt", Mount("0:27", "/", "/tmp", "tmpfs"),
       Mount("0:27", "/", "/mnt/tmp", "tmpfs"), "C 259:2 unknown; 0:60 memory"},
      {"a user's RAM disk bound into /run", Mount("0:61", "/", "/srv/ram", "tmpfs"),
       Mount("0:61", "/", "/run/ram", "tmpfs"), "C 259:2 unknown; 0:60 memory; 0:61 memory"},
      {"a disk seen first in a host's tree at /run/host",
       Mount("8:1", "/", "/run/host/mnt/d", "ext4"), Mount("8:1", "/", "/mnt/d", "ext4"),
       "C 259:2 unknown; 0:60 memory; 8:1 unknown"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheSameInEveryOrder({c.first, c.later, root, ramdisk}, c.volumes, {0, 1});
  }
}

// The system's RAM is known by its number up to the room's last: RAM with a later number,
// bound elsewhere, takes a letter there.
TEST(ScanMountTable, TheSystemsRamIsKnownUpToItsRoom) {
  for (const unsigned minor : {kSystemRamRoom - 1, kSystemRamRoom}) {
    const std::string number = "0:" + std::to_string(minor);
    const std::vector<std::string> table = {
        Mount("259:2", "/", "/", "ext4"), Mount(number.c_str(), "/", "/dev/shm", "tmpfs"),
        Mount(number.c_str(), "/", "/srv/chroot/dev/shm", "tmpfs")};
    EXPECT_EQ(LettersOf(table), minor < kSystemRamRoom ? "C 259:2 unknown"
                                                       : "C 259:2 unknown, D " + number + " memory")
        << minor;
  }
}

// A chroot being set up, told by a kernel interface at its folder's proc, sys or dev, whether
// its folder is a disk of its own or a folder of another: the RAM its set-up mounts at its dev,
// dev/shm, run and tmp takes no letter, in any order of the lines, while a RAM disk elsewhere in
// it, or one at those folders of a folder without an interface, takes its letter.
TEST(ScanMountTable, AChrootsSetUpRamTakesNoLetter) {
  const std::string root = Mount("259:2", "/", "/", "ext4");
  const struct {
    const char *name;
    std::vector<std::string> lines;
    std::string volumes;
  } cases[] = {
      {"arch-chroot's shm and tmp in a new system's disk",
       {root, Mount("8:2", "/", "/mnt", "ext4"), Mount("0:3", "/", "/mnt/proc", "proc"),
        Mount("0:70", "/", "/mnt/dev/shm", "tmpfs"), Mount("0:71", "/", "/mnt/tmp", "tmpfs"),
        Mount("0:72", "/", "/mnt/home/ram", "tmpfs")},
       "C 259:2 unknown; 0:72 memory; 8:2 unknown"},
      {"a build chroot that is only a folder",
       {root, Mount("0:5", "/", "/srv/build/root/dev", "devtmpfs"),
        Mount("0:80", "/", "/srv/build/root/run", "tmpfs"),
        Mount("0:81", "/", "/srv/build/root/tmp", "tmpfs"),
        Mount("0:82", "/", "/srv/build/root/scratch", "tmpfs")},
       "C 259:2 unknown; 0:82 memory"},
      {"a runc bundle's rootfs while it starts",
       {root, Mount("0:20", "/", "/home/u/bundle/rootfs/sys", "sysfs"),
        Mount("0:90", "/", "/home/u/bundle/rootfs/dev", "tmpfs"),
        Mount("0:91", "/", "/home/u/bundle/rootfs/dev/shm", "tmpfs"),
        Mount("0:92", "/", "/home/u/bundle/rootfs/run", "tmpfs")},
       "C 259:2 unknown"},
      {"those folders without an interface",
       {root, Mount("0:93", "/", "/srv/x/dev", "tmpfs"), Mount("0:94", "/", "/srv/x/tmp", "tmpfs"),
        Mount("0:95", "/", "/srv/x/devs", "sysfs")},
       "C 259:2 unknown; 0:93 memory; 0:94 memory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheSameInEveryOrder(c.lines, c.volumes);
  }
}

// Chroots are kept up to their room: the last that fits leaves its set-up's RAM no letter, and
// the one past it is judged as written, its tmp a RAM disk.
TEST(ScanMountTable, ChrootsAreKnownUpToTheirRoom) {
  std::vector<std::string> table = {Mount("259:2", "/", "/", "ext4")};
  for (int i = 0; i <= kChrootRoom; ++i) {
    const std::string folder = "/srv/c" + std::to_string(i);
    table.push_back(
        Mount(("0:" + std::to_string(300 + i)).c_str(), "/", (folder + "/proc").c_str(), "proc"));
    table.push_back(
        Mount(("0:" + std::to_string(400 + i)).c_str(), "/", (folder + "/tmp").c_str(), "tmpfs"));
  }
  EXPECT_EQ(LettersOf(table),
            "C 259:2 unknown, D 0:" + std::to_string(400 + kChrootRoom) + " memory");
}

// A root overlay whose layers are named by the paths they had in the initramfs before a
// pivot_root, and now lie below the old root's RAM: the layers are matched there, so the old
// root's RAM, its images and the RAM of its changes take no letter, a persistence disk whose
// folder holds the changes is C:'s, and the boot stick that holds only the images' files, and a
// data disk, stay drives; in any order of the lines.
TEST(ScanMountTable, LayersNamedBeforeAPivotLieBelowTheOldRoot) {
  const std::string porteus_root = Mount(
      "0:30", "/", "/", "overlay",
      "rw,lowerdir=/memory/images/001-core.xzm:/memory/images/000-kernel.xzm,upperdir=/memory/"
      "changes/upper,workdir=/memory/changes/work",
      "overlay");
  const std::string images[] = {
      Mount("7:0", "/", "/mnt/live/memory/images/000-kernel.xzm", "squashfs", "ro", "/dev/loop0"),
      Mount("7:1", "/", "/mnt/live/memory/images/001-core.xzm", "squashfs", "ro", "/dev/loop1")};
  const struct {
    const char *name;
    std::vector<std::string> lines;
    std::string volumes;
  } cases[] = {
      {"changes in RAM",
       {porteus_root, Mount("0:2", "/", "/mnt/live", "tmpfs"), images[0], images[1],
        Mount("0:31", "/", "/mnt/live/memory/changes", "tmpfs"),
        Mount("8:17", "/", "/mnt/sdb1", "vfat", "rw", "/dev/sdb1")},
       "C 0:30 union; 8:17 unknown"},
      {"changes in a folder of the stick",
       {porteus_root, Mount("0:2", "/", "/mnt/live", "rootfs"), images[0], images[1],
        Mount("8:17", "/porteus/changes", "/mnt/live/memory/changes", "vfat", "rw", "/dev/sdb1"),
        Mount("8:17", "/", "/mnt/sdb1", "vfat", "rw", "/dev/sdb1")},
       "C 0:30 union"},
      {"a save partition that holds only a file",
       {Mount("0:30", "/", "/", "overlay",
              "rw,lowerdir=/pup_ro2,upperdir=/pup_rw/upper,workdir=/pup_rw/work", "overlay"),
        Mount("0:1", "/", "/initrd", "rootfs"),
        Mount("7:2", "/", "/initrd/pup_ro2", "squashfs", "ro", "/dev/loop2"),
        Mount("0:33", "/", "/initrd/pup_rw", "tmpfs"),
        Mount("8:2", "/", "/initrd/mnt/dev_save", "ext4", "rw", "/dev/sda2")},
       "C 0:30 union; 8:2 unknown"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheSameInEveryOrder(c.lines, c.volumes);
  }
}

// No old root without the evidence: RAM with a disk below it whose path there holds no layer (a
// name a layer's folder only starts with), or a disk (not RAM) around a folder that would hold
// one, is no old root, and their volumes keep their letters.
TEST(ScanMountTable, NoOldRootWithoutItsEvidence) {
  const std::string root =
      Mount("0:30", "/", "/", "overlay", "rw,lowerdir=/memory/images/a,upperdir=/u/up,workdir=/u/w",
            "overlay");
  EXPECT_EQ(VolumesLettered(LettersOf({root, Mount("0:40", "/", "/mnt/ram", "tmpfs"),
                                       Mount("8:1", "/", "/mnt/ram/mem", "ext4")})),
            "C 0:30 union; 0:40 memory; 8:1 unknown");
  EXPECT_EQ(VolumesLettered(LettersOf(
                {root, Mount("8:2", "/", "/mnt/disk", "ext4"),
                 Mount("7:0", "/", "/mnt/disk/memory/images/a", "squashfs", "ro", "/dev/loop0")})),
            "C 0:30 union; 7:0 local; 8:2 unknown");
}

// A line whose head does not parse holds nothing: the mount point the line before it had is not
// taken for its own, so the disk at that folder still holds the layer there.
TEST(ScanMountTable, ALineWithoutAMountPointHoldsNoLayer) {
  EXPECT_EQ(LettersOfFile(
                {Mount("8:1", "/", "/mnt/x", "ext4"), "999 1 8:33 /",
                 Mount("0:30", "/", "/", "overlay",
                       "rw,lowerdir=/mnt/x/low,upperdir=/mnt/x/up,workdir=/mnt/x/w", "overlay")}),
            "C 0:30 union");
}

// A scan made without StartScan, as a caller may declare one, starts with no system RAM known,
// whatever its memory held: built over bytes all set, it still gives a RAM disk its letter.
TEST(ScanMountLine, ANewScanKnowsNoSystemRam) {
  alignas(VolumeScan) static unsigned char bytes[sizeof(VolumeScan)];
  std::memset(bytes, 0xFF, sizeof bytes);
  auto *scan = new (bytes) VolumeScan;
  for (std::string line :
       {Mount("259:2", "/", "/", "ext4"), Mount("0:61", "/", "/srv/ram", "tmpfs")}) {
    ScanMountLine({line.data(), line.size()}, scan);
  }
  EXPECT_EQ(LettersText(*scan), "C 259:2 unknown, D 0:61 memory");
  scan->~VolumeScan();
}

}  // namespace
