#include "block_device.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "system.h"
#include "text.h"

namespace {

// Stacked devices (LVM on LUKS on RAID, say) are seldom more than a few deep, nor built on
// more than a few devices each, nor on many in all; the bounds also keep a tree that loops back
// on itself from being walked without end.
constexpr int kMaxStackDepth = 8;
constexpr int kMaxStackBreadth = 16;
constexpr int kMaxStackDevices = 64;

// The kernel's fixed device numbers, for when sysfs has no folder for a device.
constexpr unsigned kRamMajor = 1;
constexpr unsigned kLoopMajor = 7;
constexpr unsigned kScsiCdromMajor = 11;

// What became of a read of a sysfs fact. A fact that is absent is a fact too (no such
// attribute, no such device, no sysfs at all); one that failed is unknown.
enum class Fact { kRead, kAbsent, kFailed };

Fact FactOfError(int error) {
  return error == ENOENT || error == ENOTDIR ? Fact::kAbsent : Fact::kFailed;
}

// Reads a small sysfs file into buffer as a NUL-terminated string.
Fact ReadSmallFile(const char *dir, const char *name, char *buffer, std::size_t size) {
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s/%s", dir, name) >= static_cast<int>(sizeof path)) {
    return Fact::kFailed;
  }
  const int fd = OpenForReading(path);
  if (fd < 0) {
    return FactOfError(errno);
  }
  const ssize_t got = ReadRetrying(fd, buffer, size - 1);
  CloseFile(fd);
  if (got < 0) {
    return Fact::kFailed;
  }
  buffer[got] = '\0';
  return Fact::kRead;
}

// The value of KEY= in a uevent file's text, or nothing.
std::string_view UeventValue(const char *uevent, std::string_view key) {
  std::string_view value;
  return FindKeyValue(uevent, '\n', key, &value) ? value : std::string_view();
}

// The names a folder lists, read whole before any of them is followed, so that a walk holds
// one descriptor at a time.
struct FolderNames {
  int count;
  bool failed;  // a name did not fit, or the listing could not be read
  char names[kMaxStackBreadth][kDeviceNameSize];
};

void KeepName(const char *name, void *context) {
  FolderNames *folder = static_cast<FolderNames *>(context);
  const std::size_t length = std::strlen(name);
  if (length >= kDeviceNameSize) {
    folder->failed = true;
  } else if (folder->count < kMaxStackBreadth) {
    std::memcpy(folder->names[folder->count++], name, length + 1);
  }
}

// Lists path into names; false when there is no such folder.
bool ListFolder(const char *path, FolderNames *names) {
  names->count = 0;
  names->failed = false;
  const int fd = OpenFolder(path);
  if (fd < 0) {
    names->failed = FactOfError(errno) == Fact::kFailed;
    return false;
  }
  names->failed = ForEachDirectoryEntry(fd, kMaxStackBreadth, KeepName, names) != 0;
  CloseFile(fd);
  return true;
}

