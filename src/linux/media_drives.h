// The optical and floppy drives sysfs lists, with a medium in them or none.
#pragma once

// The optical drives (sr0, sr1, ...) and floppy drives (fd0, fd1) the kernel has, with a medium
// in them or none, each kind in the order of its names' numbers. Past the capacity, the drives
// with the lowest numbers are kept: D: to Z: hold no more.
constexpr int kMediaDriveCapacity = 23;
constexpr int kFloppyDriveCapacity = 2;  // A: and B:

// A drive's device number: the one its dev file gives, or, when that cannot be read, the one
// the drive's driver always gives a drive of its name; its facts are then not known, and its
// type is unknown.
struct DriveDevice {
  unsigned major;
  unsigned minor;
  bool known;  // the dev file was read, as the kernel writes it
};

struct MediaDrives {
  int optical_count;
  DriveDevice optical[kMediaDriveCapacity];
  int floppy_count;
  DriveDevice floppy[kFloppyDriveCapacity];
};

// Lists the drives from one read of sysfs' class/block folder under sys_root (or, when that is
// missing, not a folder or cannot be read, of the older block folder, which lists the same
// drives) and each drive's dev file; no drive's device node is opened. Without either folder
// there is no sysfs, and there are none. Returns 0, or the negative error number of the failure
// when neither listing can be read and one of them is there (class/block's when both are): the
// drives are then not known.
int ListMediaDrives(const char *sys_root, MediaDrives *drives);
