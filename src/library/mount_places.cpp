#include "mount_places.h"

#include <cstring>

#include "drive_listing.h"
#include "drive_report.h"
#include "rules/system_drive.h"
#include "text.h"

namespace {

struct KeptPlace {
  bool used;
  Volume volume;
  char mount_point[kListedFieldSize];
  char source[kListedFieldSize];
  char fs_type[kListedFieldSize];
  char options[kListedFieldSize];
  unsigned read_only;
};

// Room for every volume a scan keeps at once: the other volumes, the floppies and a medium in
// each drive. A place whose volume the scan no longer keeps (one that made room, an automount
// point with a filesystem over it) is taken again when there is no other room.
constexpr int kPlaceCapacity =
    kOtherCapacity + kFloppyLetterCount + kMediaDriveCapacity + kFloppyDriveCapacity;

// Not on the stack: callers of the library may run on small stacks. Some 0.7 MB, of which
// only the pages a scan writes to are ever given memory. The library's lock serializes every
// use.
KeptPlace root_place;
KeptPlace places[kPlaceCapacity];

template <std::size_t size>
void KeepField(std::string_view field, char (&kept)[size]) {
  const std::size_t length = field.size() < size ? field.size() : 0;
  if (length > 0) {  // an empty field may have no text at all
    std::memcpy(kept, field.data(), length);
  }
  kept[length] = '\0';
}

// Whether a comma-separated list of options holds "ro": the mount's own options give "ro" or
// "rw" first, and a filesystem mounted read-only lists "ro" among its super options.
bool HasReadOnlyOption(std::string_view options) {
  std::string_view option;
  while (NextItem(&options, ',', &option)) {
    if (option == "ro") {
      return true;
    }
  }
  return false;
}

void Keep(const MountEntry &mount, const Volume &volume, KeptPlace *place) {
  place->used = true;
  place->volume = volume;
  KeepField(mount.mount_point, place->mount_point);
  KeepField(mount.source, place->source);
  KeepField(mount.fs_type, place->fs_type);
  KeepField(mount.mount_options, place->options);
  place->read_only = 0;
  if (HasReadOnlyOption(mount.mount_options)) {
    place->read_only |= DRIVE_REPORT_READ_ONLY_MOUNT;
  }
  if (HasReadOnlyOption(mount.super_options)) {
    place->read_only |= DRIVE_REPORT_READ_ONLY_FILESYSTEM;
  }
}

// Whether the scan still keeps the volume: as another volume, a floppy, or a drive's medium.
bool ScanKeeps(const VolumeScan &scan, const Volume &volume) {
  return IsKept(scan, volume) || IndexOfFilesystem(scan.floppies, scan.floppy_count, volume) >= 0 ||
         IsMediaDrive(scan.drives, volume);
}

MountPlace PlaceOf(const KeptPlace &place) {
  return MountPlace{place.mount_point, place.source, place.fs_type, place.options, place.read_only};
}

}  // namespace

void ClearMountPlaces() {
  root_place.used = false;
  for (KeptPlace &place : places) {
    place.used = false;
  }
}

void KeepMountPlace(const MountEntry &mount, const Volume &volume, bool is_root,
                    const VolumeScan &scan, void *) {
  if (is_root) {
    Keep(mount, volume, &root_place);
    return;
  }
  KeptPlace *free_place = nullptr;
  KeptPlace *stale_place = nullptr;
  for (KeptPlace &place : places) {
    if (!place.used) {
      free_place = free_place != nullptr ? free_place : &place;
    } else if (SameFilesystem(place.volume, volume)) {
      return;  // a later mount of the same filesystem: its letter is at its first
    } else if (stale_place == nullptr && !ScanKeeps(scan, place.volume)) {
      stale_place = &place;
    }
  }
  KeptPlace *room = free_place != nullptr ? free_place : stale_place;
  if (room != nullptr) {
    Keep(mount, volume, room);
  }
}

MountPlace PlaceOfLetter(const DriveLetters &letters, int index) {
  const Volume &volume = letters.of[index].volume;
  if (index == kSystemLetter) {
    return root_place.used ? PlaceOf(root_place) : MountPlace{};
  }
  for (const KeptPlace &place : places) {
    if (place.used && SameFilesystem(place.volume, volume)) {
      return PlaceOf(place);
    }
  }
  return MountPlace{};
}
