// What sysfs says about the block device a filesystem lives on.
#pragma once

#include <cstddef>
#include <string_view>

#include "drive_kind.h"

// Room for a kernel block device name, such as "nvme0n1p12", with its NUL.
constexpr std::size_t kDeviceNameSize = 32;

// Reads the facts for device major:minor from the sysfs tree mounted at sys_root ("/sys" on a
// running system). A non-zero major number is a block device whatever sysfs says: when its
// folder cannot be read, the kernel's fixed numbers for loop, RAM and SCSI CD devices still
// tell those apart. Major 0 is the kernel's stand-in for filesystems without a device.
DeviceFacts ReadDeviceFacts(const char *sys_root, unsigned major, unsigned minor);

// Reads the facts for the block device that sysfs lists under name in class/block. Only names
// that DeviceNameOfSource accepted are looked up; one sysfs does not list is no block device.
DeviceFacts ReadNamedDeviceFacts(const char *sys_root, const char *name);

// The device name of a mount source that is exactly "/dev/NAME", with NAME a plain kernel
// device name (no further '/', not "." or "..", no "..", no NUL, shorter than kDeviceNameSize),
// copied with its NUL into name. Any other source text names no device: false.
bool DeviceNameOfSource(std::string_view source, char (&name)[kDeviceNameSize]);

// The optical drives (sr0, sr1, ...) and floppy drives (fd0, fd1) the kernel has, with a medium
// in them or none, each kind in the order of its names' numbers.
constexpr int kMediaDriveCapacity = 23;  // as many as D: to Z: hold

struct DriveDevice {
  unsigned major;
  unsigned minor;
};

struct MediaDrives {
  int optical_count;
  DriveDevice optical[kMediaDriveCapacity];
  int floppy_count;
  DriveDevice floppy[2];
};

// Lists the drives from one read of sysfs' class/block folder under sys_root and each drive's
// dev file; no drive's device node is opened. None when sysfs cannot be read.
MediaDrives ListMediaDrives(const char *sys_root);
