#include "drive_letters.h"

#include <cstring>
#include <string_view>

#include "mount_location.h"
#include "mount_role.h"
#include "root_layers.h"
#include "rules/device_names.h"
#include "rules/system_drive.h"

namespace {

// Whether a volume the scan found belongs to C: rather than taking a letter of its own.
bool BelongsToRoot(const VolumeScan &scan, const Volume &volume) {
  return (scan.has_root && SameFilesystem(volume, scan.root.volume)) ||
         IndexOfFilesystem(scan.root_parts, scan.root_part_count, volume) >= 0;
}

// Whether the other volume holds a layer of the root's overlay: it is the filesystem of the
// deepest mount above the layer, of those listed after the layer was known and the volumes
// kept before it.
bool HoldsRootLayer(const VolumeScan &scan, int other) {
  return HoldsLayerSoFar(scan.root_layers, scan.others[other].volume);
}

// Whether a volume in the old root's tree of a pivot_root is that system's own: its RAM, and
// what has no disk of its own (a layer's image on a loop device, a RAM block device). A disk
// there that holds no layer stays a drive.
bool OldRootsOwn(const VolumeScan &scan, int other) {
  const Volume &volume = scan.others[other].volume;
  if (!InOldRoot(scan.root_layers, KeptMountPoint(scan, other))) {
    return false;
  }
  if (volume.major == 0 || volume.kind == FsKind::kMemory) {
    return true;
  }
  for (const DeviceMajorRule &rule : kFixedMajors) {
    if (rule.major == volume.major) {
      return rule.device_class == DeviceClass::kLoop || rule.device_class == DeviceClass::kMemory;
    }
  }
  return false;
}

// A drive whose number could not be read keeps its letter, and its type is unknown: no
// device to read facts from, and a kind that only a device would tell.
Volume DriveVolume(const DriveDevice &drive, FsKind kind) {
  Volume volume{};
  volume.major = drive.known ? drive.major : 0;
  volume.minor = drive.known ? drive.minor : 0;
  volume.kind = drive.known ? kind : FsKind::kUnknown;
  return volume;
}

// Whether the drive holds C:'s own filesystem (a system run from its CD), which takes no
// second letter.
bool DriveBelongsToRoot(const VolumeScan &scan, const DriveDevice &drive) {
  Volume volume{};
  volume.major = drive.major;
  volume.minor = drive.minor;
  return BelongsToRoot(scan, volume);
}

// The other volume whose letter the scan's other volume i takes: itself, or for a view the
// volume it shows, when that was seen kNoVolume when it is C:'s own or the table's family makes it
// the system's.
int OtherLettered(const VolumeScan &scan, int i) {
  const Volume &volume = scan.others[i].volume;
  if (BelongsToRoot(scan, volume) || HoldsRootLayer(scan, i) || OldRootsOwn(scan, i) ||
      scan.others[i].holds_mounts) {
    return kNoVolume;
  }
  const Place place = volume.location.place[static_cast<int>(scan.family)];
  if (!PlaceMayTakeALetter(place)) {
    return kNoVolume;
  }
  if (place == Place::kView) {
    for (int j = 0; j < scan.other_count; ++j) {
      if (j != i && IsViewOf(scan.family, KeptMountPoint(scan, i), KeptMountPoint(scan, j))) {
        return j;
      }
    }
  }
  return i;
}

// Whether an earlier mount of the same filesystem as the other volume i already took a letter:
// a filesystem is kept at a second mount point only for a family on which its first takes none.
bool LetteredEarlier(const VolumeScan &scan, int i) {
  for (int k = 0; k < i && scan.others[i].again; ++k) {
    if (SameFilesystem(scan.others[k].volume, scan.others[i].volume) &&
        OtherLettered(scan, k) >= 0) {
      return true;
    }
  }
  return false;
}

// The letters being given: where each letter's identity came from in the scan's pool, so
// that letters of one volume (views of it) share one copy, and the letters' pool, as large as
// the scan's, has room for every identity they take.
struct Lettering {
  const VolumeScan &scan;
  DriveLetters *letters;
  const VolumeIdentity *copied_from[kDriveLetterCount];
};

// Gives the letter at index to the volume; its identity in the scan tells it apart when it has
// a stand-in number (none is needed for a drive's or a floppy's).
void Assign(Lettering *lettering, int index, const Volume &volume,
            const VolumeIdentity *identity = nullptr) {
  DriveLetters *letters = lettering->letters;
  letters->mask |= DWORD{1} << index;
  IdentifiedVolume &lettered = letters->of[index];
  lettered.volume = volume;
  lettering->copied_from[index] = identity;
  lettered.identity = kNoIdentity;
  if (identity == nullptr) {
    return;
  }
  for (int i = 0; i < index; ++i) {
    if ((letters->mask >> i & 1u) != 0 && lettering->copied_from[i] == identity) {
      lettered.identity = letters->of[i].identity;
      return;
    }
  }
  CopyIdentity(lettering->scan.identities, *identity, &letters->identities, &lettered.identity);
}

// Gives the drives, in their order, the letters from *next up to end, but a drive that holds
// C:'s own filesystem: a drive has its letter with a medium in it or none.
void AssignDrives(const DriveDevice *drives, int count, FsKind kind, int end, int *next,
                  Lettering *lettering) {
  for (int i = 0; i < count && *next < end; ++i) {
    if (DriveBelongsToRoot(lettering->scan, drives[i])) {
      continue;
    }
    lettering->letters->drive_mask |= DWORD{1} << *next;
    Assign(lettering, (*next)++, DriveVolume(drives[i], kind));
  }
}

}  // namespace

