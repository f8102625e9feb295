#include "volume_scan.h"

#include <cstring>
#include <string_view>

#include "boot_partitions.h"
#include "family_evidence.h"
#include "mount_role.h"
#include "rules/device_names.h"
#include "text.h"

namespace {

// A line's type, after its head, as the table writes it (escaped), found without parsing the
// rest of the line; empty for a line without its filesystem's fields.
std::string_view TypeAfterHead(const MountLine &line, const MountEntry &head) {
  const std::size_t start = FilesystemFieldsStart(line, head);
  if (start == 0) {
    return {};
  }
  const std::string_view rest(line.text + start, line.length - start);
  const std::size_t end = rest.find(' ');
  return end == std::string_view::npos ? std::string_view() : rest.substr(0, end);
}

// Whether a line's type is overlay: the only lines at a system location whose rest is read, so
// that the filesystems under their layers are known as the system's.
bool IsOverlayLine(const MountLine &line, const MountEntry &head) {
  return TypeAfterHead(line, head) == "overlay";
}

bool IsDrive(const DriveDevice &drive, const Volume &volume) {
  return drive.major == volume.major && drive.minor == volume.minor;
}

// The other volume that is the automount point a mount is mounted over: its parent, at the
// same mount point. A mount inside the automount's folder (another direct automount, say) is
// not over it. A mount point too long to have been kept is taken to be the same.
int AutomountUnder(const VolumeScan &scan, const MountEntry &head) {
  for (int i = 0; i < scan.other_count; ++i) {
    const KeptVolume &other = scan.others[i];
    const std::string_view point = KeptMountPoint(scan, i);
    if (other.volume.automount_id != 0 && other.volume.automount_id == head.parent_id &&
        (point.empty() || point == head.mount_point)) {
      return i;
    }
  }
  return kNoVolume;
}

// Whether every letter a mount could take is taken, so that the rest of its line cannot
// matter: unless it is mounted over an automount point, whose letter it takes. A floppy's mount
// (told by its major, read only when that decides) could take A: or B:, any other D: to Z:.
int OthersHoldingNoLayerSoFar(VolumeScan *scan);

bool ScanIsFullFor(const MountLine &line, const MountEntry &head, VolumeScan *scan_to_count) {
  const VolumeScan &scan = *scan_to_count;
  // With a root of layers, a volume may still make room while more than the last room's volumes
  // hold layers: see AddMountToScan.
  const bool others_full =
      scan.other_count == kOtherCapacity &&
      (scan.root_layers.count == 0 ||
       OthersHoldingNoLayerSoFar(scan_to_count) >= kOtherCapacity - kRootLayerVolumeRoom);
  const bool floppies_full = scan.floppy_count == kFloppyLetterCount;
  bool full = others_full;
  if (others_full != floppies_full) {
    unsigned major = 0;
    // A major that is no number makes the line none of the table's: nothing to take.
    full = !ReadMountMajor(line, head, &major) ||
           (major == kFloppyMajor ? floppies_full : others_full);
  }
  return full && (scan.automount_count == 0 || AutomountUnder(scan, head) < 0);
}

// The kept volume as a holder of layers.
LayerHolder HolderOf(const VolumeScan &scan, int other) {
  const KeptVolume &kept = scan.others[other];
  return {KeptMountPoint(scan, other), kept.volume.major, kept.volume.minor, kept.line};
}

// Looks for the old root of a pivot_root among the kept volumes once the root's layers are
// known: RAM (the initramfs's rootfs or tmpfs) with a volume kept below it at a folder that, by
// its path there, holds a layer. Only the pairs with the newcomer are tried, or every pair for
// none (kNoVolume). Once found, the volumes kept below it hold the layers by their paths there.
void FindOldRoot(VolumeScan *scan, int newcomer) {
  RootLayers &layers = scan->root_layers;
  if (layers.count == 0 || layers.old_root_length != 0) {
    return;
  }
  for (int root = 0; root < scan->other_count; ++root) {
    const Volume &volume = scan->others[root].volume;
    if (volume.kind != FsKind::kMemory || volume.automount_id != 0) {
      continue;
    }
    const std::string_view folder = KeptMountPoint(*scan, root);
    for (int inner = 0; inner < scan->other_count; ++inner) {
      if ((newcomer == kNoVolume || root == newcomer || inner == newcomer) &&
          ShowsOldRoot(layers, folder, KeptMountPoint(*scan, inner))) {
        SetOldRoot(folder, &layers);
        for (int i = 0; i < scan->other_count; ++i) {
          NoteLayerHolder(HolderOf(*scan, i), 0, &layers);
        }
        return;
      }
    }
  }
}

// Keeps the layers of an overlay that is C:'s own, and notes the volumes kept so far, listed
// before the layers were known, as their holders: the table is read once, and a volume the
// scan has not kept takes no letter whatever it holds.
void KeepLayersOfLine(const MountEntry &overlay, VolumeScan *scan) {
  const int before = scan->root_layers.count;
  KeepSystemLayers(overlay, &scan->root_layers);
  if (scan->root_layers.count == before) {
    return;
  }
  for (int i = 0; i < scan->other_count; ++i) {
    NoteLayerHolder(HolderOf(*scan, i), before, &scan->root_layers);
  }
  FindOldRoot(scan, kNoVolume);
}

// Removes the other volume at index, keeping the others in table order.
void RemoveOther(VolumeScan *scan, int index);

// Judges again the volumes kept below the host tree's folder, listed before the tree was
// known: one its folder's place makes no volume any more is left out, and the others keep
// their places as that system sees them.
void JudgeAgainInHostTree(VolumeScan *scan) {
  for (int i = scan->other_count; i-- > 0;) {
    const std::string_view point = KeptMountPoint(*scan, i);
    if (!InHostTree(scan->host_tree, point)) {
      continue;
    }
    LocationHint hint{};
    Volume &volume = scan->others[i].volume;
    const Location location = LocationInHostTree(scan->host_tree, point, &hint);
    const Place place = location.place[static_cast<int>(scan->family)];
    if (VolumeStaysAtPlace(PointInHostTree(scan->host_tree, point), place, volume)) {
      volume.location = location;
      continue;
    }
    scan->automount_count -= volume.automount_id != 0;
    RemoveOther(scan, i);
  }
}

// Leaves out the RAM volumes kept at a chroot's set-up's folders below its folder, listed
// before the interface that told the chroot.
void LeaveOutChrootRam(VolumeScan *scan) {
  for (int i = scan->other_count; i-- > 0;) {
    const Volume &volume = scan->others[i].volume;
    if (volume.kind == FsKind::kMemory && volume.automount_id == 0 &&
        IsChrootRamFolder(scan->chroots, KeptMountPoint(*scan, i))) {
      RemoveOther(scan, i);
    }
  }
}

// Whether the line mounts a kernel interface at its folder below another folder, which tells a
// system's tree there: a chroot's, whose set-up's RAM takes no letter, and when a volume is kept
// at that folder, another system's tree, the first of which is the scan's. Kept out of line: few
// lines come here, and the scan of every other line stays small.
[[gnu::noinline]] void NoteInterface(const MountLine &line, const MountEntry &head,
                                     VolumeScan *scan) {
  std::string_view fs_type;
  const std::string_view root = HostTreeOfInterface(head.mount_point, head.root, &fs_type);
  if (root.empty() || TypeAfterHead(line, head) != fs_type) {
    return;
  }
  if (KeepChrootFolder(root, &scan->chroots)) {
    LeaveOutChrootRam(scan);
  }
  if (scan->host_tree.length != 0) {
    return;
  }
  for (int i = 0; i < scan->other_count; ++i) {
    if (scan->others[i].volume.automount_id == 0 && KeptMountPoint(*scan, i) == root) {
      SetHostTree(root, &scan->host_tree);
      JudgeAgainInHostTree(scan);
      return;
    }
  }
}

// Whether a kept volume is RAM that may yet turn out to hold mount points.
bool MayHoldMounts(const KeptVolume &other) {
  return other.volume.kind == FsKind::kMemory && other.volume.automount_id == 0 &&
         !other.holds_mounts;
}

// Notes the kept RAM volume that a mount is mounted on as a holder of mount points: a RAM
// filesystem with a mount inside it was made to hold them (a tmpfs at /media or /mnt for the
// sticks mounted in it, a service's folder of images, an initramfs's old root), as Windows has
// none, and is no drive. It stays kept, as what may tell an old root.
void NoteMemoryHolder(VolumeScan *scan, unsigned long parent_id) {
  for (int i = 0; i < scan->other_count; ++i) {
    KeptVolume &other = scan->others[i];
    if (other.mount_id == parent_id && MayHoldMounts(other)) {
      other.holds_mounts = true;
      --scan->memory_count;
      return;
    }
  }
}

// A scan's line's role, with mount holding what was parsed: see ScanMountLine. The line is
// parsed field by field, and each step reads only as far as the role still depends on: the
// numbers once, when the first step that needs them asks.
MountRole ParseMountRole(const MountLine &line, MountEntry *mount, Location *location,
                         VolumeScan *scan) {
  // The head: the root and the mount point.
  if (!ParseMountHead(line, mount)) {
    return MountRole::kNone;
  }
  const std::string_view point = mount->mount_point;
  if (MayBeHostTreeInterface(point)) {
    NoteInterface(line, *mount, scan);
  }
  const bool in_host_tree = InHostTree(scan->host_tree, point);
  // Only a table that kept a RAM volume reads each later line's parent.
  if (scan->memory_count > 0) {
    unsigned long parent_id = 0;
    if (!ReadMountParent(line, *mount, &parent_id)) {
      return MountRole::kNone;
    }
    NoteMemoryHolder(scan, parent_id);
  }
  // What the scan notes of a mount whatever its role, from its numbers: a marker of a family
  // with its device (the type is looked for only at a marker's folder, which most lines are
  // not), the holder of a root layer below it, a mount over an automount point.
  const int marker = scan->family == Family::kEveryMachine ? MarkerAt(point) : kNoMarker;
  if (marker != kNoMarker || MayHoldALayer(scan->root_layers, point) || scan->automount_count > 0) {
    if (!ReadMountNumbers(line, mount)) {
      return MountRole::kNone;
    }
    NoteLayerHolder({point, mount->major, mount->minor, scan->lines}, 0, &scan->root_layers);
  }
  if (marker != kNoMarker) {
    NoteFamilyMarker(marker, TypeAfterHead(line, *mount), mount->major, mount->minor,
                     &scan->family_evidence);
    scan->family = FamilyBeyondDoubtSoFar(scan->family_evidence);
  }
  // On a busy table most lines come once every letter is taken, or lie at the system's
  // locations, and their heads say so: the rest of the line is not read.
  if (point != "/" && ScanIsFullFor(line, *mount, scan) &&
      (in_host_tree || !IsRootPartLocation(point))) {
    return MountRole::kNone;
  }
  // As LocationInHostTree judges it, with the test for the tree made once a line.
  *location = in_host_tree ? LocationBelowHostTree(scan->host_tree, point, &scan->location_hint)
                           : LocationOf(point, &scan->location_hint);
  // While the table is read, the family told so far decides (every machine's before a mount
  // tells one); the letters are decided by the table's family in the end.
  const Place place = location->place[static_cast<int>(scan->family)];
  // RAM mounted at the system's location first is the system's wherever it is mounted later;
  // only the first mount decides, so RAM kept as a volume before stays one. Every filesystem
  // without a device is noted, whatever its type, which its later mount shows again: the type
  // is not looked up on the many lines of the system's own.
  unsigned major = 0;
  unsigned minor = 0;
  if (RoleOfPlace(point, place) == MountRole::kNone && !in_host_tree &&
      ReadMountDevice(line, *mount, &major, &minor) && major == 0) {
    NoteSystemRam(minor, *location, &scan->system_filesystems);
  }
  // An overlay at a system location takes no letter. One in the system's own tree is C:'s, and
  // so is what holds its layers; one in its runtime, state or scratch folders is a program's
  // (a container's rootfs), whose layers leave their disks their letters, and one in another
  // system's tree is that system's, whose layers are paths of its own.
  if (place == Place::kSystem && point != "/" && !in_host_tree && IsOverlayLine(line, *mount)) {
    if (IsSystemTreeOverlay(point) && ReadMountNumbers(line, mount) &&
        ParseMountTail(line, mount)) {
      KeepLayersOfLine(*mount, scan);
    }
    return MountRole::kNone;
  }
  // The place alone, or the numbers and the tail: the filesystem's type, source and options.
  return RoleAtPlace(line, mount, place);
}

// Takes an identity of the root's or another volume's out of the scan's pool: those kept
// after it move down.
void ForgetIdentity(VolumeScan *scan, VolumeIdentity dropped) {
  DropIdentity(&scan->identities, dropped);
  MovedDown(dropped, &scan->root.identity);
  for (int i = 0; i < scan->other_count; ++i) {
    MovedDown(dropped, &scan->others[i].identity);
  }
}

void RemoveOther(VolumeScan *scan, int index) {
  scan->memory_count -= MayHoldMounts(scan->others[index]);
  scan->others_holding_none = -1;
  ForgetIdentity(scan, scan->others[index].identity);
  for (int i = index + 1; i < scan->other_count; ++i) {
    scan->others[i - 1] = scan->others[i];
  }
  --scan->other_count;
}

// How many of the others hold no root layer so far.
int OthersHoldingNoLayerSoFar(VolumeScan *scan) {
  if (scan->others_holding_none >= 0 && !scan->root_layers.holders_changed) {
    return scan->others_holding_none;
  }
  int count = 0;
  for (int i = 0; i < scan->other_count; ++i) {
    count += !HoldsLayerSoFar(scan->root_layers, scan->others[i].volume);
  }
  scan->root_layers.holders_changed = false;
  scan->others_holding_none = count;
  return count;
}

// Whether one of the others holds a root layer so far; kNoVolume for none.
int OtherHoldingLayerSoFar(const VolumeScan &scan) {
  for (int i = 0; i < scan.other_count; ++i) {
    if (HoldsLayerSoFar(scan.root_layers, scan.others[i].volume)) {
      return i;
    }
  }
  return kNoVolume;
}

// Whether a volume, were it kept, could take a letter that no mount of its filesystem kept
// already takes, on some family the table may yet turn out to be: a filesystem's first mount
// decides, unless it is the system's on a family whose rows give its later mount a letter (an
// Android's runtime view of the internal storage, listed before the view at /storage, and the
// table told Android's only after both).
bool MayTakeANewLetter(const VolumeScan &scan, const Volume &volume) {
  for (int family = 0; family < kFamilyCount; ++family) {
    bool lettered = false;
    for (int i = 0; i < scan.other_count && !lettered; ++i) {
      lettered = SameFilesystem(scan.others[i].volume, volume) &&
                 PlaceMayTakeALetter(scan.others[i].volume.location.place[family]);
    }
    if (!lettered && PlaceMayTakeALetter(volume.location.place[family])) {
      return true;
    }
  }
  return false;
}

void NoteKept(const MountEntry &mount, const Volume &volume, bool is_root, const VolumeScan &scan) {
  if (scan.kept_mount_observer != nullptr) {
    scan.kept_mount_observer(mount, volume, is_root, scan, scan.kept_mount_context);
  }
}

// Adds a mount whose role is to be kept to the scan: returns whether the scan keeps a volume,
// a part of C: or C: itself at its mount point, so that the mount is known as a holder of
// layers known later.
bool AddMountToScan(const MountEntry &mount, const Location &location, MountRole role,
                    VolumeScan *scan) {
  Volume volume = VolumeOfMount(mount);
  volume.location = location;
  switch (role) {
    case MountRole::kNone:
    case MountRole::kUndecided:
      return false;  // a line left at its head has no tail to read a volume from
    case MountRole::kRoot:
      scan->has_root = true;  // a later mount at "/" covers an earlier one
      scan->root.volume = volume;
      ForgetIdentity(scan, scan->root.identity);
      KeepIdentity(mount, &scan->identities, &scan->root.identity);
      NoteFamilyRoot(mount, &scan->family_evidence);
      {
        const int layers_before = scan->root_layers.count;
        KeepLayersOfLine(mount, scan);
        NoteFamilyRootLayers(layers_before, scan->root_layers.count, &scan->family_evidence);
      }
      if (scan->family == Family::kEveryMachine) {
        scan->family = FamilyBeyondDoubtSoFar(scan->family_evidence);
      }
      NoteKept(mount, volume, true, *scan);
      return true;
    case MountRole::kRootPart:
      if (scan->root_part_count < kRootPartCapacity &&
          IndexOfFilesystem(scan->root_parts, scan->root_part_count, volume) < 0) {
        scan->root_parts[scan->root_part_count++] = volume;
      }
      return true;
    case MountRole::kVolume:
    case MountRole::kAutomount:
      break;
  }
  // What is mounted over an automount point answers through its letter.
  const int automount = AutomountUnder(*scan, mount);
  if (automount >= 0) {
    KeptVolume &point = scan->others[automount];
    const unsigned long id = point.volume.automount_id;
    point.volume = volume;
    scan->others_holding_none = -1;
    point.volume.automount_id = id;
    point.mount_id = mount.mount_id;
    ForgetIdentity(scan, point.identity);
    KeepIdentity(mount, &scan->identities, &point.identity);
    point.line = scan->lines;
    NoteKept(mount, volume, false, *scan);
    return true;
  }
  if (role == MountRole::kAutomount) {
    ++scan->automount_count;
  }
  // A disc or floppy in a drive answers through the drive's letter.
  if (IsMediaDrive(scan->drives, volume)) {
    NoteKept(mount, volume, false, *scan);
    return false;
  }
  if (mount.major == kFloppyMajor) {
    if (scan->floppy_count < kFloppyLetterCount &&
        IndexOfFilesystem(scan->floppies, scan->floppy_count, volume) < 0) {
      scan->floppies[scan->floppy_count++] = volume;
      NoteKept(mount, volume, false, *scan);
    }
    return false;
  }
  if (volume.kind == FsKind::kMemory &&
      ((IsSystemRam(scan->system_filesystems, volume) && !IsKept(*scan, volume)) ||
       (scan->chroots.count > 0 && IsChrootRamFolder(scan->chroots, mount.mount_point)))) {
    return false;  // the system's RAM, or a chroot's set-up's
  }
  const bool again = IsKept(*scan, volume);
  if (again && !MayTakeANewLetter(*scan, volume)) {
    return false;
  }
  // With no room left, a volume that holds a root layer (C:'s, as far as the table has shown)
  // makes room for a later one, so that an overlay of any number of layers leaves the other
  // volumes their letters; but the last kRootLayerVolumeRoom such volumes stay, and no later
  // volume is kept once the others fill the rest of the room, so that a holder so far that
  // a deeper mount listed later relieves of its layers takes its letter in table order.
  if (scan->other_count == kOtherCapacity && !HoldsLayerSoFar(scan->root_layers, volume)) {
    if (OthersHoldingNoLayerSoFar(scan) >= kOtherCapacity - kRootLayerVolumeRoom) {
      return false;
    }
    RemoveOther(scan, OtherHoldingLayerSoFar(*scan));
  }
  if (scan->other_count < kOtherCapacity) {
    scan->others_holding_none = -1;
    KeptVolume &other = scan->others[scan->other_count++];
    other.volume = volume;
    other.again = again;
    other.mount_id = mount.mount_id;
    other.holds_mounts = false;
    scan->memory_count += MayHoldMounts(other);
    other.line = scan->lines;
    KeepIdentity(mount, &scan->identities, &other.identity);
    FindOldRoot(scan, scan->other_count - 1);
    NoteKept(mount, volume, false, *scan);
    return true;
  }
  return false;
}

// Scans one line, parsed into mount: every field of it that is read is the line's own.
// A mount the scan keeps no volume for is kept as an early mount while their room lasts: it may
// be the deepest mount above a layer of an overlay listed later, whatever the volume around it
// is and wherever the table lists that.
void ScanLineInto(const MountLine &line, MountEntry *mount, VolumeScan *scan) {
  ++scan->lines;
  mount->mount_point = {};  // a line whose head does not parse has none, not the last line's
  Location location{};
  const MountRole role = ParseMountRole(line, mount, &location, scan);
  const bool kept = role != MountRole::kNone && role != MountRole::kUndecided &&
                    AddMountToScan(*mount, location, role, scan);
  if (!kept && !EarlyMountsFull(scan->root_layers) && mount->mount_point.size() > 1 &&
      ReadMountNumbers(line, mount)) {
    KeepEarlyMount({mount->mount_point, mount->major, mount->minor, scan->lines},
                   &scan->root_layers);
  }
}

// A read of the table into a scan: one entry serves every line, so that none makes its own.
struct TableScan {
  VolumeScan *scan;
  MountEntry mount;
};

void ScanTableLine(const MountLine &line, void *context) {
  auto *table = static_cast<TableScan *>(context);
  ScanLineInto(line, &table->mount, table->scan);
}

}  // namespace

