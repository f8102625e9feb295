// A table's family, from its markers and what the kernel says of its root and its markers'
// devices: markers alone, however many, tell no family; a read-only or RAM root, or an image
// backed on a marker, must come with them. The cases at the edges are made from the markers'
// table itself, so a new marker is covered.
#include "family_evidence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "machine_table.h"
#include "mount_location.h"
#include "rules/locations.h"

namespace {

struct MarkedMount {
  std::string mount_point;  // "/" for the root
  std::string fs_type;      // as the table writes it
  unsigned major = 0;
  unsigned minor = 0;
  bool read_only = false;  // for the root: mounted ro
};

constexpr const char *kNoSysfs = "/nonexistent/sys";

FamilyEvidence EvidenceOf(const std::vector<MarkedMount> &mounts) {
  FamilyEvidence evidence;
  ClearFamilyEvidence(&evidence);
  for (const MarkedMount &mount : mounts) {
    if (mount.mount_point == "/") {
      MountEntry root{};
      root.mount_point = mount.mount_point;
      root.fs_type = mount.fs_type;
      root.mount_options = mount.read_only ? "ro,relatime" : "rw,relatime";
      root.major = mount.major;
      root.minor = mount.minor;
      NoteFamilyRoot(root, &evidence);
    } else {
      NoteFamilyMarker(MarkerAt(mount.mount_point), mount.fs_type, mount.major, mount.minor,
                       &evidence);
    }
  }
  return evidence;
}

// What a family's evidence comes to: 0 not told, 1 told, 2 beyond doubt.
int Verdict(Family family, const std::vector<MarkedMount> &mounts,
            const char *sys_root = kNoSysfs) {
  const FamilyWeight weight = WeighFamily(family, EvidenceOf(mounts), sys_root);
  return weight.beyond_doubt ? 2 : weight.told ? 1 : 0;
}

// A mount point the marker reaches, and one of its family's types there.
MarkedMount AtMarker(const FamilyMarker &marker, std::string_view type = {}) {
  const std::string path(marker.mount_point);
  const std::string point = marker.reach == Reach::kChild  ? path + "com.example.pkg"
                            : marker.reach == Reach::kTree ? path + "/sub"
                                                           : path;
  return {point, std::string(type.empty() ? marker.fs_types[0] : type)};
}

// Mount points that only look like the marker's: its name with more after it, and for a
// folder or its children, one folder too deep.
std::vector<std::string> LookAlikes(const FamilyMarker &marker) {
  std::string path(marker.mount_point);
  if (marker.reach == Reach::kChild) {
    path.pop_back();
    return {path + "data/pkg", path + "/pkg/sub"};
  }
  std::vector<std::string> points = {path + "data", path + "-x/sub"};
  if (marker.reach == Reach::kFolder) {
    points.push_back(path + "/sub");
  }
  return points;
}

// The first count markers of the family other than the one at skip, each at its own folder.
std::vector<MarkedMount> OtherMarkers(Family family, std::size_t skip, int count) {
  std::vector<MarkedMount> mounts;
  for (std::size_t i = 0; i < std::size(kFamilyMarkers) && static_cast<int>(mounts.size()) < count;
       ++i) {
    if (i != skip && kFamilyMarkers[i].family == family) {
      mounts.push_back(AtMarker(kFamilyMarkers[i]));
    }
  }
  EXPECT_EQ(static_cast<int>(mounts.size()), count) << "the family has too few markers";
  return mounts;
}

std::string Described(const std::vector<MarkedMount> &mounts) {
  std::string text;
  for (const MarkedMount &mount : mounts) {
    text += " " + mount.mount_point + " (" + mount.fs_type + (mount.read_only ? ", ro" : "") + ")";
  }
  return text;
}

int MarkersOf(Family family) {
  int count = 0;
  for (const FamilyMarker &marker : kFamilyMarkers) {
    count += marker.family == family;
  }
  return count;
}

int Needed(Family family) {
  return kMarkersToTell[static_cast<int>(family)];
}

const MarkedMount kReadOnlyRoot{"/", "ext4", 259, 2, true};
const MarkedMount kDesktopRoot{"/", "ext4", 259, 2, false};

// With a read-only root, a family is told at exactly its count of markers and beyond doubt at
// one more, whichever marker makes the count, in every type its row names; one fewer tells
// nothing. The same markers beside a desktop's read-write root tell nothing.
TEST(WeighFamily, TellsAFamilyAtExactlyItsCountBesideAReadOnlyRoot) {
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    const FamilyMarker &marker = kFamilyMarkers[i];
    const int needed = Needed(marker.family);
    std::vector<MarkedMount> fewer = OtherMarkers(marker.family, i, needed - 1);
    fewer.push_back(kReadOnlyRoot);
    EXPECT_EQ(Verdict(marker.family, fewer), 0) << Described(fewer);
    for (const std::string_view type : marker.fs_types) {
      if (type.empty()) {
        continue;
      }
      std::vector<MarkedMount> told = fewer;
      told.push_back(AtMarker(marker, type));
      EXPECT_EQ(Verdict(marker.family, told), 1) << Described(told);
      std::vector<MarkedMount> desktop = told;
      for (MarkedMount &mount : desktop) {
        mount.read_only = false;
      }
      EXPECT_EQ(Verdict(marker.family, desktop), 0) << Described(desktop);
    }
    if (MarkersOf(marker.family) == needed) {
      continue;  // a family with no marker to spare is beyond doubt only by the kernel's facts
    }
    std::vector<MarkedMount> beyond = OtherMarkers(marker.family, i, needed);
    beyond.push_back(AtMarker(marker));
    beyond.push_back(kReadOnlyRoot);
    EXPECT_EQ(Verdict(marker.family, beyond), 2) << Described(beyond);
  }
}

