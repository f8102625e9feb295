#include "volume.h"

#include <cstring>
#include <string_view>

#include "line_evidence.h"
#include "rules/boot_partitions.h"
#include "text.h"

namespace {

// FNV-1a, 64 bits, of a pool's name.
std::uint64_t DigestOfPool(std::string_view name) {
  std::uint64_t digest = 0xcbf29ce484222325u;
  for (const char byte : name) {
    digest = (digest ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
  }
  return digest;
}

bool HasPool(const Volume &volume) {
  return volume.pool.length != 0;
}

}  // namespace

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
      volume.pool = PoolName{pool.size(), DigestOfPool(pool)};
    }
  }
  if (volume.kind == FsKind::kAutomount) {
    volume.automount_id = mount.mount_id;
  }
  // The kernel writes a mount's "ro" or "rw" first.
  volume.read_only = mount.mount_options == "ro" || StartsWith(mount.mount_options, "ro,");
  volume.fat = IsOneOf(mount.fs_type, kBootPartitionTypes);
  return volume;
}

namespace {

// The parts of a mount's identity in their order: mount point, NUL, type, NUL, source.
constexpr char kSeparator[1] = {'\0'};
constexpr std::size_t kIdentityPartCount = 5;

struct IdentityParts {
  std::string_view part[kIdentityPartCount];
};

IdentityParts PartsOf(const MountEntry &mount) {
  const std::string_view separator(kSeparator, 1);
  return {{mount.mount_point, separator, mount.fs_type, separator, mount.source}};
}

std::size_t LengthOf(const IdentityParts &parts) {
  std::size_t length = 0;
  for (const std::string_view part : parts.part) {
    length += part.size();
  }
  return length;
}

// FNV-1a, 64 bits, continued from digest over bytes.
std::uint64_t DigestOver(const char *bytes, std::size_t length, std::uint64_t digest) {
  for (std::size_t i = 0; i < length; ++i) {
    digest = (digest ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3u;
  }
  return digest;
}

constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325u;

std::uint64_t DigestOf(const IdentityParts &parts) {
  std::uint64_t digest = kDigestStart;
  for (const std::string_view part : parts.part) {
    digest = DigestOver(part.data(), part.size(), digest);
  }
  return digest;
}

// Copies the first length bytes of an identity's parts to text.
void CopyParts(const IdentityParts &parts, std::size_t length, char *text) {
  std::size_t at = 0;
  for (const std::string_view part : parts.part) {
    const std::size_t count = part.size() < length - at ? part.size() : length - at;
    if (count > 0) {  // an empty field may have no text at all
      std::memcpy(text + at, part.data(), count);
    }
    at += count;
  }
}

// Whether the first length bytes of an identity's parts are those of text.
bool PartsBegin(const IdentityParts &parts, std::size_t length, const char *text) {
  std::size_t at = 0;
  for (const std::string_view part : parts.part) {
    const std::size_t count = part.size() < length - at ? part.size() : length - at;
    if (count > 0 && std::memcmp(text + at, part.data(), count) != 0) {
      return false;
    }
    at += count;
  }
  return true;
}

// The length of a kept mount point: the whole point's when it is short enough to keep as a
// path and its bytes are kept, or 0.
std::size_t KeptPointLength(std::size_t point, std::size_t kept) {
  return point < kKeptPathSize && point <= kept ? point : 0;
}

}  // namespace

void KeepIdentity(const MountEntry &mount, IdentityPool *pool, VolumeIdentity *identity) {
  const IdentityParts parts = PartsOf(mount);
  const std::size_t room = kIdentityPoolSize - pool->used;
  const std::size_t whole = LengthOf(parts);
  const std::size_t fits = room < kIdentitySize ? room : kIdentitySize;
  identity->start = pool->used;
  identity->whole_length = whole;
  identity->length = whole < fits ? whole : fits;
  identity->point_length = KeptPointLength(mount.mount_point.size(), identity->length);
  identity->digest = IsWhole(*identity) ? 0 : DigestOf(parts);
  CopyParts(parts, identity->length, pool->text + pool->used);
  pool->used += identity->length;
}

bool HasIdentity(const MountEntry &mount, const IdentityPool &pool,
                 const VolumeIdentity &identity) {
  const IdentityParts parts = PartsOf(mount);
  // The lengths first: most mounts differ there, and cost no more.
  return LengthOf(parts) == identity.whole_length &&
         PartsBegin(parts, identity.length, pool.text + identity.start) &&
         (IsWhole(identity) || DigestOf(parts) == identity.digest);
}

void CopyIdentity(const IdentityPool &from_pool, const VolumeIdentity &from, IdentityPool *to_pool,
                  VolumeIdentity *to) {
  // Within the room left all the same, the bytes that fit kept as KeepIdentity keeps them,
  // with the digest of every byte when a whole one is cut here.
  const std::size_t room = kIdentityPoolSize - to_pool->used;
  const char *bytes = from_pool.text + from.start;
  *to = from;
  to->start = to_pool->used;
  to->length = from.length < room ? from.length : room;
  to->point_length = from.point_length <= to->length ? from.point_length : 0;
  if (IsWhole(from) && !IsWhole(*to)) {
    to->digest = DigestOver(bytes, from.length, kDigestStart);
  }
  std::memcpy(to_pool->text + to_pool->used, bytes, to->length);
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
  if (HasPool(a) || HasPool(b)) {
    return a.pool.length == b.pool.length && a.pool.digest == b.pool.digest;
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
  if (volume.major != 0 || HasPool(volume)) {
    return SameFilesystem(seen, volume);
  }
  // A stand-in number is the kernel's to hand out again: a whole identity tells the volume
  // alone, on a mount with a stand-in number too; a cut one only with the number it had.
  if (!HasIdentity(mount, pool, identity)) {
    return false;
  }
  return IsWhole(identity) ? seen.major == 0 && !HasPool(seen) : SameFilesystem(seen, volume);
}
