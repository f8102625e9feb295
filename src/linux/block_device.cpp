#include "block_device.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "system.h"
#include "text.h"

namespace {

// Stacked devices (LVM on LUKS on RAID, say) are seldom more than a few deep, nor built on
// more than a few devices each; the bounds also keep a looping tree from recursing without end.
constexpr int kMaxStackDepth = 8;
constexpr int kMaxStackBreadth = 16;

// The walk of the devices beneath a stacked one, which is removable when any of them is.
struct StackWalk {
  const char *folder;  // the slaves/ folder listed
  int depth;           // of the devices in it
  bool removable;
};

DeviceFacts FactsOfBlockFolder(const char *dir, int depth);
void VisitDeviceBeneath(const char *name, void *context);

// The kernel's fixed device numbers, for when sysfs cannot be read.
constexpr unsigned kRamMajor = 1;
constexpr unsigned kLoopMajor = 7;
constexpr unsigned kScsiCdromMajor = 11;

// Reads a small sysfs file into buffer as a NUL-terminated string; false when it cannot.
bool ReadSmallFile(const char *dir, const char *name, char *buffer, std::size_t size) {
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s/%s", dir, name) >= static_cast<int>(sizeof path)) {
    return false;
  }
  const int fd = OpenForReading(path);
  if (fd < 0) {
    return false;
  }
  const ssize_t got = ReadRetrying(fd, buffer, size - 1);
  CloseFile(fd);
  if (got < 0) {
    return false;
  }
  buffer[got] = '\0';
  return true;
}

// The value of KEY= in a uevent file's text, or nothing.
std::string_view UeventValue(const char *uevent, std::string_view key) {
  std::string_view value;
  return FindKeyValue(uevent, '\n', key, &value) ? value : std::string_view();
}

// Facts of the block device whose sysfs folder is dir, following partitions to their disk
// and stacked devices to the devices beneath them. is_block_device tells whether the folder
// could be read.
DeviceFacts FactsOfBlockFolder(const char *dir, int depth) {
  DeviceFacts facts{};
  char uevent[512];
  if (!ReadSmallFile(dir, "uevent", uevent, sizeof uevent)) {
    return facts;
  }
  facts.is_block_device = true;

  // A partition's removable flag and kind are its disk's; sysfs keeps the disk one folder up.
  char disk[PATH_MAX];
  char disk_uevent[512];
  const char *disk_dir = dir;
  const char *disk_event = uevent;
  if (UeventValue(uevent, "DEVTYPE") == "partition" &&
      std::snprintf(disk, sizeof disk, "%s/..", dir) < static_cast<int>(sizeof disk) &&
      ReadSmallFile(disk, "uevent", disk_uevent, sizeof disk_uevent)) {
    disk_dir = disk;
    disk_event = disk_uevent;
  }

  const std::string_view name = UeventValue(disk_event, "DEVNAME");
  char flag[8];
  // device/type is a SCSI peripheral type (5: CD/DVD) or, for an mmc card, its kind.
  char device_type[8];
  const bool has_type = ReadSmallFile(disk_dir, "device/type", device_type, sizeof device_type);
  // An SD card in a reader is removable media, though the kernel leaves the flag clear.
  const bool sd_card =
      StartsWith(name, "mmcblk") && has_type && std::strcmp(device_type, "SD\n") == 0;
  // A floppy's disk is removable media whatever its flag says.
  facts.removable = sd_card || StartsWith(name, "fd") ||
                    (ReadSmallFile(disk_dir, "removable", flag, sizeof flag) && flag[0] == '1');
  facts.optical = StartsWith(name, "sr") || (has_type && std::strcmp(device_type, "5\n") == 0);
  facts.memory = StartsWith(name, "ram") || StartsWith(name, "zram");
  facts.loop = StartsWith(name, "loop");

  // Device-mapper and md devices list what they are built on under slaves/.
  char slaves[PATH_MAX];
  if (depth >= kMaxStackDepth ||
      std::snprintf(slaves, sizeof slaves, "%s/slaves", dir) >= static_cast<int>(sizeof slaves)) {
    return facts;
  }
  const int listing = OpenFolder(slaves);
  if (listing < 0) {
    return facts;
  }
  StackWalk walk{slaves, depth + 1, false};
  ForEachDirectoryEntry(listing, kMaxStackBreadth, VisitDeviceBeneath, &walk);
  CloseFile(listing);
  facts.removable = facts.removable || walk.removable;
  return facts;
}

void VisitDeviceBeneath(const char *name, void *context) {
  StackWalk *walk = static_cast<StackWalk *>(context);
  char beneath[PATH_MAX];
  if (!walk->removable && std::snprintf(beneath, sizeof beneath, "%s/%s", walk->folder, name) <
                              static_cast<int>(sizeof beneath)) {
    walk->removable = FactsOfBlockFolder(beneath, walk->depth).removable;
  }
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
    facts = FactsOfBlockFolder(dir, 0);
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
  return FactsOfBlockFolder(dir, 0);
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
  if (!ReadSmallFile(dir, "dev", text, sizeof text) ||
      std::sscanf(text, "%u:%u", &major, &minor) != 2) {
    return false;
  }
  *device = DriveDevice{major, minor};
  return true;
}

// Inserts a drive into list, kept in the order of the drives' numbers.
void InsertInOrder(DriveDevice *list, long *numbers, int *count, int capacity, long number,
                   const DriveDevice &device) {
  if (*count == capacity && number >= numbers[capacity - 1]) {
    return;
  }
  int at = *count < capacity ? (*count)++ : capacity - 1;
  for (; at > 0 && numbers[at - 1] > number; --at) {
    list[at] = list[at - 1];
    numbers[at] = numbers[at - 1];
  }
  list[at] = device;
  numbers[at] = number;
}

// The drives found so far in class/block, with the numbers of their names for the order.
struct DriveListing {
  char folder[PATH_MAX];
  MediaDrives drives;
  long optical_numbers[kMediaDriveCapacity];
  long floppy_numbers[2];
};

// A machine has far fewer block devices than this; it bounds the listing of a folder that is
// not what it should be.
constexpr int kMaxBlockDevices = 100000;

void VisitBlockDevice(const char *name, void *context) {
  DriveListing *listing = static_cast<DriveListing *>(context);
  const long optical = DriveNumber(name, "sr");
  const long floppy = DriveNumber(name, "fd");
  char dir[PATH_MAX];
  DriveDevice device;
  if ((optical < 0 && floppy < 0) ||
      std::snprintf(dir, sizeof dir, "%s/%s", listing->folder, name) >=
          static_cast<int>(sizeof dir) ||
      !ReadDeviceNumber(dir, &device)) {
    return;
  }
  MediaDrives &drives = listing->drives;
  if (optical >= 0) {
    InsertInOrder(drives.optical, listing->optical_numbers, &drives.optical_count,
                  kMediaDriveCapacity, optical, device);
  } else {
    InsertInOrder(drives.floppy, listing->floppy_numbers, &drives.floppy_count, 2, floppy, device);
  }
}

}  // namespace

MediaDrives ListMediaDrives(const char *sys_root) {
  DriveListing listing{{}, {}, {}, {}};
  if (std::snprintf(listing.folder, sizeof listing.folder, "%s/class/block", sys_root) >=
      static_cast<int>(sizeof listing.folder)) {
    return listing.drives;
  }
  const int fd = OpenFolder(listing.folder);
  if (fd < 0) {
    return listing.drives;
  }
  ForEachDirectoryEntry(fd, kMaxBlockDevices, VisitBlockDevice, &listing);
  CloseFile(fd);
  return listing.drives;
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
