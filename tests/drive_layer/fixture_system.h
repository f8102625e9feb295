// A drive system for tests: the kernel's own calls on fixture paths, for a test to replace the
// calls it wants to fail or report on.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "system_calls.h"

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

// The records getdents64 gives for a folder that lists names in this order: each record's
// length is its header, its name and NUL, rounded up to 8 bytes, as the kernel makes them.
inline std::string DirectoryRecords(const std::vector<std::string> &names) {
  std::string records;
  for (const std::string &name : names) {
    const std::size_t name_at = offsetof(dirent64, d_name);
    const std::size_t length = (name_at + name.size() + 1 + 7) / 8 * 8;
    std::string record(length, '\0');
    dirent64 header{};
    header.d_reclen = static_cast<unsigned short>(length);
    std::memcpy(&record[0], &header, name_at);
    std::memcpy(&record[name_at], name.data(), name.size());
    records += record;
  }
  return records;
}
