// A table's family, from as many of its markers as the family needs, each mounted with a type
// the family mounts it with: no single mount, and no mount of another type, tells a family.
// The cases at the edges are made from the markers' table itself, so a new marker is covered.
#include "family_evidence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rules/locations.h"

namespace {

struct MarkedMount {
  std::string mount_point;
  std::string fs_type;  // as the table writes it
};

// The family the mounts tell, in table order: as a scan does, the first told is kept for the
// lines after it, markers or not.
Family FamilyAfter(const std::vector<MarkedMount> &mounts) {
  std::uint32_t seen = 0;
  Family family = Family::kEveryMachine;
  for (const MarkedMount &mount : mounts) {
    const Family told = FamilyToldBy(mount.mount_point, mount.fs_type, &seen);
    family = family != Family::kEveryMachine ? family : told;
  }
  return family;
}

// A mount point the marker reaches, and one of its family's types there.
MarkedMount AtMarker(const FamilyMarker &marker) {
  const std::string path(marker.mount_point);
  const std::string point = marker.reach == Reach::kChild  ? path + "com.example.pkg"
                            : marker.reach == Reach::kTree ? path + "/sub"
                                                           : path;
  return {point, std::string(marker.fs_types[0])};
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
    text += " " + mount.mount_point + " (" + mount.fs_type + ")";
  }
  return text;
}

int Needed(Family family) {
  return kMarkersToTell[static_cast<int>(family)];
}

// The count a family needs, at its edge: one marker fewer tells nothing, and the marker that
// makes the count tells the family, whichever marker it is, in every type its row names.
TEST(FamilyToldBy, TellsAFamilyAtExactlyItsCount) {
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    const FamilyMarker &marker = kFamilyMarkers[i];
    std::vector<MarkedMount> mounts = OtherMarkers(marker.family, i, Needed(marker.family) - 1);
    EXPECT_EQ(FamilyAfter(mounts), Family::kEveryMachine) << Described(mounts);
    for (const std::string_view type : marker.fs_types) {
      if (type.empty()) {
        continue;
      }
      std::vector<MarkedMount> told = mounts;
      told.push_back({AtMarker(marker).mount_point, std::string(type)});
      EXPECT_EQ(FamilyAfter(told), marker.family) << Described(told);
    }
  }
}

// What takes the marker's place beside one fewer than the count tells nothing: the same marker
// again, a mount of a type its family does not mount there (a tmpfs or a bind of a disk, as
// anyone can make), or a mount at a folder that only looks like its own.
TEST(FamilyToldBy, NeedsTheMarkersOwnFolderAndType) {
  for (std::size_t i = 0; i < std::size(kFamilyMarkers); ++i) {
    const FamilyMarker &marker = kFamilyMarkers[i];
    const std::vector<MarkedMount> others =
        OtherMarkers(marker.family, i, Needed(marker.family) - 1);
    std::vector<std::vector<MarkedMount>> fakes;
    for (const char *type : {"tmpfs", "ext4", "xfs", "fuse", "overlay", "Tmpfs", "tmpfs2"}) {
      bool own = false;
      for (const std::string_view named : marker.fs_types) {
        own = own || named == type;
      }
      if (!own) {
        fakes.push_back(others);
        fakes.back().push_back({AtMarker(marker).mount_point, type});
      }
    }
    for (const std::string &point : LookAlikes(marker)) {
      fakes.push_back(others);
      fakes.back().push_back({point, std::string(marker.fs_types[0])});
    }
    // The first of the others twice more, which makes the count in mounts but not in markers.
    if (!others.empty()) {
      fakes.push_back(others);
      fakes.back().push_back(others.front());
      fakes.back().push_back(others.front());
    }
    for (const std::vector<MarkedMount> &fake : fakes) {
      EXPECT_EQ(FamilyAfter(fake), Family::kEveryMachine) << Described(fake);
    }
  }
}

// Markers of different families add up to none: each family counts its own.
TEST(FamilyToldBy, CountsEachFamilysOwnMarkers) {
  std::vector<MarkedMount> mounts;
  for (const ListedFamily &family : kFamilies) {
    if (family.family != Family::kEveryMachine) {
      const std::vector<MarkedMount> own =
          OtherMarkers(family.family, std::size(kFamilyMarkers), Needed(family.family) - 1);
      mounts.insert(mounts.end(), own.begin(), own.end());
    }
  }
  EXPECT_EQ(FamilyAfter(mounts), Family::kEveryMachine) << Described(mounts);
}

// A type the table writes escaped is read as the name it stands for.
TEST(FamilyToldBy, ReadsTheTypeAsTheTableWritesIt) {
  EXPECT_EQ(FamilyAfter({{"/mnt/stateful_partition", "ext\\064"}, {"/usr/share/oem", "ext4"}}),
            Family::kContainerOptimizedOs);
}

