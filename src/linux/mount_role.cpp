#include "mount_role.h"

#include "filesystem_kind.h"
#include "line_evidence.h"
#include "rules/system_drive.h"
#include "rules/system_machinery.h"
#include "text.h"

namespace {

// A mount of the filesystem's own root; for btrfs, a mount of a whole subvolume is one too.
bool SeesWholeFilesystem(const MountEntry &mount) {
  std::string_view subvolume;
  return mount.root == "/" || (mount.fs_type == "btrfs" &&
                               FindKeyValue(mount.super_options, ',', "subvol", &subvolume) &&
                               EscapedEquals(subvolume, mount.root));
}

// Whether the filesystem holds a user's files and the mount shows it whole (a network
// filesystem counts however it is seen).
bool FilesystemShowsVolume(const MountEntry &mount, FsKind kind) {
  return kind != FsKind::kPseudo && kind != FsKind::kAutomount &&
         (kind == FsKind::kNetwork || SeesWholeFilesystem(mount));
}

// Whether an option list separated by commas holds the option itself.
bool HasOption(std::string_view options, std::string_view option) {
  for (std::string_view item; NextItem(&options, ',', &item);) {
    if (item == option) {
      return true;
    }
  }
  return false;
}

// Whether a filesystem of the kind, on a device of the major, is the system's machinery rather
// than a disk or a share: RAM, a union of folders, or an image the kernel's numbers tell (a
// loop device's file, a RAM disk).
bool IsMachinery(FsKind kind, unsigned major) {
  for (const FsKind machinery : kMachineryKinds) {
    if (kind == machinery) {
      return true;
    }
  }
  for (const DeviceMajorRule &rule : kFixedMajors) {
    if (rule.major == major) {
      for (const DeviceClass device_class : kMachineryDeviceClasses) {
        if (rule.device_class == device_class) {
          return true;
        }
      }
    }
  }
  return false;
}

// Whether a place takes no volume of a kind that it would take of another: a share's folder
// holds only network filesystems, and in the system's own places (below /var, in a package's
// folder, in a hidden one) its machinery is no drive: folder2ram, log2ram, a spooler's tmpfs, a
// package's images and overlays. A disk or a share there stays a drive.
bool PlaceRefusesKind(Place place, FsKind kind, unsigned major) {
  return (place == Place::kShares && kind != FsKind::kNetwork) ||
         (place == Place::kState && IsMachinery(kind, major));
}

// The role of a mount whose head left it undecided, from the rest of its line.
MountRole RoleOfTail(const MountEntry &mount, Place place) {
  const FsKind kind = FsKindOfLine(mount);
  if (PlaceRefusesKind(place, kind, mount.major)) {
    return MountRole::kNone;
  }
  if (IsOneOf(mount.source, kBootRootSources) && kind != FsKind::kPseudo) {
    return MountRole::kRootPart;  // the kernel's boot root, moved aside by an image system
  }
  if (kind == FsKind::kAutomount) {
    // An indirect map's root is a folder of mount points, not a drive.
    return HasOption(mount.super_options, "direct") ? MountRole::kAutomount : MountRole::kNone;
  }
  return FilesystemShowsVolume(mount, kind) ? MountRole::kVolume : MountRole::kNone;
}

}  // namespace

MountRole RoleOfPlace(std::string_view mount_point, Place place) {
  if (mount_point == "/") {
    return MountRole::kRoot;
  }
  switch (place) {
    case Place::kRootPart:
      return MountRole::kRootPart;
    case Place::kSystem:
    case Place::kMachinery:
      return MountRole::kNone;
    case Place::kUnmatched:
    case Place::kUsers:
    case Place::kShares:
    case Place::kState:
    case Place::kBacking:
    case Place::kView:
      break;
  }
  return MountRole::kUndecided;
}

MountRole RoleAtPlace(const MountLine &line, MountEntry *mount, Place place) {
  const MountRole head = RoleOfPlace(mount->mount_point, place);
  if (head == MountRole::kNone || !ReadMountNumbers(line, mount) || !ParseMountTail(line, mount)) {
    return MountRole::kNone;
  }
  return head != MountRole::kUndecided ? head : RoleOfTail(*mount, place);
}

bool VolumeStaysAtPlace(std::string_view mount_point, Place place, const Volume &volume) {
  return RoleOfPlace(mount_point, place) == MountRole::kUndecided &&
         !PlaceRefusesKind(place, volume.kind, volume.major);
}

MountRole ParseMountRoleToRecheck(const MountLine &line, const HostTree &host_tree,
                                  MountEntry *mount, Location *location) {
  if (!ParseMountHead(line, mount)) {
    return MountRole::kNone;
  }
  LocationHint hint{};
  *location = LocationInHostTree(host_tree, mount->mount_point, &hint);
  return RoleAtPlace(line, mount, location->place[static_cast<int>(Family::kEveryMachine)]);
}
