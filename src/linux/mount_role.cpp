#include "mount_role.h"

#include "filesystem_kind.h"
#include "line_evidence.h"
#include "rules/system_drive.h"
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

// The role of a mount whose head left it undecided, from the rest of its line.
MountRole RoleOfTail(const MountEntry &mount, Place place) {
  const FsKind kind = FsKindOfLine(mount);
  if (place == Place::kShares) {
    return kind == FsKind::kNetwork ? MountRole::kVolume : MountRole::kNone;
  }
  if (place == Place::kState && kind == FsKind::kMemory) {
    return MountRole::kNone;  // state kept in RAM (folder2ram, log2ram, a spooler's tmpfs)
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

MountRole ParseMountRoleToRecheck(const MountLine &line, MountEntry *mount, Location *location) {
  if (!ParseMountHead(line, mount)) {
    return MountRole::kNone;
  }
  *location = LocationOf(mount->mount_point);
  return RoleAtPlace(line, mount, location->place[static_cast<int>(Family::kEveryMachine)]);
}