// What takes the marker's place beside one fewer than the count tells nothing: the same marker
// again, a mount of a type its family does not mount there (a tmpfs or a bind of a disk, as
// anyone can make), or a mount at a folder that only looks like its own.
TEST(WeighFamily, NeedsTheMarkersOwnFolderAndType) {
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    const FamilyMarker &marker = kFamilyMarkers[i];
    std::vector<MarkedMount> others = OtherMarkers(marker.family, i, Needed(marker.family) - 1);
    others.push_back(kReadOnlyRoot);
    std::vector<std::vector<MarkedMount>> fakes;
    for (const char *type : {"tmpfs", "ext4", "xfs", "fuse", "overlay", "Tmpfs", "tmpfs2"}) {
      bool own = false;
      for (const std::string_view named : marker.fs_types) {
        own = own || named == type;
      }
      if (!own) {
        fakes.push_back(others);
        fakes.back().push_back(AtMarker(marker, type));
      }
    }
    for (const std::string &point : LookAlikes(marker)) {
      fakes.push_back(others);
      fakes.back().push_back({point, std::string(marker.fs_types[0])});
    }
    // The first of the others twice more, which makes the count in mounts but not in markers.
    if (others.size() > 1) {
      fakes.push_back(others);
      fakes.back().push_back(others.front());
      fakes.back().push_back(others.front());
    }
    for (const std::vector<MarkedMount> &fake : fakes) {
      EXPECT_EQ(Verdict(marker.family, fake), 0) << Described(fake);
    }
  }
}

// Whether one of the family's markers is at the folder.
bool FamilyMarksFolder(Family family, std::string_view folder) {
  for (const FamilyMarker &marker : kFamilyMarkers) {
    if (marker.family == family && marker.mount_point == folder) {
      return true;
    }
  }
  return false;
}

// Markers of different families add up to none: each family counts its own. Beside one fewer
// of a family's own than it needs, every other family's markers, one fewer than each needs,
// at the folders the family does not mark itself, tell it nothing.
TEST(WeighFamily, CountsEachFamilysOwnMarkers) {
  for (const ListedFamily &family : kFamilies) {
    if (family.family == Family::kEveryMachine) {
      continue;
    }
    std::vector<MarkedMount> mounts = {kReadOnlyRoot};
    const std::vector<MarkedMount> own =
        OtherMarkers(family.family, std::size(kFamilyMarkers), Needed(family.family) - 1);
    mounts.insert(mounts.end(), own.begin(), own.end());
    for (const ListedFamily &other : kFamilies) {
      int taken = 0;
      for (const FamilyMarker &marker : kFamilyMarkers) {
        if (other.family != family.family && marker.family == other.family &&
            taken < Needed(other.family) - 1 &&
            !FamilyMarksFolder(family.family, marker.mount_point)) {
          mounts.push_back(AtMarker(marker));
          ++taken;
        }
      }
    }
    EXPECT_EQ(Verdict(family.family, mounts), 0) << family.name << ":" << Described(mounts);
  }
}

