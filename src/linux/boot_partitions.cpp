#include "boot_partitions.h"

#include <string_view>

#include "rules/boot_partitions.h"
#include "sysfs_reader.h"
#include "system_calls.h"
#include "text.h"

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text holds word, in any case.
bool HoldsWord(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < word.size() && Lower(text[at + i]) == word[i]) {
      ++i;
    }
    if (i == word.size()) {
      return true;
    }
  }
  return false;
}

// Whether a mount point's last folder is named as a boot partition's label.
bool NamedAsBootPartition(std::string_view mount_point) {
  // Built by hand, not with substr, which may throw and so would bring in the C++ runtime.
  const std::size_t slash = mount_point.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name(mount_point.data() + start, mount_point.size() - start);
  for (const std::string_view word : kBootLabelWords) {
    if (HoldsWord(name, word)) {
      return true;
    }
  }
  return false;
}

bool SameDisk(const DeviceNumber &a, const DeviceNumber &b) {
  return a.major == b.major && a.minor == b.minor;
}

}  // namespace

[[gnu::cold]] void SettleBootPartitions(VolumeScan *scan) {
  if (!scan->has_root || scan->root.volume.major == 0) {
    return;
  }
  bool root_disk_read = false;
  bool root_disk_known = false;
  DeviceNumber root_disk{};
  for (int i = 0; i < scan->other_count; ++i) {
    Volume &volume = scan->others[i].volume;
    if (!volume.fat || volume.major == 0 || !NamedAsBootPartition(KeptMountPoint(*scan, i))) {
      continue;
    }
    const char *sys_root = CurrentSystem().sys_root;
    if (!root_disk_read) {
      root_disk_read = true;
      root_disk_known =
          ReadWholeDisk(sys_root, scan->root.volume.major, scan->root.volume.minor, &root_disk);
    }
    DeviceNumber disk{};
    if (root_disk_known && ReadWholeDisk(sys_root, volume.major, volume.minor, &disk) &&
        SameDisk(disk, root_disk)) {
      for (Place &place : volume.location.place) {
        place = Place::kSystem;
      }
    }
  }
}
