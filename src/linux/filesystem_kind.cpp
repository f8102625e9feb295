#include "filesystem_kind.h"

#include <algorithm>
#include <cstring>

#include "rules/filesystem_kinds.h"

namespace {

constexpr bool SortedByName() {
  for (std::size_t i = 1; i < sizeof kNamedKinds / sizeof kNamedKinds[0]; ++i) {
    if (!(kNamedKinds[i - 1].fs_type < kNamedKinds[i].fs_type)) {
      return false;
    }
  }
  return true;
}
static_assert(SortedByName(), "kNamedKinds must stay sorted by name, without repeats");

}  // namespace

FsKind FsKindOf(std::string_view fs_type) {
  const NamedKind *end = std::end(kNamedKinds);
  const NamedKind *found = std::lower_bound(
      std::begin(kNamedKinds), end, fs_type,
      [](const NamedKind &entry, std::string_view name) { return entry.fs_type < name; });
  return found != end && found->fs_type == fs_type ? found->kind : FsKind::kUnknown;
}

std::size_t DaemonPrefixLength(std::string_view source) {
  // Most sources have no '#': one search, not a test of each byte. An empty source may have no
  // bytes to search at all.
  if (source.empty() || std::memchr(source.data(), '#', source.size()) == nullptr) {
    return 0;
  }
  const auto is_program_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '+';
  };
  std::size_t name = 0;
  while (name < source.size() && is_program_char(source[name])) {
    ++name;
  }
  return name > 0 && name < source.size() && source[name] == '#' ? name + 1 : 0;
}

FsKind FsKindOfMount(std::string_view fs_type, std::string_view source) {
  constexpr std::string_view kFuse = "fuse";
  if (fs_type != kFuse) {
    return FsKindOf(fs_type);
  }
  const std::size_t prefix = DaemonPrefixLength(source);
  const std::string_view daemon = prefix > 0 ? std::string_view(source.data(), prefix - 1) : source;
  char named[64];
  if (daemon.empty() || daemon.size() > sizeof named - kFuse.size() - 1) {
    return FsKindOf(fs_type);
  }
  std::memcpy(named, "fuse.", kFuse.size() + 1);
  std::memcpy(named + kFuse.size() + 1, daemon.data(), daemon.size());
  return FsKindOf(std::string_view(named, kFuse.size() + 1 + daemon.size()));
}

UINT DriveTypeOf(FsKind kind, const DeviceFacts &device) {
  switch (kind) {
    case FsKind::kPseudo:
      return DRIVE_NO_ROOT_DIR;
    case FsKind::kNetwork:
      return DRIVE_REMOTE;
    case FsKind::kMemory:
      return DRIVE_RAMDISK;
    case FsKind::kAutomount:
      return DRIVE_UNKNOWN;  // nothing is mounted over it yet
    case FsKind::kPortable:
      // Windows gives an MTP phone no letter at all; mounted as a folder, a removable drive
      // is the nearest honest type.
      return DRIVE_REMOVABLE;
    case FsKind::kDisc:
    case FsKind::kLocal:
    case FsKind::kUnion:
    case FsKind::kDisk:
    case FsKind::kUnknown:
      break;
  }
  // The device decides the rest; when its facts could not be read, nothing does.
  if (device.unreadable) {
    return DRIVE_UNKNOWN;
  }
  if (kind == FsKind::kDisc) {
    // A disc format is a CD where Windows would show one: in an optical drive, or as a
    // mounted image. Written to a stick or a disk, it is that stick or disk.
    if (device.optical) {
      return DRIVE_CDROM;
    }
    if (device.removable) {
      return DRIVE_REMOVABLE;
    }
    return device.loop || !device.is_block_device ? DRIVE_CDROM : DRIVE_FIXED;
  }
  if (!device.is_block_device) {
    return kind == FsKind::kUnknown ? DRIVE_UNKNOWN : DRIVE_FIXED;
  }
  if (device.optical) {
    return DRIVE_CDROM;
  }
  if (device.memory) {
    return DRIVE_RAMDISK;
  }
  return device.removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
}
