#include "volume_scan.h"

#include <string_view>

namespace {

constexpr unsigned kFloppyMajor = 2;

bool IsUnder(std::string_view path, std::string_view folder) {
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Whether a comma-separated option list holds key=value exactly.
bool HasOption(std::string_view options, std::string_view key, std::string_view value) {
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    const std::string_view option = options.substr(0, comma);
    if (option.size() == key.size() + 1 + value.size() && option.substr(0, key.size()) == key &&
        option[key.size()] == '=' && option.substr(key.size() + 1) == value) {
      return true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    options.remove_prefix(comma + 1);
  }
  return false;
}

// A mount of the filesystem's own root; for btrfs, a mount of a whole subvolume is one too.
bool SeesWholeFilesystem(const MountEntry &mount) {
  return mount.root == "/" ||
         (mount.fs_type == "btrfs" && HasOption(mount.super_options, "subvol", mount.root));
}

bool SameFilesystem(const Volume &a, const Volume &b) {
  return a.major == b.major && a.minor == b.minor;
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
  const Volume volume{mount.major, mount.minor, FsKindOf(mount.fs_type)};
  if (mount.mount_point == "/") {
    scan->has_root = true;  // a later mount at "/" covers an earlier one
    scan->root = volume;
    return;
  }
  if (!MountShowsVolume(mount, volume.kind)) {
    return;
  }
  if (volume.major == kFloppyMajor) {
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
  int next = 'A' - 'A';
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
