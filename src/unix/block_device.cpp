#include "block_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "text.h"

namespace {

// Stacked devices (LVM on LUKS on RAID, say) are seldom more than a few deep; the bound also
// keeps a looping tree from recursing without end.
constexpr int kMaxStackDepth = 8;

// Reads a small sysfs file into buffer as a NUL-terminated string; false when it cannot.
bool ReadSmallFile(const char *dir, const char *name, char *buffer, std::size_t size) {
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s/%s", dir, name) >= static_cast<int>(sizeof path)) {
    return false;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const ssize_t got = read(fd, buffer, size - 1);
  close(fd);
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
// and stacked devices to the devices beneath them.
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
  facts.removable = ReadSmallFile(disk_dir, "removable", flag, sizeof flag) && flag[0] == '1';
  char scsi_type[8];
  facts.optical = StartsWith(name, "sr") ||
                  (ReadSmallFile(disk_dir, "device/type", scsi_type, sizeof scsi_type) &&
                   std::strcmp(scsi_type, "5\n") == 0);  // SCSI peripheral type 5: CD/DVD
  facts.memory = StartsWith(name, "ram") || StartsWith(name, "zram");

  // Device-mapper and md devices list what they are built on under slaves/.
  char slaves[PATH_MAX];
  DIR *listing = nullptr;
  if (depth < kMaxStackDepth &&
      std::snprintf(slaves, sizeof slaves, "%s/slaves", dir) < static_cast<int>(sizeof slaves)) {
    listing = opendir(slaves);
  }
  if (listing == nullptr) {
    return facts;
  }
  while (const dirent *entry = readdir(listing)) {
    char beneath[PATH_MAX];
    if (entry->d_name[0] == '.' ||
        std::snprintf(beneath, sizeof beneath, "%s/%s", slaves, entry->d_name) >=
            static_cast<int>(sizeof beneath)) {
      continue;
    }
    facts.removable = facts.removable || FactsOfBlockFolder(beneath, depth + 1).removable;
  }
  closedir(listing);
  return facts;
}

}  // namespace

DeviceFacts ReadDeviceFacts(const char *sys_root, unsigned major, unsigned minor) {
  if (major == 0) {  // the kernel's stand-in number for filesystems without a device
    return DeviceFacts{};
  }
  char dir[PATH_MAX];
  if (std::snprintf(dir, sizeof dir, "%s/dev/block/%u:%u", sys_root, major, minor) >=
      static_cast<int>(sizeof dir)) {
    return DeviceFacts{};
  }
  return FactsOfBlockFolder(dir, 0);
}