// A folder two families mark counts for each whose type the mount has, and once for each.
TEST(WeighFamily, ASharedFolderCountsForEachFamily) {
  const std::vector<MarkedMount> shared = {
      kReadOnlyRoot, {"/mnt/boot", "vfat"}, {"/mnt/data", "ext4"}, {"/mnt/data", "ext4"}};
  // Two of balenaOS' three and of Home Assistant OS' three, with the read-only root: neither is
  // told; one more of either's own folders tells that one alone.
  EXPECT_EQ(Verdict(Family::kBalenaOs, shared), 0);
  EXPECT_EQ(Verdict(Family::kHomeAssistantOs, shared), 0);
  std::vector<MarkedMount> with_state = shared;
  with_state.push_back({"/mnt/state", "ext4"});
  EXPECT_EQ(Verdict(Family::kBalenaOs, with_state), 1);
  EXPECT_EQ(Verdict(Family::kHomeAssistantOs, with_state), 0);
  std::vector<MarkedMount> with_overlay = shared;
  with_overlay.push_back({"/mnt/overlay", "ext4"});
  EXPECT_EQ(Verdict(Family::kHomeAssistantOs, with_overlay), 1);
  EXPECT_EQ(Verdict(Family::kBalenaOs, with_overlay), 0);
  // A type only one of the families marks a shared folder with counts for that one: /data in
  // f2fs is Android's, in ext4 Android's, reMarkable's and Firewalla's.
  const std::vector<MarkedMount> f2fs = {
      kReadOnlyRoot, {"/data", "f2fs"}, {"/etc/dropbear", "ext4"}, {"/var/lib/bluetooth", "ext4"}};
  EXPECT_EQ(Verdict(Family::kRemarkable, f2fs), 0);
  std::vector<MarkedMount> ext4 = f2fs;
  ext4[1].fs_type = "ext4";
  EXPECT_EQ(Verdict(Family::kRemarkable, ext4), 1);
}

// A type the table writes escaped is read as the name it stands for, the root's too.
TEST(WeighFamily, ReadsTypesAsTheTableWritesThem) {
  EXPECT_EQ(Verdict(Family::kContainerOptimizedOs, {{"/", "squash\\146s", 7, 0},
                                                    {"/mnt/stateful_partition", "ext\\064"},
                                                    {"/usr/share/oem", "ext4"}}),
            1);
}

// How the root is made: read-only, of a type only ever mounted so, or on a RAM block device
// (a NAS's firmware unpacked at boot). A read-write root of any other kind is no system
// image, nor is a RAM filesystem with no device.
TEST(WeighFamily, TellsAReadOnlyOrRamRoot) {
  const struct {
    MarkedMount root;
    bool image;
  } cases[] = {
      {{"/", "ext4", 8, 2, true}, true}, {{"/", "erofs", 253, 0}, true},
      {{"/", "squashfs", 7, 0}, true},   {{"/", "ext2", 1, 0}, true},
      {{"/", "ext4", 8, 2}, false},      {{"/", "btrfs", 0, 31}, false},
      {{"/", "tmpfs", 0, 2}, false},     {{"/", "overlay", 0, 23}, false},
      {{"/", "squashfs2", 7, 0}, false},
  };
  for (const auto &c : cases) {
    const std::vector<MarkedMount> table = {c.root, {"/flash", "vfat", 8, 17}};
    const FamilyWeight weight = WeighFamily(Family::kLibreElec, EvidenceOf(table), kNoSysfs);
    EXPECT_EQ(weight.root_is_image, c.image) << Described(table);
  }
}

// The kernel's facts, from a sysfs laid out as machine tables lay it out.
class FamilySysfsTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/family-evidence-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    ASSERT_EQ(
        LayOutSysfs(root_ + "/sys",
                    {"sda 8:0", "sda1 8:1 partition-of=sda", "sda2 8:2 partition-of=sda",
                     "sdb 8:16 removable", "sdb1 8:17 partition-of=sdb",
                     "sdb2 8:18 partition-of=sdb", "nvme0n1 259:0",
                     "nvme0n1p2 259:2 partition-of=nvme0n1", "nvme0n1p3 259:3 partition-of=nvme0n1",
                     "dm-0 253:0 slaves=sda2", "loop0 7:0 backing=/flash/SYSTEM",
                     "loop1 7:1 backing=/home/u/x.img", "loop2 7:2 backing=/imgpart/volumio.sqsh",
                     "loop3 7:3", "loop4 7:4 backing=/flashy/SYSTEM"}),
        "");
    sys_ = root_ + "/sys";
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  FamilyWeight Weigh(Family family, const std::vector<MarkedMount> &mounts) {
    return WeighFamily(family, EvidenceOf(mounts), sys_.c_str());
  }
  std::string root_;
  std::string sys_;
};