// Facts of the block device whose sysfs folder is dir, following partitions to their disk
// and stacked devices to the devices beneath them. is_block_device tells whether the folder
// is there; unreadable, whether a fact it has could not be read.
DeviceFacts FactsOfBlockFolder(const char *dir, int depth, int *devices_left) {
  DeviceFacts facts{};
  --*devices_left;
  char uevent[512];
  const Fact event = ReadSmallFile(dir, "uevent", uevent, sizeof uevent);
  if (event != Fact::kRead) {
    facts.is_block_device = facts.unreadable = event == Fact::kFailed;
    return facts;
  }
  facts.is_block_device = true;

  // A partition's removable flag and kind are its disk's; sysfs keeps the disk one folder up.
  char disk[PATH_MAX];
  char disk_uevent[512];
  const char *disk_dir = dir;
  const char *disk_event = uevent;
  if (UeventValue(uevent, "DEVTYPE") == "partition") {
    const Fact disk_fact =
        std::snprintf(disk, sizeof disk, "%s/..", dir) < static_cast<int>(sizeof disk)
            ? ReadSmallFile(disk, "uevent", disk_uevent, sizeof disk_uevent)
            : Fact::kFailed;
    if (disk_fact == Fact::kRead) {
      disk_dir = disk;
      disk_event = disk_uevent;
    }
    facts.unreadable = disk_fact == Fact::kFailed;
  }

  const std::string_view name = UeventValue(disk_event, "DEVNAME");
  char flag[8];
  // device/type is a SCSI peripheral type (5: CD/DVD) or, for an mmc card, its kind; the
  // longest, "SDcombo" (an SD card with an SDIO function), fills the buffer.
  char device_type[8];
  const Fact type = ReadSmallFile(disk_dir, "device/type", device_type, sizeof device_type);
  const bool has_type = type == Fact::kRead;
  const std::string_view type_text = has_type ? device_type : "";
  // An SD card in a reader is removable media, though the kernel leaves the flag clear.
  const bool sd_card =
      StartsWith(name, "mmcblk") && (type_text == "SD\n" || StartsWith(type_text, "SDcombo"));
  const Fact removable = ReadSmallFile(disk_dir, "removable", flag, sizeof flag);
  // A floppy's disk is removable media whatever its flag says.
  facts.removable =
      sd_card || StartsWith(name, "fd") || (removable == Fact::kRead && flag[0] == '1');
  facts.optical = StartsWith(name, "sr") || type_text == "5\n";
  facts.memory = StartsWith(name, "ram") || StartsWith(name, "zram");
  facts.loop = StartsWith(name, "loop");
  facts.unreadable = facts.unreadable || type == Fact::kFailed || removable == Fact::kFailed;

  // Device-mapper and md devices list what they are built on under slaves/.
  char slaves[PATH_MAX];
  FolderNames beneath;
  if (depth >= kMaxStackDepth ||
      std::snprintf(slaves, sizeof slaves, "%s/slaves", dir) >= static_cast<int>(sizeof slaves)) {
    return facts;
  }
  if (!ListFolder(slaves, &beneath)) {
    facts.unreadable = facts.unreadable || beneath.failed;
    return facts;
  }
  facts.unreadable = facts.unreadable || beneath.failed;
  for (int i = 0; i < beneath.count && !facts.removable && *devices_left > 0; ++i) {
    char below[PATH_MAX];
    if (std::snprintf(below, sizeof below, "%s/%s", slaves, beneath.names[i]) >=
        static_cast<int>(sizeof below)) {
      facts.unreadable = true;
      continue;
    }
    const DeviceFacts under = FactsOfBlockFolder(below, depth + 1, devices_left);
    facts.removable = under.removable;
    facts.unreadable = facts.unreadable || under.unreadable;
  }
  return facts;
}

}  // namespace

DeviceFacts ReadDeviceFacts(const char *sys_root, unsigned major, unsigned minor) {
  if (major == 0) {
    return DeviceFacts{};
  }
  char dir[PATH_MAX];
  DeviceFacts facts{};
  if (std::snprintf(dir, sizeof dir, "%s/dev/block/%u:%u", sys_root, major, minor) <
      static_cast<int>(sizeof dir)) {
    int devices_left = kMaxStackDevices;
    facts = FactsOfBlockFolder(dir, 0, &devices_left);
  }
  if (!facts.is_block_device) {
    facts.is_block_device = true;
    facts.loop = major == kLoopMajor;
    facts.memory = major == kRamMajor;
    facts.optical = major == kScsiCdromMajor;
  }
  return facts;
}

DeviceFacts ReadNamedDeviceFacts(const char *sys_root, const char *name) {
  char dir[PATH_MAX];
  if (std::snprintf(dir, sizeof dir, "%s/class/block/%s", sys_root, name) >=
      static_cast<int>(sizeof dir)) {
    return DeviceFacts{};
  }
  int devices_left = kMaxStackDevices;
  return FactsOfBlockFolder(dir, 0, &devices_left);
}