// The families' own counts, which decide how many mounts turn a table into a family's.
TEST(FamilyToldBy, CountsPerFamily) {
  EXPECT_EQ(Needed(Family::kAndroid), 3);
  EXPECT_EQ(Needed(Family::kBottlerocket), 2);
  EXPECT_EQ(Needed(Family::kContainerOptimizedOs), 2);
  EXPECT_EQ(Needed(Family::kUbuntuCore), 2);
  EXPECT_EQ(Needed(Family::kHomeAssistantOs), 3);
  EXPECT_EQ(Needed(Family::kQnapQts), 2);
  EXPECT_EQ(Needed(Family::kLibreElec), 2);
  EXPECT_EQ(Needed(Family::kVolumio), 2);
}

struct FamilyCase {
  const char *name;
  std::vector<MarkedMount> mounts;  // in table order
  Family family;                    // told after the last
};

void PrintTo(const FamilyCase &c, std::ostream *os) {
  *os << c.name;
}

class FamilyToldByTest : public testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyToldByTest, NeedsEnoughMarkers) {
  EXPECT_EQ(static_cast<int>(FamilyAfter(GetParam().mounts)), static_cast<int>(GetParam().family));
}

// The marks as real machines of each family show them.
INSTANTIATE_TEST_SUITE_P(
    Tables, FamilyToldByTest,
    testing::Values(
        FamilyCase{"Android13",
                   {{"/", "erofs"},
                    {"/apex", "tmpfs"},
                    {"/apex/com.android.i18n@1", "ext4"},
                    {"/apex/com.android.i18n", "ext4"},
                    {"/linkerconfig", "tmpfs"}},
                   Family::kAndroid},
        FamilyCase{"Android9",
                   {{"/mnt/runtime/default/emulated", "sdcardfs"},
                    {"/storage/emulated", "sdcardfs"},
                    {"/mnt/runtime/read/emulated", "sdcardfs"},
                    {"/mnt/runtime/write/emulated", "sdcardfs"}},
                   Family::kAndroid},
        FamilyCase{"Android6",
                   {{"/mnt/runtime/default/emulated", "fuse"},
                    {"/mnt/runtime/read/emulated", "fuse"},
                    {"/mnt/runtime/write/emulated", "fuse"}},
                   Family::kAndroid},
        FamilyCase{"AndroidApexAloneIsNot",
                   {{"/apex", "tmpfs"},
                    {"/apex/com.android.runtime@1", "ext4"},
                    {"/apex/com.android.runtime", "ext4"},
                    {"/apex/com.android.art", "erofs"}},
                   Family::kEveryMachine},
        FamilyCase{"Bottlerocket",
                   {{"/x86_64-bottlerocket-linux-gnu/sys-root/usr/share/licenses", "squashfs"},
                    {"/var", "xfs"},
                    {"/var/lib/kernel-devel/.overlay/lower", "squashfs"}},
                   Family::kBottlerocket},
        FamilyCase{"ContainerOptimizedOs",
                   {{"/mnt/stateful_partition", "ext4"}, {"/usr/share/oem", "ext4"}},
                   Family::kContainerOptimizedOs},
        // Flatcar before 2023 kept its OEM partition where Container-Optimized OS does.
        FamilyCase{"FlatcarIsNot",
                   {{"/usr", "ext4"}, {"/usr/share/oem", "ext4"}, {"/var/lib/docker", "ext4"}},
                   Family::kEveryMachine},
        FamilyCase{"UbuntuCore",
                   {{"/run/mnt/ubuntu-seed", "vfat"},
                    {"/run/mnt/data", "ext4"},
                    {"/run/mnt/ubuntu-boot", "ext4"}},
                   Family::kUbuntuCore},
        FamilyCase{"HomeAssistantOs",
                   {{"/", "squashfs"},
                    {"/mnt/overlay", "ext4"},
                    {"/etc/docker", "ext4"},
                    {"/mnt/boot", "vfat"},
                    {"/mnt/data", "ext4"}},
                   Family::kHomeAssistantOs},
        // A desktop with disks at two of its folders, of its types, is not.
        FamilyCase{"DesktopWithOverlayAndDataDisksIsNot",
                   {{"/", "ext4"}, {"/mnt/data", "ext4"}, {"/mnt/overlay", "ext4"}},
                   Family::kEveryMachine},
        FamilyCase{"QnapTs439",
                   {{"/", "ext2"},
                    {"/tmp", "tmpfs"},
                    {"/mnt/ext", "ext3"},
                    {"/mnt/HDA_ROOT", "ext3"},
                    {"/share/MD0_DATA", "ext4"}},
                   Family::kQnapQts},
        FamilyCase{"QnapTs453b",
                   {{"/mnt/boot_config", "ext2"},
                    {"/mnt/HDA_ROOT", "ext3"},
                    {"/share/CACHEDEV1_DATA", "ext4"}},
                   Family::kQnapQts},
        FamilyCase{"LakkaFromUsb",
                   {{"/flash", "vfat"}, {"/storage", "ext4"}, {"/", "squashfs"}},
                   Family::kLibreElec},
        // Android's /storage is a tmpfs.
        FamilyCase{"AndroidStorageIsNot",
                   {{"/flash", "vfat"}, {"/storage", "tmpfs"}},
                   Family::kEveryMachine},
        FamilyCase{"Volumio4",
                   {{"/imgpart", "ext4"}, {"/static", "squashfs"}, {"/", "overlay"}},
                   Family::kVolumio}));

}  // namespace