// An image on a loop device whose file lies on one of the family's markers: the root itself,
// or a marker. A file elsewhere, in a folder that only starts as a marker's, or a loop device
// with no file says nothing; nor does a loop image backed on its own folder.
TEST_F(FamilySysfsTest, FindsAnImageBackedOnAMarker) {
  const struct {
    const char *name;
    Family family;
    std::vector<MarkedMount> table;
    bool image_on_marker;
  } cases[] = {
      {"RootOnFlash",
       Family::kLibreElec,
       {{"/", "squashfs", 7, 0}, {"/flash", "vfat", 8, 17}},
       true},
      {"RootFileElsewhere",
       Family::kLibreElec,
       {{"/", "squashfs", 7, 1}, {"/flash", "vfat", 8, 17}},
       false},
      {"RootFileBesideTheFolder",
       Family::kLibreElec,
       {{"/", "squashfs", 7, 4}, {"/flash", "vfat", 8, 17}},
       false},
      {"RootLoopWithoutAFile",
       Family::kLibreElec,
       {{"/", "squashfs", 7, 3}, {"/flash", "vfat", 8, 17}},
       false},
      {"MarkerFolderNotMounted",
       Family::kLibreElec,
       {{"/", "squashfs", 7, 0}, {"/storage", "ext4", 8, 18}},
       false},
      {"MarkerImageOnAnotherMarker",
       Family::kVolumio,
       {{"/", "overlay", 0, 23}, {"/imgpart", "ext4", 8, 2}, {"/static", "squashfs", 7, 2}},
       true},
      {"MarkerImageFileNotOnAMarker",
       Family::kVolumio,
       {{"/", "overlay", 0, 23}, {"/imgpart", "ext4", 8, 2}, {"/static", "squashfs", 7, 1}},
       false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Weigh(c.family, c.table).image_on_marker, c.image_on_marker) << c.name;
  }
}

// A marker on the root's own disk: a partition of the same disk, through a device-mapper
// root's device beneath, or through a loop root's file to the marker that holds it. The
// root's own filesystem, another disk or a device sysfs does not know is none.
TEST_F(FamilySysfsTest, FindsAMarkerOnTheRootsDisk) {
  const struct {
    const char *name;
    Family family;
    std::vector<MarkedMount> table;
    bool on_root_disk;
  } cases[] = {
      {"SameDisk",
       Family::kHomeAssistantOs,
       {{"/", "squashfs", 259, 2}, {"/mnt/boot", "vfat", 259, 3}},
       true},
      {"OtherDisk",
       Family::kHomeAssistantOs,
       {{"/", "squashfs", 259, 2}, {"/mnt/boot", "vfat", 8, 1}},
       false},
      {"ThroughDeviceMapper",
       Family::kContainerOptimizedOs,
       {{"/", "ext2", 253, 0, true}, {"/mnt/stateful_partition", "ext4", 8, 1}},
       true},
      {"ThroughTheLoopsFile",
       Family::kLibreElec,
       {{"/", "squashfs", 7, 0}, {"/flash", "vfat", 8, 17}, {"/storage", "ext4", 8, 18}},
       true},
      {"TheRootsOwnFilesystem",
       Family::kHomeAssistantOs,
       {{"/", "squashfs", 259, 2}, {"/mnt/data", "ext4", 259, 2}},
       false},
      {"UnknownToSysfs",
       Family::kHomeAssistantOs,
       {{"/", "squashfs", 259, 2}, {"/mnt/boot", "vfat", 8, 99}},
       false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Weigh(c.family, c.table).marker_on_root_disk, c.on_root_disk) << c.name;
  }
}

// The facts together, at the edge of the count: LibreELEC's boot partition alone tells it
// when the root is looped from a file on it, and beyond doubt with the root's read-only type
// and the partition on the same disk; its storage partition alone beside the same root tells
// nothing. Markers enough beside a read-write root on a plain partition tell nothing, however
// they lie on its disk: neither fact an ordinary machine may have by chance is there.
TEST_F(FamilySysfsTest, NeedsARootOrAnImageFactWithTheMarkers) {
  EXPECT_TRUE(Weigh(Family::kLibreElec, {{"/", "ext4", 7, 0}, {"/flash", "vfat", 8, 17}}).told);
  EXPECT_FALSE(
      Weigh(Family::kLibreElec, {{"/", "ext4", 7, 0}, {"/flash", "vfat", 8, 17}}).beyond_doubt);
  EXPECT_TRUE(
      Weigh(Family::kLibreElec, {{"/", "squashfs", 7, 0}, {"/flash", "vfat", 8, 17}}).beyond_doubt);
  EXPECT_FALSE(
      Weigh(Family::kLibreElec, {{"/", "squashfs", 7, 3}, {"/storage", "ext4", 8, 18}}).told);
  const FamilyWeight desktop = Weigh(Family::kHomeAssistantOs, {{"/", "ext4", 259, 2},
                                                                {"/mnt/boot", "vfat", 259, 3},
                                                                {"/mnt/data", "ext4", 259, 3},
                                                                {"/mnt/overlay", "ext4", 259, 3}});
  EXPECT_TRUE(desktop.marker_on_root_disk);
  EXPECT_FALSE(desktop.told);
}

}  // namespace