namespace {

// The number after prefix in a drive's name ("sr12" is 12), or -1 when the name is not prefix
// followed by digits alone.
long DriveNumber(const char *name, std::string_view prefix) {
  if (!StartsWith(name, prefix) || name[prefix.size()] == '\0') {
    return -1;
  }
  long number = 0;
  for (const char *digit = name + prefix.size(); *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9' || number > 100000) {
      return -1;
    }
    number = number * 10 + (*digit - '0');
  }
  return number;
}

// Reads a sysfs dev file's "MAJOR:MINOR".
bool ReadDeviceNumber(const char *dir, DriveDevice *device) {
  char text[32];
  unsigned major;
  unsigned minor;
  if (ReadSmallFile(dir, "dev", text, sizeof text) != Fact::kRead ||
      std::sscanf(text, "%u:%u", &major, &minor) != 2) {
    return false;
  }
  *device = DriveDevice{major, minor};
  return true;
}

// A drive class/block lists, by the number of its name.
struct FoundDrive {
  long number;
  char name[kDeviceNameSize];
};

// Inserts a drive into list, kept in the order of the drives' numbers.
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
  int optical_count;
  FoundDrive optical[kMediaDriveCapacity];
  int floppy_count;
  FoundDrive floppy[2];
};

// A machine has far fewer block devices than this; it bounds the listing of a folder that is
// not what it should be.
constexpr int kMaxBlockDevices = 100000;

void VisitBlockDevice(const char *name, void *context) {
  DriveListing *listing = static_cast<DriveListing *>(context);
  const long optical = DriveNumber(name, "sr");
  const long floppy = DriveNumber(name, "fd");
  if (optical >= 0) {
    InsertInOrder(listing->optical, &listing->optical_count, kMediaDriveCapacity, optical, name);
  } else if (floppy >= 0) {
    InsertInOrder(listing->floppy, &listing->floppy_count, 2, floppy, name);
  }
}

// Reads the device numbers of the drives found; one whose dev file cannot be read is left out.
int DevicesOfDrives(const char *folder, const FoundDrive *found, int count, DriveDevice *devices) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    char dir[PATH_MAX];
    if (std::snprintf(dir, sizeof dir, "%s/%s", folder, found[i].name) <
            static_cast<int>(sizeof dir) &&
        ReadDeviceNumber(dir, &devices[kept])) {
      ++kept;
    }
  }
  return kept;
}

}  // namespace

MediaDrives ListMediaDrives(const char *sys_root) {
  MediaDrives drives{};
  char folder[PATH_MAX];
  if (std::snprintf(folder, sizeof folder, "%s/class/block", sys_root) >=
      static_cast<int>(sizeof folder)) {
    return drives;
  }
  const int fd = OpenFolder(folder);
  if (fd < 0) {
    return drives;
  }
  // The names first, then each drive's number, so that one descriptor is open at a time.
  DriveListing listing;
  listing.optical_count = listing.floppy_count = 0;
  ForEachDirectoryEntry(fd, kMaxBlockDevices, VisitBlockDevice, &listing);
  CloseFile(fd);
  drives.optical_count =
      DevicesOfDrives(folder, listing.optical, listing.optical_count, drives.optical);
  drives.floppy_count =
      DevicesOfDrives(folder, listing.floppy, listing.floppy_count, drives.floppy);
  return drives;
}

bool DeviceNameOfSource(std::string_view source, char (&name)[kDeviceNameSize]) {
  constexpr std::string_view kDevFolder = "/dev/";
  if (!StartsWith(source, kDevFolder)) {
    return false;
  }
  const std::string_view device(source.data() + kDevFolder.size(),
                                source.size() - kDevFolder.size());
  if (device.empty() || device.size() >= kDeviceNameSize || device == "." ||
      device.find('/') != std::string_view::npos || device.find('\0') != std::string_view::npos ||
      device.find("..") != std::string_view::npos) {
    return false;
  }
  std::memcpy(name, device.data(), device.size());
  name[device.size()] = '\0';
  return true;
}
