#include "media_drives.h"

#include <cstring>
#include <string_view>

#include "rules/device_names.h"
#include "sysfs_files.h"
#include "sysfs_reader.h"
#include "text.h"

namespace {

// The name prefix of a class's devices ("sr" for optical drives).
std::string_view PrefixOf(DeviceClass device_class) {
  for (const DeviceNameRule &rule : kDeviceNames) {
    if (rule.device_class == device_class) {
      return rule.prefix;
    }
  }
  return {};
}

// What DriveNumber gives a name that is no drive's.
constexpr long kNoDriveNumber = -1;

// The number after prefix in a drive's name ("sr12" is 12), or kNoDriveNumber when the name is
// not prefix followed by digits alone.
long DriveNumber(const char *name, std::string_view prefix) {
  if (!StartsWith(name, prefix) || name[prefix.size()] == '\0') {
    return kNoDriveNumber;
  }
  long number = 0;
  for (const char *digit = name + prefix.size(); *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9' || number > 100000) {
      return kNoDriveNumber;
    }
    number = number * 10 + (*digit - '0');
  }
  return number;
}

// A drive's dev file: "MAJOR:MINOR" and its newline. A drive whose file cannot be read so
// keeps its place, with the number its driver always gives a drive of its name, and its facts
// unknown.
DriveDevice ReadDriveNumber(const DriveDevice &fixed) {
  std::string_view word;
  DriveDevice device{0, 0, true};
  const bool read =
      ReadWord("dev", &word) == 0 && ParseDeviceNumber(word, &device.major, &device.minor);
  return read ? device : fixed;
}

// The numbers the kernel's drivers give drive N: the SCSI CD driver srN minor N of its major,
// the floppy driver fdN the drive's bits of the minor (two drives a controller, the controller
// in bit 7).
DriveDevice FixedOpticalNumber(long number) {
  return DriveDevice{kScsiCdromMajor, static_cast<unsigned>(number), false};
}
DriveDevice FixedFloppyNumber(long number) {
  return DriveDevice{kFloppyMajor, FloppyMinor(static_cast<unsigned>(number)), false};
}

// A drive the listing names, by the number of its name.
struct FoundDrive {
  long number;
  char name[kDeviceNameSize];
};

// Inserts a drive into list, kept in the order of the drives' numbers; past the capacity the
// highest number goes.
void InsertInOrder(FoundDrive *list, int *count, int capacity, long number, const char *name) {
  if (std::strlen(name) >= kDeviceNameSize ||
      (*count == capacity && number >= list[capacity - 1].number)) {
    return;
  }
  int at = *count < capacity ? (*count)++ : capacity - 1;
  for (; at > 0 && list[at - 1].number > number; --at) {
    list[at] = list[at - 1];
  }
  list[at].number = number;
  std::strcpy(list[at].name, name);
}

struct DriveListing {
  int entries;
  int optical_count;
  FoundDrive optical[kMediaDriveCapacity];
  int floppy_count;
  FoundDrive floppy[kFloppyDriveCapacity];
};

// A machine has far fewer block devices than this; a folder that lists more is not the
// kernel's listing.
constexpr int kMaxBlockDevices = 100000;

bool VisitBlockDevice(const char *name, void *context) {
  DriveListing *listing = static_cast<DriveListing *>(context);
  if (++listing->entries > kMaxBlockDevices) {
    return false;
  }
  const long optical = DriveNumber(name, PrefixOf(DeviceClass::kOptical));
  const long floppy = DriveNumber(name, PrefixOf(DeviceClass::kFloppy));
  if (optical >= 0) {
    InsertInOrder(listing->optical, &listing->optical_count, kMediaDriveCapacity, optical, name);
  } else if (floppy >= 0) {
    InsertInOrder(listing->floppy, &listing->floppy_count, kFloppyDriveCapacity, floppy, name);
  }
  return true;
}

// Reads each found drive's number from its folder in the listing at base.
void NumbersOfDrives(const FoundDrive *found, int count, DriveDevice (*fixed)(long number),
                     DriveDevice *devices) {
  const std::size_t base = folder_length;
  for (int i = 0; i < count; ++i) {
    const std::size_t drive = PushFolder(found[i].name);
    const DriveDevice fixed_number = fixed(found[i].number);
    devices[i] = drive != sizeof folder ? ReadDriveNumber(fixed_number) : fixed_number;
    if (drive != sizeof folder) {
      CutFolder(drive);
    }
  }
  CutFolder(base);
}

// Lists the drives that the folder at sys_root/where names.
int ListDrivesIn(const char *sys_root, const char *where, MediaDrives *drives) {
  if (!SetFolder(sys_root, "/", where)) {
    return -ENAMETOOLONG;
  }
  // The names first, then each drive's number, so that one descriptor is open at a time.
  static DriveListing listing;
  listing.entries = listing.optical_count = listing.floppy_count = 0;
  {
    const OwnedFile names(OpenFolder(folder));
    if (names.fd < 0) {
      return names.fd;
    }
    const int error = ForEachDirectoryEntry(names.fd, VisitBlockDevice, &listing);
    if (error != 0) {
      return Failed(error);
    }
  }
  if (listing.entries > kMaxBlockDevices) {
    return -EOVERFLOW;
  }
  drives->optical_count = listing.optical_count;
  NumbersOfDrives(listing.optical, listing.optical_count, FixedOpticalNumber, drives->optical);
  drives->floppy_count = listing.floppy_count;
  NumbersOfDrives(listing.floppy, listing.floppy_count, FixedFloppyNumber, drives->floppy);
  return 0;
}

}  // namespace

int ListMediaDrives(const char *sys_root, MediaDrives *drives) {
  drives->optical_count = drives->floppy_count = 0;
  const int by_class = ListDrivesIn(sys_root, "class/block", drives);
  if (by_class == 0) {
    return 0;
  }
  // Missing, refused or unreadable, the newer folder is not the last word: the older one lists
  // the same drives.
  const int by_block = ListDrivesIn(sys_root, "block", drives);
  if (by_block == 0) {
    return 0;
  }
  drives->optical_count = drives->floppy_count = 0;
  // Neither is there: no sysfs, so no drives. Otherwise the drives are not known, and the
  // cause is the failure that was not an absence, the newer folder's first.
  if (IsAbsent(by_class) && IsAbsent(by_block)) {
    return 0;
  }
  return !IsAbsent(by_class) ? by_class : by_block;
}
