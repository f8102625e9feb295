#include "volume_scan.h"

#include <string_view>

#include "text.h"

namespace {

constexpr unsigned kFloppyMajor = 2;

bool IsUnder(std::string_view path, std::string_view folder) {
  return StartsWith(path, folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A mount of the filesystem's own root; for btrfs, a mount of a whole subvolume is one too.
bool SeesWholeFilesystem(const MountEntry &mount) {
  std::string_view subvolume;
  return mount.root == "/" ||
         (mount.fs_type == "btrfs" &&
          FindKeyValue(mount.super_options, ',', "subvol", &subvolume) && subvolume == mount.root);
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

bool SameFilesystem(const Volume &a, const Volume &b) {
  return a.major == b.major && a.minor == b.minor;
}

bool MountShowsVolume(const MountEntry &mount, FsKind kind) {
  if (mount.mount_point == "/") {
    return true;
  }
  if (kind == FsKind::kPseudo) {
    return false;
  }
  for (std::string_view kernel_tree : {"/proc", "/sys", "/dev", "/run"}) {
    if (IsUnder(mount.mount_point, kernel_tree)) {
      return false;
    }
  }
  return kind == FsKind::kNetwork || SeesWholeFilesystem(mount);
}

void AddMountToScan(const MountEntry &mount, VolumeScan *scan) {
  if (mount.mount_point == "/") {
    scan->has_root = true;  // a later mount at "/" covers an earlier one
    scan->root = Volume{mount.major, mount.minor, FsKindOf(mount.fs_type)};
    return;
  }
  // Once the letters it could take are all taken, a mount cannot change them.
  const bool floppy = mount.major == kFloppyMajor;
  if (floppy ? scan->floppy_count == 2 : scan->other_count == kDriveLetterCount - 2) {
    return;
  }
  const Volume volume{mount.major, mount.minor, FsKindOf(mount.fs_type)};
  if (!MountShowsVolume(mount, volume.kind)) {
    return;
  }
  if (floppy) {
    AddOnce(scan->floppies, &scan->floppy_count, 2, volume);
  } else {
    AddOnce(scan->others, &scan->other_count, kDriveLetterCount - 2, volume);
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
