#include "volume_scan.h"

#include <string_view>

#include "system_location.h"
#include "text.h"

namespace {

constexpr unsigned kFloppyMajor = 2;

// A mount of the filesystem's own root; for btrfs, a mount of a whole subvolume is one too.
bool SeesWholeFilesystem(const MountEntry &mount) {
  std::string_view subvolume;
  return mount.root == "/" || (mount.fs_type == "btrfs" &&
                               FindKeyValue(mount.super_options, ',', "subvol", &subvolume) &&
                               EscapedEquals(subvolume, mount.root));
}

// Whether the filesystem holds a user's files and the mount shows it whole (a network
// filesystem counts however it is seen).
bool FilesystemShowsVolume(const MountEntry &mount) {
  const FsKind kind = FsKindOf(mount.fs_type);
  return kind != FsKind::kPseudo && (kind == FsKind::kNetwork || SeesWholeFilesystem(mount));
}

bool Holds(const Volume *volumes, int count, const Volume &volume) {
  for (int i = 0; i < count; ++i) {
    if (SameFilesystem(volumes[i], volume)) {
      return true;
    }
  }
  return false;
}

// Adds volume unless the list holds its filesystem already or is full.
void AddOnce(Volume *volumes, int *count, int capacity, const Volume &volume) {
  if (*count < capacity && !Holds(volumes, *count, volume)) {
    volumes[(*count)++] = volume;
  }
}

void Assign(DriveLetters *letters, int index, const Volume &volume) {
  letters->mask |= DWORD{1} << index;
  letters->volumes[index] = volume;
}

}  // namespace

Volume VolumeOfMount(const MountEntry &mount) {
  Volume volume{mount.major, mount.minor, FsKindOf(mount.fs_type), {}};
  if (mount.major == 0 && volume.kind == FsKind::kDisk) {
    DeviceNameOfSource(mount.source, volume.device_name);
  }
  return volume;
}

bool SameFilesystem(const Volume &a, const Volume &b) {
  return a.major == b.major && a.minor == b.minor;
}

bool MountShowsVolume(const MountEntry &mount) {
  return mount.mount_point == "/" ||
         (!IsSystemLocation(mount.mount_point) && FilesystemShowsVolume(mount));
}

bool ScanWantsMount(const MountEntry &head, const VolumeScan &scan) {
  if (head.mount_point == "/") {
    return true;
  }
  const bool floppy = head.major == kFloppyMajor;
  if (floppy ? scan.floppy_count == 2 : scan.other_count == kDriveLetterCount - 2) {
    return false;  // every letter the mount could take is taken
  }
  return !IsSystemLocation(head.mount_point);
}

void AddMountToScan(const MountEntry &mount, VolumeScan *scan) {
  if (!ScanWantsMount(mount, *scan)) {
    return;
  }
  if (mount.mount_point == "/") {
    scan->has_root = true;  // a later mount at "/" covers an earlier one
    scan->root = VolumeOfMount(mount);
    return;
  }
  if (!FilesystemShowsVolume(mount)) {
    return;
  }
  const Volume volume = VolumeOfMount(mount);
  if (mount.major == kFloppyMajor) {
    AddOnce(scan->floppies, &scan->floppy_count, 2, volume);
  } else {
    AddOnce(scan->others, &scan->other_count, kDriveLetterCount - 2, volume);
  }
}

void ScanMountLine(char *line, std::size_t length, LineEnd end, VolumeScan *scan) {
  MountEntry mount;
  if (ParseMountHead(line, length, &mount, end) && ScanWantsMount(mount, *scan) &&
      ParseMountTail(line, length, &mount, end)) {
    AddMountToScan(mount, scan);
  }
}

DriveLetters LettersOfScan(const VolumeScan &scan) {
  DriveLetters letters{};
  if (scan.has_root) {
    Assign(&letters, 'C' - 'A', scan.root);
  }
  int next = 0;  // A:
  for (int i = 0; i < scan.floppy_count; ++i) {
    if (!(scan.has_root && SameFilesystem(scan.floppies[i], scan.root))) {
      Assign(&letters, next++, scan.floppies[i]);
    }
  }
  next = 'D' - 'A';
  for (int i = 0; i < scan.other_count && next < kDriveLetterCount; ++i) {
    if (!(scan.has_root && SameFilesystem(scan.others[i], scan.root))) {
      Assign(&letters, next++, scan.others[i]);
    }
  }
  return letters;
}