void LettersOfScan(const VolumeScan &scan, DriveLetters *letters) {
  letters->mask = letters->drive_mask = 0;
  letters->identities.used = 0;
  SetHostTree(HostTreeRoot(scan.host_tree), &letters->host_tree);
  Lettering lettering{scan, letters, {}};
  if (scan.has_root) {
    Assign(&lettering, kSystemLetter, scan.root.volume, &scan.root.identity);
  }
  int next = 0;  // A:
  AssignDrives(scan.drives.floppy, scan.drives.floppy_count, FsKind::kUnknown, kFloppyLetterCount,
               &next, &lettering);
  for (int i = 0; i < scan.floppy_count && next < kFloppyLetterCount; ++i) {
    if (!BelongsToRoot(scan, scan.floppies[i])) {
      Assign(&lettering, next++, scan.floppies[i]);
    }
  }
  next = kFirstOtherLetter;
  AssignDrives(scan.drives.optical, scan.drives.optical_count, FsKind::kDisc, kDriveLetterCount,
               &next, &lettering);
  for (int i = 0; i < scan.other_count && next < kDriveLetterCount; ++i) {
    const int lettered = OtherLettered(scan, i);
    if (lettered >= 0 && !LetteredEarlier(scan, i)) {
      const KeptVolume &other = scan.others[lettered];
      Assign(&lettering, next++, other.volume, &other.identity);
    }
  }
}

std::string_view MountPointOfLetter(const DriveLetters &letters, int index) {
  return MountPointOf(letters.identities, letters.of[index].identity);
}

void MarkLettersShown(const MountLine &line, const DriveLetters &letters, bool *mounted) {
  MountEntry mount;
  Location location;
  if (ParseMountRoleToRecheck(line, letters.host_tree, &mount, &location) == MountRole::kNone) {
    return;
  }
  const Volume seen = VolumeOfMount(mount);
  for (int i = 0; i < kDriveLetterCount; ++i) {
    const IdentifiedVolume &lettered = letters.of[i];
    const Volume &volume = lettered.volume;
    if ((letters.mask >> i & 1u) != 0 &&
        (ShowsVolume(mount, seen, volume, letters.identities, lettered.identity) ||
         (volume.automount_id != 0 && volume.automount_id == mount.mount_id))) {
      mounted[i] = true;
    }
  }
}
