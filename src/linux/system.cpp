#include "system.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int OpenFile(const char *path, int flags) {
  return open(path, flags);
}

int DuplicateAbove(int fd, int lowest) {
  return fcntl(fd, F_DUPFD_CLOEXEC, lowest);
}

ssize_t ReadDirectory(int fd, void *buffer, std::size_t size) {
  return getdents64(fd, buffer, size);
}

// The running system: /proc/self/mountinfo, /sys and the kernel's own calls.
constexpr DriveSystem kRealSystem = {
    "/proc/self/mountinfo", "/sys", OpenFile, close, read, ReadDirectory, lseek, poll, stat, fstat,
    DuplicateAbove,
};

const DriveSystem *current_system = &kRealSystem;

int OpenRetrying(const char *path, int flags) {
  int fd;
  do {
    fd = CurrentSystem().open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = CurrentSystem().duplicate_above(fd, STDERR_FILENO + 1);
  CloseFile(fd);
  return moved;
}

}  // namespace

const DriveSystem &CurrentSystem() {
  return *current_system;
}

void SelectSystem(const DriveSystem *system) {
  current_system = system != nullptr ? system : &kRealSystem;
}

int OpenForReading(const char *path) {
  // Not blocking: an open of a FIFO would otherwise wait for a writer.
  return OpenRetrying(path, O_RDONLY | O_NONBLOCK);
}

int OpenFolder(const char *path) {
  return OpenRetrying(path, O_RDONLY | O_DIRECTORY);
}

void CloseFile(int fd) {
  const int error = errno;
  CurrentSystem().close(fd);
  errno = error;
}

ssize_t ReadRetrying(int fd, void *buffer, std::size_t size) {
  ssize_t got;
  do {
    got = CurrentSystem().read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

int ForEachDirectoryEntry(int fd, int limit, DirectoryVisitor visit, void *context) {
  alignas(dirent64) char buffer[4096];
  int visited = 0;
  for (;;) {
    ssize_t got;
    do {
      got = CurrentSystem().read_directory(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      return errno;
    }
    if (got == 0) {
      return 0;
    }
    // Each record says its own length; one that does not fit what was read ends the listing.
    for (std::size_t at = 0; at + offsetof(dirent64, d_name) < static_cast<std::size_t>(got);) {
      const dirent64 *entry = reinterpret_cast<const dirent64 *>(buffer + at);
      if (entry->d_reclen == 0 || at + entry->d_reclen > static_cast<std::size_t>(got) ||
          std::memchr(entry->d_name, '\0', entry->d_reclen - offsetof(dirent64, d_name)) ==
              nullptr) {
        return 0;
      }
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      if (visited++ == limit) {
        return 0;
      }
      visit(entry->d_name, context);
    }
  }
}
