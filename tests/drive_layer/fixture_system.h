// A drive system for tests: the kernel's own calls on fixture paths, for a test to replace the
// calls it wants to fail or report on.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "system.h"

inline DriveSystem FixtureSystem(const char *mount_table, const char *sys_root) {
  return DriveSystem{
      mount_table,
      sys_root,
      [](const char *path, int flags) { return open(path, flags); },
      close,
      read,
      [](int fd, void *buffer, std::size_t size) { return getdents64(fd, buffer, size); },
      lseek,
      poll,
      stat,
      fstat,
      [](int fd, int lowest) { return fcntl(fd, F_DUPFD_CLOEXEC, lowest); },
  };
}
