// The paths and system calls the drive layer uses, kept behind one table the way a VFS keeps
// an operating system behind its methods. The program uses the real system; tests point the
// table at fixture files and folders, or at calls that fail on cue.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct DriveSystem {
  const char *mount_table;  // this process's mount table
  const char *sys_root;     // where sysfs is mounted
  int (*open)(const char *path, int flags);
  ssize_t (*read)(int fd, void *buffer, std::size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*poll)(pollfd *fds, nfds_t count, int timeout);
  int (*stat)(const char *path, struct stat *status);
};

// The running system: /proc/self/mountinfo, /sys and the kernel's own calls.
extern const DriveSystem kRealSystem;

// The system the layer uses now.
const DriveSystem &CurrentSystem();

// Makes the layer's parts use system from now on; nullptr selects the real one. The entry
// points' UseDriveSystem also drops the snapshot taken from the system before.
void SelectSystem(const DriveSystem *system);

// Opens path for reading, close-on-exec. The descriptor is never 0, 1 or 2, so with a standard
// stream closed a file the layer keeps open cannot stand in for it. -1 and errno on failure.
int OpenForReading(const char *path);

// read(), retried when a signal interrupts it.
ssize_t ReadRetrying(int fd, void *buffer, std::size_t size);