bool IsMediaDrive(const MediaDrives &drives, const Volume &volume) {
  for (int i = 0; i < drives.optical_count; ++i) {
    if (IsDrive(drives.optical[i], volume)) {
      return true;
    }
  }
  for (int i = 0; i < drives.floppy_count; ++i) {
    if (IsDrive(drives.floppy[i], volume)) {
      return true;
    }
  }
  return false;
}

bool IsKept(const VolumeScan &scan, const Volume &volume) {
  for (int i = 0; i < scan.other_count; ++i) {
    if (SameFilesystem(scan.others[i].volume, volume)) {
      return true;
    }
  }
  return false;
}

void StartScan(VolumeScan *scan) {
  scan->drives.optical_count = scan->drives.floppy_count = 0;
  scan->has_root = false;
  scan->root.identity = kNoIdentity;
  scan->identities.used = 0;
  scan->family = Family::kEveryMachine;
  ClearFamilyEvidence(&scan->family_evidence);
  scan->location_hint = LocationHint{};
  scan->lines = 0;
  scan->host_tree.length = 0;
  scan->chroots.count = 0;
  scan->chroots.text_used = 0;
  scan->root_part_count = scan->floppy_count = 0;
  ClearRootLayers(&scan->root_layers);
  ClearSystemFilesystems(&scan->system_filesystems);
  scan->other_count = scan->automount_count = scan->memory_count = 0;
  scan->others_holding_none = -1;
}

std::string_view KeptMountPoint(const VolumeScan &scan, int other) {
  return MountPointOf(scan.identities, scan.others[other].identity);
}

void ScanMountLine(const MountLine &line, VolumeScan *scan) {
  MountEntry mount;
  ScanLineInto(line, &mount, scan);
}

void FinishScan(VolumeScan *scan) {
  SettleTableFamily(scan);
  SettleBootPartitions(scan);
}

int ScanMountTable(int fd, VolumeScan *scan) {
  TableScan table{scan, MountEntry{}};
  const int error = ForEachMountLine(fd, ScanTableLine, &table);
  if (error == 0) {
    FinishScan(scan);
  }
  return error;
}
