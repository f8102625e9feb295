// Which filesystems of the mount table are volumes, and which drive letter each one gets.
#pragma once

#include "block_device.h"
#include "drive_kind.h"
#include "kernel_api.h"
#include "mount_table.h"

constexpr int kDriveLetterCount = 26;

struct Volume {
  unsigned major;  // the filesystem's device number, which tells filesystems apart
  unsigned minor;
  FsKind kind;
  // For a disk format whose device number is a stand-in (btrfs, bcachefs, FUSE), the block
  // device its mount source names, when that is exactly /dev/NAME; otherwise empty.
  char device_name[kDeviceNameSize];
};

// The volume a mount shows.
Volume VolumeOfMount(const MountEntry &mount);

struct DriveLetters {
  DWORD mask;  // bit n set: letter 'A' + n has a volume
  Volume volumes[kDriveLetterCount];
};

// The mounts seen so far, reduced to what the letters need: the filesystem at "/", floppies,
// and the first of the other volumes in table order. Start from a zeroed VolumeScan.
struct VolumeScan {
  bool has_root;
  Volume root;
  int floppy_count;
  Volume floppies[2];
  int other_count;
  Volume others[kDriveLetterCount - 2];  // D: to Z:, and one more in case it is the root's
};

// Volumes are the same filesystem when their device numbers are.
bool SameFilesystem(const Volume &a, const Volume &b);

// Whether the rest of a mount's line can change the letters, from its head alone: not for a
// mount at a system location, nor once every letter the mount could take is taken.
bool ScanWantsMount(const MountEntry &head, const VolumeScan &scan);

void AddMountToScan(const MountEntry &mount, VolumeScan *scan);

// Parses one table line and adds its mount to the scan; the fields after the mount point are
// parsed only when ScanWantsMount leaves the line wanted, as most lines of a busy table are not.
void ScanMountLine(char *line, std::size_t length, LineEnd end, VolumeScan *scan);

// C: for the filesystem at "/", A: and B: for floppies, D: to Z: for the others in order.
DriveLetters LettersOfScan(const VolumeScan &scan);

// Whether the mount makes its filesystem a volume of this machine (or keeps it one): it is
// the filesystem at "/", or one that holds a user's files, mounted outside the system's own
// locations and seen whole rather than through a bind of a part of it (a network filesystem
// counts however it is seen).
bool MountShowsVolume(const MountEntry &mount);
