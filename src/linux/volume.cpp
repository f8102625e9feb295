#include "volume.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "line_evidence.h"
#include "text.h"

Volume VolumeOfMount(const MountEntry &mount) {
  Volume volume{};
  volume.major = mount.major;
  volume.minor = mount.minor;
  volume.kind = FsKindOfLine(mount);
  if (mount.major == 0 && volume.kind == FsKind::kDisk) {
    DeviceNameOfSource(mount.source, volume.device_name);
  }
  if (mount.fs_type == "zfs" && !mount.source.empty()) {
    // The pool is the dataset's first component: rpool/ROOT/ubuntu belongs to rpool.
    const std::string_view pool = FirstItem(mount.source, '/');
    if (!pool.empty() && pool.size() < kPoolNameSize) {
      std::memcpy(volume.pool, pool.data(), pool.size());
    }
  }
  if (volume.kind == FsKind::kAutomount) {
    volume.automount_id = mount.mount_id;
  }
  // The kernel writes a mount's "ro" or "rw" first.
  volume.read_only = mount.mount_options == "ro" || StartsWith(mount.mount_options, "ro,");
  return volume;
}

namespace {

// Calls visit with each byte of a mount's identity in turn, mount point, NUL, type, NUL,
// source, up to the room an identity has; stops when visit returns false.
template <typename Visit>
std::size_t ForEachIdentityByte(const MountEntry &mount, Visit visit) {
  std::size_t at = 0;
  const std::string_view parts[] = {mount.mount_point, mount.fs_type, mount.source};
  for (std::size_t part = 0; part < std::size(parts); ++part) {
    if (part > 0 && (at == kIdentitySize || !visit(at++, '\0'))) {
      return at;
    }
    for (const char c : parts[part]) {
      if (at == kIdentitySize || !visit(at++, c)) {
        return at;
      }
    }
  }
  return at;
}

}  // namespace

void KeepIdentity(const MountEntry &mount, IdentityPool *pool, VolumeIdentity *identity) {
  const std::size_t room = kIdentityPoolSize - pool->used;
  char *text = pool->text + pool->used;
  identity->start = pool->used;
  identity->whole_length = ForEachIdentityByte(mount, [room, text](std::size_t at, char c) {
    if (at < room) {
      text[at] = c;
    }
    return true;
  });
  identity->length = identity->whole_length < room ? identity->whole_length : room;
  const std::size_t point = mount.mount_point.size();
  identity->point_length = point < kKeptPathSize && point <= identity->length ? point : 0;
  pool->used += identity->length;
}

bool HasIdentity(const MountEntry &mount, const IdentityPool &pool,
                 const VolumeIdentity &identity) {
  const char *text = pool.text + identity.start;
  bool same = true;
  const std::size_t length = ForEachIdentityByte(mount, [&](std::size_t at, char c) {
    same = at < identity.whole_length && (at >= identity.length || text[at] == c);
    return same;
  });
  return same && length == identity.whole_length;
}

void CopyIdentity(const IdentityPool &from_pool, const VolumeIdentity &from, IdentityPool *to_pool,
                  VolumeIdentity *to) {
  // Within the room left all the same, the bytes that fit kept as KeepIdentity keeps them.
  const std::size_t room = kIdentityPoolSize - to_pool->used;
  to->start = to_pool->used;
  to->length = from.length < room ? from.length : room;
  to->whole_length = from.whole_length;
  to->point_length = from.point_length <= to->length ? from.point_length : 0;
  std::memcpy(to_pool->text + to_pool->used, from_pool.text + from.start, to->length);
  to_pool->used += to->length;
}

void DropIdentity(IdentityPool *pool, const VolumeIdentity &dropped) {
  const std::size_t end = dropped.start + dropped.length;
  std::memmove(pool->text + dropped.start, pool->text + end, pool->used - end);
  pool->used -= dropped.length;
}

void MovedDown(const VolumeIdentity &dropped, VolumeIdentity *identity) {
  if (identity->start > dropped.start) {
    identity->start -= dropped.length;
  }
}

std::string_view MountPointOf(const IdentityPool &pool, const VolumeIdentity &identity) {
  return std::string_view(pool.text + identity.start, identity.point_length);
}

bool SameFilesystem(const Volume &a, const Volume &b) {
  if (a.pool[0] != '\0' || b.pool[0] != '\0') {
    return std::strcmp(a.pool, b.pool) == 0;
  }
  return a.major == b.major && a.minor == b.minor;
}

int IndexOfFilesystem(const Volume *volumes, int count, const Volume &volume) {
  for (int i = 0; i < count; ++i) {
    if (SameFilesystem(volumes[i], volume)) {
      return i;
    }
  }
  return kNoVolume;
}

bool ShowsVolume(const MountEntry &mount, const Volume &seen, const Volume &volume,
                 const IdentityPool &pool, const VolumeIdentity &identity) {
  return SameFilesystem(seen, volume) &&
         (volume.major != 0 || volume.pool[0] != '\0' || HasIdentity(mount, pool, identity));
}
