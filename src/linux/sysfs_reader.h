// What sysfs says about the block device a filesystem lives on.
#pragma once

#include <cstddef>
#include <string_view>

#include "filesystem_kind.h"

// Room for a kernel block device name, such as "nvme0n1p12", with its NUL.
constexpr std::size_t kDeviceNameSize = 32;

// Stacked devices (LVM on LUKS on RAID, say) are seldom more than a few deep, nor built on
// many devices in all; the bounds also keep a broken tree from being walked without end. A
// tree that goes past them leaves its facts unknown rather than guessed: a device is read
// through at most kMaxStackDepth devices beneath one another, kMaxStackDevices in all, itself
// included.
constexpr int kMaxStackDepth = 8;
constexpr int kMaxStackDevices = 64;
// A slaves/ folder is read this many names at a time, so that a wide device is walked with one
// descriptor open at a time and no more room.
constexpr int kNamesPerRead = 16;

// Reads the facts for device major:minor from the sysfs tree mounted at sys_root ("/sys" on a
// running system). A non-zero major number is a block device whatever sysfs says: when its
// folder is not there, the kernel's fixed numbers for loop, RAM and SCSI CD devices still
// tell those apart. Major 0 is the kernel's stand-in for filesystems without a device. A fact
// sysfs has that cannot be read whole, or that does not read as the kernel writes it, makes
// the facts unreadable.
DeviceFacts ReadDeviceFacts(const char *sys_root, unsigned major, unsigned minor);

// Reads the facts for the block device that sysfs lists under name in class/block. Only names
// that DeviceNameOfSource accepted are looked up; one sysfs does not list is no block device.
DeviceFacts ReadNamedDeviceFacts(const char *sys_root, const char *name);

// A block device's number, as the kernel writes it in dev and uevent.
struct DeviceNumber {
  unsigned major;
  unsigned minor;
};

// The whole disk that block device major:minor lies on, into *disk: a partition's disk, and
// for a device-mapper or md device the lowest numbered of the disks beneath it, down to
// kMaxStackDepth (a RAID over every disk's first partition lies on the first disk); a whole
// disk is its own. False when sysfs has no such device, or its tree
// cannot be read whole: a disk is never guessed.
bool ReadWholeDisk(const char *sys_root, unsigned major, unsigned minor, DeviceNumber *disk);

// The file a loop device major:minor is backed by, as its loop/backing_file gives it (the
// path it had when the device was set up), read into path and ended with a NUL where the
// kernel's newline was. False for a device that is no loop set up on a file, or a path whose
// line does not fit below size.
bool ReadLoopBackingFile(const char *sys_root, unsigned major, unsigned minor, char *path,
                         std::size_t size);

// The device name of a mount source that is exactly "/dev/NAME", with NAME a plain kernel
// device name (no further '/', not "." or "..", no "..", no NUL, shorter than kDeviceNameSize),
// copied with its NUL into name. Any other source text names no device: false.
bool DeviceNameOfSource(std::string_view source, char (&name)[kDeviceNameSize]);
