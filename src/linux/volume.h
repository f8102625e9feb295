// A volume: what tells one filesystem of the mount table from another, and a newcomer that
// took a freed device number from the volume an earlier scan saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mount_location.h"
#include "mount_table_reader.h"
#include "rules/vocabulary.h"
#include "sysfs_reader.h"

// The bound on a ZFS pool's name with a NUL after it: ZFS names a pool in at most 255 bytes. A
// source whose first part is longer is no pool's, and is told apart by its device number.
constexpr std::size_t kPoolNameSize = 256;

// A ZFS pool, as a volume keeps it: its name's length and a digest of its bytes, which tell
// pools apart as the name does (the names of two pools on one machine whose digests agree
// would need 2^32 pools), in sixteen bytes rather than the name's room. No pool: length 0.
struct PoolName {
  std::size_t length;
  std::uint64_t digest;
};

// Room for a kept mount point: a path as long as the kernel's path calls take (PATH_MAX). A
// longer one is not kept.
constexpr std::size_t kKeptPathSize = 4096;

struct Volume {
  unsigned major;  // the filesystem's device number, which tells filesystems apart
  unsigned minor;
  FsKind kind;
  // For a disk format whose device number is a stand-in (btrfs, bcachefs, FUSE), the block
  // device its mount source names, when that is exactly /dev/NAME; otherwise empty.
  char device_name[kDeviceNameSize];
  // For ZFS, the pool: every dataset of a pool is one volume, as a btrfs's subvolumes are.
  PoolName pool;
  // For a direct automount point, its mount's ID, kept when a filesystem is mounted over it
  // and takes its place; 0 for any other volume.
  unsigned long automount_id;
  // Mounted read-only, as its mount's options say first: an overlay root's lowest layer on
  // such a mount is a system image (see SettleTableFamily).
  bool read_only;
  bool fat;  // of a type the boot firmware reads (see rules/boot_partitions.h)
  // Where it is mounted, on each family of machine: a family's rows may make it the system's,
  // or a view of another volume, once the table tells its family.
  Location location;
};

// What tells a volume with a stand-in number (major 0) from a newcomer: the kernel gives a
// freed number to the next mount at once, and a volume mounted again gets another. It is the
// mount's mount point, type and source as the table showed them, kept byte for byte up to room
// for a mount point and a source each as long as a path the kernel's calls take; past that
// room, or past its pool's end, the identity's whole length and a digest of all its bytes
// stand for the bytes not kept, so that a type or source past the room still counts.
constexpr std::size_t kIdentitySize = 2 * kKeptPathSize + 64;

// The identities of a scan's volumes, or of the letters', kept one after another in one pool,
// which the volumes share rather than each having room for the longest: 16 KiB holds those of
// a scan's 33 volumes at 496 bytes each, or two of the longest, where a usual table's
// take a few hundred bytes in all. An identity that does not fit whole keeps the bytes that
// fit; its mount point is kept when those bytes hold it.
constexpr std::size_t kIdentityPoolSize = 16384;
struct IdentityPool {
  std::size_t used = 0;
  char text[kIdentityPoolSize];
};

// Where a volume's identity lies in its pool: mount point, NUL, type, NUL, source. The mount
// point comes first, so that it is whole where the rest is cut.
struct VolumeIdentity {
  std::size_t start;
  std::size_t length;        // the bytes kept
  std::size_t whole_length;  // the identity's: past length when it is cut
  std::size_t point_length;  // the mount point's, when it is kept as a path; 0 when not
  std::uint64_t digest;      // of every byte of the identity when it is cut; 0 when whole
};

// A volume with the identity of the mount it was seen at, as C: and each letter keep it.
struct IdentifiedVolume {
  Volume volume;
  VolumeIdentity identity;
};

// The volume a mount shows.
Volume VolumeOfMount(const MountEntry &mount);

// Keeps the identity of a mount at the end of the pool, as much of it as fits, and tells
// whether a mount shows the one kept: every byte kept, the whole length, and for a cut one
// the digest of the bytes not kept too.
void KeepIdentity(const MountEntry &mount, IdentityPool *pool, VolumeIdentity *identity);
bool HasIdentity(const MountEntry &mount, const IdentityPool &pool, const VolumeIdentity &identity);

// Whether every byte of an identity is kept, so that it tells its volume alone.
inline bool IsWhole(const VolumeIdentity &identity) {
  return identity.length == identity.whole_length;
}

// An identity that keeps nothing: that of a volume with a number of its own.
constexpr VolumeIdentity kNoIdentity = {0, 0, 0, 0, 0};

// Copies an identity to the end of another pool, which has the room when it holds only copies
// from one pool, each once.
void CopyIdentity(const IdentityPool &from_pool, const VolumeIdentity &from, IdentityPool *to_pool,
                  VolumeIdentity *to);

// Takes an identity's bytes out of its pool, the later ones moved down: each identity kept
// after it then starts where MovedDown says.
void DropIdentity(IdentityPool *pool, const VolumeIdentity &dropped);
void MovedDown(const VolumeIdentity &dropped, VolumeIdentity *identity);

// The mount point an identity keeps: empty when it is too long to keep as a path, or was cut.
std::string_view MountPointOf(const IdentityPool &pool, const VolumeIdentity &identity);

// Volumes are the same filesystem when their device numbers are, or their ZFS pools.
bool SameFilesystem(const Volume &a, const Volume &b);

// What a search of a list of volumes gives when none is the one sought.
constexpr int kNoVolume = -1;

// The first of count volumes that is the same filesystem as volume, or kNoVolume.
int IndexOfFilesystem(const Volume *volumes, int count, const Volume &volume);

// Whether a mount seen now shows the volume of an earlier scan: for a number of its own or a
// ZFS pool, one of the same filesystem; for a stand-in number, a mount with the identity it had
// then, whatever its number now when the identity is whole (it was unmounted and mounted again
// where it was), with the same number too when it is cut.
bool ShowsVolume(const MountEntry &mount, const Volume &seen, const Volume &volume,
                 const IdentityPool &pool, const VolumeIdentity &identity);
