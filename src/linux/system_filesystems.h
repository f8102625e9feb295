// The system's own RAM: the RAM filesystems (tmpfs, ramfs) whose first mount the table lists at
// one of the system's locations (/dev/shm, /run, /run/lock, /tmp). Such a filesystem has no
// letter of its own, and a later mount of it (a bind of /dev/shm, /run or /tmp into a chroot)
// takes none, wherever it is. A disk first seen at a system location (a host's tree bound at a
// runtime's folder) is still a drive where a user sees it.
#pragma once

#include <cstdint>

#include "mount_location.h"
#include "volume.h"

// Room for the stand-in device numbers (major 0) the kernel hands out first, one bit a minor: the
// system's own RAM is mounted early, and takes the lowest. A RAM filesystem with a later number
// is not kept, and a later mount of it is judged as any other.
constexpr unsigned kSystemRamRoom = 4096;

struct SystemFilesystems {
  std::uint64_t ram[kSystemRamRoom / 64] = {};
};

void ClearSystemFilesystems(SystemFilesystems *filesystems);

// Notes a filesystem without a device (the minor of its stand-in number) mounted at a location:
// kept when the location is the system's on every family of machines. Its type need not be
// RAM's: IsSystemRam asks of a later mount of it, which has the same.
void NoteSystemRam(unsigned minor, const Location &location, SystemFilesystems *filesystems);

// Whether the volume is a RAM filesystem first mounted at one of the system's locations.
bool IsSystemRam(const SystemFilesystems &filesystems, const Volume &volume);
