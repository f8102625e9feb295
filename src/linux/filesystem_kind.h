// How a filesystem and the block device under it map to a Windows drive type.
#pragma once

#include <cstddef>
#include <string_view>

#include "kernel_api.h"
#include "rules/vocabulary.h"

FsKind FsKindOf(std::string_view fs_type);

// FUSE's older way to name a mount's daemon, as fstab wrote it for mount.fuse: "TYPE#SOURCE",
// the daemon's program name, '#', and the source it serves ("sshfs#alice@nas:/home"). The
// length of "TYPE#" when the source starts so, else 0.
std::size_t DaemonPrefixLength(std::string_view source);

// The kind of a mount: by its type, and for a plain "fuse" line, which names no subtype, by
// its source, the only name such a line has ("cvmfs2" is looked up as "fuse.cvmfs2", and
// "sshfs#alice@nas:/home" as "fuse.sshfs").
FsKind FsKindOfMount(std::string_view fs_type, std::string_view source);

// What the kernel's block-device view says about the device a filesystem lives on.
struct DeviceFacts {
  bool is_block_device;  // the device number names a block device
  bool removable;        // the disk, or one of the devices under it, has its removable flag set
  bool optical;          // an optical drive
  bool memory;           // a RAM block device (ram, zram)
  bool loop;             // a loop device: a disk image file
  bool unreadable;       // a fact sysfs has could not be read, so none of these can be trusted
};

// The drive type of a volume, from its filesystem's kind and its device's facts.
UINT DriveTypeOf(FsKind kind, const DeviceFacts &device);
